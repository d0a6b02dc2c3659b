#!/bin/sh
# Runs a command inside a private D-Bus session that has an unlocked gnome-keyring (secrets component only),
# with HOME and the XDG folders in a temporary directory that is removed afterwards.
# Usage: keyring-session.sh [--activatable] <command> [args...]
# Listing gtest cases needs no keyring, so that runs directly.
#
# The bus activates nothing, so a keyring that was stopped stays away until it is started again. With --activatable
# the bus starts gnome-keyring on demand, as a desktop session's does (same command line as its
# org.freedesktop.secrets service file): a keyring started that way has not been given the password, so it comes up
# locked, and its process id is the bus name owner's, not the one in keyring.pid. Inside the session
# the command finds ORVANE_KEYRING_SESSION (this script) and may call:
#   "$ORVANE_KEYRING_SESSION" --start-keyring   starts the keyring again (same keyrings, unlocked) and waits for it;
#                                               its process id is in $XDG_RUNTIME_DIR/keyring.pid
set -eu

wait_for_keyring() {
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 400 ] || ! kill -0 "$1" 2>/dev/null; then
            echo "keyring-session.sh: gnome-keyring did not start" >&2
            cat "$XDG_RUNTIME_DIR/keyring.log" >&2
            kill "$1" 2>/dev/null
            return 1
        fi
        sleep 0.05
    done
}

case "${1:-}" in
--start-keyring)
    # The daemon outlives this call; its output goes to the log, not to the caller's pipes.
    # The keyrings live in the session's own data folder, whatever the caller's environment says now.
    printf "\n" | HOME="$ORVANE_KEYRING_HOME/home" XDG_DATA_HOME="$ORVANE_KEYRING_HOME/data" setsid gnome-keyring-daemon --foreground --unlock --components=secrets \
        >>"$XDG_RUNTIME_DIR/keyring.log" 2>&1 &
    keyring=$!
    echo "$keyring" >"$XDG_RUNTIME_DIR/keyring.pid"
    wait_for_keyring "$keyring"
    exit
    ;;
esac

activatable=
if [ "${1:-}" = --activatable ]; then
    activatable=1
    shift
fi

case " $* " in
*" --gtest_list_tests"*) exec "$@" ;;
esac

self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvane-keyring.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT TERM
mkdir -p "$tmp/home" "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/runtime" "$tmp/services"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
export XDG_RUNTIME_DIR="$tmp/runtime" ORVANE_KEYRING_SESSION="$self" ORVANE_KEYRING_HOME="$tmp"
unset GNOME_KEYRING_CONTROL SSH_AUTH_SOCK

# A session bus like the usual one, but with an empty service folder: nothing is started on demand, unless asked.
if [ -n "$activatable" ]; then
    cat >"$tmp/services/org.freedesktop.secrets.service" <<SERVICE
[D-BUS Service]
Name=org.freedesktop.secrets
Exec=$(command -v gnome-keyring-daemon) --start --foreground --components=secrets
SERVICE
fi
cat >"$tmp/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$tmp/runtime</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$tmp/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

set +e
dbus-run-session --config-file="$tmp/bus.conf" -- sh -c '
    "$ORVANE_KEYRING_SESSION" --start-keyring || exit 1
    "$@"
    status=$?
    keyring=$(cat "$XDG_RUNTIME_DIR/keyring.pid")
    # A keyring the bus started on demand is ended too.
    owner=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
        sed -n "s/.*uint32 //p")
    for pid in $keyring $owner; do
        kill -CONT "$pid" 2>/dev/null
        kill "$pid" 2>/dev/null
    done
    exit $status
' keyring-session "$@"
status=$?
set -e
exit $status
