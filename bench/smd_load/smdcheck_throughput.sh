#!/bin/sh
# Whole-process throughput of smdcheck on the generated >10 MB reference: best of 15 runs.
# Usage: bench/smd_load/smdcheck_throughput.sh [BUILD_DIR]
set -eu
build=${1:-build}
data="$build/smd_bench_data"
"$build/smd_load_bench" --generate "$data"
python3 - "$build/smdcheck" "$data/large_ref.smd" <<'PY'
import os, subprocess, sys, time
tool, path = sys.argv[1], sys.argv[2]
size = os.path.getsize(path)
best = float("inf")
for _ in range(15):
    start = time.perf_counter()
    subprocess.run([tool, path], check=True, stdout=subprocess.DEVNULL)
    best = min(best, time.perf_counter() - start)
print(f"smdcheck {path}: {size} bytes, best {best * 1e3:.1f} ms, {size / best / 1e6:.0f} MB/s")
PY
