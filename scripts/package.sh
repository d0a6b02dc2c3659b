#!/usr/bin/env bash
# Builds the Debian package of a release: a Release build against the production hosts, with Debian's hardening
# flags, packed by CPack. Prints the path of the .deb. Pass the release key as ORVANE_UPDATER_PUBKEY (Base64 of the
# minisign public-key file); without it the build keeps the development key and says so.
# Usage: package.sh [output folder] (default: build-release/)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
build="$here/build-release"
out="$(mkdir -p "${1:-$build}" && cd "${1:-$build}" && pwd)"

key_option=()
if [ -n "${ORVANE_UPDATER_PUBKEY:-}" ]; then
    key_option=(-DORVANE_UPDATER_PUBKEY="$ORVANE_UPDATER_PUBKEY")
else
    echo "package: ORVANE_UPDATER_PUBKEY is not set; updates must then be signed with the development key" >&2
fi
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF -DORVANE_DEVTOOLS=OFF \
    -DORVANE_SERVICE_HOST=api.orvane.app -DORVANE_CONSOLE_HOST=console.orvane.app "${key_option[@]}" >/dev/null
cmake --build "$build" -j "${ORVANE_BUILD_JOBS:-4}"
(cd "$build" && cpack --config CPackConfig.cmake -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls "$out"/orvane-desktop_*.deb
