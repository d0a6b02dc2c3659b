#!/bin/sh
# Runs a command in a private network and mount namespace (only its own loopback) where a test CA made here is
# trusted by the system bundle, which is what libcurl reads. Exports the server certificates for the test:
#   ORVANE_TEST_TLS_CERT / ORVANE_TEST_TLS_KEY            signed by the test CA, for 127.0.0.1 and localhost
#   ORVANE_TEST_UNTRUSTED_CERT / ORVANE_TEST_UNTRUSTED_KEY self-signed, trusted by nobody
# Nothing outside the namespaces changes; the temporary folder is removed afterwards.
set -eu

case " $* " in
*" --gtest_list_tests"*) exec "$@" ;;
esac

if [ -z "${ORVANE_TLS_SANDBOX:-}" ]; then
    # Without root, a user namespace grants the same rights inside.
    userns=""
    [ "$(id -u)" -eq 0 ] || userns="--user --map-root-user"
    # shellcheck disable=SC2086
    exec unshare $userns --net --mount --propagation private env ORVANE_TLS_SANDBOX=1 "$0" "$@"
fi

ip link set lo up
tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvane-tls.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT TERM

quiet() { "$@" >/dev/null 2>&1 || { echo "tls-sandbox.sh: $* failed" >&2; exit 1; }; }
key() { quiet openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1"; }

key "$tmp/ca.key"
quiet openssl req -x509 -new -key "$tmp/ca.key" -out "$tmp/ca.pem" -days 2 -subj /CN=orvane-test-ca \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
key "$tmp/server.key"
quiet openssl req -new -key "$tmp/server.key" -out "$tmp/server.csr" -subj /CN=localhost
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' >"$tmp/server.ext"
quiet openssl x509 -req -in "$tmp/server.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" -CAcreateserial \
    -out "$tmp/server.pem" -days 2 -extfile "$tmp/server.ext"
key "$tmp/untrusted.key"
quiet openssl req -x509 -new -key "$tmp/untrusted.key" -out "$tmp/untrusted.pem" -days 2 -subj /CN=localhost \
    -addext subjectAltName=DNS:localhost,IP:127.0.0.1

bundle=/etc/ssl/certs/ca-certificates.crt
cat "$bundle" "$tmp/ca.pem" >"$tmp/bundle.pem"
mount --bind "$tmp/bundle.pem" "$bundle"

export ORVANE_TEST_TLS_CERT="$tmp/server.pem" ORVANE_TEST_TLS_KEY="$tmp/server.key"
export ORVANE_TEST_UNTRUSTED_CERT="$tmp/untrusted.pem" ORVANE_TEST_UNTRUSTED_KEY="$tmp/untrusted.key"
set +e
"$@"
status=$?
umount "$bundle" 2>/dev/null
exit $status
