#!/usr/bin/env bash
# ./test.sh        Builds everything and runs every test: the program as
#                  shipped and as a package installed on this machine, the
#                  host's locking checked by Clang's thread-safety analysis,
#                  the fuzz targets over their corpora, the tests whose subject is
#                  threads under ThreadSanitizer, and every test under
#                  AddressSanitizer with UBSan. CI runs this.
# ./test.sh quick [ctest options]
#                  The everyday loop: builds what changed in build/ and runs
#                  the tests as shipped but the slow ones and those that
#                  build network namespaces, or those the ctest options pick
#                  (-R NAME, -L LABEL, -LE LABEL).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

configure() {  # configure DIR [cmake options...]
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${@:2}" >/dev/null
}
tests_labelled() {  # tests_labelled DIR LABEL: the test (and target) names, no clean-ups
  ctest --test-dir "$1" -N -L "$2" -FA '.*' | awk '/Test +#/ {print $3}'
}

echo "== As shipped"
configure build -DYORIBA_BENCH=ON
cmake --build build
if [[ "${1:-}" == quick ]]; then
  if (($# == 1)); then set -- quick -LE 'slow|namespaces'; fi
  exec ctest --test-dir build --output-on-failure -j2 "${@:2}"
fi
ctest --test-dir build --output-on-failure -j2

echo "== Clang: every lock taken as its annotations require, in the order of its rank"
CC=clang CXX=clang++ configure build-clang \
  -DCMAKE_CXX_FLAGS="-Wthread-safety -Wthread-safety-beta -Werror=thread-safety -Werror=thread-safety-beta"
cmake --build build-clang --target yoriba_net yoriba_host yoriba_tls yoriba_portmap yoriba_ui

echo "== Package: the .deb installed, validated and removed"
packaging/check.sh build

echo "== Fuzz targets: corpora and a short run each"
fuzz/replay.sh 10

echo "== ThreadSanitizer: the tests whose subject is threads"
configure build-tsan -DYORIBA_SANITIZE=thread
cmake --build build-tsan --target yoriba-host $(tests_labelled build-tsan threads)
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan_suppressions.txt" \
  ctest --test-dir build-tsan --output-on-failure -j2 -L threads

echo "== AddressSanitizer and UBSan: every test"
configure build-asan -DYORIBA_SANITIZE=address,undefined
cmake --build build-asan
ASAN_OPTIONS="detect_leaks=1" \
  ctest --test-dir build-asan --output-on-failure -j2
