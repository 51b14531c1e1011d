#!/usr/bin/env bash
# Where the reader's resident memory goes once a book is open and the reader
# is idle.
#
#   bench/rss_breakdown.sh [-b BUILD] [-p offscreen|xcb] [-n TOP] BOOK
#
# Starts BUILD/quillory (build/ by default) on BOOK with data and settings
# folders of its own, waits until its resident size has stopped changing,
# then prints from /proc: the peak (VmHWM), the resident size split into
# anonymous, file-backed and shared memory, and the TOP (25) mappings by
# resident size, those of one file added up. -p xcb runs it on an Xvfb
# server of its own. The reader is ended afterwards.
#
# A measuring aid, not a test: the "idle" it waits for is a resident size
# that held still for two seconds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
platform=offscreen
top=25
while getopts "b:p:n:" opt; do
  case "$opt" in
    b) build="$OPTARG" ;;
    p) platform="$OPTARG" ;;
    n) top="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
book="${1:?usage: $0 [-b BUILD] [-p offscreen|xcb] [-n TOP] BOOK}"

work="$(mktemp -d)"
xvfb=""
reader=""
cleanup() {
  [ -n "$reader" ] && kill "$reader" 2>/dev/null && wait "$reader" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
if [ "$platform" = xcb ]; then
  display=":$((90 + RANDOM % 400))"
  Xvfb "$display" -noreset -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    xdpyinfo -display "$display" >/dev/null 2>&1 && break
    sleep 0.1
  done
  export DISPLAY="$display" QT_QPA_PLATFORM=xcb
else
  export QT_QPA_PLATFORM=offscreen
fi

"$build/quillory" "$book" >"$work/out" 2>&1 &
reader=$!
status="/proc/$reader/status"
last=-1
still=0
for _ in $(seq 600); do
  sleep 0.5
  [ -r "$status" ] || { cat "$work/out" >&2; echo "the reader ended" >&2; exit 1; }
  now=$(awk '/^VmRSS/ {print $2}' "$status")
  if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
  last=$now
  [ "$still" -ge 4 ] && break
done

echo "platform $platform"
echo "book $(basename "$book") $(($(stat -c %s "$book") / 1024)) KiB"
awk '/^(VmHWM|VmRSS|RssAnon|RssFile|RssShmem)/ {printf "%-9s %8.1f MiB\n", $1, $2 / 1024}' "$status"
echo "top mappings by Rss (KiB), one file's mappings added up:"
awk -v top="$top" '
  # Mappings of one file are added up; anonymous ones are listed each with
  # its size, the heap and stacks under their kernel names.
  /^[0-9a-f]+-[0-9a-f]+ / {
    id++
    if (NF >= 6) {
      name = $6
      if (name !~ /^\[/) { n = split(name, parts, "/"); name = parts[n] }
      key[id] = name
    } else {
      key[id] = "[anon #" id "]"
    }
    next
  }
  /^Size:/ { size[id] = $2 }
  /^Rss:/ { rss[key[id]] += $2; if (key[id] ~ /^\[anon #/) anonSize[key[id]] = size[id] }
  END {
    for (n in rss) {
      if (rss[n] == 0) continue
      label = n
      if (n in anonSize) label = "[anon " anonSize[n] " KiB]"
      printf "%8d %s\n", rss[n], label
    }
  }' "/proc/$reader/smaps" | sort -rn | head -n "$top"
