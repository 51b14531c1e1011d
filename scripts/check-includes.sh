#!/usr/bin/env bash
# Fails when a file of src/ includes from a folder above its own. The folders
# build on each other in this order (a folder may include its own and those
# before it): platform, storage, view, navigation, documents, sync, then
# library and dialogs side by side, then app.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

rank() {
  case "$1" in
    platform) echo 0 ;; storage) echo 1 ;; view) echo 2 ;; navigation) echo 3 ;;
    documents) echo 4 ;; sync) echo 5 ;; library | dialogs) echo 6 ;; app) echo 7 ;;
    *) echo -1 ;;
  esac
}

bad=0
while IFS= read -r -d '' file; do
  folder="${file#"$root"/src/}"
  folder="${folder%%/*}"
  own=$(rank "$folder")
  while IFS= read -r included; do
    target="${included%%/*}"
    theirs=$(rank "$target")
    [ "$theirs" -lt 0 ] && continue
    # library and dialogs stand side by side: neither includes the other.
    if [ "$theirs" -gt "$own" ] || { [ "$theirs" -eq "$own" ] && [ "$target" != "$folder" ]; }; then
      echo "upward include: ${file#"$root"/} includes \"$included\"" >&2
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$root/src" \( -name '*.h' -o -name '*.cpp' \) -print0)

exit "$bad"
