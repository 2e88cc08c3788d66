#!/bin/sh
# Seconds per rendered frame of glimvar-snapshot at 512x512 on the default character opened as
# a model (playing Run): the plain snapshot (frames with the on-screen text, nothing read back),
# clean stills (read back and written as PNG, a row of them), 2x and 4x supersampled stills, and
# GIF frames (rendered twice: palette, then encoding). Each figure is the difference between a
# run of many frames and a run of one, so start-up does not count; best of 5 runs each, by wall
# clock and by processor time. Usage: bench/renders/run.sh [BUILD_DIR]
set -eu
build=${1:-build}
cmake --build "$build" --target glimvar-snapshot default_data >/dev/null
model="$build/run/Model/SMD/Tobble_Red"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
python3 - "$build/glimvar-snapshot" "$model" "$out" <<'PY'
import os, subprocess, sys, time
tool, model, out = sys.argv[1], sys.argv[2], sys.argv[3]
base = [tool, "--size", "512x512", "--animation", "Run", f"{model}/Ref_Red.smd", f"{model}/Ani_Red(Run).smd"]
many = 30

def best(arguments):
    wall = processor = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        child = subprocess.Popen(base + arguments, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        if status != 0:
            sys.exit(f"failed: {' '.join(base + arguments)}")
        wall = min(wall, time.perf_counter() - start)
        processor = min(processor, usage.ru_utime + usage.ru_stime)
    return wall, processor

def per_frame(name, one, lots, frames):
    w1, p1 = best(one)
    w2, p2 = best(lots)
    print(f"{name:34s} {(w2 - w1) / frames * 1e3:8.1f} ms wall {(p2 - p1) / frames * 1e3:8.1f} ms processor per frame")

clean = ["--no-hud", "--background", "transparent"]
per_frame("plain snapshot (frames, no read)", ["--frames", "1", "--out", f"{out}/p.png"],
          ["--frames", str(many + 1), "--out", f"{out}/p.png"], many)
for factor in ("1", "2", "4"):
    per_frame(f"clean still, supersample {factor}",
              clean + ["--supersample", factor, "--turntable", "1", "--out", f"{out}/s.png"],
              clean + ["--supersample", factor, "--turntable", str(many + 1), "--out", f"{out}/s.png"], many)
per_frame("GIF frame", clean + ["--seconds", str(1 / 30), "--out", f"{out}/c.gif"],
          clean + ["--seconds", str((many + 1) / 30), "--out", f"{out}/c.gif"], many)
PY
