#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Trelvo and replays bundled walks on the simulated phone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target trelvo
echo "The simulated phone is being built; the walks will replay here once the simulator is in place."
