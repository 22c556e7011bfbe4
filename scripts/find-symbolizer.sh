#!/bin/sh
# Prints the path of the llvm-symbolizer of clang's own version, which the
# sanitizer runtimes of that clang are pointed at (scripts/run-tests.sh,
# scripts/run-fuzz.sh). Fails with a note when there is none
# (scripts/install-deps.sh installs it with Debian's llvm-N).
set -eu
if ! command -v clang >/dev/null 2>&1; then
    echo "find-symbolizer: clang not found" >&2
    exit 1
fi
major="$(clang -dumpversion | cut -d. -f1)"
# Debian's name with the version first; then the one clang itself would run
for candidate in "llvm-symbolizer-$major" "$(clang -print-prog-name=llvm-symbolizer)"; do
    found="$(command -v "$candidate" 2>/dev/null || true)"
    if [ -n "$found" ] && [ -x "$found" ]; then
        echo "$found"
        exit 0
    fi
done
echo "find-symbolizer: no llvm-symbolizer for clang $major (install llvm-$major)" >&2
exit 1
