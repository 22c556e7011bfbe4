#!/bin/sh
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a
# bounded time on its own corpus. Fails on any crash, sanitizer report or hang.
# Without clang there is nothing to do: a note, and success.
set -eu
cd "$(dirname "$0")/.."

# the fuzz targets, each run with its corpus in build-fuzz/corpus/<target>
targets="fuzz_expression fuzz_load"
seconds="${FUZZ_SECONDS:-20}"

if ! command -v clang++ >/dev/null 2>&1; then
    echo "run-fuzz: clang++ not found; fuzz targets not built or run."
    exit 0
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSTROVEL_BUILD_TESTS=OFF -DSTROVEL_BUILD_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
    >/dev/null
cmake --build build-fuzz --target $targets -j "$(nproc)"

status=0
for target in $targets; do
    corpus="build-fuzz/corpus/$target"
    artifacts="build-fuzz/artifacts/$target/"
    mkdir -p "$corpus" "$artifacts"
    # hand-made starting inputs, read but never written
    seeds="fuzz/seeds/$target"
    [ -d "$seeds" ] || seeds=""
    echo "run-fuzz: $target for ${seconds}s"
    if ! "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus" $seeds; then
        echo "run-fuzz: $target FAILED; reproducer in $artifacts"
        status=1
    fi
done
exit $status
