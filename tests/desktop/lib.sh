# shellcheck shell=bash disable=SC2154  # $work, $probe, $browser and $page are the sourcing script's
# Shared by the desktop tests: a private Xvfb, waiting for windows and programs, failing.
# Sourced after `set -euo pipefail`; the caller sets $work.

fail() {
  echo "FAIL: $*"
  exit 1
}

# Skips the test (exit 77) unless every named tool is installed.
need() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (see scripts/setup.sh)"
      exit 77
    fi
  done
}

# A fresh home with a documents folder, a fresh prefix, and the user "Ann".
fresh_home() {
  rm -rf "$work"
  mkdir -p "$work/home/Documents"
  export HOME=$work/home MARGINO_PREFIX=$work/prefix USER=Ann
  unset XDG_CONFIG_HOME
}

# Starts Xvfb on a free display, which it tells once it is ready; sets DISPLAY and xvfb_pid.
start_xvfb() {
  exec {xvfb_fd}< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log")
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  local number
  read -r -t 60 -u "$xvfb_fd" number || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
  export DISPLAY=:$number
}

# Waits for a window by its title; prints its id.
window() { timeout 60 xdotool search --sync --onlyvisible --name "$1" | head -n1; }

# Waits for a program started in the background to end by itself; its status is the result.
ended() {
  timeout 60 tail --pid="$1" -f /dev/null || fail "the program did not end"
  wait "$1"
}

# In the browser window at client origin X,Y showing tests/e2e/pages/fox.html: selects
# "quick fox" on the page's second line and presses Ctrl+Y.
mark_fox() {
  local x=$1 y=$2
  xdotool mousemove $((x + 300)) $((y + 300)) click 1
  xdotool mousemove $((x + 88)) $((y + 126)) mousedown 1 mousemove $((x + 110)) $((y + 126)) \
    mousemove $((x + 140)) $((y + 126)) mouseup 1
  xdotool key ctrl+y
}

# Presses OK in the name question a fresh prefix asks once.
answer_name() {
  local box
  box=$(window "Marginos onetime question")
  [ -n "$box" ] || fail "no name question"
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xdotool mousemove $((X + WIDTH / 2 - 41)) $((Y + HEIGHT - 24)) click 1
}

# The annotation file of fox.html in the documents folder; empty when there is none.
fox_file() { find "$HOME/Documents/Marginos" -name '*fox.html.html' 2>/dev/null | head -n1; }

# Waits until the window (or root) shows pixels of a colour, grabbed with x11_probe ($probe)
# into $work/grab.png; prints how many.
wait_for_colour() {
  local n=0
  for _ in $(seq 200); do
    "$probe" grab "$1" "$work/grab.png"
    n=$("$probe" count "$work/grab.png" "$2")
    [ "$n" -gt 0 ] && break
  done
  echo "$n"
}

# Starts $browser on $page in the background, its output in the file LOG, marks "quick fox"
# and answers the name question; sets pid and frame (and the frame's X, Y, WIDTH, HEIGHT)
# once the mark shows.
open_and_mark_fox() {
  "$browser" "$page" >"$1" 2>&1 &
  pid=$!
  frame=$(window "Margino Browser")
  [ -n "$frame" ] || fail "no browser window"
  eval "$(xdotool getwindowgeometry --shell "$frame")"
  mark_fox "$X" "$Y"
  answer_name
  [ "$(wait_for_colour root FFFF66)" -gt 0 ] || fail "the mark is not shown"
}
