#!/usr/bin/env bash
# Rewrites the expected transcripts of the end-to-end sessions from a build;
# review the diff before committing it.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$(cd "${1:-build/default}" && pwd)"
for s in tests/e2e/*.session; do
  name="$(basename "$s" .session)"
  work="$build/e2e/$name"
  mkdir -p "$work"
  cmake -DBROWSER="$build/bin/marginobrowser" -DSESSION="$PWD/$s" \
    -DEXPECTED="$PWD/tests/e2e/$name.expected" -DWORKDIR="$work" -DREFRESH=1 \
    -P tests/sessions/run_session.cmake
done
