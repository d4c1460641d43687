#!/usr/bin/env bash
# Start-up benchmark: the time from launch until the main window shows, and a run of
# `tolvane-cli upgrade`, both on a fresh embedded database. Prints the median of N runs.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/tolvane-cli" install-demo "$work/demo" >/dev/null
ini="$work/demo/Tolvane.ini"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }

for _ in $(seq "$runs"); do
    QT_QPA_PLATFORM=offscreen "$build/bin/tolvane" --ini "$ini" --exit-when-shown | awk '/opstarttijd_ms/ {print $2}'
done | median | sed 's/^/start tot hoofdvenster (ms, mediaan): /'

for _ in $(seq "$runs"); do
    t=$(date +%s%N)
    "$build/bin/tolvane-cli" --ini "$ini" upgrade >/dev/null
    ms "$t"
done | median | sed 's/^/tolvane-cli upgrade (ms, mediaan): /'
