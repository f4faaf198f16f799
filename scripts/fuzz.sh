#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for a bounded time, all at once, starting from
# its corpus in fuzz/corpus/NAME (kept in the repository, read only here; new finds go to a scratch folder).
# Usage: scripts/fuzz.sh [seconds per harness, default 60]
# A crash leaves its input in build/fuzz/crashes/ and fails the script with the harness's report.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
harnesses=(ScenarioReader CsvReader StoreReader LayoutLoader UrlBuilder SoundFileReader)

scripts/setup-debian.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

export TRELVO_RESOURCES="$PWD/build/fuzz/resources"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p build/fuzz/crashes
pids=()
for h in "${harnesses[@]}"; do
  mkdir -p "$scratch/$h"
  build/fuzz/fuzz/fuzz_"$h" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="build/fuzz/crashes/$h-" "$scratch/$h" "fuzz/corpus/$h" >"$scratch/$h.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!harnesses[@]}"; do
  h="${harnesses[$i]}"
  if wait "${pids[$i]}"; then
    echo "fuzz $h: $(grep -E '^Done [0-9]+ runs' "$scratch/$h.log" | tail -1 || true)"
  else
    echo "fuzz $h: FAILED" >&2
    tail -n 60 "$scratch/$h.log" >&2
    failed=1
  fi
done
exit "$failed"
