#!/usr/bin/env bash
# Alert costs, printed as figures:
#  - snapshot: encoding a 640 x 480 picture as a quality-80 JPEG and writing it (goal < 5 ms);
#  - alert latency from the first changed frame entering the pipeline to the alert's start, over
#    N alerts (default 50) of camera 1 with an alert length of 1 s, and the resident memory after the
#    last of them against the first (goal: median <= 100 ms, worst <= 250 ms, growth <= 5 MB);
#  - the whole station watching two 640 x 480, 30 frames/s virtual cameras for S seconds (default 30),
#    with real-time video on and off, beside two bare pipelines from the same source through a converter
#    to BGRx into a fake sink, run for as long (goal: <= 1.0 x with real-time video, <= 0.85 x without).
#  - open descriptors and memory mappings after C alert cycles (default 200) against the first (goal: flat,
#    within a few of each);
# The machine may be shared: the station and the bare pipelines run alternately for R rounds (default 3),
# each round printing its figures, and the ratios are taken from the medians of the rounds.
# Usage: bench/alert_cost.sh [build-dir] [alerts] [seconds] [rounds] [cycles]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
alerts=${2:-50}
secs=${3:-30}
rounds=${4:-3}
cycles=${5:-200}
cmake --build "$build" --target quelm bench_alert_cost_bench bench_snapshot_bench >/dev/null
export QT_QPA_PLATFORM=offscreen
export QUELM_AUDIO_SINK="fakesink sync=true"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

records=$(mktemp -d "$build/alert-cost.XXXXXX")
trap 'rm -rf "$records"' EXIT
echo "--- snapshot, 640 x 480, records folder $records"
QUELM_BENCH_RECORDS="$records" "$build/bench/bench_snapshot_bench" --benchmark_min_time=1 2>/dev/null |
  grep -E "^BM_" | awk '{ printf "%-20s %s %s (wall) %s %s (cpu)\n", $1, $2, $3, $4, $5 }'

if [ "$alerts" -gt 0 ]; then
  echo "--- alert latency and memory, $alerts alerts"
  "$build/bench/bench_alert_cost_bench" "$alerts" 2>/dev/null | grep -v "^QStandardPaths"
fi

if [ "$cycles" -gt 0 ]; then
  echo "--- descriptors and mappings, $cycles alert cycles"
  "$build/bench/bench_alert_cost_bench" "$cycles" 2>/dev/null |
    grep -E "^(open descriptors|memory mappings|resident)"
fi

echo "--- whole station, two cameras, ${secs} s per run, $rounds rounds (bare, real-time video on, off)"
caps="video/x-raw,format=YUY2,width=640,height=480,framerate=30/1"
source="videotestsrc is-live=true ! capsfilter caps=$caps"
ticks=$(getconf CLK_TCK)
cpu_of() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# CPU seconds of the station watching both cameras for $secs s; $1: real-time video (1 or 0).
station() {
  local home="$records/station$1"
  rm -rf "$home"
  mkdir -p "$home/records"
  local video_only="WantAudio=0,WantAudioPreview=0,WantDVAudio=0"
  # Watching only: thresholds no level reaches, so no alert records a clip meanwhile.
  printf '%s\r\n' "[quelm]" "manual=0" "rtvideo=$1" "savefolder=$home/records/" \
    "[MoveDAlg1]" "threshold1=100" "[MoveDAlg2]" "threshold1=100" \
    "[cam1]" "config=$video_only,VCapSource=cam1" "[cam2]" "config=$video_only,VCapSource=cam2" \
    >"$home/quelm_parrin.ini"
  QUELM_HOME="$home" QUELM_VIRTUAL_CAMERAS="cam1=$source;cam2=$source" "$build/quelm" >/dev/null 2>&1 &
  local pid=$!
  sleep 8 # both watches come on about 2.3 s after the window opens
  local c0 c1
  c0=$(cpu_of $pid)
  sleep "$secs"
  c1=$(cpu_of $pid)
  kill -TERM $pid
  wait $pid || true
  awk -v a="$c0" -v b="$c1" -v t="$ticks" 'BEGIN { printf "%.2f", (b - a) / t }'
}

# CPU seconds of two bare pipelines running side by side for $secs s.
bare() {
  local frames=$((secs * 30))
  one() {
    { /usr/bin/time -f "%U %S" gst-launch-1.0 -q videotestsrc is-live=true num-buffers=$frames ! \
      $caps ! videoconvert ! video/x-raw,format=BGRx ! fakesink sync=true >/dev/null; } 2>&1 |
      tail -1 | awk '{ print $1 + $2 }'
  }
  one >"$records/bare1" &
  one >"$records/bare2" &
  wait
  awk '{ s += $1 } END { printf "%.2f", s }' "$records/bare1" "$records/bare2"
}

bares=()
ons=()
offs=()
for round in $(seq "$rounds"); do
  b=$(bare)
  on=$(station 1)
  off=$(station 0)
  bares+=("$b")
  ons+=("$on")
  offs+=("$off")
  awk -v r="$round" -v b="$b" -v on="$on" -v off="$off" -v l="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
    printf "round %d: bare %.2f s, station with real-time video %.2f s (%.2f x), without %.2f s (%.2f x), load %s\n",
      r, b, on, (b > 0 ? on / b : 0), off, (b > 0 ? off / b : 0), l }'
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mb=$(median "${bares[@]}")
mon=$(median "${ons[@]}")
moff=$(median "${offs[@]}")
awk -v b="$mb" -v on="$mon" -v off="$moff" -v s="$secs" 'BEGIN {
  printf "medians over %s s: two bare pipelines cpu %.2f s; station cpu %.2f s with real-time video, %.2f s without\n", s, b, on, off
  printf "ratio station / bare, real-time video on:  %.2f (goal <= 1.0)\n", (b > 0 ? on / b : 0)
  printf "ratio station / bare, real-time video off: %.2f (goal <= 0.85)\n", (b > 0 ? off / b : 0) }'
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
