#!/bin/sh
# Installs what is missing, builds, and runs the main job: the example
# script through the stand-in host.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build
cd "$root/examples"
exec "$root/build/quorbelhost" main.lua "$root/build/example-output"
