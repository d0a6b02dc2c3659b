#!/usr/bin/env bash
# Installs every Debian package and npm dependency that the build, the program and the tests need.
# Idempotent: prints nothing when everything is already there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mapfile -t wanted < <(grep -v -e '^#' -e '^$' "$here/scripts/debian-packages.txt")
missing=()
for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ((${#missing[@]})); then
    echo "setup: installing ${#missing[@]} Debian packages: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [ -f "$here/frontend/package.json" ]; then
    stamp="$here/frontend/node_modules/.setup-stamp"
    if [ ! -f "$stamp" ] || [ "$here/frontend/package-lock.json" -nt "$stamp" ] || [ "$here/frontend/package.json" -nt "$stamp" ]; then
        echo "setup: installing npm dependencies"
        (cd "$here/frontend" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
        touch "$stamp"
    fi
fi
