#!/usr/bin/env bash
# Cold start to the first shown window: vorn-doc (its empty window) beside `soffice --writer`, each started
# the same way in one run: a private X server, a fresh data folder or profile per start, timed from the exec
# to the moment a visible window with the program's title exists. vorn-doc runs in smoke mode, so it also
# reports its own first frame ("ready", then quits: the vorn-smoke column is the whole run) and must log
# no stall of the UI thread.
#
#     bench/cold_start.sh [build folder] [rounds]
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
doc="$build/apps/vorn-doc/vorn-doc"
work=$(mktemp -d /tmp/vorn-cold-start-XXXXXX)
source "$(dirname "$0")/private_x.sh"

printf '%-7s %10s %10s %10s %8s\n' round vorn-win vorn-smoke writer-win stalls
for r in $(seq "$rounds"); do
    data="$work/doc-$r"
    t0=$(now)
    XDG_DATA_HOME="$data" VORN_NO_DIALOG=1 VORN_SMOKE=hold VORN_STALLS=1 "$doc" >/dev/null 2>&1 &
    pid=$!
    shown '^VornDoc$'
    t1=$(now)
    kill $pid; wait $pid 2>/dev/null || true
    t2=$(now)
    XDG_DATA_HOME="$data-smoke" VORN_NO_DIALOG=1 VORN_SMOKE=1 VORN_STALLS=1 "$doc" >/dev/null 2>&1
    t3=$(now)
    stalls=$(cat "$data"/VornOffice/vorn-doc/vorn.log "$data-smoke"/VornOffice/vorn-doc/vorn.log |
             grep -c 'ui: the main thread was busy' || true)

    t4=$(now)
    soffice --writer --norestore --nologo -env:UserInstallation="file://$work/lo-$r" >/dev/null 2>&1 &
    lo=$!
    shown 'Writer'
    t5=$(now)
    children=$(pgrep -P $lo || true)
    kill $lo $children 2>/dev/null || true
    wait $lo 2>/dev/null || true
    printf '%-7s %8sms %8sms %8sms %8s\n' "$r" "$(ms "$t0" "$t1")" "$(ms "$t2" "$t3")" "$(ms "$t4" "$t5")" "$stalls"
done
