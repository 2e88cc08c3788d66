#!/bin/sh
# Sets up and checks everything: the format of every source file (.clang-format), the normal
# build (gcc) with warnings as errors and every test, the same build with clang (compiled
# only, warnings as errors), the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer,
# optimised, with debug information) and the whole suite again, then every fuzz target for
# 60 s. The last two lines give the tests passed and failed over both suites and the fuzzing
# outcome; the exit status is non-zero when anything failed.
set -eu
cd "$(dirname "$0")"
./setup.sh
jobs=$(nproc)

# Unformatted code fails the run before anything is built.
git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run -Werror

passed=0
failed=0
# Runs the suite of one build tree, with the environment entries given after it, and adds
# its counts from ctest's summary line ("100% tests passed, 0 tests failed out of 612").
# A tree without tests counts as a failure.
run_suite() {
  tree=$1
  shift
  rm -f "$tree/ctest.log"
  env "$@" ctest --test-dir "$tree" --output-on-failure --no-tests=error -j "$jobs" -O "$tree/ctest.log" || true
  summary=$(grep 'tests failed out of' "$tree/ctest.log" | tail -n 1)
  if [ -z "$summary" ]; then
    echo "no tests ran in $tree" >&2
    failed=$((failed + 1))
    return
  fi
  # shellcheck disable=SC2086
  set -- $summary
  passed=$((passed + $9 - $4))
  failed=$((failed + $4))
}

# run.sh configures build/ without the tests: they are switched on here.
cmake -S . -B build -G Ninja -DGLIM_WERROR=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build -j "$jobs"
run_suite build

CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DGLIM_WERROR=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build-clang -j "$jobs"

# Warnings fail the two builds above; instrumentation only adds false ones here.
cmake -S . -B build-asan -G Ninja -DGLIM_WERROR=OFF -DGLIM_SANITIZE=ON -DBUILD_TESTING=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-asan -j "$jobs"
# Any report fails: ASan and UBSan abort the test, LeakSanitizer makes its exit status
# non-zero; its suppressions cover third-party libraries only. The runtime's record of
# dynamic TLS blocks (from intercepted __tls_get_addr) holds garbage for the GL driver's
# libraries on this glibc, and the leak check at exit then crashed about one process in
# thirty ("Tracer caught signal 11"); without that record, static TLS is still scanned.
run_suite build-asan ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1:intercept_tls_get_addr=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/sanitizer/lsan_suppressions.txt":print_suppressions=0

# Every file reader under libFuzzer (clang, ASan + UBSan), 60 seconds each.
fuzz_failed=0
fuzz/run.sh 60 || fuzz_failed=1

echo "$passed passed, $failed failed"
if [ "$fuzz_failed" -eq 0 ]; then
  echo "fuzzing: no faults, every target for 60 s"
else
  echo "fuzzing: FAILED (see above)"
fi
[ "$failed" -eq 0 ] && [ "$fuzz_failed" -eq 0 ]
