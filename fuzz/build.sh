#!/usr/bin/env bash
# Configures and builds the fuzz targets (clang, libFuzzer, ASan, UBSan) into
# build-fuzz, or into FUZZ_BUILD_DIR when set.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j2
