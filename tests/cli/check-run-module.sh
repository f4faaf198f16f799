#!/usr/bin/env bash
# The program and its run module: the program starts without any library only `trelvo run` uses (SDL, GStreamer,
# libgps, the sound servers' and their codecs), the module defines nothing the program defines (the platform and
# the app are the program's alone: nothing is loaded twice), and the module loads into the program with every
# symbol bound (an invalid --gpsd is refused by the module itself, before any window).
# Usage: check-run-module.sh PROGRAM MODULE
set -euo pipefail
program=$1 module=$2

device_libraries=$(ldd "$program" | grep -E 'libSDL2|libgst|libgps|libsndfile|libpulse|libasound|libX11-xcb|libwayland' || true)
[ -z "$device_libraries" ] || { echo "the program loads libraries of the devices:"; echo "$device_libraries"; exit 1; }

strong() { nm -D --defined-only "$1" | awk '$2 ~ /^[TDBR]$/ && $3 !~ /^(_end|_edata|__bss_start)$/ {print $3}' | sort; }
twice=$(comm -12 <(strong "$program") <(strong "$module"))
[ -z "$twice" ] || { echo "defined in both the program and the run module:"; c++filt <<<"$twice" | head -20; exit 1; }

status=0
message=$("$program" run --gpsd : 2>&1 >/dev/null) || status=$?
[ "$status" = 2 ] && grep -q "give gpsd's address" <<<"$message" ||
  { echo "the run module did not load and answer (status $status): $message"; exit 1; }
echo "run module: ok"
