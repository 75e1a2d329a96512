#!/usr/bin/env bash
# A person marks a passage in the browser on an X display and finds the mark again:
# start the browser on a page, click into it, drag over a passage, press Ctrl+Y,
# answer the name question, close the window through the window manager's close
# request; the annotation file is written; start again: the mark is back, and the
# window as the X server shows it is the host's own picture of it.
# Usage: x11_mark_restore.sh BROWSER PLUGIN PROBE PAGE WORKDIR
set -euo pipefail
browser=$1 plugin=$2 probe=$3 page=$4 work=$5

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian packages xvfb and xdotool)"
    exit 77
  fi
done

rm -rf "$work"
mkdir -p "$work/home/Documents"
export HOME=$work/home MARGINO_PREFIX=$work/prefix USER=Ann
unset XDG_CONFIG_HOME

# Xvfb picks a free display and tells its number when it is ready.
exec {xvfb}< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log")
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
read -r -t 60 -u "$xvfb" number || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$number

fail() {
  echo "FAIL: $*"
  exit 1
}

"$browser" register "$plugin"

# Waits for a window by its title; prints its id.
window() { timeout 60 xdotool search --sync --onlyvisible --name "$1" | head -n1; }
# Waits for the browser to end by itself after its window was closed.
ended() { timeout 60 tail --pid="$1" -f /dev/null || fail "the browser did not end"; wait "$1"; }

"$browser" "$page" >"$work/first.log" 2>&1 &
first=$!
frame=$(window "Margino Browser")
[ -n "$frame" ] || fail "no browser window"
eval "$(xdotool getwindowgeometry --shell "$frame")"
echo "browser window $frame: client area at $X,$Y, $WIDTH x $HEIGHT"
# The second line of the page, "A second quick fox ...": from "quick" into "fox".
xdotool mousemove $((X + 300)) $((Y + 300)) click 1
xdotool mousemove $((X + 88)) $((Y + 126)) mousedown 1 mousemove $((X + 110)) $((Y + 126)) \
  mousemove $((X + 140)) $((Y + 126)) mouseup 1
xdotool key ctrl+y
# A fresh prefix asks once for the name, filled with the user's; OK takes it.
box=$(window "Marginos onetime question")
[ -n "$box" ] || fail "no name question"
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove $((X + WIDTH / 2 - 41)) $((Y + HEIGHT - 24)) click 1
"$probe" close "$frame"
ended "$first" || fail "the browser ended with an error: $(cat "$work/first.log")"

saved=$(find "$HOME/Documents/Marginos" -name '*fox.html.html' 2>/dev/null | head -n1)
[ -n "$saved" ] || fail "no annotation file in $HOME/Documents/Marginos"
grep -q "MARK001" "$saved" || fail "the annotation file holds no mark: $(cat "$saved")"
echo "annotation file written: $(basename "$saved")"

"$browser" "$page" >"$work/second.log" 2>&1 &
second=$!
frame=$(window "Margino Browser")
[ -n "$frame" ] || fail "no browser window the second time"
# The marker's colour appears once the restored page is on the screen.
yellow=0
for _ in $(seq 200); do
  "$probe" grab root "$work/x11.png"
  yellow=$("$probe" count "$work/x11.png" FFFF66)
  [ "$yellow" -gt 0 ] && break
done
[ "$yellow" -gt 0 ] || fail "the mark is not shown after the restart"
echo "mark shown again: $yellow pixels of the marker's colour"
cp "$work/x11.png" "$work/restored.png"

# Sized from outside, as a window manager does: the browser lays itself out
# again at the new size (its status bar along the new bottom edge).
xdotool windowsize "$frame" 640 400
status=""
for _ in $(seq 200); do
  "$probe" grab "$frame" "$work/sized.png"
  status=$("$probe" pixel "$work/sized.png" 300 390 || true)
  [ "$status" = "ECE9D8" ] && break
done
[ "$status" = "ECE9D8" ] || fail "the browser did not follow the new size (at 300,390: $status)"
echo "sized to 640 x 400: the status bar follows"
"$probe" close "$frame"
ended "$second" || fail "the second browser ended with an error: $(cat "$work/second.log")"

# The host's own picture of the same page, drawn off-screen: the client area of the
# frame at the top left of the screen (no window manager moved it) shows the same pixels.
env -u DISPLAY "$browser" "$page" --screenshot "$work/host.png"
"$probe" compare "$work/restored.png" "$work/host.png" 4 22 1016 742 ||
  fail "the window on the X display differs from the host's picture of it"
echo "PASS"
