#!/usr/bin/env bash
# Full disks on a small tmpfs in a private mount namespace: the registry's
# disk filled at several points before Ctrl+Y and the name question, and the
# annotation folder's disk filled before a save. Each time: the mark is made,
# every failure is told in a box that names it, nothing is lost, nothing leaks
# (the browser is a sanitizer build).
# Usage: full_disk.sh BIN_DIR WORKDIR
set -euo pipefail
bin="$1"
work="$2"
say() { echo "full disk: $*"; }
if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
  say "skipped: mounting a tmpfs needs root and a private mount namespace (unshare -m)"
  exit 0
fi
rm -rf "$work" && mkdir -p "$work"
fail=0
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"

# Runs SESSION with the hive (or with "docs", the documents folder) on a 2 MB
# tmpfs FREE kB short of full, the rest on the ordinary disk. What the session
# leaves on the tmpfs is copied to PREFIX.seed.after (documents folder:
# PREFIX.seed holds them for the hive's runs).
run_full() {  # run_full PREFIX FREE_KB SESSION OUT [docs]
  local prefix="$1" free="$2" session="$3" out="$4" which="${5:-hive}"
  local mnt="$prefix" seed="$prefix.seed"
  [ "$which" = docs ] && mnt="$prefix/Documents"
  rm -rf "$seed" && cp -a "$mnt" "$seed"
  unshare -m bash -c '
    set -e
    mnt="$1" seed="$2" free="$3" prefix="$4" which="$5"
    mount -t tmpfs -o size=2m tmpfs "$mnt"
    cp -a "$seed/." "$mnt/"
    if [ "$which" = hive ]; then
      rm -rf "$mnt/Documents" && mkdir "$mnt/Documents" && mount --bind "$seed/Documents" "$mnt/Documents"
    fi
    avail=$(df -k --output=avail "$mnt" | tail -1)
    fill=$((avail - free))
    if [ "$fill" -gt 0 ]; then dd if=/dev/zero of="$mnt/.filler" bs=1k count="$fill" status=none 2>/dev/null || true; fi
    rc=0
    timeout -s KILL 300 "$6" --session "$7" --prefix "$prefix" >"$8" 2>"$8.stderr" || rc=$?
    rm -f "$mnt/.filler"
    # What the session left goes back to the ordinary disk for the checks.
    if [ "$which" = hive ]; then umount "$mnt/Documents"; fi
    rm -rf "$seed.after" && cp -a "$mnt" "$seed.after"
    exit $rc
  ' _ "$mnt" "$seed" "$free" "$prefix" "$which" "$bin/marginobrowser" "$session" "$out"
}

# The registry's disk: the settings the first mark stores find it full.
page="<html><body><p>Alpha beta gamma.</p><p>Delta epsilon.</p></body></html>"
told=0
for free in 0 4 8 12 16 20 24 32 48; do
  p="$work/hive$free/prefix"
  mkdir -p "$p/Documents"
  printf '%s' "$page" >"$p/Documents/page.html"
  "$bin/marginobrowser" --session <(echo "register MarginoBar.so") --prefix "$p" >/dev/null 2>&1
  # Which boxes come depends on where the disk fills: the folder's setting
  # (at the page), the name question, the name's setting.
  ok=""
  for answers in "OK Ann OK" "Ann OK" "Ann" "OK Ann"; do
    s="$work/hive$free.session"
    {
      for a in $answers; do [ "$a" = OK ] && echo "answer OK" || echo "answer \"$a\""; done
      printf '%s\n' "open \$DOCS/page.html" 'select "beta gamma"' "key ctrl+y" \
        'expect html "<SPAN class=MARK001 id=s1"' "close"
    } >"$s"
    rm -rf "$p.seed" "$p.seed.after"
    # The name asked is answered "Ann" and nothing else.
    if run_full "$p" "$free" "$s" "$work/hive$free.txt" &&
      ! grep -q 'annotations: -> ""' "$work/hive$free.txt"; then
      ok="$answers"
      break
    fi
  done
  after="$p.seed.after"
  if [ -z "$ok" ]; then
    say "registry disk $free kB from full: no answers fit (see $work/hive$free.txt)"; fail=1; continue
  fi
  grep -q LeakSanitizer "$work/hive$free.txt.stderr" && { say "registry disk $free kB from full: a leak"; fail=1; }
  file=$(ls "$p.seed/Documents/Marginos/"*page.html.html 2>/dev/null | head -1)
  if [ -z "$file" ] || ! grep -q 'MARK001' "$file" || ! grep -q '^Ann' "$file"; then
    say "registry disk $free kB from full: the mark was not saved with the page's file"; fail=1
  fi
  while IFS= read -r box; do
    case "$box" in *"could not be saved"*"disk is full"*) told=$((told + 1)) ;;
      *) say "registry disk $free kB from full: a box that does not name the full disk: $box"; fail=1 ;; esac
  done < <(grep '^box ' "$work/hive$free.txt" || true)
  [ "$(sqlite3 "$after/registry.db" 'PRAGMA integrity_check' 2>&1)" = ok ] ||
    { say "registry disk $free kB from full: the hive fails its check"; fail=1; }
done
say "registry disk full at 9 points before Ctrl+Y: marked and saved each time, $told refused settings told"

# The annotation folder's disk: a second mark cannot be saved; the first
# file stays as it was and the failure is told.
p="$work/docs/prefix"
mkdir -p "$p/Documents"
printf '%s' "$page" >"$p/Documents/page.html"
printf '%s\n' "register MarginoBar.so" 'answer "Ann"' "open \$DOCS/page.html" 'select "beta gamma"' \
  "key ctrl+y" "close" >"$work/first.session"
"$bin/marginobrowser" --session "$work/first.session" --prefix "$p" >"$work/first.txt" 2>&1 ||
  { say "the first visit failed"; exit 1; }
before=$(ls "$p/Documents/Marginos/"*page.html.html)
cp "$before" "$work/before.html"
printf '%s\n' "open \$DOCS/page.html" 'select "Delta"' "key ctrl+y" 'expect html "id=s2"' \
  'expect box "internal error 202: saving margino"' \
  "expect box \"internal error 203: margino not saved for file://$p/Documents/page.html\"" "close" \
  >"$work/docs.session"
if ! run_full "$p" 0 "$work/docs.session" "$work/docs.txt" docs; then
  say "annotation disk full: the session did not go as expected (see $work/docs.txt)"; fail=1
fi
grep -q LeakSanitizer "$work/docs.txt.stderr" && { say "annotation disk full: a leak"; fail=1; }
after="$p.seed.after/Marginos/$(basename "$before")"
cmp -s "$after" "$work/before.html" || { say "annotation disk full: the page's file changed or went"; fail=1; }
ls -A "$p.seed.after/Marginos" | grep -q '^\.margino-.*\.tmp$' &&
  { say "annotation disk full: a temporary file was left"; fail=1; }
[ $fail -eq 0 ] && say "annotation disk full: errors 202 and 203 told, the earlier file kept whole, nothing leaked"
exit $fail
