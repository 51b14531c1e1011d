#!/usr/bin/env bash
# Installs what the reader needs, builds it and starts it, optionally with a
# file to open: scripts/run.sh [FILE]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target quillory -j"$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): starting the reader under Xvfb."
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$root/build/quillory" "$@"
fi
exec "$root/build/quillory" "$@"
