#!/usr/bin/env bash
# A link to a new window opens a second top-level X window, whose page is marked and which is
# closed by itself: its annotations are saved, and the first window, still open, marks its own
# page and closes the browser.
# Usage: x11_new_window.sh BROWSER PLUGIN PROBE PAGE WORKDIR
set -euo pipefail
browser=$1 plugin=$2 probe=$3 page=$4 work=$5
. "$(dirname "$0")/lib.sh"
need Xvfb xdotool
fresh_home
start_xvfb
"$browser" register "$plugin"

# Big text, so that the link and the words are easy to hit.
opener=$work/opener.html
cat >"$opener" <<EOF
<html><head><title>Opener</title></head><body style="font-size: 40px">
<p><a href="$page" target="_blank">Open the fox</a></p>
<p>Words to mark here</p>
</body></html>
EOF

# The shown browser windows' ids, one a line.
browsers() { xdotool search --onlyvisible --name "Margino Browser" 2>/dev/null || true; }
# Waits until N browser windows are shown.
browsers_shown() {
  local n=0
  for _ in $(seq 300); do
    n=$(browsers | grep -c . || true)
    [ "$n" -eq "$1" ] && return 0
    sleep 0.02
  done
  fail "$1 browser windows expected, shown: $n"
}

"$browser" "$opener" >"$work/browser.log" 2>&1 &
pid=$!
first=$(window "Margino Browser")
[ -n "$first" ] || fail "no browser window"
eval "$(xdotool getwindowgeometry --shell "$first")"
fx=$X fy=$Y

# The link, on the page's first line.
xdotool mousemove $((fx + 60)) $((fy + 75)) click 1
browsers_shown 2
second=$(browsers | grep -vx "$first" | head -n1)
[ -n "$second" ] || fail "no second browser window"
eval "$(xdotool getwindowgeometry --shell "$second")"
echo "second browser window $second: client area at $X,$Y"
[ "$second" != "$first" ] || fail "the link opened no new window"

# The new window's page is the fox page: marked there, the mark shows in that window.
mark_fox "$X" "$Y"
answer_name
[ "$(wait_for_colour "$second" FFFF66)" -gt 0 ] || fail "the mark is not shown in the new window"
echo "marked in the new window"

"$probe" close "$second"
browsers_shown 1
saved=$(fox_file)
[ -n "$saved" ] || fail "closing the new window wrote no annotation file"
grep -q MARK001 "$saved" || fail "the new window's annotation file holds no mark"
kill -0 "$pid" 2>/dev/null || fail "the browser ended with the new window: $(cat "$work/browser.log")"
echo "the new window closed alone; its annotations were saved"

# The first window still answers: "Words to mark" on its second line is marked.
xdotool mousemove $((fx + 14)) $((fy + 160)) mousedown 1 mousemove $((fx + 120)) $((fy + 160)) \
  mousemove $((fx + 200)) $((fy + 160)) mouseup 1
xdotool key ctrl+y
[ "$(wait_for_colour "$first" FFFF66)" -gt 0 ] || fail "the first window no longer marks"
echo "the first window marks"

"$probe" close "$first"
ended "$pid" || fail "the browser ended with an error: $(cat "$work/browser.log")"
find "$HOME/Documents/Marginos" -name '*opener.html.html' | grep -q . ||
  fail "the first window's annotation file was not written"
echo "PASS"
