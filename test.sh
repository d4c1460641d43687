#!/usr/bin/env bash
# Installs what is missing, builds Tolvane and runs every test: the headless and offscreen tests
# on embedded databases, and the server variants against a Firebird server on loopback.
#
#   ./test.sh [--zonder-server] [CMAKE-OPTIES...]
#
# --zonder-server leaves the server variants out (and says so at the end); without it, a server
# that cannot be started or reached stops the run with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")"

with_server=1
cmake_args=()
for arg in "$@"; do
    case "$arg" in
        --zonder-server) with_server=0 ;;
        *) cmake_args+=("$arg") ;;
    esac
done

tools/install-deps.sh --test
# Again when the lock file names packages that the installed tree predates.
if [ -f tests/package.json ] && { [ ! -f tests/node_modules/.package-lock.json ] ||
    [ tests/package-lock.json -nt tests/node_modules/.package-lock.json ]; }; then
    (cd tests && npm ci --no-audit --no-fund --loglevel=error)
fi
tools/build.sh -DTOLVANE_BUILD_TESTS=ON -DTOLVANE_WERROR=ON "${cmake_args[@]}"
tools/check-format.sh

ctest_args=(--output-on-failure -j "$(nproc)" --timeout 600)
if [ "$with_server" = 1 ]; then
    # The script's status must reach us: a failed start is never swallowed by eval.
    if ! server_env=$(tools/start-firebird-server.sh); then
        echo "Tests afgebroken: de servertests kunnen niet draaien. Start de Firebird-server" >&2
        echo "(of gebruik ./test.sh --zonder-server om ze bewust over te slaan)." >&2
        exit 1
    fi
    eval "$server_env"
else
    unset TOLVANE_TEST_SERVER TOLVANE_TEST_SERVER_DIR
    ctest_args+=(-LE server)
fi

build_dir=${TOLVANE_BUILD_DIR:-build}
junit="$PWD/$build_dir/ctest-resultaten.xml"
status=0
(cd "$build_dir" && ctest "${ctest_args[@]}" --output-junit "$junit") || status=$?

# QtTest reports a skipped test function as passed; list every skip with its reason, so that a
# skip that should not have happened is seen.
tools/list-skips.sh "$junit" || true
if [ "$with_server" = 0 ]; then
    echo "Let op: de servertests (ctest -L server) zijn overgeslagen (--zonder-server)."
fi
exit "$status"
