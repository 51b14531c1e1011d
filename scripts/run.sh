#!/usr/bin/env bash
# Installs what the reader needs, builds it and starts it, optionally with a
# file to open: scripts/run.sh [FILE]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target quillory -j"$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No screen to show it on: an invisible X server of its own, whose number
  # is printed so that a screenshot or a VNC server can be pointed at it.
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): starting the reader under Xvfb."
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    echo "The reader runs on X display $DISPLAY. To see it, from another terminal:"
    echo "  DISPLAY=$DISPLAY import -window root shot.png     # a screenshot (ImageMagick)"
    echo "  x11vnc -display $DISPLAY -localhost               # then a VNC viewer on port 5900"
    exec "$0" "$@"' "$root/build/quillory" "$@"
fi
exec "$root/build/quillory" "$@"
