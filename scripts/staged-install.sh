# Sourced by the install tests. staged_install BUILD_DIR installs the build into a staging prefix and then
# moves the prefix, so that a program run from it finds its files only relative to itself; it sets
# $prefix. $stage is removed on exit, after the process $program (when set) is ended. fail MESSAGE ends
# the test.
stage=$(mktemp -d)
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  rm -rf "$stage"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

staged_install() {
  cmake --install "$1" --prefix "$stage/first" >/dev/null
  mv "$stage/first" "$stage/moved"
  prefix=$stage/moved
}
