#!/bin/sh
# Sets up and checks everything: the format of every source file (.clang-format), the normal
# build with warnings as errors and every test, the sanitizer build (AddressSanitizer +
# UndefinedBehaviorSanitizer) and the whole suite again, then every fuzz target for 60 s.
set -eu
cd "$(dirname "$0")"
./setup.sh
jobs=$(nproc)

# Unformatted code fails the run before anything is built.
git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run -Werror

cmake -S . -B build -G Ninja -DGLIM_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DGLIM_WERROR=ON -DGLIM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j "$jobs"
# Any report fails: ASan and UBSan abort the test, LeakSanitizer makes its exit status
# non-zero; its suppressions cover third-party libraries only.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/sanitizer/lsan_suppressions.txt":print_suppressions=0 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Every file reader under libFuzzer (clang, ASan + UBSan), 60 seconds each.
fuzz/run.sh 60
