#!/usr/bin/env bash
# The running window's figures, on a private X server:
# - cold start with a 10-page document: vorn-doc from the exec to its first painted tile of the page
#   ("lok: first tile drawn") and to its window titled with the file, beside `soffice --writer` with the
#   same file to its window titled with the file; a fresh data folder or profile per round;
# - warm start: the same again with the data folder or profile the cold start of the round left (both
#   programs are quit with Ctrl+Q, so each writes its profile as a user's quit would);
# - keystroke to repaint: in the last round's warm window, characters typed one by one with xdotool; the
#   window's own clock times each from the key's edit pushed to the paint of the tile that shows it
#   ("lok: edit to tile {} ms"), and the outer figure runs from the xdotool start to the stamp of that log
#   line (so it includes xdotool's own start); medians and worst.
# Every wait has a deadline: what did not come is said on stderr, shown as "-" in the table, and the table
# is always printed.
#
#     bench/window_figures.sh [build folder] [rounds] [keys]
set -uo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-3}
keys=${3:-40}
deadline=${VORN_BENCH_DEADLINE:-60}
doc="$build/apps/vorn-doc/vorn-doc"
export VORN_LOK_WORKER="$build/libs/vorn-lok/vorn-lok-worker"
work=$(mktemp -d /tmp/vorn-window-figures-XXXXXX)
source "$(dirname "$0")/private_x.sh"
# Runs "$@" until it succeeds or $1 seconds pass; false at the deadline.
within() {
    local end=$(($(date +%s) + $1))
    shift
    until "$@"; do
        [ "$(date +%s)" -lt "$end" ] || return 1
        sleep 0.01
    done
}
count() {
    local n
    n=$(grep -c "$2" "$1" 2>/dev/null)
    echo "${n:-0}"
}
# Waits for one more line holding $2 in log $1 than the $3 it held before.
more() { [ "$(count "$1" "$2")" -gt "$3" ]; }
logged() { within "$deadline" more "$@"; }
visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
appeared() { within "$deadline" visible "$1"; }
gone() { ! kill -0 "$1" 2>/dev/null; }
# Quits a program by Ctrl+Q on its window (titled $2), the kill after 15 s; $3 names it for the message.
quit() {
    local win
    win=$(xdotool search --onlyvisible --name "$2" 2>/dev/null | head -1)
    # A key sent to a window (--window) is a synthetic event that Qt drops: focus it and type.
    [ -n "$win" ] && xdotool windowfocus --sync "$win" key ctrl+q 2>/dev/null
    if ! within 15 gone "$1"; then
        echo "$3 did not quit on Ctrl+Q within 15 s; killed" >&2
        kill "$1" $(pgrep -P "$1") 2>/dev/null
    fi
    wait "$1" 2>/dev/null || true
}
# A log line's stamp ("[2026-12-16T11:14:00.055089Z ...") in nanoseconds.
stamp_ns() { date -d "$(echo "$1" | sed -E 's/^\[([^ ]+)Z.*/\1/')Z" +%s%N; }
median() {
    local n
    n=$(printf '%s\n' "$@" | grep -vc '^-$')
    [ "$n" -gt 0 ] && printf '%s\n' "$@" | grep -v '^-$' | sort -n | sed -n "$(((n + 1) / 2))p"
}
worst() { printf '%s\n' "$@" | grep -v '^-$' | sort -n | tail -1; }
ratio() { if [ -n "$1" ] && [ -n "$2" ] && [ "$2" != 0 ]; then awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; else echo -; fi; }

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

# One start of vorn-doc with data folder $1 (copy $2); sets paint, window, pages and pid.
vorn_start() {
    local file log t0 drawn
    file=$(copy "$2")
    log="$1/VornOffice/vorn-doc/vorn.log"
    # A warm start appends to the log of the start before it.
    drawn=$(count "$log" 'lok: first tile drawn')
    t0=$(now)
    XDG_DATA_HOME="$1" VORN_NO_DIALOG=1 VORN_LOCALE=en-US VORN_LOG=info,vorn_lok::view::clock=debug \
        "$doc" "$file" >/dev/null 2>&1 &
    pid=$!
    paint=- window=- pages=?
    if logged "$log" 'lok: first tile drawn' "$drawn"; then paint=$(ms "$t0" "$(now)"); else
        echo "vorn-doc ($2) drew no tile within $deadline s" >&2; fi
    if appeared '^ten-pages.fodt$'; then window=$(ms "$t0" "$(now)"); else
        echo "vorn-doc ($2) showed no window titled with the file within $deadline s" >&2; fi
    pages=$(grep -o 'lok: [0-9]* pages' "$log" 2>/dev/null | tail -1 | grep -o '[0-9]*' || echo '?')
    vorn_log=$log
}
# One start of soffice with profile $1 (copy $2); sets writer.
writer_start() {
    local file t0 lo
    file=$(copy "$2")
    t0=$(now)
    # 25.2 titles its window "{file} — LibreOffice Writer".
    soffice --writer --norestore --nologo -env:UserInstallation="file://$1" "$file" >/dev/null 2>&1 &
    lo=$!
    writer=-
    if appeared '^ten-pages.fodt .* LibreOffice'; then writer=$(ms "$t0" "$(now)"); else
        echo "soffice ($2) showed no window titled with the file within $deadline s" >&2; fi
    quit "$lo" '^ten-pages.fodt .* LibreOffice' "soffice ($2)"
}

rows=()
vc=() vw=() vwarm=() lc=() lw=()
for r in $(seq "$rounds"); do
    vorn_start "$work/doc-$r" "vorn-$r"
    cold_paint=$paint cold_window=$window cold_pages=$pages
    quit "$pid" '^ten-pages.fodt$' "vorn-doc (vorn-$r)"
    vorn_start "$work/doc-$r" "vorn-warm-$r"
    warm_paint=$paint
    if [ "$r" != "$rounds" ]; then quit "$pid" '^ten-pages.fodt$' "vorn-doc (vorn-warm-$r)"; fi
    writer_start "$work/lo-$r" "writer-$r"
    writer_cold=$writer
    writer_start "$work/lo-$r" "writer-warm-$r"
    writer_warm=$writer
    rows+=("$(printf '%-6s %10sms %10sms %10sms %10sms %10sms %6s' "$r" "$cold_paint" "$cold_window" \
        "$writer_cold" "$warm_paint" "$writer_warm" "$cold_pages")")
    vc+=("$cold_paint") vw+=("$cold_window") lc+=("$writer_cold") vwarm+=("$warm_paint") lw+=("$writer_warm")
done

# The last round's warm window is still open: a click puts the caret into the first paragraph.
inner=()
outer=()
if ! gone "$pid"; then
    # The suite's windows took the X focus while they were up and left none behind when they went: the
    # window gets it back before the click, or no key reaches it.
    win=$(xdotool search --onlyvisible --name '^ten-pages.fodt$' 2>/dev/null | head -1)
    [ -n "$win" ] && xdotool windowfocus --sync "$win"
    xdotool mousemove 540 330 click 1
    sleep 2
    for k in $(seq "$keys"); do
        before=$(count "$vorn_log" 'lok: edit to tile')
        sent=$(now)
        xdotool key x
        if ! within 10 more "$vorn_log" 'lok: edit to tile' "$before"; then
            echo "key $k: no \"lok: edit to tile\" within 10 s; the keystroke figures stop here" >&2
            break
        fi
        line=$(grep 'lok: edit to tile' "$vorn_log" | tail -1)
        inner+=("$(echo "$line" | sed -E 's/.*edit to tile ([0-9]+) ms.*/\1/')")
        outer+=($((($(stamp_ns "$line") - sent) / 1000000)))
        sleep 0.15
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
fi

printf '%-6s %12s %12s %12s %12s %12s %6s\n' round vorn-paint vorn-window writer-window \
    warm-paint warm-writer pages
printf '%s\n' "${rows[@]}"
m_vc=$(median "${vc[@]}") m_vw=$(median "${vw[@]}") m_lc=$(median "${lc[@]}")
m_vwarm=$(median "${vwarm[@]}") m_lw=$(median "${lw[@]}")
printf '%-6s %10sms %10sms %10sms %10sms %10sms\n' median "${m_vc:--}" "${m_vw:--}" "${m_lc:--}" \
    "${m_vwarm:--}" "${m_lw:--}"
echo "cold: vorn-doc's first tile / soffice's window $(ratio "$m_vc" "$m_lc")x;" \
    "warm: $(ratio "$m_vwarm" "$m_lw")x"
if [ ${#inner[@]} -gt 0 ]; then
    echo "keystroke to painted tile over ${#inner[@]} of $keys keys, the window's clock: median" \
        "$(median "${inner[@]}") ms, worst $(worst "${inner[@]}") ms; from the xdotool start: median" \
        "$(median "${outer[@]}") ms, worst $(worst "${outer[@]}") ms"
else
    echo "keystroke to painted tile: no key was timed"
fi
