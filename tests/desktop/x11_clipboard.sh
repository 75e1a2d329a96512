#!/usr/bin/env bash
# The edit fields share the clipboard with the display's other programs (xclip here): text
# copied in the name question is what xclip reads, as UTF-8 or Latin-1, with the targets
# offered; text xclip holds is what Ctrl+V pastes there, and the mark carries it as its name.
# Usage: x11_clipboard.sh BROWSER PLUGIN PROBE PAGE WORKDIR
set -euo pipefail
browser=$1 plugin=$2 probe=$3 page=$4 work=$5
. "$(dirname "$0")/lib.sh"
need Xvfb xdotool xclip
fresh_home
start_xvfb
"$browser" register "$plugin"

# What the clipboard holds, as TARGET, once it holds WANT (xclip asks the owner each time).
clipboard_is() {
  local got=""
  for _ in $(seq 100); do
    got=$(timeout 10 xclip -o -selection clipboard -t "$1" 2>/dev/null || true)
    [ "$got" = "$2" ] && return 0
    sleep 0.1
  done
  echo "clipboard as $1: '$got', not '$2'"
  return 1
}

"$browser" "$page" >"$work/browser.log" 2>&1 &
pid=$!
frame=$(window "Margino Browser")
[ -n "$frame" ] || fail "no browser window"
eval "$(xdotool getwindowgeometry --shell "$frame")"
mark_fox "$X" "$Y"
window "Marginos onetime question" >/dev/null || fail "no name question"

# Copied in the box's edit field: the display's clipboard.
xdotool key ctrl+a
xdotool type "Ann Smith"
xdotool key ctrl+a ctrl+c
clipboard_is UTF8_STRING "Ann Smith" || fail "the copy did not reach the clipboard"
targets=$(xclip -o -selection clipboard -t TARGETS)
for t in TARGETS UTF8_STRING STRING; do
  grep -qx "$t" <<<"$targets" || fail "target $t not offered: $targets"
done
echo "copied: xclip reads it, offered as" $targets

# Another program takes the clipboard over; the paste asks it. Copied back, the text is
# offered as UTF-8 and as Latin-1.
printf 'Zoë Paste' | xclip -selection clipboard -i
xdotool key ctrl+a ctrl+v ctrl+a ctrl+c
clipboard_is UTF8_STRING "Zoë Paste" || fail "the paste did not bring xclip's text"
clipboard_is STRING "$(printf 'Zo\xeb Paste')" ||
  fail "the copy is not offered as Latin-1"
echo "pasted from xclip and copied back"
answer_name
[ "$(wait_for_colour "$frame" FFFF66)" -gt 0 ] || fail "the passage was not marked"
"$probe" close "$frame"
ended "$pid" || fail "the browser ended with an error: $(cat "$work/browser.log")"
saved=$(fox_file)
[ -n "$saved" ] || fail "no annotation file"
# The file is written in the page's code page.
grep -a -A1 "^note_ownerstamp:" "$saved" | tail -n1 | tr -d '\r' |
  iconv -f WINDOWS-1252 -t UTF-8 >"$work/owner.txt"
grep -qx "Zoë Paste" "$work/owner.txt" || fail "the pasted name is not the mark's: $(cat "$work/owner.txt")"
echo "PASS"
