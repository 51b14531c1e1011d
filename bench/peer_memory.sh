#!/usr/bin/env bash
# Peak resident memory of the reader and of Debian's FBReader opening the same
# books, each under its own Xvfb with a fresh data folder: 5 MB and 50 MB
# novels, GBK and UTF-8, made from 红楼梦. Runs are interleaved, so that a busy
# moment of the machine falls on both readers; the medians come last.
#   bench/peer_memory.sh [QUILLORY] [RUNS]     (defaults: build/quillory, 3)
# A reader's peak is read once its window shows and its processor time has
# stood still for a second (the book is open and its first page drawn);
# beside it, the memory the reader holds privately then (anonymous and
# shared memory: its heap, its text, the window's image) without the pages
# of the libraries and fonts it maps, which the page cache shares.
# The reader runs twice: in its own window (1000x760) and in one of
# FBReader's size (800x600), which holds fewer characters and a smaller
# image of the window.
# Beside them runs bench_lean_window, from the same build folder: the least a
# Qt 6 Widgets reader holds (menus, tool bar, the whole text, a page), the
# floor under the reader's figure.
# Needs xvfb, xdotool and fbreader.
set -u
exe=$(realpath "${1:-build/quillory}")
lean=$(dirname "$exe")/bench/bench_lean_window
[ -x "$lean" ] || { echo "no floor program at $lean"; exit 2; }
runs=${2:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
command -v FBReader >/dev/null || { echo "FBReader is not installed (apt-get install fbreader)"; exit 2; }
[ -x "$exe" ] || { echo "no reader at $exe"; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source=$here/../shared/corpus/gbk-simplified/红楼梦.txt
[ -f "$source" ] || source=$here/tests/data/gbk-simplified/红楼梦.txt
iconv -f GB18030 -t UTF-8 "$source" >"$work/utf8-source.txt"

# Whole copies of the source until the next would pass the size.
make_book() { # SOURCE SIZE OUT
  local size=$(stat -c %s "$1") written=0
  : >"$3"
  while [ $((written + size)) -le "$2" ]; do cat "$1" >>"$3"; written=$((written + size)); done
}
make_book "$source" $((5 << 20)) "$work/gbk-5mb.txt"
make_book "$source" $((50 << 20)) "$work/gbk-50mb.txt"
make_book "$work/utf8-source.txt" $((5 << 20)) "$work/utf8-5mb.txt"
make_book "$work/utf8-source.txt" $((50 << 20)) "$work/utf8-50mb.txt"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }

# Prints the peak resident memory in MB of READER opening BOOK.
peak() { # READER BOOK
  local fifo n home app w last now still=0
  fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -noreset -screen 0 1280x900x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  local xvfb=$!
  read -r -t 10 n <"$fifo"; rm -f "$fifo"
  home=$(mktemp -d)
  if [ "$1" = quillory ]; then
    DISPLAY=:$n XDG_DATA_HOME=$home LANG=zh_CN.UTF-8 "$exe" "$2" >/dev/null 2>&1 &
  elif [ "$1" = quillory_800x600 ]; then
    DISPLAY=:$n XDG_DATA_HOME=$home LANG=zh_CN.UTF-8 "$exe" -geometry 800x600 "$2" >/dev/null 2>&1 &
  elif [ "$1" = lean ]; then
    DISPLAY=:$n LANG=zh_CN.UTF-8 "$lean" "$2" >/dev/null 2>&1 &
  else
    DISPLAY=:$n HOME=$home LANG=zh_CN.UTF-8 FBReader "$2" >/dev/null 2>&1 &
  fi
  app=$!
  for _ in $(seq 1 240); do
    w=$(DISPLAY=:$n xdotool search --onlyvisible --pid $app 2>/dev/null | head -n 1)
    [ -n "$w" ] && break
    sleep 0.25
  done
  last=$(cpu_ticks $app)
  for _ in $(seq 1 600); do
    sleep 0.25
    now=$(cpu_ticks $app)
    if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
    last=$now
    [ $still -ge 4 ] && break
  done
  awk '/^VmHWM/ {peak = $2} /^RssAnon|^RssShmem/ {own += $2}
       END {printf "%.1f %.1f\n", peak / 1024, own / 1024}' "/proc/$app/status"
  kill $app 2>/dev/null; wait $app 2>/dev/null
  kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null
  rm -rf "$home"
}

books=(gbk-5mb gbk-50mb utf8-5mb utf8-50mb)
declare -A all private
for run in $(seq 1 "$runs"); do
  for book in "${books[@]}"; do
    for reader in quillory quillory_800x600 FBReader lean; do
      read -r mb own < <(peak $reader "$work/$book.txt")
      echo "run $run $book $reader peak_rss_mb $mb private_mb $own"
      all[$book.$reader]="${all[$book.$reader]:-} $mb"
      private[$book.$reader]="${private[$book.$reader]:-} $own"
    done
  done
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
m() { echo "${all[$1]}" | median; }
p() { echo "${private[$1]}" | median; }
below() { awk -v a="$1" -v b="$2" 'BEGIN {print (a < b) ? 1 : 0}'; }
echo "medians in MB: peak resident / private"
for book in "${books[@]}"; do
  q=$(m $book.quillory) s=$(m $book.quillory_800x600) f=$(m $book.FBReader)
  echo "$book quillory $q/$(p $book.quillory) quillory_800x600 $s/$(p $book.quillory_800x600)" \
    "FBReader $f/$(p $book.FBReader) lean_qt_floor $(m $book.lean)/$(p $book.lean)" \
    "below $(below "$q" "$f") below_at_800x600 $(below "$s" "$f")" \
    "private_below $(below "$(p $book.quillory)" "$(p $book.FBReader)")"
done
