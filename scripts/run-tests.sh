#!/bin/sh
# Installs what is missing, builds the plain and the sanitizer
# configurations, and runs the whole test suite in both through CTest;
# then fuzzes the vessel-tree loader for a minute (clang's libFuzzer, with
# AddressSanitizer and UndefinedBehaviorSanitizer): a crash, a sanitizer
# report or a broken promise fails the run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build
"$root/scripts/build.sh" build-sanitize -DQUORBEL_SANITIZE=ON
status=0
for dir in build build-sanitize; do
  echo "== tests in $dir"
  (cd "$root/$dir" && ctest --output-on-failure -j "$(nproc)") || status=1
done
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
