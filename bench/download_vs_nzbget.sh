#!/usr/bin/env bash
# End-to-end download against NZBGet, over loopback only.
#
#   bench/download_vs_nzbget.sh [--size 1G] [--reps 3] [--build DIR] [--modes "plain tls"]
#                               [--server nserv|inn]
#   bench/download_vs_nzbget.sh --size 32M --reps 1      # smoke run, a few seconds
#   bench/download_vs_nzbget.sh --server inn             # a private INN2, as root
#
# Serves one random file with `nzbget --nserv` (Debian's nzbget package,
# encoded articles kept in memory) in 768,000-byte articles, plain and TLS, and
# downloads it with
#   - NZBGet's own client as shipped (/etc/nzbget.conf) and tuned
#     (ArticleCache=100, WriteBuffer=1024); 20 connections, no par check,
#     no unpack, no scripts;
#   - zelvarin-download --lines 20.
# nserv answers HEAD with "500 Unknown command" and Zelvarin's lines ask for
# each head before the body, so a small relay (bench/nzbget/head_relay.cpp)
# answers HEAD in front of the server; NZBGet is measured through the same
# relay and, for reference, directly. Each download is compared with the
# source (cmp). Prints a table (median of --reps runs) and the ratios
# Zelvarin / tuned NZBGet.
#
# With --server inn the server is a private INN2 (tests/lines/inn_interop.sh
# starts it on 127.0.0.1 as the news user, so the script must run as root)
# with login, plain and TLS: the file (512M unless --size) is encoded by
# `uuenview -y` into 716,800-byte parts (749 for 512 MiB) and posted over
# IHAVE (bench/inn/inn_posten.py, which writes the NZB); both clients connect
# directly, and a check run of Zelvarin (--check) is timed as well.
#
# Temporary files live in a folder inside the build folder (same disk as the
# build); it is removed on exit, and every process is stopped by its pid.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size=1G
reps=3
build="$root/build"
modes="plain tls"
server=nserv
article=768000
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --modes) modes=$2; shift 2 ;;
    --server) server=$2; shift 2 ;;
    -h|--help) sed -n '2,29p' "$0"; exit 0 ;;
    *) echo "download_vs_nzbget: unknown argument $1" >&2; exit 2 ;;
  esac
done

case "$server" in
  nserv) ;;
  inn)
    article=716800
    [ "$size" = 1G ] && size=512M
    [ "$(id -u)" -eq 0 ] || { echo "download_vs_nzbget: --server inn needs root (INN runs as news)" >&2; exit 2; }
    command -v uuenview >/dev/null || { echo "download_vs_nzbget: uuenview is missing (package uudeview)" >&2; exit 2; }
    [ -x /usr/lib/news/bin/nnrpd ] || { echo "download_vs_nzbget: inn2 is not installed" >&2; exit 2; }
    ;;
  *) echo "download_vs_nzbget: --server nserv or inn" >&2; exit 2 ;;
esac

driver="$build/bin/zelvarin-download"
if [ ! -x "$driver" ]; then
  echo "download_vs_nzbget: $driver is missing; build first: cmake --build $build --target zelvarin-download" >&2
  exit 2
fi
if ! command -v nzbget >/dev/null; then
  echo "Installing Debian's nzbget package"
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y nzbget; else sudo apt-get install -y nzbget; fi
fi
for tool in python3 openssl g++ /usr/bin/time cmp; do
  command -v "$tool" >/dev/null || { echo "download_vs_nzbget: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d "$build/nzbget-bench.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    # Bounded: a process that ignores TERM for 5 s is killed.
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ "$server" = inn ]; then bash "$root/tests/lines/inn_interop.sh" stop "$work/inn-interop" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Runs a command in the background and waits for it, so that a signal to the
# script ends the wait at once and the clean-up stops the command by its pid
# (timeout, the first word, passes the signal on to its whole process group).
bounded() {
  "$@" &
  local pid=$!
  pids+=("$pid")
  local rc=0
  wait "$pid" || rc=$?
  unset 'pids[${#pids[@]}-1]'
  return "$rc"
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# Waits at most 10 s until something listens on 127.0.0.1:$1.
wait_port() {
  local i
  for i in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "download_vs_nzbget: nothing listens on port $1" >&2
  return 1
}

# --- test data --------------------------------------------------------------
mkdir -p "$work/data" "$work/tls"
echo "Writing a $size random file in $article-byte articles into $work"
bounded timeout 600 head -c "$size" /dev/urandom > "$work/data/file.bin"
bytes=$(stat -c %s "$work/data/file.bin")
nzb="$work/file.nzb"

if [ "$server" = inn ]; then
  # The news user must reach its folder inside ours.
  chmod 755 "$work"
  echo "Starting a private INN and posting the file"
  bounded timeout 300 bash "$root/tests/lines/inn_interop.sh" start "$work/inn-interop" > "$work/inn-start.log" 2>&1 ||
    { cat "$work/inn-start.log" >&2; exit 1; }
  state="$work/inn-interop/state.env"
  if grep -q '^SKIP=' "$state"; then echo "download_vs_nzbget: $(grep '^SKIP=' "$state")" >&2; exit 1; fi
  value() { sed -n "s/^$1=//p" "$state"; }
  inn_plain=$(value PLAIN_PORT) inn_tls=$(value TLS_PORT) inn_feed=$(value INN_PORT)
  ca=$(value CA_FILE) inn_user=$(value USER)
  (umask 077; value PASS > "$work/pass")
  mkdir -p "$work/parts"
  printf '#!/bin/sh\nn=$(ls "$ZELVARIN_TEILE" | wc -l)\ncat > "$ZELVARIN_TEILE/$(printf %%06d $((n + 1)))"\n' > "$work/inews"
  chmod 755 "$work/inews"
  (cd "$work/data" && ZELVARIN_TEILE="$work/parts" INEWS="$work/inews" \
    exec timeout 600 uuenview -y -$((article / 128)) -p test.zelvarin file.bin) > /dev/null
  bounded timeout 900 python3 "$root/bench/inn/inn_posten.py" --port "$inn_feed" --parts "$work/parts" \
    --name file.bin --nzb "$nzb"
  rm -rf "$work/parts"
fi

if [ "$server" = nserv ]; then
# nserv sometimes crashes on its way out after writing the NZB: the file counts.
(cd "$work" && timeout 600 nzbget --nserv -d "$work/data" -z "$article" -q -v 0 > "$work/nzbgen.log" 2>&1) || true
if ! tail -c 200 "$work/data/file.bin.nzb" 2>/dev/null | grep -q '</nzb>'; then
  echo "download_vs_nzbget: nzbget --nserv wrote no NZB (see $work/nzbgen.log)" >&2
  exit 1
fi
mv "$work/data/file.bin.nzb" "$nzb"

# A test CA and a server certificate for 127.0.0.1, signed by it.
(
  cd "$work/tls"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Zelvarin bench CA" \
    -keyout ca.key -out ca.pem -addext basicConstraints=critical,CA:TRUE 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout server.key -out server.csr 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' > ext.cnf
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -extfile ext.cnf -out server.pem 2>/dev/null
)
ca="$work/tls/ca.pem"

g++ -std=c++20 -O2 -pthread -o "$work/head_relay" "$root/bench/nzbget/head_relay.cpp" -lssl -lcrypto

# --- servers ----------------------------------------------------------------
start_nserv() {  # port [tls]
  local args=(--nserv -d "$work/data" -b 127.0.0.1 -p "$1" -m -v 0)
  [ "${2:-}" = tls ] && args+=(-s "$work/tls/server.pem" "$work/tls/server.key")
  (cd "$work" && exec nzbget "${args[@]}" > "$work/nserv-$1.log" 2>&1) &
  pids+=($!)
  wait_port "$1"
}
start_relay() {  # upstream-port name [tls]; sets relay_port
  local args=(--upstream "$1" --port-file "$work/relay-$2.port")
  [ "${3:-}" = tls ] && args+=(--cert "$work/tls/server.pem" --key "$work/tls/server.key")
  "$work/head_relay" "${args[@]}" > "$work/relay-$2.log" 2>&1 &
  pids+=($!)
  local i
  for i in $(seq 100); do [ -s "$work/relay-$2.port" ] && break; sleep 0.1; done
  relay_port=$(cat "$work/relay-$2.port")
  wait_port "$relay_port"
}

nserv_plain=$(free_port)
start_nserv "$nserv_plain"
nserv_tls=$(free_port)
start_nserv "$nserv_tls" tls
start_relay "$nserv_plain" plain
relay_plain=$relay_port
start_relay "$nserv_plain" tls tls
relay_tls=$relay_port
fi

# --- clients ----------------------------------------------------------------
results="$work/results.tsv"
: > "$results"
run=0

verify() {  # downloaded-file
  if [ -n "$1" ] && [ -f "$1" ] && cmp -s "$1" "$work/data/file.bin"; then echo ok; else echo DIFFERENT; fi
}

run_nzbget() {  # mode path config port tls rep
  local dir="$work/run-$((run += 1))" line wall cpu dest file ok
  local args=(--port "$4" --work "$dir" --timeout 300)
  # NZBGet checks a certificate's DNS names only: it connects to localhost,
  # over IPv4, so still to 127.0.0.1.
  [ "$5" = tls ] && args+=(--host localhost --tls --ca "$ca")
  [ "$3" = tuned ] && args+=(--tuned)
  [ "$server" = inn ] && args+=(--user "$inn_user" --pass-file "$work/pass")
  HOME="$dir/home" bounded timeout 700 python3 "$root/bench/nzbget/nzbget_client.py" "${args[@]}" "$nzb" \
    > "$dir.out" 2>&1 || true
  line=$(grep '^wall=' "$dir.out" || true)
  wall=$(sed -n 's/.*wall=\([^ ]*\).*/\1/p' <<<"$line")
  cpu=$(sed -n 's/.*cpu=\([^ ]*\).*/\1/p' <<<"$line")
  dest=$(sed -n 's/.*dir=\(.*\)$/\1/p' <<<"$line")
  file=$(find "${dest:-$dir/dst}" -type f -name file.bin 2>/dev/null | head -1)
  ok=$(verify "$file")
  printf '%s\tNZBGet %s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$3" "$2" "${wall:-nan}" "${cpu:-nan}" "$ok" "$6" >> "$results"
  printf '  %-5s NZBGet %-7s %-6s wall %6s s  CPU %6s s  %s\n' "$1" "$3" "$2" "${wall:-?}" "${cpu:-?}" "$ok"
  rm -rf "$dir" "$dir.out"
}

run_zelvarin() {  # mode path port tls rep [check]
  local dir="$work/run-$((run += 1))" wall user sys cpu file ok client=Zelvarin
  mkdir -p "$dir/out" "$dir/cache" "$dir/home"
  local args=(--host 127.0.0.1 --port "$3" --lines 20 --out "$dir/out" --cache "$dir/cache")
  [ "$4" = tls ] && args+=(--tls --ca "$ca")
  [ "$server" = inn ] && args+=(--user "$inn_user" --pass-file "$work/pass")
  [ "${6:-}" = check ] && args+=(--check) && client="Zelvarin check"
  HOME="$dir/home" bounded timeout 700 /usr/bin/time -f '%e %U %S' -o "$dir/time" \
    "$driver" "${args[@]}" "$nzb" > "$dir/stdout" 2> "$dir/stderr" || true
  read -r wall user sys < "$dir/time" || true
  cpu=$(python3 -c "print(f'{$user + $sys:.2f}')" 2>/dev/null || echo nan)
  if [ "${6:-}" = check ]; then
    # A check run passes when the row's every article is there.
    if grep -q '^rows=1 ok=1 failed=0 ' "$dir/stdout"; then ok=ok; else ok=DIFFERENT; fi
  else
    file=$(find "$dir/out" -type f -name file.bin | head -1)
    ok=$(verify "$file")
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$client" "$2" "${wall:-nan}" "$cpu" "$ok" "$5" >> "$results"
  printf '  %-5s %-14s %-6s wall %6s s  CPU %6s s  %s  (%s)\n' "$1" "$client" "$2" "${wall:-?}" "$cpu" "$ok" \
    "$(tail -1 "$dir/stdout")"
  rm -rf "$dir"
}

# The server encodes each article on its first request; one untimed download
# per server fills its memory cache before anything is measured.
# (INN reads its spool through the page cache: the same warm-up fills it.)
echo "Warming up the servers"
for mode in $modes; do
  if [ "$server" = inn ]; then
    if [ "$mode" = tls ]; then port=$inn_tls; else port=$inn_plain; fi
    run_nzbget "$mode" direct tuned "$port" "$mode" warmup > /dev/null
    continue
  fi
  if [ "$mode" = tls ]; then
    run_nzbget tls direct tuned "$nserv_tls" tls warmup > /dev/null
  fi
  run_nzbget plain direct tuned "$nserv_plain" plain warmup > /dev/null
done

for rep in $(seq "$reps"); do
  echo "Round $rep of $reps"
  for mode in $modes; do
    if [ "$server" = inn ]; then
      if [ "$mode" = tls ]; then direct=$inn_tls; else direct=$inn_plain; fi
      run_nzbget "$mode" direct shipped "$direct" "$mode" "$rep"
      run_nzbget "$mode" direct tuned "$direct" "$mode" "$rep"
      run_zelvarin "$mode" direct "$direct" "$mode" "$rep"
      run_zelvarin "$mode" direct "$direct" "$mode" "$rep" check
      continue
    fi
    if [ "$mode" = tls ]; then direct=$nserv_tls relay=$relay_tls; else direct=$nserv_plain relay=$relay_plain; fi
    run_nzbget "$mode" direct shipped "$direct" "$mode" "$rep"
    run_nzbget "$mode" direct tuned "$direct" "$mode" "$rep"
    run_nzbget "$mode" relay shipped "$relay" "$mode" "$rep"
    run_nzbget "$mode" relay tuned "$relay" "$mode" "$rep"
    run_zelvarin "$mode" relay "$relay" "$mode" "$rep"
  done
done

echo
echo "Machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), $(uname -r)"
echo "Server: $server; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "File: $bytes bytes in $article-byte articles, $(grep -c '<segment ' "$nzb") articles; folder on $(df --output=fstype "$work" | tail -1 | tr -d ' ')"
python3 - "$results" "$bytes" <<'EOF'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    mode, client, path, wall, cpu, ok, rep = line.rstrip("\n").split("\t")
    if rep == "warmup":
        continue
    r = rows.setdefault((mode, client, path), {"wall": [], "cpu": [], "ok": [], "rep": {}})
    r["wall"].append(float(wall)); r["cpu"].append(float(cpu)); r["ok"].append(ok)
    r["rep"][rep] = float(wall)
mb = int(sys.argv[2]) / 1e6
print()
print("| mode | client | path | wall s (median) | CPU s user+sys (median) | MB/s | runs | file |")
print("|---|---|---|---|---|---|---|---|")
med = {}
for (mode, client, path), r in rows.items():
    w, c = statistics.median(r["wall"]), statistics.median(r["cpu"])
    med[(mode, client, path)] = (w, c)
    if client.endswith("check"):
        # A check run reads heads only: it passes or not, and has no rate.
        ok = "passed" if all(o == "ok" for o in r["ok"]) else "FAILED"
        rate = "-"
    else:
        ok = "equal" if all(o == "ok" for o in r["ok"]) else "DIFFERENT"
        rate = f"{mb / w:.0f}"
    print(f"| {mode} | {client} | {path} | {w:.2f} | {c:.2f} | {rate} | {len(r['wall'])} | {ok} |")
print()
for mode in ("plain", "tls"):
    z = med.get((mode, "Zelvarin", "relay")) or med.get((mode, "Zelvarin", "direct"))
    for path in ("relay", "direct"):
        t = med.get((mode, "NZBGet tuned", path))
        if z and t:
            print(f"{mode}: Zelvarin / tuned NZBGet ({path}): wall {z[0] / t[0]:.2f}x (target <= 1.0x), "
                  f"CPU {z[1] / t[1]:.2f}x (target <= 0.8x)")
    # Rounds are minutes apart on a shared machine: the ratio of each round.
    zr = rows.get((mode, "Zelvarin", "relay")) or rows.get((mode, "Zelvarin", "direct"))
    tr = rows.get((mode, "NZBGet tuned", "relay")) or rows.get((mode, "NZBGet tuned", "direct"))
    if zr and tr:
        each = [f"{zr['rep'][k] / tr['rep'][k]:.2f}x" for k in zr["rep"] if k in tr["rep"]]
        print(f"{mode}: wall ratio of each round: {' '.join(each)}")
bad = [k for k, r in rows.items() if any(o != "ok" for o in r["ok"])]
sys.exit(1 if bad else 0)
EOF
