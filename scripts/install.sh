#!/usr/bin/env bash
# Builds the release, installs it under PREFIX (default ~/.local) and registers the plug-in
# and the configuration program in the user's host prefix ($MARGINO_PREFIX, by default
# ~/.local/share/margino). scripts/uninstall.sh [PREFIX] takes it all away again.
#   scripts/install.sh [--build-dir DIR] [PREFIX]    (--build-dir: install that build as it is)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
build=""
if [ "${1:-}" = "--build-dir" ]; then
  build=$2
  shift 2
fi
prefix=${1:-$HOME/.local}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

if [ -z "$build" ]; then
  ./scripts/setup.sh
  cmake --preset release >/dev/null
  cmake --build --preset release
  build=build/release
fi

# The folders there were before, so that the uninstallation removes the installation's own
# folders and no other.
before=$(mktemp)
trap 'rm -f "$before"' EXIT
find "$prefix" -type d | sort >"$before"
cmake --install "$build" --prefix "$prefix" >/dev/null
record=$prefix/share/margino
mkdir -p "$record"
cp "$build/install_manifest.txt" "$record/install_manifest.txt"
{
  while read -r file || [ -n "$file" ]; do
    d=$(dirname "$file")
    while [ "$d" != "$prefix" ] && [ "$d" != / ]; do
      echo "$d"
      d=$(dirname "$d")
    done
  done <"$record/install_manifest.txt"
  echo "$record"
} | sort -u | comm -13 "$before" - >"$record/created_folders.txt"

programs=$(dirname "$(grep -m1 '/MarginoBar.so$' "$record/install_manifest.txt")")
"$prefix/bin/marginobrowser" register "$programs/MarginoBar.so"
"$prefix/bin/marginoconfig" /REGSERVER
echo "installed in $prefix; start it with: $prefix/bin/marginobrowser URL"
