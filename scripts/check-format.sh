#!/bin/sh
# Checks the program's own C++ sources and headers (core, share, src, cli,
# tests, bench, fuzz, tools; those git tracks and new ones it does not
# ignore) against the repository's .clang-format with
# `clang-format --dry-run -Werror`. Fails on any difference; `clang-format -i
# FILE` mends a file.
set -eu
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null 2>&1; then
    echo "check-format: clang-format not found (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
folders="core share src cli tests bench fuzz tools"
list="$(mktemp)"
trap 'rm -f "$list"' EXIT
# shellcheck disable=SC2086
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- $folders
else
    find $folders -type f
fi | grep -E '\.(cpp|h)$' | sort -u >"$list"

count="$(wc -l <"$list")"
if [ "$count" -eq 0 ]; then
    echo "check-format: no sources found" >&2
    exit 1
fi
if xargs clang-format --dry-run -Werror <"$list"; then
    echo "check-format: $count files as .clang-format wants them"
else
    echo "check-format: FAILED (clang-format -i FILE mends a file)"
    exit 1
fi
