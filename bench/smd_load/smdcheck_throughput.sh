#!/bin/sh
# Whole-process throughput of smdcheck on the generated >10 MB reference: best of 15 runs, by
# wall clock and by processor time (user + system, which the shared machine disturbs less).
# Usage: bench/smd_load/smdcheck_throughput.sh [BUILD_DIR]
set -eu
build=${1:-build}
cmake --build "$build" --target smd_load_bench smdcheck >/dev/null
data="$build/smd_bench_data"
"$build/smd_load_bench" --generate "$data"
python3 - "$build/smdcheck" "$data/large_ref.smd" <<'PY'
import os, subprocess, sys, time
tool, path = sys.argv[1], sys.argv[2]
size = os.path.getsize(path)
best_wall = best_processor = float("inf")
for _ in range(15):
    start = time.perf_counter()
    child = subprocess.Popen([tool, path], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = status
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{tool} failed on {path}")
    best_wall = min(best_wall, wall)
    best_processor = min(best_processor, usage.ru_utime + usage.ru_stime)
print(f"smdcheck {path}: {size} bytes; best wall {best_wall * 1e3:.1f} ms, {size / best_wall / 1e6:.0f} MB/s; "
      f"best processor {best_processor * 1e3:.1f} ms, {size / best_processor / 1e6:.0f} MB/s")
PY
