#!/usr/bin/env bash
# Starts Debian's Firebird server on loopback for the server tests (no systemd needed) and prints
# the environment the tests read. The SYSDBA password comes from the server's own configuration.
set -euo pipefail
password_file=/etc/firebird/3.0/SYSDBA.password
if ! pgrep -x firebird >/dev/null 2>&1; then
    if [ -x /etc/init.d/firebird3.0 ]; then
        /etc/init.d/firebird3.0 start >/dev/null 2>&1 || true
    fi
fi
for _ in $(seq 1 50); do
    if (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then break; fi
    sleep 0.2
done
if ! (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
    echo "De Firebird-server is niet gestart." >&2
    exit 1
fi
server_dir=/tmp/tolvane-fbserver
mkdir -p "$server_dir"
chown firebird:firebird "$server_dir" 2>/dev/null || chmod 1777 "$server_dir"
# shellcheck disable=SC1090
. <(grep -E '^ISC_(USER|PASSWORD)=' "$password_file")
echo "export ISC_USER=$ISC_USER ISC_PASSWORD=$ISC_PASSWORD TOLVANE_TEST_SERVER=localhost TOLVANE_TEST_SERVER_DIR=$server_dir"
