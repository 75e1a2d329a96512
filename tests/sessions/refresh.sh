#!/bin/sh
# Rewrites the expected transcripts of the browser sessions from a build: refresh.sh [BUILD_DIR]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/default}" && pwd)
for s in "$here"/*.session "$here"/examples/*.session; do
  name=$(basename "$s" .session)
  folder=$(dirname "$s")
  work=$(mktemp -d)
  cmake -DBROWSER="$build/bin/marginobrowser" -DSESSION="$s" -DEXPECTED="$folder/$name.expected" \
        -DWORKDIR="$work" -DREFRESH=1 -P "$here/run_session.cmake"
  rm -rf "$work"
  echo "refreshed $name"
done
