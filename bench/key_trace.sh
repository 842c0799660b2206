#!/usr/bin/env bash
# Where one key's milliseconds go: VornDoc alone in a private X server with the view's and the worker's
# trace lines on, keys sent by the outside probe (vorn-pixel-probe), and per key the time from the press to
# each step of its way, matched by the probe's wall-clock stamp: the input queued, the first pushed state
# read off the worker's output, the state that invalidates applied, the edit's tile painted into a frame
# ("edit to tile"), the last frame drawn before the letter shows, and the letter on screen. Medians last.
#
#     bench/key_trace.sh [build folder] FILE [keys] [pause ms] [key: an X keysym name, x unless given]
#
# A pause (1000: longer than the side panes wait after an edit before they read) lets each key find the
# reads after the key before it under way.
# VORN_BENCH_CPUS=0-3 pins VornDoc, VORN_BENCH_PROBE_CPUS=4-7 the X server and the probe; the log stays in
# the printed folder.
set -uo pipefail
build=$(realpath "${1:-build}")
file=$(realpath "$2")
keys=${3:-20}
pause=${4:-}
key=${5:-x}
doc="$build/apps/vorn-doc/vorn-doc"
probe="$build/bench/vorn-pixel-probe"
export VORN_LOK_WORKER="$build/libs/vorn-lok/vorn-lok-worker"
for program in "$doc" "$probe" "$VORN_LOK_WORKER"; do
    [ -x "$program" ] || { echo "key_trace: build $program first" >&2; exit 1; }
done
work=$(mktemp -d /tmp/vorn-key-trace-XXXXXX)
screen=1600x1000x24
source "$(dirname "$0")/private_x.sh"
out=$(mktemp -d /tmp/vorn-key-trace-log-XXXXXX)
cp "$file" "$out/"
name=$(basename "$file")
pin=()
[ -n "${VORN_BENCH_CPUS:-}" ] && pin=(taskset -c "$VORN_BENCH_CPUS")
XDG_DATA_HOME="$out/data" VORN_NO_DIALOG=1 VORN_LOCALE=en-US VORN_LOG="info,vorn_lok=trace" "${pin[@]}" \
    "$doc" "$out/$name" > /dev/null 2> "$out/log" &
pid=$!
win=""
for _ in $(seq 300); do
    win=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -1)
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || { echo "key_trace: no window titled $name" >&2; kill "$pid"; exit 1; }
xdotool windowmove "$win" 0 0 windowsize "$win" 1600 1000 windowraise "$win" windowfocus --sync "$win"
sleep 3
xdotool key ctrl+Home End
sleep 0.5
"$probe" keys 420,160,700,780 "$key" "$keys" $pause > "$out/probe"
kill "$pid"
wait "$pid" 2> /dev/null
echo "key_trace: log and probe lines in $out" >&2
python3 - "$out" <<'EOF'
import datetime, re, statistics, sys
out = sys.argv[1]
stamped = []
for line in open(out + "/log", errors="replace"):
    m = re.match(r"\[(\S+)Z \w+ [^\]]+\] (.*)", line)
    if m:
        at = datetime.datetime.strptime(m.group(1)[:26], "%Y-%m-%dT%H:%M:%S.%f")
        stamped.append((at.replace(tzinfo=datetime.timezone.utc).timestamp(), m.group(2)))
steps = [("queued", r"lok: input \d+ queued"), ("state read", r"lok: state at event \d+ read"),
         ("applied", r"applied: [1-9]|everything"), ("edit to tile", r"lok: edit to tile"),
         ("last frame", r"lok: frame of")]
rows = []
for line in open(out + "/probe"):
    f = line.split()
    answer = dict(zip(f[0::2], f[1::2]))
    at, letter = float(answer["at"]), float(answer["letter"])
    seen = [((t - at) * 1000, m) for t, m in stamped if at - 0.001 <= t <= at + letter / 1000]
    row, after = [], -1.0
    for name, pattern in steps:
        hits = [t for t, m in seen if t >= after and re.search(pattern, m)]
        t = (hits[-1] if name == "last frame" else hits[0]) if hits else None
        row.append(t)
        if t is not None and name != "last frame": after = t
    rows.append(row + [letter])
names = [n for n, _ in steps] + ["letter on screen"]
print(" | ".join(f"{n:>16}" for n in names))
for row in rows:
    print(" | ".join(f"{'-' if v is None else format(v, '.1f'):>16}" for v in row))
medians = [statistics.median([r[i] for r in rows if r[i] is not None] or [0]) for i in range(len(names))]
print(" | ".join(f"{format(v, '.1f'):>16}" for v in medians) + "   (medians)")
EOF
