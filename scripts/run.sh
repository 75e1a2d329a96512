#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the plug-in in the
# host's browser on the example pages: marks, saves, restores, and draws the
# browser before and after (PNG files named at the end).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target marginobrowser MarginoBar marginoreg mapi32
out="$PWD/build/default/demo"
mkdir -p "$out"
cd "$out"
../bin/marginobrowser --session "$OLDPWD/examples/demo.session"
echo "== screenshots: $out/marked.png (marked) and $out/restored.png (the next visit)"
echo "== the explorer bar with docked notes: $out/bar.png and $out/bar_scrolled.png (scrolled)"
