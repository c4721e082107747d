#!/usr/bin/env bash
# Kill loop: the station is killed with SIGKILL at random moments of a run with alerts, N times
# (default 20), then started once more and closed normally. Camera 1 sees a ball that crosses its control
# zone now and then (alerts that start and end); camera 2 sees snow (an alert that is on when the kill
# comes). Checked after each kill and printed as figures:
#  - log.log is complete (in the log format) and holds every run's start entry and the start entry of
#    every alert whose snapshot is more than 2 s older than the kill;
#  - after the next start, every snapshot has its clip (repaired where the kill interrupted it), and every
#    clip reads back through GStreamer;
#  - at the end no temporary file remains (hidden stages and recordings, ".part", ".repair", writers').
# Usage: bench/kill_loop.sh [build-dir] [kills] [min-seconds] [max-seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
kills=${2:-20}
min_s=${3:-3}
max_s=${4:-12}
cmake --build "$build" --target quelm >/dev/null
export QT_QPA_PLATFORM=offscreen
export QUELM_AUDIO_SINK="fakesink sync=true"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

home=$(mktemp -d "${TMPDIR:-/tmp}/quelm-kill-loop.XXXXXX")
trap 'rm -rf "$home"' EXIT
records="$home/records"
mkdir -p "$records"
video_only="WantAudio=0,WantAudioPreview=0,WantDVAudio=0,\"VComp=JPEG image encoder\""
left=$(printf '1,%.0s' $(seq 36); printf '0,%.0s' $(seq 108))
printf '%s\r\n' "[quelm]" "manual=0" "rtvideo=1" "savefolder=$records/" "minvidlength=2" \
  "[MoveDAlg1]" "threshold1=20" "qZones=12" "FullFrame=0" "ControlZone=$left" \
  "[cam1]" "config=$video_only,VCapSource=cam1" "[cam2]" "config=$video_only,VCapSource=cam2" \
  >"$home/quelm_parrin.ini"
export QUELM_HOME="$home"
export QUELM_VIRTUAL_CAMERAS="cam1=videotestsrc is-live=true pattern=ball;cam2=videotestsrc is-live=true pattern=snow"

check=$(cat <<'PY'
import os, re, sys, datetime
home, records, run, kill_at, run_start, final = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]), sys.argv[6] == "1"
problems = []
raw = open(os.path.join(home, "log.log"), "rb").read().decode("utf-8")
lines = raw.split("\r\n")
cols, rows = int(lines[0]), int(lines[1])
if cols != 5 or len(lines) < 2 + 5 * rows:
    problems.append("log.log is not complete: %d rows announced, %d lines" % (rows, len(lines)))
    rows = 0
cells = [lines[2 + c * rows: 2 + (c + 1) * rows] for c in range(5)]
texts, times = cells[4], cells[3]
def seconds(t):
    for f in ("%H:%M:%S", "%I:%M:%S %p", "%H.%M.%S"):
        try:
            x = datetime.datetime.strptime(t.strip(), f); return x.hour * 3600 + x.minute * 60 + x.second
        except ValueError:
            pass
    return None
logons = texts.count("Quelm logged on.")
expected_logons = run + (1 if final else 0)
if logons != expected_logons:
    problems.append("log.log holds %d start entries for %d runs" % (logons, expected_logons))
starts = [seconds(times[i]) for i in range(rows) if texts[i] == "Warning! Start record."]
day = lambda ts: (lambda d: d.hour * 3600 + d.minute * 60 + d.second)(datetime.datetime.fromtimestamp(ts))
names = sorted(os.listdir(records))
stamp = re.compile(r"^Warning_cam\d_(\d{4})\.(\d\d)\.(\d\d)_(\d\d)(\d\d)(\d\d)\.jpg$")
lost = 0
for n in names:
    m = stamp.match(n)
    if not m:
        continue
    at = datetime.datetime(*map(int, m.groups())).timestamp()
    if run_start <= at <= kill_at - 2 and not any(s is not None and 0 <= (int(at) % 86400 - s) % 86400 <= 1 for s in starts):
        lost += 1
        problems.append("no start entry in log.log for %s" % n)
    if at < run_start - 1 and n[:-4] + ".avi" not in names:
        problems.append("snapshot %s of an earlier run has no clip" % n)
for n in names:
    if n.endswith(".recording"):
        m = re.match(r"^\.(Warning_cam\d_(\d{4})\.(\d\d)\.(\d\d)_(\d\d)(\d\d)(\d\d)\.avi)\.recording$", n)
        if final or (m and datetime.datetime(*map(int, m.groups()[1:])).timestamp() < run_start - 1):
            problems.append("interrupted clip not recovered: %s" % n)
    elif n.startswith(".") or n.endswith(".part") or n.endswith(".repair"):
        if final:
            problems.append("temporary left: %s" % n)
if final:
    for n in os.listdir(home):
        if re.match(r"^(log\.log|quelm_parrin\.ini)\.[A-Za-z0-9]{6}$", n):
            problems.append("temporary left: %s" % n)
print("%d %d %d %d %d" % (rows, sum(1 for n in names if n.endswith(".jpg")), sum(1 for n in names if n.endswith(".avi")), lost, len(problems)))
for p in problems:
    print("  problem: " + p, file=sys.stderr)
PY
)

total_problems=0
printf '%-5s %-8s %-8s %-6s %-6s %-11s %s\n' kill "after s" "entries" "jpg" "avi" "lost-entry" problems
for i in $(seq 1 "$kills"); do
  run_start=$(date +%s.%N)
  "$build/quelm" >>"$home/stderr.txt" 2>&1 &
  pid=$!
  wait_ms=$(( (min_s * 1000) + RANDOM % ((max_s - min_s) * 1000 + 1) ))
  sleep "$(awk -v m="$wait_ms" 'BEGIN { printf "%.3f", m / 1000 }')"
  kill_at=$(date +%s.%N)
  kill -KILL $pid
  wait $pid 2>/dev/null || true
  read -r entries jpg avi lost problems < <(python3 -c "$check" "$home" "$records" "$i" "$kill_at" "$run_start" 0)
  total_problems=$((total_problems + problems))
  printf '%-5s %-8s %-8s %-6s %-6s %-11s %s\n' "$i" "$(awk -v m="$wait_ms" 'BEGIN { printf "%.1f", m / 1000 }')" \
    "$entries" "$jpg" "$avi" "$lost" "$problems"
done

# One more run, closed normally: it recovers what the last kill interrupted.
run_start=$(date +%s.%N)
"$build/quelm" >>"$home/stderr.txt" 2>&1 &
pid=$!
sleep 6
kill -TERM $pid
wait $pid || true
read -r entries jpg avi lost problems < <(python3 -c "$check" "$home" "$records" "$kills" "$(date +%s.%N)" "$run_start" 1)
total_problems=$((total_problems + problems))

playable=0
unplayable=0
for clip in "$records"/*.avi; do
  [ -e "$clip" ] || continue
  if timeout 60 gst-launch-1.0 -q filesrc location="$clip" ! avidemux ! fakesink >/dev/null 2>&1; then
    playable=$((playable + 1))
  else
    unplayable=$((unplayable + 1))
  fi
done
repaired=$(grep -c "was repaired and kept" "$home/log.log" || true)
kept=$(grep -c "could not be repaired" "$home/log.log" || true)
echo "--- after $kills kills and a normal close"
echo "log entries:               $entries"
echo "snapshots:                 $jpg"
echo "clips:                     $avi (read back: $playable, unreadable: $unplayable)"
echo "clips repaired at start:   $repaired (kept unrepaired: $kept)"
echo "problems found:            $total_problems"
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$total_problems" -eq 0 ]
