#!/usr/bin/env bash
# Sets up, builds and runs the program. Without a display it starts a virtual one and says so.
# ORVANE_BUILD_JOBS sets the number of parallel build jobs (default: every processor).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
source "$here/scripts/lib/program.sh"
bash scripts/setup.sh
build="$here/build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
orvane_build_command "$build" || { echo "run: the executable was not built" >&2; exit 1; }
bash "$here/scripts/install-desktop-entry.sh" "$(orvane_command_file "$build")" || true
orvane_start_command "$build" "$@"
