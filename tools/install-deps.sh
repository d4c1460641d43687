#!/usr/bin/env bash
# Installs the Debian packages Tolvane needs to build, run and test. Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase libgl-dev libxkbcommon-dev
    firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
    libgsf-1-dev libcurl4-openssl-dev libxml2-utils
    # Printed lists use the metric-compatible faces of Courier New and Arial.
    fonts-liberation
    # Qt's own texts (standard buttons, file choosers, context menus) in Dutch.
    qt6-translations-l10n
)
if [ "${1:-}" = "--test" ]; then
    # LibreOffice without a display converts our workbooks to CSV for the spreadsheet tests.
    packages+=(firebird3.0-server xvfb xauth libreoffice-calc-nogui)
    # pdftotext and pdfinfo read back the PDF files of the print tests.
    packages+=(poppler-utils)
    # Node.js may come from elsewhere with its own npm; only ask Debian for it when it is absent.
    command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "Deze pakketten ontbreken: ${missing[*]}" >&2
        echo "Installeer ze als root (apt-get install ${missing[*]})." >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
