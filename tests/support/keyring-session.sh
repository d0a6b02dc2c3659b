#!/bin/sh
# Runs a command inside a private D-Bus session that has an unlocked gnome-keyring (secrets component only),
# with HOME and the XDG folders in a temporary directory that is removed afterwards.
# Usage: keyring-session.sh <command> [args...]
# Listing gtest cases needs no keyring, so that runs directly.
set -eu

case " $* " in
*" --gtest_list_tests"*) exec "$@" ;;
esac

tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvane-keyring.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT TERM
mkdir -p "$tmp/home" "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
export XDG_RUNTIME_DIR="$tmp/runtime"
unset GNOME_KEYRING_CONTROL SSH_AUTH_SOCK

set +e
dbus-run-session -- sh -c '
    printf "\n" | gnome-keyring-daemon --foreground --unlock --components=secrets >"$XDG_RUNTIME_DIR/keyring.log" 2>&1 &
    keyring=$!
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ]; then
            echo "keyring-session.sh: gnome-keyring did not start" >&2
            cat "$XDG_RUNTIME_DIR/keyring.log" >&2
            kill "$keyring" 2>/dev/null
            exit 1
        fi
        sleep 0.05
    done
    "$@"
    status=$?
    kill "$keyring" 2>/dev/null
    wait "$keyring" 2>/dev/null
    exit $status
' keyring-session "$@"
status=$?
set -e
exit $status
