#!/usr/bin/env bash
# The test command under load: two CPU hogs run beside it for the whole time (stress-ng --cpu 2 where it
# is installed, else two shell loops), so that a test whose waits assume an idle machine shows itself.
#  1. the whole test command (scripts/test.sh), RUNS times in a row (default 3), each one timed;
#  2. the capture, ui and notify tests of build/ci again with ctest --repeat until-fail:REPEAT (default 3).
# Prints the load average, each run's time and result, and stops at the first failure (exit status 1).
# For the check from a fresh clone: git clone <repo> /tmp/q && /tmp/q/bench/under_load.sh
# Usage: bench/under_load.sh [runs] [repeat]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
repeat=${2:-3}

hogs=()
stop_hogs() {
  [ "${#hogs[@]}" -eq 0 ] || kill "${hogs[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap stop_hogs EXIT
if command -v stress-ng >/dev/null; then
  stress-ng --cpu 2 --quiet &
  hogs+=($!)
  echo "hogs: stress-ng --cpu 2"
else
  for _ in 1 2; do
    (while :; do :; done) &
    hogs+=($!)
  done
  echo "hogs: two shell loops"
fi

log_dir=$(mktemp -d "${TMPDIR:-/tmp}/quelm-under-load.XXXXXX")
echo "logs in $log_dir"
status=0
for run in $(seq "$runs"); do
  start=$(date +%s)
  if bash scripts/test.sh >"$log_dir/test-$run.log" 2>&1; then result=passed; else result=FAILED; fi
  end=$(date +%s)
  echo "test command run $run: $result in $((end - start)) s (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  grep -E 'tests passed|tests failed' "$log_dir/test-$run.log" || true
  if [ "$result" = FAILED ]; then
    grep -E '^\s*[0-9]+ - |Failed|FAILED' "$log_dir/test-$run.log" | tail -30
    status=1
    break
  fi
done

if [ "$status" -eq 0 ]; then
  export QT_QPA_PLATFORM=offscreen
  start=$(date +%s)
  if ctest --test-dir build/ci -L '^(capture|ui|notify)$' --repeat "until-fail:$repeat" -j "$(nproc)" \
      --output-on-failure >"$log_dir/repeat.log" 2>&1; then result=passed; else result=FAILED; status=1; fi
  end=$(date +%s)
  echo "capture, ui and notify tests, until-fail:$repeat: $result in $((end - start)) s"
  grep -E 'tests passed|tests failed' "$log_dir/repeat.log" || true
  [ "$result" = passed ] || grep -E '^\s*[0-9]+ - ' "$log_dir/repeat.log" | tail -30
fi
exit "$status"
