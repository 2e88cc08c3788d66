#!/bin/sh
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer)
# in build-fuzz and runs each for SECONDS, one after the other, starting from its seed
# corpus in fuzz/corpus/<target>/ (effect_draw starts from effect_parser's seeds). The
# mutation seed is FUZZ_SEED (default 1); set another seed to explore further. New inputs
# go to build-fuzz/corpus/<target>/, findings to build-fuzz/findings/. Exits non-zero when
# any target finds a fault.
#
# Every input must stay within 512 MB of resident memory and no single allocation may reach
# 256 MB (the rows of a texture of the largest size the device takes, 8192 x 8192 at 4 bytes,
# whose data no input short enough to fuzz can hold): a small file that makes a reader ask for
# that much is an amplification, so a finding.
# The effect targets get 5 s an input, the others 20 s.
#
#   fuzz/run.sh SECONDS [TARGET ...]
#   TARGET: smd_reader dds_reader vtf_reader texture_loader effect_parser effect_draw qc_file vmt_file
set -eu
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: fuzz/run.sh SECONDS [TARGET ...]" >&2; exit 2; }
seconds=$1
shift
targets=${*:-"smd_reader dds_reader vtf_reader texture_loader effect_parser effect_draw qc_file vmt_file"}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DGLIM_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
for target in $targets; do
  cmake --build build-fuzz -j "${FUZZ_BUILD_JOBS:-2}" --target "fuzz_$target"
done

mkdir -p build-fuzz/findings
failed=""
for target in $targets; do
  mkdir -p "build-fuzz/corpus/$target"
  seeds="fuzz/corpus/$target"
  timeout=20
  case $target in
    effect_draw) seeds=fuzz/corpus/effect_parser; timeout=5 ;;
    effect_parser) timeout=5 ;;
  esac
  log="build-fuzz/fuzz_$target.log"
  echo "fuzz_$target: ${seconds}s"
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     LSAN_OPTIONS=suppressions="$PWD/tests/sanitizer/lsan_suppressions.txt":print_suppressions=0 \
     "build-fuzz/fuzz_$target" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout="$timeout" \
       -rss_limit_mb=512 -malloc_limit_mb=256 \
       -artifact_prefix="build-fuzz/findings/$target-" -print_final_stats=1 \
       "build-fuzz/corpus/$target" "$seeds" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|^Done' "$log" | sed "s/^/  /"
  else
    tail -n 60 "$log"
    failed="$failed $target"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzzing found faults in:$failed (inputs in build-fuzz/findings/)" >&2
  exit 1
fi
