#!/usr/bin/env bash
# Installs what is missing, builds with a preset (asan unless named) and runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-asan}"
./scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j"$(nproc)"
