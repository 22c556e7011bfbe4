#!/bin/sh
# Installs what is missing (scripts/install-deps.sh), builds everything and
# runs every test, in six stages; the builds are the presets of
# CMakePresets.json and every build treats warnings as errors:
#   1. formatting: clang-format over the program's own sources
#      (scripts/check-format.sh);
#   2. the normal build by gcc and its tests (preset development, in build);
#   3. clang-tidy on the program's sources with that build's compile commands
#      (scripts/run-tidy.sh);
#   4. the fuzz targets for a short bounded time (scripts/run-fuzz.sh, preset
#      fuzz, in build-fuzz);
#   5. the tests of the calculations that run on several threads, built by
#      clang with ThreadSanitizer (preset tsan, in build-tsan);
#   6. the whole suite built by clang with AddressSanitizer and
#      UndefinedBehaviorSanitizer (preset asan, in build-asan).
# The sanitizers' options and suppressions are in the test presets; here they
# are pointed at the llvm-symbolizer of clang's version, so that reports are
# symbolized and the runtimes have nothing to say about a missing one. Both
# sanitizer builds run sanitizer_selfcheck, which plants faults and fails
# unless each of them is reported.
# Every stage runs even when an earlier one failed, and says how long it
# took. The last thing printed is the sanitizer stage's CTest summary; the
# exit status is non-zero when any stage failed.
set -u
cd "$(dirname "$0")/.." || exit 1
./scripts/install-deps.sh || exit 1
jobs="$(nproc)"
status=0
started="$(date +%s)"

# stage_done NAME STATUS: notes a stage's result and time
stage_done() {
    now="$(date +%s)"
    if [ "$2" -eq 0 ]; then result="passed"; else result="FAILED"; status=1; fi
    echo "run-tests: $1 $result ($((now - started)) s)"
    started="$now"
}

echo "run-tests: formatting"
./scripts/check-format.sh
stage_done "formatting" $?

echo "run-tests: normal build"
stage=0
{ cmake --preset development && cmake --build --preset development -j "$jobs"; } || stage=1
ctest --preset development -j "$jobs" || stage=1
stage_done "normal build and tests" $stage

echo "run-tests: clang-tidy"
./scripts/run-tidy.sh build
stage_done "clang-tidy" $?

# The sanitizers of every later stage, the fuzz targets' too, symbolize
# through the tool of clang's own version.
if symbolizer="$(./scripts/find-symbolizer.sh)"; then
    echo "run-tests: sanitizer reports symbolized by $symbolizer"
    ASAN_SYMBOLIZER_PATH="$symbolizer"
    UBSAN_SYMBOLIZER_PATH="$symbolizer"
    TSAN_SYMBOLIZER_PATH="$symbolizer"
    export ASAN_SYMBOLIZER_PATH UBSAN_SYMBOLIZER_PATH TSAN_SYMBOLIZER_PATH
else
    status=1
fi

echo "run-tests: fuzz targets"
./scripts/run-fuzz.sh
stage_done "fuzz targets" $?

echo "run-tests: ThreadSanitizer build of the threaded calculations"
# The export's lanes, the chart's lanes and the Monte Carlo run (the tsan
# presets name them); any data race fails the test that ran into it.
stage=0
{ cmake --preset tsan && cmake --build --preset tsan -j "$jobs"; } || stage=1
ctest --preset tsan -j "$jobs" || stage=1
stage_done "ThreadSanitizer build and tests" $stage

echo "run-tests: AddressSanitizer and UndefinedBehaviorSanitizer build"
# A finding stops the test with a non-zero status. The leak suppressions
# cover only allocations that Qt keeps until exit (scripts/lsan.supp).
{ cmake --preset asan && cmake --build --preset asan -j "$jobs"; } || status=1
# Tests whose program could not be built fail here, so the summary still
# comes last and counts them.
ctest --preset asan -j "$jobs" || status=1

exit $status
