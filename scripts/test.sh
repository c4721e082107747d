#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the format check, the unit and pipeline tests,
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the tests that cross threads under
# ThreadSanitizer, and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

# Each phase's start and the time since the command began, so that a slow phase shows itself.
phase() {
  echo "== $1 (at $((SECONDS / 60)) min $((SECONDS % 60)) s)"
}

bash scripts/setup.sh
bash scripts/format-check.sh

export QT_QPA_PLATFORM=offscreen

# Release-like build with warnings as errors: tests and benchmarks.
phase "build"
# Line tables only (-g1): the sanitizers' and debuggers' stack traces keep their files and lines, and the
# builds spend far less time on debug information.
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DQUELM_WERROR=ON
cmake --build build/ci -j "$jobs"

# Fuzz targets (clang's libFuzzer), each for a short, bounded time, as many at once as there are cores.
fuzz_one() {
  local target=$1 name corpus
  name=$(basename "$target")
  corpus="$root/build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  cp -n "$root/fuzz/corpus/${name#fuzz_}"/* "$corpus"/ 2>/dev/null || true
  if "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$root/build/fuzz/$name-" "$corpus" 2>"build/fuzz/$name.log"; then
    echo "fuzz: $name for ${fuzz_seconds}s: $(grep -E 'stat::number_of_executed_units' "build/fuzz/$name.log" || true)"
  else
    tail -50 "build/fuzz/$name.log"
    echo "fuzz: $name failed"
    return 1
  fi
}
if [ -f fuzz/CMakeLists.txt ]; then
  phase "fuzz targets"
  CC=clang CXX=clang++ cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build/fuzz -j "$jobs"
  fuzz_seconds=${QUELM_FUZZ_SECONDS:-30}
  fuzz_failed=0
  running=()
  for target in build/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    if [ "${#running[@]}" -ge "$jobs" ]; then
      wait "${running[0]}" || fuzz_failed=1
      running=("${running[@]:1}")
    fi
    fuzz_one "$target" &
    running+=($!)
  done
  for pid in "${running[@]}"; do
    wait "$pid" || fuzz_failed=1
  done
  [ "$fuzz_failed" -eq 0 ] || exit 1
fi

phase "tests"
ctest --test-dir build/ci --output-on-failure -j "$jobs"

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
phase "AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DQUELM_SANITIZE=ON \
  -DQUELM_WERROR=ON -DQUELM_BENCH=OFF
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

phase "ThreadSanitizer"
# The tests that cross threads under ThreadSanitizer (tests/CMakeLists.txt lists them and why): a data race
# fails its test. Optimised a little, as ThreadSanitizer runs slowly without it.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DQUELM_TSAN=ON \
  -DQUELM_WERROR=ON -DQUELM_BENCH=OFF
cmake --build build/tsan -j "$jobs"
ctest --test-dir build/tsan --output-on-failure -j "$jobs"
phase "done"
