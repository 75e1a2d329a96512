#!/usr/bin/env bash
# Kills at random moments: a session saving many annotations, and a registry
# import. After each kill every annotation file is the old one or a whole new
# one, and the hive holds all of the import or none of it and checks sound;
# the next save leaves no temporary file behind.
# Usage: kills.sh BIN_DIR WORKDIR [TRIALS]
set -euo pipefail
bin="$1"
work="$2"
trials="${3:-20}"
rm -rf "$work" && mkdir -p "$work"
prefix="$work/prefix"
docs="$prefix/Documents/Marginos"
fail=0
say() { echo "kills: $*"; }
seconds() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

# Two pages of numbered sentences; the session marks twenty of them on each,
# going back and forth, so that files are written again and again.
for page in a b; do
  {
    printf '<html><body>'
    for i in $(seq 1 60); do printf '<p>Sentence %s of page %s, with some words after it.</p>' "$i" "$page"; done
    printf '</body></html>'
  } >"$work/$page.html"
done
session="$work/saves.session"
{
  for round in 1 2; do
    for page in a b; do
      echo "open $work/$page.html"
      for i in $(seq $((round * 3)) 3 $((round * 3 + 27))); do
        echo "select \"Sentence $i of page\""
        echo "key ctrl+y"
      done
      echo "close"
    done
  done
} >"$session"
# The first run asks the name and stores it; its length sets the kill window.
{ echo "register MarginoBar.so"; echo 'answer "Ann"'; cat "$session"; } >"$work/first.session"
start=$(date +%s%N)
timeout -s KILL 600 "$bin/marginobrowser" --session "$work/first.session" --prefix "$prefix" >"$work/first.txt" 2>&1 ||
  { say "the first session failed (see $work/first.txt)"; exit 1; }
span_ms=$(( ($(date +%s%N) - start) / 1000000 ))

whole() {  # a file written in full ends with its closing tag
  tail -c 9 "$1" | grep -q '</html>'
}
leftover_trials=0
for t in $(seq 1 "$trials"); do
  rm -rf "$work/old" && cp -a "$docs" "$work/old"
  delay_ms=$(( (RANDOM * 32768 + RANDOM) % (span_ms + 1) ))
  (
    timeout -s KILL "$(seconds "$delay_ms")" \
      "$bin/marginobrowser" --session "$session" --prefix "$prefix" >"$work/trial.txt" 2>&1 || true
  ) 2>/dev/null
  for old in "$work"/old/*.html; do
    name=$(basename "$old")
    [ -f "$docs/$name" ] || { say "trial $t: $name is gone"; fail=1; }
  done
  for f in "$docs"/*.html; do
    name=$(basename "$f")
    if [ -f "$work/old/$name" ] && cmp -s "$f" "$work/old/$name"; then continue; fi
    whole "$f" || { say "trial $t (killed after ${delay_ms} ms): $name is torn"; fail=1; }
  done
  if ls -A "$docs" | grep -q '^\.margino-.*\.tmp$'; then leftover_trials=$((leftover_trials + 1)); fi
done
# A save after the kills removes what killed writers left.
timeout -s KILL 600 "$bin/marginobrowser" --session "$session" --prefix "$prefix" >"$work/last.txt" 2>&1 ||
  { say "the session after the kills failed (see $work/last.txt)"; fail=1; }
left=$(ls -A "$docs" | grep -c '^\.margino-.*\.tmp$' || true)
if [ "$left" -ne 0 ]; then say "$left temporary files left after the next save"; fail=1; fi
say "$trials sessions killed within ${span_ms} ms: every file old or whole, $leftover_trials kills left a temporary file, none after the next save"

# Registry imports of 5,000 values killed at random moments.
reg="$work/big.reg"
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\KillTest]\r\n'
  for i in $(seq 1 5000); do printf '"value%s"="%s"\r\n' "$i" "$i"; done
} >"$reg"
rprefix="$work/regprefix"
start=$(date +%s%N)
"$bin/marginoreg" --prefix "$rprefix" import "$reg" >/dev/null 2>&1 || { say "the import failed"; exit 1; }
import_ms=$(( ($(date +%s%N) - start) / 1000000 ))
partial=0 none=0 all=0
for t in $(seq 1 10); do
  rm -rf "$rprefix" && mkdir -p "$rprefix"
  delay_ms=$(( (RANDOM * 32768 + RANDOM) % (import_ms + 1) ))
  (
    timeout -s KILL "$(seconds "$delay_ms")" "$bin/marginoreg" --prefix "$rprefix" import "$reg" >/dev/null 2>&1 || true
  ) 2>/dev/null
  check=$(sqlite3 "$rprefix/registry.db" 'PRAGMA integrity_check' 2>&1 || true)
  [ "$check" = "ok" ] || { say "import trial $t: integrity check says $check"; fail=1; }
  rm -f "$work/after.reg"
  "$bin/marginoreg" --prefix "$rprefix" export 'HKEY_CURRENT_USER\Software\KillTest' "$work/after.reg" >/dev/null 2>&1 || true
  n=0
  [ -f "$work/after.reg" ] && n=$(grep -c '^"value' "$work/after.reg" || true)
  case "$n" in
    0) none=$((none + 1)) ;;
    5000) all=$((all + 1)) ;;
    *) partial=$((partial + 1)); say "import trial $t (killed after ${delay_ms} ms): $n of 5000 values"; fail=1 ;;
  esac
done
say "10 imports killed within ${import_ms} ms: $all whole, $none none, $partial partial; hive sound after each"
exit $fail
