#!/usr/bin/env bash
# The display goes away under the browser (its X server is killed) while a marked page is
# open: the browser closes the page as its close button would, so the annotation file is
# written, and ends with a message saying why.
# Usage: x11_display_gone.sh BROWSER PLUGIN PROBE PAGE WORKDIR
set -euo pipefail
browser=$1 plugin=$2 probe=$3 page=$4 work=$5
. "$(dirname "$0")/lib.sh"
need Xvfb xdotool
fresh_home
start_xvfb
"$browser" register "$plugin"

open_and_mark_fox "$work/browser.log"
[ -z "$(fox_file)" ] || fail "the annotation file was written before the page was closed"

kill -KILL "$xvfb_pid"
status=0
ended "$pid" || status=$?
cat "$work/browser.log"
[ "$status" -eq 1 ] || fail "the browser ended with status $status, not 1"
grep -q "the display went away" "$work/browser.log" || fail "no message about the display"
saved=$(fox_file)
[ -n "$saved" ] || fail "no annotation file in $HOME/Documents/Marginos"
grep -q "MARK001" "$saved" || fail "the annotation file holds no mark: $(cat "$saved")"
echo "PASS: annotation file written: $(basename "$saved")"
