#!/usr/bin/env bash
# Builds the annotation parser's libFuzzer target with clang and runs it for
# the given number of seconds (default 30) from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
./scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMARGINO_FUZZ=ON -DMARGINO_BENCH=OFF >/dev/null
cmake --build build/fuzz --target store_parse_fuzz
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
cp store/fuzz/seeds/* "$corpus/"
build/fuzz/bin/store_parse_fuzz -dict=store/fuzz/annotation_parse.dict -max_len=4096 \
  -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
