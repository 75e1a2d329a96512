#!/usr/bin/env bash
# The main job: installs what is missing, builds, and shows what the system
# does so far: the settings read with their defaults, written to a fresh
# registry hive, the annotation folder derived, and the hive exported.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target marginosettings marginoreg
bin=build/default/bin
prefix="$(mktemp -d "${TMPDIR:-/tmp}/margino-run-XXXXXX")"
echo "== prefix $prefix"
"$bin/marginosettings" --prefix "$prefix" </dev/null
echo "== settings key, exported from the hive"
"$bin/marginoreg" --prefix "$prefix" export \
  'HKEY_CURRENT_USER\Software\Microsoft\Internet Explorer\Explorer Bars\{4B1D7E20-6C3A-4F85-9E21-7A0C3D5B8F14}\ConfigData'
echo "== annotation folder"
ls -l "$prefix/Documents/Marginos"
