#!/usr/bin/env bash
# service_test.sh BUILD_DIR: installs the build as a service is installed and checks what the service
# manager, sysusers, udev and man will read. The unit must name the host of the prefix it was installed to
# (two prefixes, and /usr under a DESTDIR), sysusers must make the user and group, the unit must verify
# clean in a staging root and score an exposure of at most 2.5 for an instance, the udev rule must verify
# where udevadm can, and each manual page must be found by its name with every option of its tool in its
# synopsis. Without systemd-analyze the rest still runs and the test ends as skipped (77).
set -euo pipefail
build=$1
# $stage, removed on exit, and fail.
source "$(dirname "$0")/../../../scripts/staged-install.sh"
max_exposure=2.5
unit=lib/systemd/system/geolumen-host@.service
instance=geolumen-host@cdc-wdm0.service

exec_start() { sed -n 's/^ExecStart=\([^ ]*\) .*/\1/p' "$1"; }

for prefix in "$stage/one" "$stage/two/deeper"; do
  cmake --install "$build" --prefix "$prefix" >/dev/null
  [ "$(exec_start "$prefix/$unit")" = "$prefix/bin/geolumen-host" ] ||
    fail "installed to $prefix, the unit runs $(exec_start "$prefix/$unit")"
done

# As a package installs it: prefix /usr, under a staging root that the unit must not name.
root=$stage/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
[ "$(exec_start "$root/usr/$unit")" = /usr/bin/geolumen-host ] ||
  fail "installed to /usr under DESTDIR, the unit runs $(exec_start "$root/usr/$unit")"
! grep -q "$stage" "$root/usr/$unit" || fail "the unit names the staging root: $(grep "$stage" "$root/usr/$unit")"
[ -f "$root/usr/lib/udev/rules.d/70-geolumen.rules" ] || fail "no udev rule in lib/udev/rules.d"

for page in man8/geolumen-host.8 man1/geolumen-client.1 man1/geolumen-radio.1; do
  file=$root/usr/share/man/$page
  tool=$(basename "${page%.*}")
  [ -f "$file" ] || fail "no manual page $page"
  # What man's index reads: the page's name and one line on what it is.
  lexgrog "$file" | grep -q ": \"$tool - " || fail "$page has no NAME line for $tool: $(lexgrog "$file")"
  synopsis=$(LC_ALL=C MANWIDTH=1000 man -l "$file" 2>/dev/null | sed -n '/^SYNOPSIS/,/^[A-Z]/p')
  # The usage: the first line of --help and the indented lines that continue it.
  usage=$("$root/usr/bin/$tool" --help | awk 'NR == 1 || (/^ / && !done) { print; next } { done = 1 }')
  for option in $(grep -o -- '--[a-z-]*' <<<"$usage" | sort -u); do
    grep -q -- "$option" <<<"$synopsis" || fail "$page: $option of $tool --help is not in the synopsis: $synopsis"
  done
done

if udevadm verify --help >/dev/null 2>&1; then
  udevadm verify "$root/usr/lib/udev/rules.d/70-geolumen.rules" || fail "udevadm verify refused the rule"
else
  echo "udevadm has no verify here: the rule is applied by the ServiceFiles tests instead"
fi

command -v systemd-sysusers >/dev/null || { echo "SKIP: no systemd-sysusers"; exit 77; }
mkdir -p "$root/etc"
systemd-sysusers --root="$root" >/dev/null 2>&1 || fail "systemd-sysusers failed on the staging root"
IFS=: read -r _ _ uid gid _ home shell < <(grep '^geolumen:' "$root/etc/passwd") ||
  fail "sysusers made no user geolumen: $(cat "$root/etc/passwd")"
[ "$(grep '^geolumen:' "$root/etc/group" | cut -d: -f3)" = "$gid" ] ||
  fail "the user's group is not the group geolumen: $(grep geolumen "$root/etc/passwd" "$root/etc/group")"
[ "$uid" -gt 0 ] && [ "$uid" -lt 1000 ] || fail "geolumen is not a system user: uid $uid"
[ "$home" = /var/lib/geolumen ] || fail "the home of geolumen is $home"
case "$shell" in */nologin) ;; *) fail "geolumen may log in: $shell" ;; esac

command -v systemd-analyze >/dev/null || { echo "SKIP: no systemd-analyze"; exit 77; }
# The unit's default dependencies are the machine's units: the staging root gets them beside ours.
cp -an /usr/lib/systemd/system/. "$root/usr/lib/systemd/system/"
# The unit's Documentation= is looked up with man: in the pages installed beside it.
verify=$(MANPATH=$root/usr/share/man systemd-analyze verify --root="$root" "$instance" 2>&1) ||
  fail "systemd-analyze verify: $verify"
[ -z "$verify" ] || fail "systemd-analyze verify is not clean: $verify"
security=$(systemd-analyze security --root="$root" --offline=true "$instance" 2>&1) ||
  fail "systemd-analyze security: $security"
exposure=$(sed -n 's/.*Overall exposure level for .*: \([0-9.]*\) .*/\1/p' <<<"$security")
[ -n "$exposure" ] || fail "no exposure level in: $security"
awk -v e="$exposure" -v m="$max_exposure" 'BEGIN { exit !(e <= m) }' ||
  fail "exposure $exposure is above $max_exposure: $(grep '✗' <<<"$security")"
echo "unit runs the installed host in each prefix; verify clean; exposure $exposure; user, rule and pages in place"
