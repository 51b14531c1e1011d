#!/usr/bin/env bash
# Installs the built reader into a temporary prefix and checks that it is a
# desktop application: the program, its skins, the help page, plugins.ini
# with the EPUB plug-in it names, the network library it loads when it goes
# on line (and does not link), a valid desktop entry that opens text files,
# and the icon in every size.
#   install.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: install.sh BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
[ -x "$prefix/bin/quillory" ] || fail "no bin/quillory"
for skin in night sepia contrast; do
  [ -f "$prefix/share/quillory/skins/$skin.qss" ] || fail "no skin $skin.qss"
done
# The help page with its pictures, installed and beside the built program.
for dir in "$prefix/share/quillory" "$build"; do
  page="$dir/help/index.html"
  [ -f "$page" ] || fail "no help page $page"
  grep -o 'src="[^"]*"' "$page" | sed 's/^src="//; s/"$//' | while read -r picture; do
    [ -f "$dir/help/$picture" ] || fail "help page picture $picture missing under $dir"
  done
done
[ -d "$prefix/lib/quillory/plugins" ] || fail "no plug-ins folder"
ini="$prefix/share/quillory/plugins.ini"
[ -f "$ini" ] || fail "no plugins.ini"
# UTF-8, as an editor here shows it and the reader reads it first.
iconv -f UTF-8 -t UTF-8 "$ini" >/dev/null 2>&1 || fail "plugins.ini is not UTF-8"
grep -qx '\[插件\]' "$ini" || fail "plugins.ini has no [插件] section"
grep -qx '数目=1' "$ini" || fail "plugins.ini does not say 数目=1"
grep -qx '1=plugins/libquillory-epub.so' "$ini" ||
  fail "plugins.ini does not name the EPUB plug-in"
[ -f "$prefix/lib/quillory/plugins/libquillory-epub.so" ] || fail "no EPUB plug-in"
[ -f "$prefix/lib/quillory/plugins/libquillory-epub-text.so" ] ||
  fail "no library beside the EPUB plug-in to convert its books"
# Loaded from lib/quillory/ by an installed reader, from beside the program
# by a built one; never linked, so a reader that stays off line never loads
# QtNetwork.
[ -f "$prefix/lib/quillory/libquillory-network.so" ] || fail "no network library in lib/quillory"
[ -f "$build/libquillory-network.so" ] || fail "no network library beside the built program"
if readelf -d "$prefix/bin/quillory" | grep -q 'NEEDED.*libQt6Network'; then
  fail "bin/quillory links QtNetwork"
fi

entry="$prefix/share/applications/quillory.desktop"
[ -f "$entry" ] || fail "no desktop entry"
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (desktop-file-utils)"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
for line in 'Exec=quillory %f' 'MimeType=text/plain;' 'Icon=quillory' 'Name[zh_CN]=羽页电子书阅读器'; do
  grep -qxF "$line" "$entry" || fail "desktop entry lacks: $line"
done
for size in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/quillory.png"
  [ -f "$png" ] || fail "no ${size}px icon"
  # The PNG header holds the width and height at bytes 16..23.
  dims=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
  [ "$dims" = "0 0 $((size >> 8)) $((size & 255)) 0 0 $((size >> 8)) $((size & 255))" ] ||
    fail "${size}px icon is not ${size}x${size} ($dims)"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/quillory.svg" ] || fail "no scalable icon"
echo "installed and valid under $prefix"
