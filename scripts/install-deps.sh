#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing:
# the native toolchain and libraries and, with --targets, what the 32-bit
# x86 targets need too (multilib g++ with Debian's :i386 packages beside the
# native ones, and mingw-w64 for Windows, whose test programs run under
# wine). Never lua5.1:i386: it would replace the native interpreter.
set -eu
native="cmake g++ make pkg-config liblua5.1-0-dev lua5.1 libgtest-dev libbenchmark-dev clang libclang-rt-dev
luarocks"
targets="g++-multilib liblua5.1-0-dev:i386 libgtest-dev:i386 googletest g++-mingw-w64-i686-posix
binutils-mingw-w64-i686 wine wine32:i386"

missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || printf ' %s' "$p"
  done
}
missingnative=$(missing $native)
missingtargets=""
[ "${1:-}" = --targets ] && missingtargets=$(missing $targets)
[ -z "$missingnative$missingtargets" ] && exit 0

addi386=""
dpkg --print-foreign-architectures | grep -qx i386 || addi386=yes
if [ "$(id -u)" -ne 0 ]; then
  echo "missing Debian packages:$missingnative$missingtargets" >&2
  echo "install them as root:" >&2
  [ -n "$addi386" ] && echo "  dpkg --add-architecture i386" >&2
  [ -n "$missingnative" ] && echo "  apt-get install$missingnative" >&2
  [ -n "$missingtargets" ] && echo "  apt-get install --no-install-recommends$missingtargets" >&2
  exit 1
fi
[ -n "$addi386" ] && [ -n "$missingtargets" ] && dpkg --add-architecture i386
echo "installing:$missingnative$missingtargets"
apt-get update -qq
export DEBIAN_FRONTEND=noninteractive
[ -n "$missingnative" ] && apt-get install -y -qq $missingnative
# The cross targets without their recommendations (wine's alone are hundreds
# of megabytes that no test uses).
[ -n "$missingtargets" ] && apt-get install -y -qq --no-install-recommends $missingtargets
exit 0
