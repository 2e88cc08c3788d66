#!/bin/sh
# Compares the processor time (user + system) of `glimvar-snapshot --frames 1` on the default
# data between two snapshot programs, run alternately so that both see the same machine
# load, and checks that they draw the same picture: the pixels of their last stills, which
# may be compressed differently (the first frame's on-screen text is the same on every run).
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
python3 - "$out/old.png" "$out/new.png" <<'PY'
import struct, sys, zlib

def pixels(path):
    """Width, height, colour type and unfiltered rows of an 8-bit, non-interlaced PNG."""
    data = open(path, "rb").read()
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and interlace == 0, path + ": not an 8-bit, non-interlaced PNG"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    stride, raw = width * channels, zlib.decompress(idat)
    rows, above = [], bytearray(stride)
    for y in range(height):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = row[x - channels] if x >= channels else 0
            up, corner = above[x], above[x - channels] if x >= channels else 0
            if kind == 1: row[x] = (row[x] + left) & 255
            elif kind == 2: row[x] = (row[x] + up) & 255
            elif kind == 3: row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[x] = (row[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(row))
        above = row
    return width, height, colour, rows

print("pictures:", "identical" if pixels(sys.argv[1]) == pixels(sys.argv[2]) else "DIFFERENT")
PY
awk -v runs="$runs" '
  FNR == 1 { which = (FILENAME ~ /old.times$/) ? "old" : "new" }
  { t = $1 + $2; sum[which] += t; times[which, FNR] = t }
  END {
    faster = 0
    for (k = 1; k <= runs; k++) if (times["new", k] < times["old", k]) faster++
    printf "processor time, mean of %d: old %.3f s, new %.3f s, new/old %.3f (new faster in %d of %d pairs)\n",
           runs, sum["old"] / runs, sum["new"] / runs, sum["new"] / sum["old"], faster, runs
  }' "$out/old.times" "$out/new.times"
