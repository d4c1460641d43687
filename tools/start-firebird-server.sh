#!/usr/bin/env bash
# Starts Debian's Firebird server on loopback for the server tests (no systemd needed) and prints
# the environment the tests read. The SYSDBA password comes from the server's own configuration.
#
# The server is probed the way the tests reach it: through the client library, at "localhost".
# Debian's firebird.conf binds the server to "localhost", which is ::1 alone when /etc/hosts maps
# localhost to both addresses; the client tries every address of the name, so probing a fixed
# 127.0.0.1 would call a working server dead (and a dead one alive when something else listens).
# Exits non-zero with a Dutch message on stderr when no server can be reached.
set -euo pipefail

fail() {
    echo "De Firebird-server voor de servertests is niet bereikbaar: $1" >&2
    exit 1
}

password_file=/etc/firebird/3.0/SYSDBA.password
host=${TOLVANE_TEST_SERVER:-localhost}

command -v fbsvcmgr >/dev/null 2>&1 || fail "fbsvcmgr ontbreekt (pakket firebird3.0-utils)."
[ -r "$password_file" ] || fail "$password_file ontbreekt of is niet leesbaar (pakket firebird3.0-server)."
# shellcheck disable=SC1090
. <(grep -E '^ISC_(USER|PASSWORD)=' "$password_file")
[ -n "${ISC_USER:-}" ] && [ -n "${ISC_PASSWORD:-}" ] \
    || fail "$password_file noemt geen ISC_USER en ISC_PASSWORD."

probe() {
    fbsvcmgr "$host:service_mgr" -user "$ISC_USER" -password "$ISC_PASSWORD" \
        -info_server_version >/dev/null 2>&1
}

if ! probe; then
    if ! pgrep -x firebird >/dev/null 2>&1; then
        [ -x /etc/init.d/firebird3.0 ] || fail "de server is niet geïnstalleerd (pakket firebird3.0-server)."
        /etc/init.d/firebird3.0 start >/dev/null 2>&1 || true
    fi
    for _ in $(seq 1 50); do
        probe && break
        sleep 0.2
    done
fi
if ! detail=$(fbsvcmgr "$host:service_mgr" -user "$ISC_USER" -password "$ISC_PASSWORD" \
        -info_server_version 2>&1); then
    fail "geen antwoord op $host:3050 ($(echo "$detail" | head -n 1))."
fi

server_dir=/tmp/tolvane-fbserver
mkdir -p "$server_dir"
chown firebird:firebird "$server_dir" 2>/dev/null || chmod 1777 "$server_dir"
echo "export ISC_USER=$ISC_USER ISC_PASSWORD=$ISC_PASSWORD TOLVANE_TEST_SERVER=$host TOLVANE_TEST_SERVER_DIR=$server_dir"
