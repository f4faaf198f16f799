#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a packager and a user would: the desktop
# entry and the metainfo pass their validators, and the installed program runs with the resources it was
# installed with, from where it was installed and after the whole prefix has moved.
# Usage: check-install.sh BUILD_DIR EXAMPLES_DIR
set -euo pipefail
build=$1 examples=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unset TRELVO_RESOURCES

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
desktop-file-validate "$scratch/prefix/share/applications/app.trelvo.Trelvo.desktop"
appstreamcli validate --no-net "$scratch/prefix/share/metainfo/app.trelvo.Trelvo.metainfo.xml" >/dev/null
test -f "$scratch/prefix/share/icons/hicolor/scalable/apps/app.trelvo.Trelvo.svg"
grep -q '^Categories=Utility;$' "$scratch/prefix/share/applications/app.trelvo.Trelvo.desktop"

version=$("$scratch/prefix/bin/trelvo" --version)
[[ $version =~ ^trelvo\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "unexpected --version: $version"; exit 1; }
help=$("$scratch/prefix/bin/trelvo" --help)
grep -q TRELVO_RESOURCES <<<"$help"

# A walk replayed by the installed program needs every kind of resource (layouts, images, sounds, fonts).
run() { local journal; journal=$("$1/bin/trelvo" simulate "$examples/walk-pass.json") && grep -q 'alert  title="Trelvo Test"  message="Great!' <<<"$journal"; }
# `trelvo run` loads its module from the installed library folder: the module itself refuses a bad --gpsd.
module() { local status=0; "$1/bin/trelvo" run --gpsd : 2>"$scratch/run.err" || status=$?; [ "$status" = 2 ] && grep -q "give gpsd's address" "$scratch/run.err"; }
run "$scratch/prefix" || { echo "the installed program did not replay a passing walk"; exit 1; }
module "$scratch/prefix" || { echo "the installed program did not load its run module: $(cat "$scratch/run.err")"; exit 1; }
mv "$scratch/prefix" "$scratch/moved"
run "$scratch/moved" || { echo "the moved installation did not replay a passing walk"; exit 1; }
module "$scratch/moved" || { echo "the moved installation did not load its run module: $(cat "$scratch/run.err")"; exit 1; }
echo "install: ok"
