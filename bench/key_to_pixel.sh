#!/usr/bin/env bash
# Key to pixel: VornDoc's window beside the engine's own `soffice --writer`, timed from outside by the
# same probe (vorn-pixel-probe: an XTEST input, then the screen read every 0.2 ms until it changes). Both
# run in one private X server of 1600x1000, each window over the whole screen, one program after the other
# in every round. The documents are plain paragraphs in Liberation Serif 12 pt on A4 (10, 92 and 300
# pages), written here as flat ODF. Figures, medians and worst over all rounds, with the ratio:
# - key to the letter on screen, Backspace and Enter to their pixels, and key to the first change at all
#   (the caret), at the end of the first paragraph of the 10-page and the 300-page document;
# - 20 keys 30 ms apart: the last key to its pixels, the number of redraws, and per key the time to the
#   first redraw after it (VORN_BENCH_LONG=1 adds 500 keys 15 ms apart);
# - Page Down and one wheel step in the 92-page document: first change and view complete;
# - open cold (fresh data folder or profile) and warm, 10 and 92 pages: from the exec to the page's text;
# - memory after opening 10 pages (RSS of all the program's processes) and CPU time over 20 s untouched.
#
#     bench/key_to_pixel.sh [build folder] [rounds]
#
# VORN_BENCH_CPUS=0-3 pins both programs to those cores, VORN_BENCH_PROBE_CPUS=4-7 the X server and the
# probe (private_x.sh); VORN_BENCH_KEYS sets the keys per figure (30).
# VORN_BENCH_OPENS=1 times only the opens and the memory (no keys, no idle CPU).
set -uo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-2}
keys=${VORN_BENCH_KEYS:-30}
opens_only=${VORN_BENCH_OPENS:-0}
doc="$build/apps/vorn-doc/vorn-doc"
probe="$build/bench/vorn-pixel-probe"
export VORN_LOK_WORKER="$build/libs/vorn-lok/vorn-lok-worker"
for program in "$doc" "$probe" "$VORN_LOK_WORKER"; do
    [ -x "$program" ] || { echo "key_to_pixel: build $program first" >&2; exit 1; }
done
work=$(mktemp -d /tmp/vorn-key-to-pixel-XXXXXX)
screen=1600x1000x24
source "$(dirname "$0")/private_x.sh"
pin=()
[ -n "${VORN_BENCH_CPUS:-}" ] && pin=(taskset -c "$VORN_BENCH_CPUS")
# The page's text area in both windows over the whole screen, and the dark pixels that mean text shows.
page=420,160,700,780
text_region=600,400,400,250
text_dark=5000

# plain_document FILE PARAGRAPHS: a first line to type at, then running paragraphs (about 13 a page).
plain_document() {
    {
        printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"' \
            ' xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"' \
            ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"' \
            ' xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"' \
            ' xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"' \
            ' office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">' \
            '<office:font-face-decls><style:font-face style:name="Liberation Serif" svg:font-family="Liberation Serif" style:font-family-generic="roman" style:font-pitch="variable"/></office:font-face-decls>' \
            '<office:styles><style:default-style style:family="paragraph"><style:paragraph-properties fo:margin-top="0cm" fo:margin-bottom="0cm"/><style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt" fo:language="en" fo:country="US"/></style:default-style><style:style style:name="Standard" style:family="paragraph" style:class="text"/></office:styles>' \
            '<office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/></style:page-layout></office:automatic-styles>' \
            '<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>' \
            '<office:body><office:text><text:p text:style-name="Standard">Type here:</text:p>'
        for i in $(seq "$2"); do
            printf '<text:p text:style-name="Standard">Paragraph %d. The quick brown fox jumps over the lazy dog, and the dog, far from lazy, chases the fox across the field, round the barn and back to the gate, where they both stop to rest in the long grass while the evening comes down over the hills and the farmhouse lights go on one by one along the valley road.</text:p>\n' "$i"
        done
        printf '%s\n' '</office:text></office:body></office:document>'
    } > "$1"
}
mkdir -p "$work/docs"
plain_document "$work/docs/p10.fodt" 122
plain_document "$work/docs/p92.fodt" 1192
plain_document "$work/docs/p300.fodt" 3888

tree() {
    local p
    echo "$1"
    for p in $(pgrep -P "$1"); do tree "$p"; done
}
rss_mb() {
    local p kb=0
    for p in $(tree "$1"); do kb=$((kb + $(awk '/^VmRSS/ { print $2 }' "/proc/$p/status" 2>/dev/null || echo 0))); done
    echo $((kb / 1024))
}
cpu_ticks() {
    local p t=0
    for p in $(tree "$1"); do t=$((t + $(awk '{ print $14 + $15 }' "/proc/$p/stat" 2>/dev/null || echo 0))); done
    echo "$t"
}
stop_tree() {
    local pids
    pids=$(tree "$1")
    kill $pids 2>/dev/null
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -9 $pids 2>/dev/null
    wait "$1" 2>/dev/null || true
}
window_of() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
# The program's window over the whole screen, raised and with the keyboard focus.
place() {
    local win=""
    for _ in $(seq 300); do
        win=$(window_of "$1")
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || { echo "key_to_pixel: no window titled $1" >&2; return 1; }
    xdotool windowmove "$win" 0 0 windowsize "$win" 1600 1000 windowraise "$win" windowfocus --sync "$win"
    sleep 1
}
quit() {
    local win
    win=$(window_of "$2")
    [ -n "$win" ] && xdotool windowfocus --sync "$win" key ctrl+q 2>/dev/null
    for _ in $(seq 150); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$1" 2>/dev/null && { echo "key_to_pixel: $2 did not quit on Ctrl+Q; stopped" >&2; stop_tree "$1"; }
    wait "$1" 2>/dev/null || true
}

# start NAME FILE FOLDER: opens FILE in program NAME with its data folder or profile FOLDER; sets `pid`
# and appends the time to the page's text to figure "open-NAME-…".
start() {
    local out
    if [ "$1" = vorn ]; then
        out=$("$probe" open "$text_region" "$text_dark" -- env XDG_DATA_HOME="$3" VORN_NO_DIALOG=1 \
            VORN_LOCALE=en-US VORN_LOG="${VORN_BENCH_LOG:-info}" "${pin[@]}" "$doc" "$2")
    else
        out=$("$probe" open "$text_region" "$text_dark" -- "${pin[@]}" soffice --writer --norestore --nologo \
            -env:UserInstallation="file://$3" "$2")
    fi
    pid=$(echo "$out" | awk '{ print $2 }')
    opened=$(echo "$out" | awk '{ print $4 }')
}
# The window titles: VornDoc's is the file's name, the engine's "NAME — LibreOffice Writer".
title_of() { if [ "$1" = vorn ]; then echo "^$(basename "$2")\$"; else echo "^$(basename "$2") .* LibreOffice"; fi; }

# Figures: one file per figure and program, a value per line.
note() { echo "$3" >> "$work/figures/$1.$2"; }
mkdir -p "$work/figures"
# keys PROGRAM FIGURE KEY COUNT FIELD…: the probe's fields (first, letter, complete) into FIGURE-FIELD.
keys() {
    local program=$1 figure=$2 key=$3 count=$4 line
    shift 4
    while read -r line; do
        for field in "$@"; do note "$program" "$figure-$field" "$(echo "$line" | awk -v f="$field" \
            '{ for (i = 1; i < NF; i += 2) if ($i == f) print $(i + 1) }')"; done
    done < <("$probe" keys "$page" "$key" "$count")
}
burst() {
    local line
    line=$("$probe" burst "$page" x "$3" "$4")
    for field in last redraws lag_median lag_worst; do
        note "$1" "$2-$field" "$(echo "$line" | awk -v f="$field" '{ for (i = 1; i < NF; i += 2) if ($i == f) print $(i + 1) }')"
    done
}
# The caret at the end of the first line ("Type here:").
to_first_line() { xdotool key ctrl+Home End; sleep 0.5; }

# warm FOLDER: a data folder or profile as a clean quit left it, so that no start reopens what an earlier
# one was stopped in the middle of.
warm() { rm -rf "$2" && cp -a "$1" "$2"; }

run_program() {
    local program=$1 r=$2 home="$work/$1-$2" file title before
    mkdir -p "$home/a" "$home/b" "$home/c"
    cp "$work/docs/p10.fodt" "$home/a/" && cp "$work/docs/p92.fodt" "$home/b/" && cp "$work/docs/p300.fodt" "$home/c/"
    file="$home/a/p10.fodt"
    title=$(title_of "$program" "$file")
    start "$program" "$file" "$home/clean" && note "$program" open10-cold "$opened"
    place "$title" && quit "$pid" "$title"
    warm "$home/clean" "$home/data"
    start "$program" "$file" "$home/data" && note "$program" open10-warm "$opened"
    place "$title" || return
    sleep 2
    note "$program" rss "$(rss_mb "$pid")"
    if [ "$opens_only" = 0 ]; then
        before=$(cpu_ticks "$pid")
        sleep 20
        note "$program" idle-cpu "$(awk -v t=$(($(cpu_ticks "$pid") - before)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz }')"
        to_first_line
        keys "$program" key x "$keys" first letter complete
        keys "$program" backspace BackSpace "$keys" letter complete
        burst "$program" burst20 20 30
        to_first_line
        keys "$program" enter Return $((keys / 3)) letter complete
        [ "${VORN_BENCH_LONG:-0}" = 1 ] && burst "$program" burst500 500 15
    fi
    stop_tree "$pid"

    file="$home/b/p92.fodt"
    title=$(title_of "$program" "$file")
    warm "$home/clean" "$home/data"
    start "$program" "$file" "$home/data" && note "$program" open92-warm "$opened"
    place "$title" || return
    if [ "$opens_only" = 0 ]; then
        sleep 3
        xdotool key ctrl+Home
        sleep 0.5
        keys "$program" pagedown Next $((keys / 3)) first letter complete
        while read -r line; do
            note "$program" wheel-first "$(echo "$line" | awk '{ print $2 }')"
            note "$program" wheel-complete "$(echo "$line" | awk '{ print $6 }')"
        done < <("$probe" wheel "$page" $((keys / 3)))
    fi
    stop_tree "$pid"

    file="$home/c/p300.fodt"
    title=$(title_of "$program" "$file")
    warm "$home/clean" "$home/data"
    start "$program" "$file" "$home/data" && note "$program" open300-warm "$opened"
    place "$title" || return
    if [ "$opens_only" = 0 ]; then
        sleep 3
        to_first_line
        keys "$program" key300 x $((keys / 2)) first letter
    fi
    stop_tree "$pid"
}

echo "key_to_pixel: $(uptime)" >&2
for r in $(seq "$rounds"); do
    run_program vorn "$r"
    run_program writer "$r"
    # A cold open of the 92 pages: both with a fresh folder, after the warm rounds above.
    for program in vorn writer; do
        home="$work/$program-cold92-$r"
        mkdir -p "$home" && cp "$work/docs/p92.fodt" "$home/"
        start "$program" "$home/p92.fodt" "$home/data" && note "$program" open92-cold "$opened"
        stop_tree "$pid"
    done
done
echo "key_to_pixel: $(uptime)" >&2

median() { grep -v '^-1' "$1" 2>/dev/null | grep . | sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'; }
worst() { grep -v '^-1' "$1" 2>/dev/null | grep . | sort -g | tail -1 | grep . || echo -; }
lines() {
    local n
    n=$(grep -c "$1" "$2" 2>/dev/null)
    echo "${n:-0}"
}
seen() { lines . "$1"; }
missed() { lines '^-1' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2fx", a / b }'; }
row() {
    local label=$1 figure=$2 v l
    v="$work/figures/vorn.$figure" l="$work/figures/writer.$figure"
    printf '| %s | %s / %s | %s / %s | %s | %s / %s |\n' "$label" "$(median "$v")" "$(worst "$v")" \
        "$(median "$l")" "$(worst "$l")" "$(ratio "$(median "$v")" "$(median "$l")")" \
        "$(($(seen "$v") - $(missed "$v")))/$(seen "$v")" "$(($(seen "$l") - $(missed "$l")))/$(seen "$l")"
}
echo "| figure, ms (median / worst) | VornDoc | soffice --writer | ratio | seen (vorn / writer) |"
echo "|---|---|---|---|---|"
row "key to the letter (10 pages)" key-letter
row "key to the first change (the caret)" key-first
row "key until the screen is still" key-complete
row "Backspace to its pixels" backspace-letter
row "Enter to its pixels" enter-letter
row "key to the letter (300 pages)" key300-letter
row "20 keys 30 ms apart: the last key to its pixels" burst20-last
row "20 keys 30 ms apart: redraws (count)" burst20-redraws
row "20 keys 30 ms apart: each key to the next redraw (worst)" burst20-lag_worst
[ "${VORN_BENCH_LONG:-0}" = 1 ] && row "500 keys 15 ms apart: the last key to its pixels" burst500-last
row "Page Down (92 pages): first change" pagedown-first
row "Page Down: view complete" pagedown-complete
row "one wheel step: first change" wheel-first
row "one wheel step: complete" wheel-complete
row "open 10 pages cold, to the page's text" open10-cold
row "open 10 pages warm" open10-warm
row "open 92 pages cold" open92-cold
row "open 92 pages warm" open92-warm
row "open 300 pages warm" open300-warm
row "memory after opening 10 pages, MB (RSS, all processes)" rss
row "CPU seconds over 20 s untouched" idle-cpu
