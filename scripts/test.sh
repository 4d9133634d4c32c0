#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite headless,
# then the same suite under AddressSanitizer and UBSan, then a minute of fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
(cd build && ctest --output-on-failure --parallel 2)
# The Debian package, checked without installing it.
bash scripts/check_package.sh build

# Any sanitizer report fails its test. Full allocation stacks, so that the
# suppressions (system libraries' own leaks, each proven in the file) match
# only frames of those libraries.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_SANITIZE=ON
cmake --build build-asan
(cd build-asan &&
  ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=12:detect_stack_use_after_return=1 \
  LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure --parallel 2)

# One minute of libFuzzer over the name and number functions; a crash or a
# broken promise fails the run. New inputs go to the build folder only.
cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build-fuzz
mkdir -p build-fuzz/corpus
if ! build-fuzz/plain_functions_fuzz build-fuzz/corpus tests/fuzz/corpus -max_total_time=60 \
       -timeout=10 -print_final_stats=1 -artifact_prefix=build-fuzz/ >build-fuzz/fuzz.log 2>&1; then
  tail -n 80 build-fuzz/fuzz.log
  echo "The fuzzer found a fault; the input is in build-fuzz/ (crash-*, timeout-*)." >&2
  exit 1
fi
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::' build-fuzz/fuzz.log
