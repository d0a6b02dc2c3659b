#!/usr/bin/env bash
# Sets up, builds and runs the program. Without a display it starts a virtual one and says so.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
build="$here/build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target orvane-desktop
[ -x "$build/bin/orvane-desktop" ] || { echo "run: the executable was not built" >&2; exit 1; }
bash "$here/scripts/install-desktop-entry.sh" "$build/bin/orvane-desktop" || true
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1   # Chromium refuses its sandbox as root
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display found; starting a virtual display (Xvfb) and running the program there"
    exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$build/bin/orvane-desktop" "$@"
fi
exec "$build/bin/orvane-desktop" "$@"
