# Sourced by the window benchmarks: a private X server for this run (of `$screen`, 1280x800x24 unless the
# caller set it), with `$work` (the run's folder, made by the caller) removed at exit, and the timing
# helpers they share.
# VORN_BENCH_PROBE_CPUS=4-7 keeps this script and all it starts (the X server, the probe, xdotool) on those
# cores, so that reading the screen every 0.2 ms does not take the cores the measured programs are pinned to.
if [ -n "${VORN_BENCH_PROBE_CPUS:-}" ]; then taskset -cp "$VORN_BENCH_PROBE_CPUS" $$ >/dev/null; fi
exec 3> >(cat > "$work/display")
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${screen:-1280x800x24}" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
while [ ! -s "$work/display" ]; do sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")" QT_QPA_PLATFORM=xcb
now() { date +%s%N; }
ms() { echo $((($2 - $1) / 1000000)); }
# Waits until a visible window's title matches $1.
shown() { until xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do sleep 0.01; done; }
