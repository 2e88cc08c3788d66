#!/bin/sh
# Runs the frame benchmark on the default character and on a stress model of about
# 140,000 triangles. Usage: bench/frame/run.sh [BUILD_DIR]
set -eu
build=${1:-build}
cmake --build "$build" --target glimvar-frame-bench glimvar-datagen default_data >/dev/null
stress="$build/stress"
if [ ! -f "$stress/Model/SMD/Tobble_Red/Ref_Red.smd" ]; then
  "$build/glimvar-datagen" --out "$stress" --stress 12
fi
mkdir -p "$stress/Shaders" && cp "$build/run/Shaders/"* "$stress/Shaders/"
"$build/glimvar-frame-bench" --data "$build/run"
"$build/glimvar-frame-bench" --data "$stress" --frames 20
