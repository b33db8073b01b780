#!/usr/bin/env bash
# replay.sh [SECONDS]: builds the fuzz targets, replays every seed corpus and
# fuzzes each target for a short bounded time (10 s by default) from a fresh
# start. Exits non-zero on any failure: crash, sanitizer report, broken
# property or timeout.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
seconds="${1:-10}"
"$here/build.sh"
work="${FUZZ_BUILD_DIR:-$here/../build-fuzz}/replay"
rm -rf "$work"
"$here/fuzz_all.sh" "$seconds" "$work"
