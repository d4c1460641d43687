#!/usr/bin/env bash
# Lists the test functions that skipped, with their reasons, from CTest's JUnit report.
# QtTest counts a skipped function as passed, so without this list a skip goes unseen.
set -euo pipefail
report=${1:?Gebruik: tools/list-skips.sh CTEST-JUNIT.xml}
[ -f "$report" ] || exit 0
skips=$(awk '
    /<testcase / { if (match($0, /name="[^"]*"/)) test = substr($0, RSTART + 6, RLENGTH - 7) }
    /SKIP +: / { sub(/^.*SKIP +: /, ""); print "  " test ": " $0 }
' "$report" | sed -e 's/&quot;/"/g' -e "s/&apos;/'/g" -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&amp;/\&/g')
if [ -n "$skips" ]; then
    echo
    echo "Overgeslagen testfuncties (zie README, 'Overgeslagen tests'):"
    echo "$skips"
fi
