#!/usr/bin/env bash
# Crafted annotation files against the page they restore into: every field of
# a record (and the page's own address) carries script payloads; the restored
# page and the file written back are then loaded in headless Chromium, which
# must run no script and see no element or attribute beyond the marks' SPANs.
# Usage: injection.sh BROWSER WORKDIR
set -euo pipefail
shopt -u patsub_replacement 2>/dev/null || true
browser="$1"
work="$2"
rm -rf "$work" && mkdir -p "$work/files" "$work/out"
files="$work/files"

chrome() {  # chrome URL OUT: the DOM after load, scripts and timers run
  timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --disable-sync --no-first-run --user-data-dir="$work/profile-$$-$RANDOM" \
    --virtual-time-budget=1000 --dump-dom "$1" >"$2" 2>/dev/null
}

# A script that ran marks the root element; the payloads spell the attribute's
# name in two pieces, so that their text alone never shows it.
hit="document.documentElement.setAttribute('data-'+'hit',1)"
payloads=(
  "<script>$hit</script>"
  "\"><img src=x onerror=\"$hit\">"
  "--><script>$hit</script><!--"
  "--!><img src=x onerror=$hit><!--"
  "</textarea></noscript></title></xmp><svg onload=$hit>"
  "<noscript><p title=\"</noscript><img src=x onerror=$hit>\">"
  "\" onmouseover=\"$hit\" autofocus onfocus=\"$hit\" x=\""
)

escape() {  # text as HTML text
  local s="$1"
  s="${s//&/&amp;}"; s="${s//</&lt;}"; s="${s//>/&gt;}"; s="${s//\"/&quot;}"
  printf '%s' "$s"
}

# The page every case restores into: text the marks find, and the places where
# markup hides in text (a comment, NOSCRIPT, TEXTAREA, XMP, TITLE).
page() {  # page FILE EXTRA_TEXT
  local hidden
  hidden="$(escape "</noscript></textarea></title><img src=x onerror=$hit>")"
  printf '%s' "<html><head><title>$hidden</title></head><body><p>The quick fox</p><p>$(escape "$2")</p><p>Before<!-- <img src=x onerror=$hit> -->after</p><p>Over<noscript>$hidden</noscript>Under</p><form><textarea>$hidden</textarea></form><xmp>$hidden</xmp><p>Last words</p></body></html>" >"$1"
}

record() {  # record KIND BOOKMARK ADDRESS STAMP OWNER TEXT [NOTE]
  printf '%s\r\n' "$1" "$2" "$3" "note_timestamp:" "$4" "note_ownerstamp:" "$5" "marked_text:" "$6"
  if [ $# -ge 7 ]; then printf '%s\r\n' "note_text:" "$7"; fi
  printf 'note_end\r\n@@'  # keeps the line end through $( )
}

annotation_file() {  # annotation_file FILE ADDRESS RECORDS
  local records="${3//@@/}"
  printf '<html><head>\r\n<meta name="supplementary info" content="Margino v1.0">\r\n<meta name="base document" content="%s">\r\n<!--\r\n<MARGINO>\r\n<ANNOTES>\r\n%s</ANNOTES>\r\n</MARGINO>\r\n-->\r\n</head>\r\n<body>crafted</body>\r\n</html>\r\n' "$2" "$records" >"$1"
}

# Each case is a session of its own: a box a crafted file causes (a file
# refused as corrupt) ends only its own session.
cases=()
add_case() {  # add_case NAME ADDRESS-OF-PAGE RECORDS
  local n=${#cases[@]}
  cases+=("$1")
  annotation_file "$files/crafted_$n.html" "$2" "$3"
  local page="${2#file://}"
  basename "${page%%[?#]*}" .html >"$work/out/page_$n"
  printf '%s\n' "register MarginoBar.so" 'answer "Ann"' "open $files/crafted_$n.html" "dump body" \
    "close" >"$work/case_$n.session"
}

stamp=46024.4166666667
n=0
for p in "${payloads[@]}"; do
  page "$files/page_$n.html" "$p"
  a="file://$files/page_$n.html"
  add_case "kind #$n" "$a" "$(record "MARK001$p" "57,57," "$a" $stamp Ann "quick fox")"
  add_case "note kind #$n" "$a" "$(record "NOTE001$p" "57,57," "$a" $stamp Ann "quick fox" "note")"
  add_case "bookmark #$n" "$a" "$(record MARK001 "$p" "$a" $stamp Ann "quick fox")"
  add_case "record address #$n" "$a" "$(record MARK001 "57,57," "$a$p" $stamp Ann "quick fox")"
  add_case "timestamp #$n" "$a" "$(record MARK001 "57,57," "$a" "$p" Ann "quick fox")"
  add_case "owner #$n" "$a" "$(record MARK001 "57,57," "$a" $stamp "$p" "quick fox")"
  add_case "marked text #$n" "$a" "$(record MARK001 "57,57," "$a" $stamp Ann "$p")"
  add_case "note text #$n" "$a" "$(record NOTE001 "57,57," "$a" $stamp Ann "quick fox" "$p")"
  add_case "marks across hidden markup #$n" "$a" \
    "$(record MARK001 "57,57," "$a" $stamp Ann "foreaft")$(record MARK002 "57,57," "$a" $stamp Ann "verUnd")$(record NOTE001 "57,57," "$a" $stamp "$p" "Last" "$p")"
  n=$((n + 1))
done
# The page's own address carries the payload (in its query and fragment).
m=0
for p in "${payloads[@]:0:3}"; do
  page "$files/addr_$m.html" "x"
  a="file://$files/addr_$m.html?q=$p#$p"
  add_case "page address #$m" "$a" "$(record MARK001 "57,57," "$a" $stamp Ann "quick fox")"
  m=$((m + 1))
done

total=${#cases[@]}
export browser work
run_case() {
  # A browser that hangs is ended, and the case shows no restored body.
  timeout -s KILL 300 "$browser" --session "$work/case_$1.session" --prefix "$work/prefix_$1" \
    >"$work/out/case_$1.txt" 2>&1 || echo "exit $?" >>"$work/out/case_$1.txt"
  # The restored body is the line after its heading.
  awk '/^body of / { getline; print; exit }' "$work/out/case_$1.txt" >"$work/out/body_$1.html"
  [ -s "$work/out/body_$1.html" ] || rm -f "$work/out/body_$1.html"
}
export -f run_case
seq 0 $((total - 1)) | xargs -P "$(nproc)" -I{} bash -c 'run_case {}'
# Each page as the browser shows it without annotations: what a restored page
# must equal once its marks' SPANs are left out.
run_reference() {
  printf '%s\n' "open file://$work/files/$1.html" "dump body" "close" >"$work/ref_$1.session"
  timeout -s KILL 300 "$browser" --session "$work/ref_$1.session" --prefix "$work/refprefix_$1" \
    >"$work/out/ref_$1.txt" 2>&1 || true
  awk '/^body of / { getline; print; exit }' "$work/out/ref_$1.txt" >"$work/out/ref_$1.html"
}
export -f run_reference
sort -u "$work"/out/page_* | xargs -P "$(nproc)" -I{} bash -c 'run_reference {}'

# Sums up a page as Chromium builds it: its elements (a mark SPAN counts for
# nothing), their attributes and its text without white space.
checker='<script>addEventListener("load",function(){setTimeout(function(){var o=[],e=document.body.getElementsByTagName("*");for(var i=0;i<e.length;i++){var a=[];for(var j=0;j<e[i].attributes.length;j++)a.push(e[i].attributes[j].name+"="+e[i].attributes[j].value);if(e[i].tagName=="SPAN"&&/^s[0-9]+$/.test(e[i].id)&&a.every(function(x){return /^(class|id|title)=/.test(x)}))continue;a.sort();o.push(e[i].tagName+"["+a.join(",")+"]")}o.push(document.body.textContent.replace(/\s+/g,""));document.title="SIG "+encodeURIComponent(o.join("|"))},0)})</script>'
harness() {  # harness BODY OUT
  { printf '<!DOCTYPE html><html><head><meta charset="utf-8">%s</head>' "$checker"; cat "$1"; printf '</html>'; } >"$2"
}
signature() { grep -o '<title>SIG [^<]*</title>' "$1" || echo "(no signature)"; }

export checker hit
export -f chrome harness signature
# Checks one case; prints a line for each fault found.
check_case() {
  local i=$1 out="$work/out"
  if [ -f "$out/body_$i.html" ]; then
    harness "$out/body_$i.html" "$out/case_$i.page.html"
    chrome "file://$out/case_$i.page.html" "$out/case_$i.dom"
    local page
    page=$(cat "$out/page_$i")
    if [ ! -f "$out/ref_$page.dom" ]; then
      harness "$out/ref_$page.html" "$out/ref_$page.$BASHPID.page.html"
      chrome "file://$out/ref_$page.$BASHPID.page.html" "$out/ref_$page.dom.$BASHPID"
      mv -f "$out/ref_$page.dom.$BASHPID" "$out/ref_$page.dom"
    fi
    grep -q 'data-hit' "$out/case_$i.dom" && echo "case $i: a script ran in the restored page"
    local got want
    got=$(signature "$out/case_$i.dom")
    want=$(signature "$out/ref_$page.dom")
    if [ "$got" = "(no signature)" ] || [ "$got" != "$want" ]; then
      echo "case $i: the restored page has more than the marks"
    fi
  elif ! grep -q '^box ' "$out/case_$i.txt"; then
    echo "case $i: nothing restored and no error told"
  fi
  # Whatever the file, the browser ends cleanly: no crash, no hang, no leak.
  grep -q '^exit 1[2-9][0-9]$\|Sanitizer' "$out/case_$i.txt" && echo "case $i: the browser crashed, hung or leaked"

  for f in "$work/prefix_$i"/Documents/Marginos/*.html; do
    [ -f "$f" ] || continue
    chrome "file://$f" "$f.dom"
    grep -q 'data-hit' "$f.dom" && echo "case $i: a script ran in the written file $(basename "$f")"
  done
  return 0
}
export -f check_case
seq 0 $((total - 1)) | xargs -P "$(nproc)" -I{} bash -c 'check_case {}' >"$work/faults.txt"

# The check itself must see a script that runs, and an element added.
printf '<BODY><P>x</P><IMG src=x onerror="%s"></BODY>' "$hit" >"$work/out/control.html"
harness "$work/out/control.html" "$work/out/control.page.html"
chrome "file://$work/out/control.page.html" "$work/out/control.dom"
grep -q 'data-hit' "$work/out/control.dom" || echo "control: the check does not see a script that runs" >>"$work/faults.txt"
sed 's|</BODY>|<SPAN id=s9 title=x>y</SPAN><B>added</B></BODY>|' "$work/out/ref_page_0.html" >"$work/out/control_added.html"
harness "$work/out/control_added.html" "$work/out/control_added.page.html"
chrome "file://$work/out/control_added.page.html" "$work/out/control_added.dom"
if [ "$(signature "$work/out/control_added.dom")" = "$(signature "$work/out/ref_page_0.dom")" ]; then
  echo "control: the check does not see an element added" >>"$work/faults.txt"
fi

restored=$(ls "$work/out" | grep -c '^body_' || true)
written=$(ls "$work"/prefix_*/Documents/Marginos/*.html 2>/dev/null | wc -l)
refused=$((total - restored))
while read -r line; do
  i=${line#case }; i=${i%%:*}
  case "$line" in case*) echo "injection: ${cases[$i]}: ${line#*: }" ;; *) echo "injection: $line" ;; esac
done <"$work/faults.txt"
if [ -s "$work/faults.txt" ]; then
  echo "injection: FAILED ($total cases, $restored restored, $refused refused, $written files written back)"
  exit 1
fi
echo "injection: $total cases ($restored restored, $refused refused with an error) and $written files written back, loaded in Chromium: no script ran, nothing beyond the marks"
