#!/bin/sh
# Installs what is missing, builds everything and runs every test, in five
# stages: the normal build and its tests; clang-tidy on the program's sources
# with that build's compile commands (scripts/run-tidy.sh; skipped where
# clang-tidy is not installed); the fuzz targets for a short bounded time
# (scripts/run-fuzz.sh, when present); the tests of the calculations that run
# on several threads built in build-tsan with ThreadSanitizer (by clang where
# it is installed); the same tests built again in build-asan
# with AddressSanitizer and UndefinedBehaviorSanitizer (by clang where it is
# installed), where any finding fails the test that made it. Every build
# treats warnings as errors.
# Every stage runs even when an earlier one failed. The last thing printed is
# the sanitizer stage's CTest summary; the exit status is non-zero when any
# stage failed.
set -u
cd "$(dirname "$0")/.."
./scripts/install-deps.sh || exit 1
jobs="$(nproc)"
status=0

echo "run-tests: normal build"
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTROVEL_BUILD_TESTS=ON \
           -DSTROVEL_WERROR=ON &&
       cmake --build build -j "$jobs"; }; then
    status=1
fi
(cd build && ctest --output-on-failure -j "$jobs") || status=1

echo "run-tests: clang-tidy"
./scripts/run-tidy.sh build || status=1

if [ -x scripts/run-fuzz.sh ]; then
    echo "run-tests: fuzz targets"
    ./scripts/run-fuzz.sh || status=1
fi

# Built with clang where it is installed, so that the whole program and its
# tests are held to warnings as errors by both compilers (the normal build
# is gcc's).
compilers=""
if command -v clang++ >/dev/null 2>&1; then
    compilers="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++"
fi

echo "run-tests: ThreadSanitizer build of the threaded calculations"
# The export's lanes, the chart's lanes and the Monte Carlo run; any data race
# fails the test that ran into it.
threaded="tst_exportlanes tst_exportdata_differential tst_ucchartdata tst_montecarlo"
# shellcheck disable=SC2086
if ! { cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTROVEL_BUILD_TESTS=ON \
           -DSTROVEL_SANITIZE_THREAD=ON -DSTROVEL_WERROR=ON $compilers &&
       cmake --build build-tsan -j "$jobs" --target $threaded; }; then
    status=1
fi
(cd build-tsan &&
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest --output-on-failure -j "$jobs" -R "^($(echo $threaded | tr ' ' '|'))\$") || status=1

echo "run-tests: AddressSanitizer and UndefinedBehaviorSanitizer build"
# A finding stops the test with a non-zero status. The suppressions cover only
# allocations that Qt keeps until exit (scripts/lsan.supp).
ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
# shellcheck disable=SC2086
if ! { cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTROVEL_BUILD_TESTS=ON \
           -DSTROVEL_SANITIZE=ON -DSTROVEL_WERROR=ON $compilers &&
       cmake --build build-asan -j "$jobs"; }; then
    status=1
fi
# Tests whose program could not be built fail here, so the summary still
# comes last and counts them.
(cd build-asan && ctest --output-on-failure -j "$jobs") || status=1

exit $status
