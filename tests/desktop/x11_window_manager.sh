#!/usr/bin/env bash
# A window manager that decides the size itself (as tiling ones do) gives the browser another
# size than it asked for, at once and again when the window is sized from outside: the
# browser's window follows it and lays itself out at that size (its status bar along the
# bottom edge the manager gave).
# Usage: x11_window_manager.sh BROWSER PLUGIN PROBE PAGE WORKDIR
set -euo pipefail
browser=$1 plugin=$2 probe=$3 page=$4 work=$5
. "$(dirname "$0")/lib.sh"
need Xvfb xdotool
fresh_home
start_xvfb

exec {wm_fd}< <(exec "$probe" wm 640 400)
wm_pid=$!
trap 'kill $wm_pid $xvfb_pid 2>/dev/null || true' EXIT
read -r -t 60 -u "$wm_fd" ready || fail "the window manager did not start"

# The status bar's colour one row above the bottom edge of a window the size the manager gives.
status_at_bottom() {
  local colour=""
  for _ in $(seq 200); do
    "$probe" grab "$1" "$work/frame.png"
    colour=$("$probe" pixel "$work/frame.png" 300 398 || true)
    [ "$colour" = "ECE9D8" ] && break
  done
  echo "$colour"
}

"$browser" "$page" >"$work/browser.log" 2>&1 &
pid=$!
frame=$(window "Margino Browser")
[ -n "$frame" ] || fail "no browser window"
eval "$(xdotool getwindowgeometry --shell "$frame")"
[ "$WIDTH" -eq 640 ] && [ "$HEIGHT" -eq 400 ] || fail "the manager's size was not applied: ${WIDTH}x$HEIGHT"
[ "$(status_at_bottom "$frame")" = "ECE9D8" ] || fail "the browser did not take the manager's size"
echo "the browser follows the manager's 640 x 400"

xdotool windowsize "$frame" 900 700
eval "$(xdotool getwindowgeometry --shell "$frame")"
[ "$WIDTH" -eq 640 ] && [ "$HEIGHT" -eq 400 ] || fail "the manager let the size change: ${WIDTH}x$HEIGHT"
[ "$(status_at_bottom "$frame")" = "ECE9D8" ] || fail "the browser left the manager's size"
"$probe" close "$frame"
ended "$pid" || fail "the browser ended with an error: $(cat "$work/browser.log")"
echo "PASS"
