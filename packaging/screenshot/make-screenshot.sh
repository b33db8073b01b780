#!/usr/bin/env bash
# Remakes packaging/screenshot/room.png, the picture of a room in the README
# and the AppStream metainfo: the real program drawn by an X server in memory.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps.sh xvfb xauth

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target yoriba-screenshot
QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 1600x900x24" \
  build/packaging/screenshot/yoriba-screenshot packaging/screenshot/room.png
echo "packaging/screenshot/room.png"
