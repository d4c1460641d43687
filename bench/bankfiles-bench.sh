#!/usr/bin/env bash
# Bank files of 100,000 transactions, in one run: our MT940 and CAMT.053 readers beside the npm
# package mt940js reading the same MT940, and our pain.008 writer beside the npm package sepa
# building the same collection. Every step in its own process, with time and peak memory; the
# files are checked with xmllint against the schemas when ../shared/xsd is there.
#   bench/bankfiles-bench.sh [BUILD_DIR] [N]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
n=${2:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench="$build/bench/bench_bankfiles"
modules="$here/../tests/node_modules"

"$bench" generate-mt940 "$work/statement.sta" "$n"
"$bench" generate-camt "$work/statement.xml" "$n"
"$bench" read "$work/statement.sta"
if command -v node >/dev/null && [ -d "$modules/mt940js" ]; then
    node "$here/mt940js-bench.js" "$work/statement.sta"
else
    echo "npm-pakket mt940js ontbreekt (cd tests && npm ci): alleen onze meting" >&2
fi
"$bench" read "$work/statement.xml"

"$bench" sdd "$work/tolvane-sdd.xml" "$n"
if command -v node >/dev/null && [ -d "$modules/sepa" ]; then
    node "$here/sepa-bench.js" "$work/sepa-sdd.xml" "$n"
else
    echo "npm-pakket sepa ontbreekt (cd tests && npm ci): alleen onze meting" >&2
fi
xsd="$here/../../shared/xsd"
[ -d "$xsd" ] || xsd="$here/../../../shared/xsd"
if command -v xmllint >/dev/null && [ -d "$xsd" ]; then
    for f in "$work"/*-sdd.xml; do
        printf '%s: ' "$(basename "$f")"
        xmllint --noout --schema "$xsd/EPC130-08_2025_V1.0_pain.008.001.08.xsd" "$f" 2>&1 | tail -1
    done
fi
ls -l "$work" | awk 'NR>1 {printf "%s %.1f MB\n", $9, $5/1048576}'
