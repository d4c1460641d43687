#!/usr/bin/env bash
# Writes and reads a workbook of 100,000 rows x 10 columns with our spreadsheet code and with
# the npm xlsx package, in the same run: time and peak memory of each, one process per step.
#   bench/xls-bench.sh [BUILD_DIR] [ROWS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rows=${2:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/bench_xls" write "$work/tolvane.xls" "$rows"
"$build/bench/bench_xls" read "$work/tolvane.xls"
if [ -d "$here/../tests/node_modules/xlsx" ] && command -v node >/dev/null; then
    node "$here/xlsx-bench.js" write "$work/xlsx.xls" "$rows"
    node "$here/xlsx-bench.js" read "$work/xlsx.xls"
    # Each reading the other's file.
    "$build/bench/bench_xls" read "$work/xlsx.xls"
    node "$here/xlsx-bench.js" read "$work/tolvane.xls"
else
    echo "npm-pakket xlsx ontbreekt (cd tests && npm ci): alleen onze meting" >&2
fi
ls -l "$work"/*.xls | awk '{print $5, $9}' | sed "s|$work/||"
