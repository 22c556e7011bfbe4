#!/bin/sh
# Installs what is missing, builds the editor and starts it.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target stroveleditor -j "$(nproc)"
exec ./build/src/stroveleditor "$@"
