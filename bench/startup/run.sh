#!/bin/sh
# Compares the processor time (user + system) of `glimvar-snapshot --frames 1` on the default
# data between two snapshot programs, run alternately so that both see the same machine
# load, and checks that they draw the same picture (without the on-screen text, whose FPS
# figure varies).
# Usage: bench/startup/run.sh OLD_SNAPSHOT NEW_SNAPSHOT [RUNS] [DATA_DIR]
set -eu
old=$1
new=$2
runs=${3:-10}
data=${4:-build/run}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
i=0
while [ "$i" -lt "$runs" ]; do
  for which in old new; do
    eval program=\$$which
    /usr/bin/time -a -o "$out/$which.times" -f "%U %S" \
      "$program" --data "$data" --frames 1 --out "$out/$which.png" >/dev/null
  done
  i=$((i + 1))
done
"$old" --data "$data" --frames 1 --no-hud --out "$out/old.png" >/dev/null
"$new" --data "$data" --frames 1 --no-hud --out "$out/new.png" >/dev/null
cmp -s "$out/old.png" "$out/new.png" && echo "pictures: identical" || echo "pictures: DIFFERENT"
awk -v runs="$runs" '
  FNR == 1 { which = (FILENAME ~ /old.times$/) ? "old" : "new" }
  { t = $1 + $2; sum[which] += t; times[which, FNR] = t }
  END {
    faster = 0
    for (k = 1; k <= runs; k++) if (times["new", k] < times["old", k]) faster++
    printf "processor time, mean of %d: old %.3f s, new %.3f s, new/old %.3f (new faster in %d of %d pairs)\n",
           runs, sum["old"] / runs, sum["new"] / runs, sum["new"] / sum["old"], faster, runs
  }' "$out/old.times" "$out/new.times"
