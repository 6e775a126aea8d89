#!/bin/sh
# Installs what is missing, builds the plain and the sanitizer
# configurations, and runs the whole test suite in both through CTest; then
# the 32-bit x86 targets: the i386 Linux build runs the whole suite too, and
# the mingw-w64 cross-build makes quorbel.dll, checks its symbols and runs
# the array library's and the volume tools' tests under wine; then builds
# and installs the rock offline and loads it; then fuzzes the vessel-tree
# loader for a minute (clang's libFuzzer, with AddressSanitizer and
# UndefinedBehaviorSanitizer): a crash, a sanitizer report or a broken
# promise fails the run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
toolchains="$root/cmake/toolchains"
"$root/scripts/install-deps.sh" --targets
status=0
runtests() {
  echo "== tests in $1"
  (cd "$root/$1" && ctest --output-on-failure -j "$(nproc)") || status=1
}

"$root/scripts/build.sh" build
"$root/scripts/build.sh" build-sanitize -DQUORBEL_SANITIZE=ON
runtests build
runtests build-sanitize

"$root/scripts/build.sh" build-i386 -DCMAKE_TOOLCHAIN_FILE="$toolchains/i686-linux-gnu.cmake"
runtests build-i386

"$root/scripts/build.sh" build-mingw -DCMAKE_TOOLCHAIN_FILE="$toolchains/i686-w64-mingw32.cmake"
# A wine prefix of its own, made on the first run; no console noise, no
# offer to install wine's .NET and HTML engines.
export WINEPREFIX="$root/build-mingw/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
runtests build-mingw

echo "== the rock: luarocks make into a tree of its own, then loaded by lua5.1"
tree="$root/build-rock"
rm -rf "$tree" "$root/build.luarocks"
mkdir -p "$tree"
if (cd "$root" && CMAKE_BUILD_PARALLEL_LEVEL="$(nproc)" luarocks make --tree="$tree" >"$tree/make.log" 2>&1); then
  LUA_CPATH="$tree/lib/lua/5.1/?.so" lua5.1 "$root/tests/smoke.lua" || status=1
else
  tail -n 30 "$tree/make.log"
  status=1
fi
rm -rf "$root/build.luarocks"

echo "== fuzzing the vessel-tree loader for 60 s"
cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=Release -DQUORBEL_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build "$root/build-fuzz" -j "$(nproc)" --target parsetreefuzz
# New inputs go to a scratch corpus; the committed one is only read.
mkdir -p "$root/build-fuzz/corpus" "$root/build-fuzz/artifacts"
log="$root/build-fuzz/fuzz.log"
if "$root/build-fuzz/parsetreefuzz" -max_total_time=60 -timeout=10 -print_final_stats=1 \
     -artifact_prefix="$root/build-fuzz/artifacts/" \
     "$root/build-fuzz/corpus" "$root/tests/fuzz/corpus/parsetree" >"$log" 2>&1; then
  grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
else
  tail -n 60 "$log"
  echo "the fuzzer failed: see $log and the input in $root/build-fuzz/artifacts/"
  status=1
fi
exit $status
