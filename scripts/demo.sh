#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Trelvo and replays two bundled walks on the simulated phone:
# a steady walk that passes and a swaying walk that fails. Outputs go to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target trelvo
mkdir -p out
build/default/trelvo simulate examples/walk-pass.json examples/walk-fail.json \
  --screenshots out/shots --animation out/run.gif --report out/report.png
for walk in walk-pass walk-fail; do
  echo
  echo "== $walk: what a person would notice (the whole journal is in out/$walk.journal.txt)"
  grep -E '  (announce|alert|present|dismiss|composer|textSent|openURL|summary)  |sirenSound' "out/$walk.journal.txt"
done
echo
echo "Journals:    out/walk-pass.journal.txt, out/walk-fail.journal.txt"
echo "Screenshots: out/shots/walk-pass/, out/shots/walk-fail/"
echo "Animations:  out/walk-pass.run.gif, out/walk-fail.run.gif"
echo "Reports:     out/walk-pass.report.png, out/walk-fail.report.png"
echo "Replay one walk with its journal on the terminal: build/default/trelvo simulate examples/walk-fail.json"
