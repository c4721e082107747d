#!/usr/bin/env bash
# The picture health alarm on a still but noisy scene: the station watches one 320 x 240 virtual camera
# showing colour bars with a faint moving noise over them (a still room seen by a real sensor) for S
# seconds (default 600), with a threshold no level reaches, then prints how many health entries the log
# got (goal: 0) and the station's CPU time.
# Usage: bench/health_still.sh [build-dir] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
secs=${2:-600}
cmake --build "$build" --target quelm >/dev/null
export QT_QPA_PLATFORM=offscreen
export QUELM_AUDIO_SINK="fakesink sync=true"
home=$(mktemp -d "$build/health-still.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/records"
caps="video/x-raw,width=320,height=240,framerate=30/1"
scene="compositor name=mix sink_1::alpha=0.06 ! capsfilter caps=video/x-raw,format=BGR,width=320,height=240 \
videotestsrc is-live=true pattern=smpte ! $caps ! mix. \
videotestsrc is-live=true pattern=snow ! $caps ! mix."
printf '%s\r\n' "[quelm]" "manual=0" "rtvideo=1" "savefolder=$home/records/" "[MoveDAlg1]" "threshold1=100" \
  "[cam1]" "config=WantAudio=0,WantAudioPreview=0,WantDVAudio=0,VCapSource=cam1" >"$home/quelm_parrin.ini"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
QUELM_HOME="$home" QUELM_VIRTUAL_CAMERAS="cam1=$scene" "$build/quelm" >"$home/stderr.txt" 2>&1 &
pid=$!
ticks=$(getconf CLK_TCK)
sleep 5
c0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
sleep "$secs"
c1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
kill -TERM $pid
wait $pid || true
count() { grep -c "$1" "$home/log.log" || true; }
echo "watched ${secs} s: watch entries $(count 'Watch enabled'), lost entries $(count 'device lost'), cannot start $(count 'cannot start')"
grep -a "Camera 1" "$home/log.log" | head -3 || true
echo "health entries: frozen $(count 'frozen'), covered $(count 'dark or uniform') (goal: 0 each)"
awk -v a="$c0" -v b="$c1" -v t="$ticks" -v s="$secs" 'BEGIN { printf "station cpu: %.2f s in %d s\n", (b - a) / t, s }'
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
