#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Trelvo needs.
# Idempotent: packages already present are left alone, and apt is only asked when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libcairo2-dev libpango1.0-dev fontconfig
  fonts-urw-base35 fonts-texgyre fonts-liberation2 fonts-droid-fallback fonts-symbola fonts-dejavu-core
  libsndfile1-dev libgeographiclib-dev nlohmann-json3-dev libcli11-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev clang-tidy clang-format
  libsdl2-dev libglib2.0-dev libx11-dev
  xvfb xauth xdotool desktop-file-utils appstream
  # Linux phone services and the peers their tests run against
  libgps-dev gpsd gpsd-clients
  libglib2.0-bin dbus dbus-daemon python3-dbusmock
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  pulseaudio pulseaudio-utils evolution-data-server
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
