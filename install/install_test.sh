#!/usr/bin/env bash
# Installs the build into a fresh prefix with scripts/install.sh, finds every file in place
# and the plug-in registered in the user's host prefix, marks a page with the installed
# browser in a session, then uninstalls: the registration and every installed file and
# folder are gone, and what another program keeps in the prefix stays.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR WORKDIR
set -euo pipefail
src=$1 build=$2 work=$3
fail() {
  echo "FAIL: $*"
  exit 1
}
rm -rf "$work"
mkdir -p "$work/home/Documents" "$work/session"
export HOME=$work/home MARGINO_PREFIX=$work/host
unset DISPLAY XDG_DATA_HOME
prefix=$work/prefix
# Something of another program, in a folder the installation also uses.
mkdir -p "$prefix/share/applications"
echo "[Desktop Entry]" >"$prefix/share/applications/other.desktop"

"$src/scripts/install.sh" --build-dir "$build" "$prefix"
for f in bin/marginobrowser bin/marginoconfig bin/marginoreg \
  lib/margino/marginobrowser lib/margino/marginoconfig lib/margino/marginoreg \
  lib/margino/libmarginohost.so lib/margino/MarginoBar.so lib/margino/mapi32.so \
  lib/margino/marginos20000.html lib/margino/marginos30000.html \
  share/applications/marginobrowser.desktop share/applications/marginoconfig.desktop \
  share/icons/hicolor/16x16/apps/marginobrowser.png share/icons/hicolor/256x256/apps/marginoconfig.png; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ "$(readlink "$prefix/bin/marginobrowser")" = "../lib/margino/marginobrowser" ] ||
  fail "bin/marginobrowser links to $(readlink "$prefix/bin/marginobrowser")"
# The installed programs load the installed runtime, not the build's.
readelf -d "$prefix/lib/margino/marginobrowser" | grep -E 'R(UN)?PATH' | grep -qF '[$ORIGIN]' ||
  fail "the browser does not look for its libraries beside itself"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix"/share/applications/margino*.desktop || fail "invalid desktop entry"
fi
grep -q "^Exec=marginobrowser %u$" "$prefix/share/applications/marginobrowser.desktop" ||
  fail "the browser's desktop entry does not start it"
"$prefix/bin/marginoreg" export "HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID" "$work/classes.reg"
grep -q "$prefix/lib/margino/MarginoBar.so" "$work/classes.reg" ||
  fail "the plug-in is not registered from its installed place"
echo "installed and registered"

cp "$src/tests/e2e/pages/fox.html" "$work/session/fox.html"
cat >"$work/session/installed.session" <<'SESSION'
answer "Ann"
open $SESSION/fox.html
select "second quick"
key ctrl+y
close
expect file "$DOCS/Marginos/{session}_fox.html.html" "second quick"
SESSION
"$prefix/bin/marginobrowser" --prefix "$MARGINO_PREFIX" --session "$work/session/installed.session" ||
  fail "the installed browser did not mark the page"
echo "the installed browser marks a page with the installed plug-in"

"$src/scripts/uninstall.sh" "$prefix"
"$build/bin/marginoreg" export "HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID" "$work/classes.reg"
! grep -q "$prefix/lib/margino" "$work/classes.reg" || fail "a registration is left: $(grep -n "$prefix" "$work/classes.reg")"
left=$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./share ./share/applications ./share/applications/other.desktop " ] ||
  fail "left in the prefix: $left"
echo "PASS: uninstalled; only the other program's entry is left"
