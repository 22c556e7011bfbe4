#!/bin/sh
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a
# bounded time on its own corpus. Fails on any crash, sanitizer report or hang.
# Without clang there is nothing to do: a note, and success.
#
# FUZZ_SECONDS sets the time per target (default 20). The budget targets take
# inputs of up to FUZZ_MAX_LEN bytes (default 4 MiB) without holding their
# length back, start from large seeds as well as small ones and use a
# dictionary of the file's markup: inputs that stayed below 32 KB never reached
# the faults that only large files show (many attributes, long texts).
set -eu
cd "$(dirname "$0")/.."

# the fuzz targets, each run with its corpus in build-fuzz/corpus/<target>
targets="fuzz_expression fuzz_load fuzz_round_trip"
seconds="${FUZZ_SECONDS:-20}"
max_len="${FUZZ_MAX_LEN:-4194304}"

if ! command -v clang++ >/dev/null 2>&1; then
    echo "run-fuzz: clang++ not found; fuzz targets not built or run."
    exit 0
fi

# symbolized reports (scripts/run-tests.sh has already pointed the runtimes at
# the symbolizer when it runs this)
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && symbolizer="$(./scripts/find-symbolizer.sh)"; then
    ASAN_SYMBOLIZER_PATH="$symbolizer"
    UBSAN_SYMBOLIZER_PATH="$symbolizer"
    export ASAN_SYMBOLIZER_PATH UBSAN_SYMBOLIZER_PATH
fi

# the preset fuzz of CMakePresets.json (build-fuzz)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

status=0
for target in $targets; do
    corpus="build-fuzz/corpus/$target"
    artifacts="build-fuzz/artifacts/$target/"
    mkdir -p "$corpus" "$artifacts"
    # hand-made starting inputs, read but never written; the round trip
    # starts from the loader's
    seeds="fuzz/seeds/$target"
    [ "$target" = fuzz_round_trip ] && seeds="fuzz/seeds/fuzz_load"
    [ -d "$seeds" ] || seeds=""
    case "$target" in
    fuzz_expression)
        options="-max_len=65536"
        ;;
    *)
        options="-max_len=$max_len -len_control=0 -dict=fuzz/strovel.dict"
        ;;
    esac
    echo "run-fuzz: $target for ${seconds}s"
    # shellcheck disable=SC2086
    if ! "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        $options -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus" $seeds; then
        echo "run-fuzz: $target FAILED; reproducer in $artifacts"
        status=1
    fi
done
exit $status
