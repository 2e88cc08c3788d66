#!/bin/sh
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer)
# in build-fuzz and runs each for SECONDS, one after the other, starting from its seed
# corpus in fuzz/corpus/<target>/. The mutation seed is FUZZ_SEED (default 1); set another
# seed to explore further. New inputs go to build-fuzz/corpus/<target>/, findings
# to build-fuzz/findings/. Exits non-zero when any target finds a fault.
#
#   fuzz/run.sh SECONDS [TARGET ...]      TARGET: smd_reader dds_reader texture_loader effect_parser qc_file
set -eu
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: fuzz/run.sh SECONDS [TARGET ...]" >&2; exit 2; }
seconds=$1
shift
targets=${*:-"smd_reader dds_reader texture_loader effect_parser qc_file"}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DGLIM_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
for target in $targets; do
  cmake --build build-fuzz -j "${FUZZ_BUILD_JOBS:-2}" --target "fuzz_$target"
done

mkdir -p build-fuzz/findings
failed=""
for target in $targets; do
  mkdir -p "build-fuzz/corpus/$target"
  log="build-fuzz/fuzz_$target.log"
  echo "fuzz_$target: ${seconds}s"
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "build-fuzz/fuzz_$target" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 \
       -artifact_prefix="build-fuzz/findings/$target-" -print_final_stats=1 \
       "build-fuzz/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done' "$log" | sed "s/^/  /"
  else
    tail -n 60 "$log"
    failed="$failed $target"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzzing found faults in:$failed (inputs in build-fuzz/findings/)" >&2
  exit 1
fi
