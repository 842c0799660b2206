#!/usr/bin/env bash
# The running window's two figures, on a private X server:
# - cold start with a 10-page document: vorn-doc from the exec to its first painted tile of the page
#   ("lok: first tile drawn") and to its window titled with the file, beside `soffice --writer` with the
#   same file to its window titled with the file; a fresh data folder or profile per start, in one run;
# - keystroke to repaint: in the last round's window, characters typed one by one with xdotool; the
#   window's own clock times each from the key's edit pushed to the paint of the tile that shows it
#   ("lok: edit to tile {} ms"), and the outer figure runs from the xdotool start to the stamp of that log
#   line (so it includes xdotool's own start); medians and worst.
#
#     bench/window_figures.sh [build folder] [rounds] [keys]
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-3}
keys=${3:-40}
doc="$build/apps/vorn-doc/vorn-doc"
export VORN_LOK_WORKER="$build/libs/vorn-lok/vorn-lok-worker"
work=$(mktemp -d /tmp/vorn-window-figures-XXXXXX)
source "$(dirname "$0")/private_x.sh"
logged() { until grep -q "$2" "$1" 2>/dev/null; do sleep 0.01; done; }
# A log line's stamp ("[2026-12-16T11:14:00.055089Z ...") in nanoseconds.
stamp_ns() { date -d "$(echo "$1" | sed -E 's/^\[([^ ]+)Z.*/\1/')Z" +%s%N; }

# Ten pages of running text; each start opens a copy of its own, since a stopped program leaves its
# lock file beside the document.
source="$work/ten-pages.fodt"
{
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
        '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"' \
        ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3"' \
        ' office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>'
    for i in $(seq 150); do
        printf '<text:p>Paragraph %d: the quick brown fox jumps over the lazy dog, and the dog, far from lazy, chases the fox across the field, round the barn and back to the gate where they both stop to rest.</text:p>\n' "$i"
    done
    printf '%s\n' '</office:text></office:body></office:document>'
} > "$source"
copy() { mkdir -p "$work/$1" && cp "$source" "$work/$1/" && echo "$work/$1/ten-pages.fodt"; }

printf '%-6s %12s %12s %12s %6s\n' round vorn-paint vorn-window writer-window pages
for r in $(seq "$rounds"); do
    data="$work/doc-$r"
    file=$(copy "vorn-$r")
    log="$data/VornOffice/vorn-doc/vorn.log"
    t0=$(now)
    XDG_DATA_HOME="$data" VORN_NO_DIALOG=1 VORN_LOCALE=en-US VORN_LOG=info,vorn_lok::view::clock=debug \
        "$doc" "$file" >/dev/null 2>&1 &
    pid=$!
    logged "$log" 'lok: first tile drawn'
    t1=$(now)
    shown '^ten-pages.fodt$'
    t2=$(now)
    pages=$(grep -o 'lok: [0-9]* pages' "$log" | tail -1 | grep -o '[0-9]*' || echo '?')
    if [ "$r" != "$rounds" ]; then kill $pid; wait $pid 2>/dev/null || true; fi

    file=$(copy "writer-$r")
    t4=$(now)
    soffice --writer --norestore --nologo -env:UserInstallation="file://$work/lo-$r" "$file" >/dev/null 2>&1 &
    lo=$!
    shown 'ten-pages.fodt - LibreOffice'
    t5=$(now)
    children=$(pgrep -P $lo || true)
    kill $lo $children 2>/dev/null || true
    wait $lo 2>/dev/null || true
    printf '%-6s %10sms %10sms %10sms %6s\n' "$r" "$(ms "$t0" "$t1")" "$(ms "$t0" "$t2")" "$(ms "$t4" "$t5")" "$pages"
done

# The last round's window is still open: a click puts the caret into the first paragraph.
xdotool mousemove 540 330 click 1
sleep 2
inner=()
outer=()
for k in $(seq "$keys"); do
    before=$(grep -c 'lok: edit to tile' "$log" || true)
    sent=$(now)
    xdotool key x
    until [ "$(grep -c 'lok: edit to tile' "$log" || true)" -gt "$before" ]; do sleep 0.002; done
    line=$(grep 'lok: edit to tile' "$log" | tail -1)
    inner+=("$(echo "$line" | sed -E 's/.*edit to tile ([0-9]+) ms.*/\1/')")
    outer+=($((($(stamp_ns "$line") - sent) / 1000000)))
    sleep 0.15
done
kill $pid; wait $pid 2>/dev/null || true
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
worst() { printf '%s\n' "$@" | sort -n | tail -1; }
echo "keystroke to painted tile over $keys keys, the window's clock: median $(median "${inner[@]}") ms," \
    "worst $(worst "${inner[@]}") ms; from the xdotool start: median $(median "${outer[@]}") ms," \
    "worst $(worst "${outer[@]}") ms"
