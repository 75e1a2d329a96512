#!/usr/bin/env bash
# Time and peak memory of the browser on hostile inputs, against their goals;
# reports each figure and fails when a goal is missed. Run on a release build.
# Usage: bounds.sh BIN_DIR WORKDIR
set -euo pipefail
bin="$1"
work="$2"
rm -rf "$work" && mkdir -p "$work"
fail=0

# measure NAME SESSION PREFIX GOAL_SECONDS GOAL_MB
measure() {
  local name="$1" session="$2" prefix="$3" goal_s="$4" goal_mb="$5" rc=0
  /usr/bin/time -v "$bin/marginobrowser" --session "$session" --prefix "$prefix" \
    >"$work/$name.txt" 2>"$work/$name.time" || rc=$?
  local wall kb
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/$name.time")
  kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/$name.time")
  local verdict=ok
  if [ "$rc" -ne 0 ]; then verdict="session failed (see $work/$name.txt)"; fi
  if awk -v w="$wall" -v g="$goal_s" 'BEGIN { exit !(w >= g) }'; then verdict="over ${goal_s} s"; fi
  if [ "$((kb / 1024))" -ge "$goal_mb" ]; then verdict="$verdict, over ${goal_mb} MB"; fi
  [ "$verdict" = ok ] || fail=1
  printf 'bounds: %-44s %7.2f s %6d MB peak   goal < %s s, < %s MB: %s\n' "$name" "$wall" "$((kb / 1024))" "$goal_s" "$goal_mb" "$verdict"
}

# Pages of N MB: paragraphs of words with a bold item, a closing sentence.
make_page() {  # make_page FILE MB
  awk -v mb="$2" 'BEGIN {
    split("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma tau upsilon", w, " ")
    srand(1); printf "<html><head><title>Big</title></head><body>"; size = 0
    for (i = 0; size < mb * 1000000; i++) {
      line = "<p>"; for (k = 0; k < 60; k++) line = line w[int(rand() * 20) + 1] " "
      line = line "<b>item " i "</b></p>\n"; printf "%s", line; size += length(line)
    }
    printf "<p>The closing sentence is here.</p></body></html>"
  }' >"$1"
}

# A page opened, marked, closed and opened again (restored).
for mb in 10 50; do
  make_page "$work/page$mb.html" "$mb"
  printf '%s\n' "register MarginoBar.so" 'answer "Ann"' "open $work/page$mb.html" 'select "closing sentence"' \
    "key ctrl+y" "close" "open $work/page$mb.html" 'expect html "The <SPAN class=MARK001"' "close" \
    >"$work/page$mb.session"
done
measure "a 10 MB page opened, marked and restored" "$work/page10.session" "$work/p10" 5 300
measure "a 50 MB page opened, marked and restored" "$work/page50.session" "$work/p50" 5 1024

# One record of 10 MB of marked text whose bookmark and text are gone.
p="$work/bigrecord"
mkdir -p "$p/Documents/Marginos"
address="file://$p/Documents/page.html"
printf '<html><body><p>Nothing of it is left.</p></body></html>' >"$p/Documents/page.html"
{
  printf '<html><head>\r\n<meta name="supplementary info" content="Margino v1.0">\r\n<meta name="base document" content="%s">\r\n<!--\r\n<MARGINO>\r\n<ANNOTES>\r\nMARK001\r\n57,57,\r\n%s\r\nnote_timestamp:\r\n46024.4166666667\r\nnote_ownerstamp:\r\nAnn\r\nmarked_text:\r\n' "$address" "$address"
  awk 'BEGIN { s = ""; for (i = 0; i < 1000; i++) s = s "lorem ipsum "; for (i = 0; i < 833; i++) printf "%s", s }'
  printf '\r\nnote_end\r\n</ANNOTES>\r\n</MARGINO>\r\n-->\r\n</head>\r\n<body>x</body>\r\n</html>\r\n'
} >"$work/record.html"
printf '%s\n' "register MarginoBar.so" 'answer "Ann"' "answer OK" "open \$DOCS/page.html" "close" >"$work/record.session"
"$bin/marginobrowser" --session <(echo "register MarginoBar.so") --prefix "$p" >/dev/null 2>&1
name=$(printf '%s' "$address" | sed 's|^file:|file|; s|/|_|g').html
cp "$work/record.html" "$p/Documents/Marginos/$name"
measure "a 10 MB marked text that cannot be restored" "$work/record.session" "$p" 5 300
exit $fail
