#!/bin/sh
# Runs clang-tidy with the repository's .clang-tidy on the program's own
# sources (core, share, src, cli), with the compile commands of a configured
# build folder (default: build). Fails on any finding. Without clang-tidy
# there is nothing to do: a note, and success.
# Usage: scripts/run-tidy.sh [build folder]
set -u
cd "$(dirname "$0")/.."
build="${1:-build}"

runner="$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)"
if [ -z "$runner" ] || ! command -v clang-tidy >/dev/null 2>&1; then
    echo "run-tidy: clang-tidy not found; not run."
    exit 0
fi
if [ ! -f "$build/compile_commands.json" ]; then
    echo "run-tidy: $build/compile_commands.json missing; configure $build first" >&2
    exit 1
fi

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
"$runner" -p "$build" -j "$(nproc)" -quiet "^$(pwd)/(core|share|src|cli)/" >"$log" 2>&1 || status=1
# the counts of warnings suppressed in Qt's headers say nothing
grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^clang-tidy(-[0-9]+)? ' "$log"
if [ "$status" -ne 0 ]; then
    echo "run-tidy: FAILED"
else
    echo "run-tidy: no findings"
fi
exit $status
