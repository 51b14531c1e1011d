#!/usr/bin/env bash
# Draws the PNG sizes of the program's icon from data/icons/quillory.svg.
# The PNGs are kept in the repository; run this after changing the SVG.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing (package librsvg2-bin)"; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$root/data/icons/quillory.svg" \
    -o "$root/data/icons/quillory-$size.png"
done
