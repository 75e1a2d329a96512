#!/usr/bin/env bash
# A real right click opens the page's context menu as a popup above the browser (shown without
# the window manager); Escape and a click beside it close it; a click on "Select All" chooses
# it, and Ctrl+Y then marks the whole page. Keys the platform has no code for, pressed on the
# page, change nothing.
# Usage: x11_context_menu.sh BROWSER PLUGIN PROBE PAGE WORKDIR
set -euo pipefail
browser=$1 plugin=$2 probe=$3 page=$4 work=$5
. "$(dirname "$0")/lib.sh"
need Xvfb xdotool
fresh_home
start_xvfb
"$browser" register "$plugin"

# Waits until N popups are shown; prints the first one's "ID X Y W H".
popups() {
  local list=""
  for _ in $(seq 200); do
    list=$("$probe" popups)
    [ "$(printf '%s' "$list" | grep -c .)" -eq "$1" ] && break
  done
  [ "$(printf '%s' "$list" | grep -c .)" -eq "$1" ] || fail "$1 popups expected, shown: $list"
  printf '%s\n' "$list" | head -n1
}

"$browser" "$page" >"$work/browser.log" 2>&1 &
pid=$!
frame=$(window "Margino Browser")
[ -n "$frame" ] || fail "no browser window"
eval "$(xdotool getwindowgeometry --shell "$frame")"
fx=$X fy=$Y

# Media keys and symbols without a keyboard code: nothing typed, nothing selected or marked.
"$probe" grab "$frame" "$work/before_keys.png"
xdotool mousemove $((fx + 300)) $((fy + 300)) click 1
xdotool key XF86AudioMute XF86Launch1 0x0100D800 0x01110000 Hyper_L
xdotool key ctrl+y

# The menu's showing also tells that the keys before it have been handled.
xdotool mousemove $((fx + 400)) $((fy + 300)) click 3
read -r menu mx my mw mh <<<"$(popups 1)"
[ "$mx" -eq $((fx + 400)) ] && [ "$my" -eq $((fy + 300)) ] || fail "the menu is at $mx,$my"
echo "context menu shown at $mx,$my, $mw x $mh"
xdotool key Escape
popups 0 >/dev/null
echo "Escape closed it"
"$probe" grab "$frame" "$work/after_keys.png"
"$probe" compare "$work/before_keys.png" "$work/after_keys.png" 0 0 "$WIDTH" "$HEIGHT" ||
  fail "keys without a code changed the window"
[ -z "$(xdotool search --onlyvisible --name "Marginos onetime question" || true)" ] ||
  fail "Ctrl+Y without a selection asked for a name"

xdotool mousemove $((fx + 400)) $((fy + 300)) click 3
popups 1 >/dev/null
xdotool mousemove $((fx + 100)) $((fy + 500)) click 1
popups 0 >/dev/null
echo "a click beside it closed it"

# Lines of 20 pixels, separators of 8, inside a 1-pixel border: Back, Forward, -, Select All.
xdotool mousemove $((fx + 400)) $((fy + 300)) click 3
read -r menu mx my mw mh <<<"$(popups 1)"
xdotool mousemove $((mx + 30)) $((my + 1 + 48 + 10))
"$probe" grab "$menu" "$work/menu.png"
xdotool click 1
popups 0 >/dev/null
xdotool key ctrl+y
answer_name
[ "$(wait_for_colour "$frame" FFFF66)" -gt 0 ] || fail "nothing marked after Select All"
"$probe" close "$frame"
ended "$pid" || fail "the browser ended with an error: $(cat "$work/browser.log")"
saved=$(fox_file)
[ -n "$saved" ] || fail "no annotation file"
grep -A1 "^marked_text:" "$saved" | grep -q "The quick fox" || fail "the mark is not the whole page: $(cat "$saved")"
grep -q "bold dog" "$saved" || fail "the mark does not reach the page's end: $(cat "$saved")"
echo "PASS"
