#!/bin/sh
# Installs what is missing, builds the plain and the sanitizer
# configurations, and runs the whole test suite in both through CTest.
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
exit $status
