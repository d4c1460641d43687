#!/usr/bin/env bash
# Fails when logic code (everything outside the ui/ folders, the program's main and the tests)
# includes a Qt Widgets or PrintSupport header: the logic library must stay usable without
# windows, by the command-line tool and the headless tests.
set -euo pipefail
cd "$(dirname "$0")/.."
qt_include=$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
pattern='#[[:space:]]*include[[:space:]]*[<"](QtWidgets|QtPrintSupport)(/|[>"])'
names=()
for module in QtWidgets QtPrintSupport; do
    [ -d "$qt_include/$module" ] || continue
    while IFS= read -r h; do names+=("$h"); done < <(ls "$qt_include/$module" | grep -E '^Q[A-Za-z]+$')
done
if [ ${#names[@]} -gt 0 ]; then
    pattern="$pattern|#[[:space:]]*include[[:space:]]*<($(IFS='|'; echo "${names[*]}"))>"
fi
mapfile -t logic < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' |
    grep -v -E '(^|/)ui/|^tests/|^bench/|^app/main[.]cpp$|^build')
offenders=$(grep -n -E "$pattern" "${logic[@]}" 2>/dev/null || true)
if [ -n "$offenders" ]; then
    echo "Logica mag geen Qt Widgets of PrintSupport gebruiken (alleen in een ui/-map):" >&2
    echo "$offenders" >&2
    exit 1
fi
