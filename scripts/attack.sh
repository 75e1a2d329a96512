#!/usr/bin/env bash
# The jobs that attack the sanitizer build: sessions and registry imports
# killed at random moments, full disks on a tmpfs, and crafted annotation
# files whose restored pages headless Chromium loads. Builds what they run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh chromium sqlite3
cmake --preset asan >/dev/null
cmake --build --preset asan --target marginobrowser MarginoBar marginoreg
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bin="$PWD/build/asan/bin"
status=0
tests/attack/kills.sh "$bin" "$work/kills" 20 || status=1
tests/attack/full_disk.sh "$bin" "$work/full_disk" || status=1
tests/attack/injection.sh "$bin/marginobrowser" "$work/injection" || status=1
exit $status
