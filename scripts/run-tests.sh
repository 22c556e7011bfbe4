#!/bin/sh
# Installs what is missing, builds everything and runs every test.
# CTest's summary is the last thing printed; the exit status is CTest's.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs="$(nproc)"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTROVEL_BUILD_TESTS=ON
cmake --build build -j "$jobs"

cd build
exec ctest --output-on-failure -j "$jobs"
