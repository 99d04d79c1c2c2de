#!/usr/bin/env bash
# Installs what is missing, builds, and plays. Without a display it plays a short demo headless
# and says where its screenshots are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target cloudstepper resources

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec build/desktop/cloudstepper "$@"
fi

data="${XDG_DATA_HOME:-$HOME/.local/share}/cloudstepper/demo"
mkdir -p "$data"
echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): playing a short demo headless."
build/desktop/cloudstepper --headless --data-dir "$data" --script desktop/demo/demo.script "$@"
echo "Screenshots of each screen are in $data:"
ls -1 "$data"/demo-*.png | sed 's/^/  /'
