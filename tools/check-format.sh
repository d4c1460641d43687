#!/usr/bin/env bash
# Fails when a C++ source of the project differs from what clang-format makes of it.
# tools/check-format.sh --fix formats them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null 2>&1 || {
    echo "clang-format ontbreekt (pakket clang-format); de opmaakcontrole kan niet draaien." >&2
    exit 1
}
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
mapfile -t wrong < <(clang-format --dry-run "${files[@]}" 2>&1 |
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: .*/\1/p' | sort -u)
if [ ${#wrong[@]} -gt 0 ]; then
    echo "Deze bestanden zijn niet opgemaakt volgens .clang-format:" >&2
    printf '  %s\n' "${wrong[@]}" >&2
    echo "Maak ze op met tools/check-format.sh --fix." >&2
    exit 1
fi
