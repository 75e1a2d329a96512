#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each from its seed corpus,
# splitting the given number of seconds (default 60) between them: the
# annotation parser, and a page with its annotation file restored as the
# marker restores it. Fails on any crash, leak, hang or broken property, and
# prints each target's figures. FUZZ_SEED (default 1) picks the inputs' sequence.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
./scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMARGINO_FUZZ=ON -DMARGINO_BENCH=OFF >/dev/null
cmake --build build/fuzz --target store_parse_fuzz restore_fuzz
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# fuzz NAME SEEDS DICT MAX_LEN SECONDS RUNS
fuzz() {
  local name="$1" seeds="$2" dict="$3" max_len="$4" time="$5" runs="$6"
  mkdir -p "$work/$name"
  cp "$seeds"/* "$work/$name/"
  echo "== $name: $time s"
  # Findings (crash-*, leak-*, timeout-*) are written into the work folder.
  # A fixed seed keeps runs close to each other; another FUZZ_SEED explores further.
  if ! (cd "$work" && "$OLDPWD/build/fuzz/bin/$name" -dict="$OLDPWD/$dict" -max_len="$max_len" \
    -seed="${FUZZ_SEED:-1}" -runs="$runs" -timeout=20 -max_total_time="$time" -print_final_stats=1 "$name" \
    >"$name.log" 2>&1); then
    tail -n 60 "$work/$name.log"
    ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* 2>/dev/null || true
    echo "== $name: FAILED" >&2
    return 1
  fi
  # The last coverage line (features, corpus), then the run's totals.
  grep -E 'cov: ' "$work/$name.log" | tail -n 1
  grep -E '^Done|^stat::' "$work/$name.log"
  echo "corpus: $(ls "$work/$name" | wc -l) files"
}

# At most this many inputs a target (FUZZ_RUNS_SCALE multiplies them; -1 for no bound): with
# the fixed seed, a faster machine does not run further than runs that passed here (coverage
# feedback can still differ a little between runs, so repeats are close, not identical).
scale="${FUZZ_RUNS_SCALE:-1}"
bound() { if [ "$scale" = -1 ]; then echo -1; else echo $(($1 * scale)); fi; }
half=$((seconds / 2))
fuzz store_parse_fuzz store/fuzz/seeds store/fuzz/annotation_parse.dict 4096 "$half" "$(bound 90000)"
# A restore is a page load, a file read and a paste: 5 to 13 inputs a second here under load
# (the parser some hundreds), so its bound is small; FUZZ_RUNS_SCALE=-1 fuzzes it for as long
# as it is given.
fuzz restore_fuzz tests/fuzz/seeds tests/fuzz/restore.dict 8192 "$((seconds - half))" "$(bound 250)"
