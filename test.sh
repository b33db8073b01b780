#!/usr/bin/env bash
# Builds everything and runs every test: the program as shipped and as a
# package installed on this machine, the fuzz targets over their corpora,
# the socket and host tests under ThreadSanitizer and everything else under
# AddressSanitizer with UBSan.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

configure() {  # configure DIR [cmake options...]
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${@:2}" >/dev/null
}
tests_matching() {  # tests_matching DIR REGEX: the test (and target) names
  ctest --test-dir "$1" -N -R "$2" | awk '/Test +#/ {print $3}'
}

# The tests whose subject is threads: the listener, the host and its faults.
threaded='^(net|host|fault_host)_'

echo "== As shipped"
configure build -DYORIBA_BENCH=ON
cmake --build build
ctest --test-dir build --output-on-failure -j2

echo "== Package: the .deb installed, validated and removed"
packaging/check.sh build

echo "== Fuzz targets: corpora and a short run each"
fuzz/replay.sh 10

echo "== ThreadSanitizer: sockets and host"
configure build-tsan -DYORIBA_SANITIZE=thread
cmake --build build-tsan --target yoriba-host $(tests_matching build-tsan "$threaded")
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j2 -R "$threaded"

echo "== AddressSanitizer and UBSan: everything else"
configure build-asan -DYORIBA_SANITIZE=address,undefined
cmake --build build-asan
ASAN_OPTIONS="detect_leaks=1" \
  ctest --test-dir build-asan --output-on-failure -j2 -E "$threaded"
