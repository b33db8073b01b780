#!/usr/bin/env bash
# run.sh SECONDS: builds the fuzz targets and runs each for SECONDS (two at a
# time), keeping what they find in build-fuzz/runs for the next run. Seed
# corpora under fuzz/corpus are only read.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
seconds="${1:?usage: fuzz/run.sh SECONDS}"
"$here/build.sh"
"$here/fuzz_all.sh" "$seconds" "${FUZZ_BUILD_DIR:-$here/../build-fuzz}/runs"
