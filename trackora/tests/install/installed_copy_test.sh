#!/usr/bin/env bash
# installed_copy_test.sh BUILD_DIR: Trackora installed into a prefix that is then moved, and started there
# as this test's user (root in CI), keeps its files in the user's data folder, never beside itself in bin/.
set -euo pipefail
build=$1
source "$(dirname "$0")/../../../scripts/staged-install.sh"
staged_install "$build"
[ -x "$prefix/bin/Trackora" ] || fail "Trackora is not installed"
before=$(ls -A "$prefix/bin")

mkdir -m 0700 "$stage/home"
data=$stage/home/.local/share/trackora
env -u XDG_DATA_HOME HOME="$stage/home" QT_QPA_PLATFORM=offscreen "$prefix/bin/Trackora" >"$stage/log" 2>&1 &
program=$!
# The folder is chosen and made before the first window; a loaded machine may take a while to get there.
for _ in $(seq 1 300); do
  [ -d "$data" ] && break
  kill -0 "$program" 2>/dev/null || fail "Trackora ended at start: $(cat "$stage/log")"
  sleep 0.1
done
[ -d "$data" ] || fail "no data folder made in $data: $(cat "$stage/log")"
[ "$(stat -c %a "$data")" = 700 ] || fail "$data is not 0700"
[ "$(ls -A "$prefix/bin")" = "$before" ] || fail "files were made in bin/: $(ls -A "$prefix/bin")"
echo "an installed copy keeps its files in $data"
