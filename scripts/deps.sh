#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the program need; only the missing ones.
# clang builds the second compiler's tree and the fuzz targets; libclang-rt-14-dev holds its libFuzzer.
# The desktop tests and the screenshot run Trackora on Xvfb through the xcb platform (qt6-qpa-plugins,
# libxcb-cursor0), under the openbox window manager; the tests read window properties through libxcb,
# and run.sh waits for the window manager with xprop (x11-utils).
# The host tells systemd it is ready through libsystemd; help2man makes the manual pages, man-db reads them
# in the install test, and systemd's tools check the unit and the user there (nothing is started).
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-charts-dev libqt6sql6-sqlite libsqlite3-dev libcurl4-openssl-dev xvfb xauth x11-apps imagemagick fonts-wqy-zenhei
  qt6-qpa-plugins libxcb-cursor0 libxcb1-dev openbox x11-utils
  clang libclang-rt-14-dev libsystemd-dev help2man man-db systemd)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
