#!/usr/bin/env bash
# Replays each fuzz target's saved corpus, then fuzzes it briefly (FUZZ_SECONDS, default 10)
# into a scratch copy, so the committed corpus only changes by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-10}
for target in "$build"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="tests/fuzz/corpus/${name#fuzz_}"
  scratch=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$scratch"/
  echo "== $name: corpus replay and ${seconds}s of fuzzing"
  "$target" -runs=0 "$scratch" >/dev/null 2>&1 || { "$target" -runs=0 "$scratch"; exit 1; }
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$scratch" 2>&1 | tail -n 3
  rm -rf "$scratch"
done
