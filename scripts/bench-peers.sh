#!/usr/bin/env bash
# Restoring quotes into one generated page, ours beside other libraries on the same page and
# quotes; prints a table with ratios. A manual measurement: it needs Node and npm, which the
# build and the tests do not.
#   scripts/bench-peers.sh [page bytes] [quotes] [our repetitions] [peer rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
bytes=${1:-1000000}
count=${2:-100}
reps=${3:-5}
peerRounds=${4:-1}
peers=bench/peers
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

[ -d "$peers/node_modules" ] || (cd "$peers" && npm ci --no-audit --no-fund)
node "$peers/generate.js" "$bytes" "$count" "$out" >&2

bench=build/release/bin/plugin_bench
if [ ! -x "$bench" ]; then
  cmake --preset release >&2
  cmake --build --preset release --target plugin_bench >&2
fi
MARGINO_PEER_PAGE="$out/page.html" MARGINO_PEER_QUOTES="$out/quotes.txt" "$bench" \
  --benchmark_filter='BM_LoadPeerPage|BM_RestorePeerPage' \
  --benchmark_repetitions="$reps" --benchmark_format=json >"$out/ours.json"
node "$peers/peers.js" "$out" "$peerRounds" >"$out/peers.json"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
node "$peers/table.js" "$out/ours.json" "$out/peers.json"
