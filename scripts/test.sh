#!/usr/bin/env bash
# Installs what is missing, builds Tesmark and runs the whole test suite: once in a normal build,
# once under AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for a short
# bounded time.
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

build build-asan -DTESMARK_SANITIZE=ON -DTESMARK_BENCH=OFF -DTESMARK_SDL=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs")

cmake -S . -B build-fuzz -G Ninja -DTESMARK_FUZZ=ON -DTESMARK_BENCH=OFF -DTESMARK_SDL=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
targets=$(for f in fuzz/*_fuzz.cpp; do basename "$f" .cpp; done)
# shellcheck disable=SC2086
cmake --build build-fuzz -j "$jobs" --target $targets
for target in build-fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target" _fuzz)
  scratch=$(mktemp -d)
  echo "fuzzing $name for ${TESMARK_FUZZ_SECONDS:-20} s"
  "$target" -max_total_time="${TESMARK_FUZZ_SECONDS:-20}" -print_final_stats=0 \
    "$scratch" "fuzz/corpus/$name" >"$scratch.log" 2>&1 || { tail -n 40 "$scratch.log"; exit 1; }
  rm -rf "$scratch" "$scratch.log"
done
echo "all test stages passed"
