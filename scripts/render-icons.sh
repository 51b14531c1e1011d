#!/usr/bin/env bash
# Draws the PNG sizes of the program's icon from data/icons/quillory.svg.
# The PNGs are kept in the repository; run this after changing the SVG.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing (package librsvg2-bin)"; exit 1; }
# The sizes are those CMakeLists.txt names in QUILLORY_ICON_SIZES.
sizes="$(sed -n 's/^set(QUILLORY_ICON_SIZES \(.*\))$/\1/p' "$root/CMakeLists.txt")"
[ -n "$sizes" ] || { echo "QUILLORY_ICON_SIZES not found in CMakeLists.txt"; exit 1; }
for size in $sizes; do
  rsvg-convert -w "$size" -h "$size" "$root/data/icons/quillory.svg" \
    -o "$root/data/icons/quillory-$size.png"
done
