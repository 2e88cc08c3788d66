#!/bin/sh
# Sets up, builds and runs every test: the normal build, then the sanitizer build
# (AddressSanitizer + UndefinedBehaviorSanitizer) of the library and the whole suite.
set -eu
cd "$(dirname "$0")"
./setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DGLIM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j "$jobs"
# Any report fails: ASan and UBSan abort the test, LeakSanitizer makes its exit status
# non-zero; its suppressions cover third-party libraries only.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/sanitizer/lsan_suppressions.txt":print_suppressions=0 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Every file reader under libFuzzer (clang, ASan + UBSan), 60 seconds each.
fuzz/run.sh 60
