#!/usr/bin/env bash
# The window's feel during a full-speed download, over loopback only.
#
#   bench/gui_vs_driver.sh [--size 1G] [--reps 3] [--build DIR]
#
# Serves one random file with `nzbget --nserv` (in 768,000-byte articles,
# behind the HEAD relay of bench/nzbget/head_relay.cpp, as
# download_vs_nzbget.sh does) and downloads it over 20 plain lines, in turns,
# with zelvarin-download and with zelvarin-gui-download (the program's window
# on the offscreen platform, whose 10 ms GUI timer records how late the event
# loop serves it). Each download is compared with the source (cmp). Prints
# the median seconds of both, their ratio, and the median, 99th percentile
# and maximum lateness of the GUI timer over all runs (the median of each).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size=1G
reps=3
build="$root/build"
article=768000
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "gui_vs_driver: unknown argument $1" >&2; exit 2 ;;
  esac
done
for tool in "$build/bin/zelvarin-download" "$build/bin/zelvarin-gui-download"; do
  [ -x "$tool" ] || { echo "gui_vs_driver: $tool is missing; build first" >&2; exit 2; }
done
for tool in nzbget python3 g++ cmp; do
  command -v "$tool" >/dev/null || { echo "gui_vs_driver: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d "$build/gui-bench.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
wait_port() {
  local i
  for i in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "gui_vs_driver: nothing listens on port $1" >&2
  return 1
}

mkdir -p "$work/data"
echo "Writing a $size random file in $article-byte articles into $work"
timeout 600 head -c "$size" /dev/urandom > "$work/data/file.bin"
(cd "$work" && timeout 600 nzbget --nserv -d "$work/data" -z "$article" -q -v 0 > "$work/nzbgen.log" 2>&1) || true
tail -c 200 "$work/data/file.bin.nzb" 2>/dev/null | grep -q '</nzb>' ||
  { echo "gui_vs_driver: nzbget --nserv wrote no NZB" >&2; exit 1; }
mv "$work/data/file.bin.nzb" "$work/file.nzb"
g++ -std=c++20 -O2 -pthread -o "$work/head_relay" "$root/bench/nzbget/head_relay.cpp" -lssl -lcrypto

nserv=$(free_port)
(cd "$work" && exec nzbget --nserv -d "$work/data" -b 127.0.0.1 -p "$nserv" -m -v 0 > "$work/nserv.log" 2>&1) &
pids+=($!)
wait_port "$nserv"
"$work/head_relay" --upstream "$nserv" --port-file "$work/relay.port" > "$work/relay.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/relay.port" ] && break; sleep 0.1; done
port=$(cat "$work/relay.port")
wait_port "$port"

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
: > "$work/driver.txt"
: > "$work/gui.txt"
for rep in $(seq "$reps"); do
  for kind in driver gui; do
    out="$work/out-$kind"
    rm -rf "$out" "$work/cache"
    if [ $kind = driver ]; then
      line=$(timeout 900 "$build/bin/zelvarin-download" --host 127.0.0.1 --port "$port" --lines 20 \
        --out "$out" --cache "$work/cache" "$work/file.nzb" | tail -1)
    else
      line=$(timeout 900 "$build/bin/zelvarin-gui-download" --host 127.0.0.1 --port "$port" --lines 20 \
        --out "$out" --cache "$work/cache" "$work/file.nzb" | tail -1)
    fi
    echo "round $rep $kind: $line"
    cmp "$work/data/file.bin" "$(find "$out" -name file.bin | head -1)" ||
      { echo "gui_vs_driver: $kind wrote other bytes" >&2; exit 1; }
    echo "$line" >> "$work/$kind.txt"
  done
done
d=$(field seconds < "$work/driver.txt" | median)
g=$(field seconds < "$work/gui.txt" | median)
printf '\n%-22s %10s\n' "median seconds" ""
printf '%-22s %10.3f\n' "zelvarin-download" "$d" "zelvarin-gui-download" "$g"
printf '%-22s %10.2fx\n' "window / driver" "$(echo "$g / $d" | bc -l)"
printf '%-22s %10s ms\n' "GUI lag median" "$(field lag_median_ms < "$work/gui.txt" | median)" \
  "GUI lag p99" "$(field lag_p99_ms < "$work/gui.txt" | median)" \
  "GUI lag max" "$(field lag_max_ms < "$work/gui.txt" | sort -g | tail -1)"
