#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite headless,
# then checks the Debian package. With --deep, instead: the randomized tests at
# full size, the benchmarks' build, the suite under AddressSanitizer and UBSan,
# and a minute of fuzzing (what CI runs after the quick stage).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
jobs=$(nproc)
# Most tests spend their time waiting on a player, a lock or a server rather
# than computing: three at a time per core keeps the cores busy.
test_jobs=$((jobs * 3))

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build

if [ "${1:-}" != "--deep" ]; then
  # The tests' scratch folders on a RAM disk where the machine has one: the
  # catalogues' syncs to a real disk made a tenth of the quick suite's time.
  # The deep stage keeps them on the disk.
  scratch=${TMPDIR:-/tmp}
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch=$(mktemp -d /dev/shm/brindle-tests.XXXXXX)
    chmod 1777 "$scratch"  # as /tmp: the test server runs as another user under root
    trap 'rm -rf "$scratch"' EXIT
  fi
  (cd build && TMPDIR=$scratch ctest --output-on-failure --parallel "$test_jobs")
  # The Debian package, checked without installing it.
  bash scripts/check_package.sh build
  exit 0
fi

# The whole suite again with the randomized and heavy tests at their full size.
(cd build && BRINDLE_TEST_SCALE=100 ctest --output-on-failure --parallel "$test_jobs")
cmake --build build --target benchmarks

# Any sanitizer report fails its test. Full allocation stacks, so that the
# suppressions (system libraries' own leaks, each proven in the file) match
# only frames of those libraries.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_SANITIZE=ON
cmake --build build-asan
(cd build-asan &&
  ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=12:detect_stack_use_after_return=1 \
  LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure --parallel "$jobs")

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
