#!/usr/bin/env bash
# Unregisters and removes what scripts/install.sh [PREFIX] installed there: the files its
# manifest lists and the folders the installation made, nothing else.
#   scripts/uninstall.sh [PREFIX]    (default ~/.local)
set -euo pipefail
prefix=${1:-$HOME/.local}
prefix=$(cd "$prefix" && pwd)
record=$prefix/share/margino
manifest=$record/install_manifest.txt
if [ ! -f "$manifest" ]; then
  echo "uninstall: nothing of Margino is installed in $prefix ($manifest is missing)" >&2
  exit 1
fi

programs=$(dirname "$(grep -m1 '/MarginoBar.so$' "$manifest")")
if [ -x "$programs/marginobrowser" ]; then
  "$programs/marginoconfig" /UNREGSERVER || echo "uninstall: marginoconfig /UNREGSERVER failed" >&2
  "$programs/marginobrowser" unregister "$programs/MarginoBar.so" ||
    echo "uninstall: the plug-in could not be unregistered" >&2
fi

while read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  case "$file" in
    "$prefix"/*) rm -f -- "$file" ;;
    *) echo "uninstall: $file is outside $prefix; left alone" >&2 ;;
  esac
done <"$manifest"
folders=$(cat "$record/created_folders.txt" 2>/dev/null || true)
rm -f -- "$manifest" "$record/created_folders.txt"
# Deepest first; a folder that holds something of another program stays.
printf '%s\n' "$folders" | sort -r | while read -r d; do
  if [ -n "$d" ]; then rmdir -- "$d" 2>/dev/null || true; fi
done
echo "uninstalled from $prefix"
