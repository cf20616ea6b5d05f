#!/usr/bin/env bash
# Takes the README's screenshots from the real programs under the offscreen
# platform, on a fresh default machine: the builder with the sample product
# loaded as a project (seven rows, so the shared scroll bar shows), the
# installer's window and its About box.
#   docs/make_screenshots.sh [build folder]   (default: build/release, the
#                                              folder scripts/test.sh builds)
# VELA_SCREENSHOTS_DIR puts the pictures elsewhere (default: docs).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/release}
OUT=${VELA_SCREENSHOTS_DIR:-docs}
if [[ ! -x "$BUILD/bin/diskpack" || ! -x "$BUILD/lib/vela/install" ]]; then
  echo "make_screenshots.sh: no built programs in $BUILD (build first: scripts/test.sh)" >&2
  exit 1
fi
export QT_QPA_PLATFORM=offscreen
machine=$(mktemp -d)
trap 'rm -rf "$machine"' EXIT
export VELA_MACHINE=$machine/machine.ini
# The first start sets up the default machine.
VELA_UI_DUMP=/dev/null "$BUILD/bin/diskpack"
# A project of the sample product, as the builder saves one.
crlf() { printf '%s\r\n' "$@"; }
{ crlf "Vela Sample Viewer" '3.5"  - 1.44M'; printf -- '-1'; } > "$machine/c/DIST/SAMPLE.DPK"
crlf 'C:\SAMPLE\install.exe' 'C:\SAMPLE\viewer.exe' 'C:\SAMPLE\readme.txt' 'C:\SAMPLE\logo.bmp' \
     'C:\SAMPLE\stars.scr' 'C:\SAMPLE\data1.dat' 'C:\SAMPLE\data2.dat' > "$machine/c/DIST/SAMPLE.BL1"
crlf N Y N Y Y N N > "$machine/c/DIST/SAMPLE.BL2"
VELA_UI_CLICK=LoadBtn VELA_UI_OPEN='C:\DIST\SAMPLE.DPK' VELA_UI_SCREENSHOT="$OUT/diskpack.png" "$BUILD/bin/diskpack"
VELA_UI_SCREENSHOT="$OUT/install.png" "$BUILD/lib/vela/install"
VELA_UI_FORM=AboutBox VELA_UI_SCREENSHOT="$OUT/about.png" "$BUILD/lib/vela/install"
echo "$OUT/diskpack.png $OUT/install.png $OUT/about.png"
