#!/usr/bin/env bash
# Registers the program with the desktop for the current user: a .desktop entry under
# $XDG_DATA_HOME/applications that handles orvane:// links, made the default handler with xdg-mime.
# Running it again rewrites the same entry. Usage: install-desktop-entry.sh <path of the executable>
set -euo pipefail

[ "$#" -eq 1 ] || { echo "usage: $0 <path of the executable>" >&2; exit 2; }
[ -x "$1" ] || { echo "install-desktop-entry.sh: $1 is not an executable file" >&2; exit 1; }
exe="$(readlink -f "$1")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
id="app.veldaro.orvane.desktop"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
entry="$apps/$id.desktop"

# Exec quoting of the Desktop Entry format: inside double quotes, \ " ` $ take a backslash; then the
# string-value escape doubles every backslash; a literal % is written %%.
quoted="$(printf '%s' "$exe" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')"
case "$exe" in *$'\n'*) echo "install-desktop-entry.sh: the path contains a line break" >&2; exit 1 ;; esac

icon=""
for candidate in "$here/icons/128x128.png" "$here/icons/icon.png" "$here/icons/32x32.png"; do
    if [ -f "$candidate" ]; then
        icon="$candidate"
        break
    fi
done

mkdir -p "$apps"
tmp="$(mktemp "$apps/.$id.XXXXXX")"
trap 'rm -f "$tmp"' EXIT
{
    echo "[Desktop Entry]"
    echo "Type=Application"
    echo "Version=1.0"
    echo "Name=Orvane"
    echo "Comment=Orvane workspace"
    # Plain paths stay unquoted: xdg-open's generic mode (no desktop environment) reads the first word as is.
    if [[ "$exe" =~ ^[A-Za-z0-9/._+-]+$ ]]; then
        echo "Exec=$exe %u"
    else
        echo "Exec=\"$quoted\" %u"
    fi
    [ -n "$icon" ] && echo "Icon=$icon"
    echo "Terminal=false"
    echo "Categories=Network;"
    echo "MimeType=x-scheme-handler/orvane;"
    echo "StartupWMClass=orvane-desktop"
} >"$tmp"
chmod 644 "$tmp"
mv -f "$tmp" "$entry"
trap - EXIT

if command -v xdg-mime >/dev/null 2>&1; then
    xdg-mime default "$id.desktop" x-scheme-handler/orvane
fi
if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database -q "$apps" 2>/dev/null || true
fi
