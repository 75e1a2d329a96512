#!/usr/bin/env bash
# The browser's window dumped through the X server with xwd is, pixel for pixel, the host's
# own picture of it: a page marked by hand, shown again. The dump (as PNG) is the README's
# screenshot: WORKDIR/desktop.png.
# Usage: x11_screenshot.sh BROWSER PLUGIN PROBE PAGE WORKDIR
set -euo pipefail
browser=$1 plugin=$2 probe=$3 page=$4 work=$5
. "$(dirname "$0")/lib.sh"
need Xvfb xdotool xwd
fresh_home
start_xvfb
"$browser" register "$plugin"

open_and_mark_fox "$work/first.log"
"$probe" close "$frame"
ended "$pid" || fail "the browser ended with an error: $(cat "$work/first.log")"

"$browser" "$page" >"$work/second.log" 2>&1 &
pid=$!
frame=$(window "Margino Browser")
[ -n "$frame" ] || fail "no browser window the second time"
[ "$(wait_for_colour "$frame" FFFF66)" -gt 0 ] || fail "the mark is not shown again"
eval "$(xdotool getwindowgeometry --shell "$frame")"
xwd -silent -id "$frame" >"$work/desktop.xwd"
"$probe" xwd2png "$work/desktop.xwd" "$work/desktop.png"
"$probe" close "$frame"
ended "$pid" || fail "the browser ended with an error: $(cat "$work/second.log")"

# No window manager moved it: the X window (the client area) is where the host put it.
env -u DISPLAY "$browser" "$page" --screenshot "$work/host.png"
"$probe" compare "$work/desktop.png" "$work/host.png" 0 0 "$WIDTH" "$HEIGHT" "$X" "$Y" ||
  fail "the window dumped by xwd differs from the host's picture of it"
echo "PASS: xwd's ${WIDTH}x$HEIGHT dump equals the host's picture at $X,$Y"
