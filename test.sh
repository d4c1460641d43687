#!/usr/bin/env bash
# Installs what is missing, builds Tolvane and runs every test: the headless and offscreen tests
# on embedded databases, and the server variants against a Firebird server on loopback.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh --test
if [ -f tests/package.json ] && [ ! -d tests/node_modules ]; then
    (cd tests && npm ci --no-audit --no-fund --loglevel=error)
fi
tools/build.sh -DTOLVANE_BUILD_TESTS=ON "$@"
eval "$(tools/start-firebird-server.sh)"
cd "${TOLVANE_BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)" --timeout 600
