#!/usr/bin/env bash
# Runs one end-to-end test inside private network, mount and PID namespaces:
#   - its own loopback only (port 443 free, nothing leaves the machine),
#   - console and service host names mapped to 127.0.0.1 by a hosts file bound over /etc/hosts,
#   - a test CA made now, trusted through a CA bundle bound over the system one and an NSS database in a
#     temporary HOME,
#   - a private /tmp (tmpfs), Xvfb, a tray host, a D-Bus session with an unlocked keyring.
# When the test ends the PID namespace ends, and every process started here with it; the mounts vanish with
# the mount namespace. Usage: run-in-sandbox.sh <command> [args...]
# Environment read: ORVANE_CONSOLE_HOST, ORVANE_SERVICE_HOST (defaults console.orvane.test, api.orvane.test).
set -euo pipefail

if [ "${ORVANE_E2E_SANDBOX:-}" != "inside" ]; then
    [ "$#" -ge 1 ] || { echo "usage: $0 <command> [args...]" >&2; exit 2; }
    [ "$(id -u)" -eq 0 ] || { echo "run-in-sandbox.sh: needs root for its namespaces" >&2; exit 2; }
    export ORVANE_E2E_SANDBOX=inside
    exec unshare --net --mount --pid --fork --mount-proc --kill-child --propagation private -- "$0" "$@"
fi

console_host="${ORVANE_CONSOLE_HOST:-console.orvane.test}"
service_host="${ORVANE_SERVICE_HOST:-api.orvane.test}"

ip link set lo up
# A link of its own, going nowhere (no route leaves the namespace), so that Chromium does not report the machine
# as offline; with loopback alone navigator.onLine is false and pages take their offline paths.
# The link takes no IPv6 address: the kernel would add a link-local one a second or two after the link comes up,
# Chromium would see the network change while the program starts and fail the connections it is opening
# (ERR_NETWORK_CHANGED), so "main" could show an error page instead of the console.
if ip link add orvane-e2e0 type veth peer name orvane-e2e1 2>/dev/null; then
    for link in orvane-e2e0 orvane-e2e1; do
        echo 1 >"/proc/sys/net/ipv6/conf/$link/disable_ipv6" 2>/dev/null || true
    done
    ip addr add 192.0.2.1/32 dev orvane-e2e0
    ip link set orvane-e2e0 up
    ip link set orvane-e2e1 up
fi
# The sandbox gets a /tmp of its own. Folders of the test that lie under the real /tmp (a checkout or build there)
# are bound back into it at the same paths, reached through the old /tmp bound at /mnt in this namespace only.
keep=()
for path in "$(pwd -P)" "$@" ${PYTHONPATH:+${PYTHONPATH//:/ }}; do
    case "$path" in /tmp/?*) rest="${path#/tmp/}"; keep+=("/tmp/${rest%%/*}") ;; esac
done
if ((${#keep[@]})); then
    mount --rbind /tmp /mnt
fi
mount -t tmpfs -o mode=1777 orvane-e2e /tmp
for top in $(printf '%s\n' "${keep[@]}" | sort -u); do
    mkdir -p "$top"
    mount --rbind "/mnt/${top#/tmp/}" "$top"
done
sandbox=/tmp/sandbox
mkdir -p "$sandbox" && chmod 700 "$sandbox"

# Host names.
{
    echo "127.0.0.1 localhost $console_host $service_host"
    echo "::1 localhost ip6-localhost ip6-loopback"
} >"$sandbox/hosts"
mount --bind "$sandbox/hosts" /etc/hosts

# Test CA and the server certificate for both names.
pki="$sandbox/pki"
mkdir -p "$pki"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orvane e2e test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$pki/ca.key" -out "$pki/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=$console_host" -keyout "$pki/server.key" -out "$pki/server.csr" 2>/dev/null
printf 'subjectAltName=DNS:%s,DNS:%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' \
    "$console_host" "$service_host" >"$pki/server.ext"
openssl x509 -req -in "$pki/server.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" -CAcreateserial -days 2 \
    -extfile "$pki/server.ext" -out "$pki/server.pem" 2>/dev/null
cat /etc/ssl/certs/ca-certificates.crt "$pki/ca.pem" >"$sandbox/ca-bundle.crt"
mount --bind "$sandbox/ca-bundle.crt" /etc/ssl/certs/ca-certificates.crt

# A home of its own, with Chromium's NSS database trusting the CA.
export HOME="$sandbox/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$sandbox/runtime"
mkdir -p "$HOME/.pki/nssdb" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
certutil -d "sql:$HOME/.pki/nssdb" -N --empty-password
certutil -d "sql:$HOME/.pki/nssdb" -A -t "C,," -n orvane-e2e-ca -i "$pki/ca.pem"
unset SSH_AUTH_SOCK GNOME_KEYRING_CONTROL DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
export ORVANE_E2E_CA="$pki/ca.pem" ORVANE_E2E_CERT="$pki/server.pem" ORVANE_E2E_KEY="$pki/server.key"
export ORVANE_CONSOLE_HOST="$console_host" ORVANE_SERVICE_HOST="$service_host"
export QTWEBENGINE_DISABLE_SANDBOX=1 # Chromium refuses its own sandbox as root

# The X server picks a free display and tells it through the pipe. Under heavy load its keymap compiler can
# fail once; try again before giving up.
display_number=""
for attempt in 1 2 3; do
    exec {display_fd}<> <(:)
    Xvfb -displayfd "$display_fd" -screen 0 1920x1080x24 -nolisten tcp >"$sandbox/xvfb.log" 2>&1 &
    if read -r -t 20 -u "$display_fd" display_number; then
        exec {display_fd}<&-
        break
    fi
    exec {display_fd}<&-
    display_number=""
done
[ -n "$display_number" ] || { echo "run-in-sandbox.sh: Xvfb did not start" >&2; cat "$sandbox/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display_number"

exec dbus-run-session -- bash -c '
    printf "\n" | gnome-keyring-daemon --foreground --unlock --components=secrets >"$XDG_RUNTIME_DIR/keyring.log" 2>&1 &
    trayer --edge top --align right --widthtype request --height 32 --SetDockType true --transparent false \
        >"$XDG_RUNTIME_DIR/trayer.log" 2>&1 &
    # Programs started before the tray host owns the system tray selection may never show their icon.
    /usr/bin/python3 - <<"PYTHON" || echo "run-in-sandbox.sh: no tray host" >&2
import ctypes, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
display = x.XOpenDisplay(None)
selection = x.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0)
deadline = time.monotonic() + 30
while x.XGetSelectionOwner(display, selection) == 0:
    if time.monotonic() > deadline:
        sys.exit(1)
    time.sleep(0.05)
PYTHON
    "$@"
' orvane-e2e-sandbox "$@"
