#!/usr/bin/env bash
# Installs what is missing, builds Tesmark and runs the whole test suite: once in a normal build,
# once in a clang build under AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz
# target of that build for a short bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

build build
(cd build && ctest --output-on-failure -j "$jobs")

# The sanitizer build is also the fuzzing build (libFuzzer needs clang).
build build-sanitize -DTESMARK_FUZZ=ON -DTESMARK_BENCH=OFF -DTESMARK_SDL=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs")

for target in build-sanitize/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target" _fuzz)
  scratch=$(mktemp -d)
  echo "fuzzing $name for ${TESMARK_FUZZ_SECONDS:-20} s"
  "$target" -max_total_time="${TESMARK_FUZZ_SECONDS:-20}" -print_final_stats=0 \
    -artifact_prefix="$scratch/" "$scratch" "fuzz/corpus/$name" >"$scratch.log" 2>&1 || {
    tail -n 40 "$scratch.log"
    echo "the input that failed is in $scratch; add it to fuzz/corpus/$name once fixed"
    exit 1
  }
  rm -rf "$scratch" "$scratch.log"
done
echo "all test stages passed"
