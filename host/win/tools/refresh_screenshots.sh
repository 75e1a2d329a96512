#!/bin/sh
# Writes the expected screenshots again from the current drawing code.
# Usage: host/win/tools/refresh_screenshots.sh BUILD_DIR
set -e
build=${1:?build directory}
root=$(cd "$(dirname "$0")/../../.." && pwd)
MARGINO_TEST_SOURCE_DIR="$root" MARGINO_UPDATE_SCREENSHOTS=1 "$build/bin/host_win_screenshot_tests"
