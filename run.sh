#!/usr/bin/env bash
# Installs what is missing, builds Tolvane, makes a demonstration installation on first use and
# starts the program. Without a display it runs what the demonstration can show headless.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/build.sh
build_dir=${TOLVANE_BUILD_DIR:-build}
demo_dir=${TOLVANE_DEMO_DIR:-$PWD/demo}
cli="$build_dir/bin/tolvane-cli"
"$cli" install-demo "$demo_dir"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$build_dir/bin/tolvane" --ini "$demo_dir/Tolvane.ini"
fi
echo
echo "Er is geen beeldscherm (DISPLAY is leeg): Tolvane draait de demonstratie zonder vensters."
exec "$cli" --ini "$demo_dir/Tolvane.ini" demo-run "$demo_dir/uitvoer"
