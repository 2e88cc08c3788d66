#!/bin/sh
# Sets up, builds, makes the default data and runs the viewer in it.
# Without a display it says so and writes the 30th frame, rendered headless, to
# build/snapshot.png instead.
set -eu
cd "$(dirname "$0")"
./setup.sh
cmake -S . -B build -G Ninja -DBUILD_TESTING=OFF >/dev/null
cmake --build build --target glimvar-toon glimvar-snapshot default_data
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cd build/run && exec ../glimvar-toon
fi
echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): rendering a snapshot instead."
./build/glimvar-snapshot --data build/run --frames 30 --out build/snapshot.png
echo "Snapshot written to $(pwd)/build/snapshot.png"
