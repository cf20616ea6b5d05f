#!/usr/bin/env bash
# Installs what is needed, builds, and opens the builder's window on the
# machine profile (the embedded default machine unless VELA_MACHINE names one).
# Without a desktop it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build/release}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
exe=$(find "$BUILD_DIR" -type f -name diskpack -perm -u+x | head -n 1)
if [ -z "$exe" ]; then echo "run: the diskpack program was not built" >&2; exit 1; fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$exe"
fi
exec "$exe"
