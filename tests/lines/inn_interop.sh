#!/usr/bin/env bash
# Starts and stops a private INN (innd for posting, nnrpd for reading on a plain
# and a TLS port) on 127.0.0.1 for the interop tests, under its own INNCONF in
# FOLDER, as the news user. Nothing of the system's news set-up is used or
# changed; every process started here is stopped by its pid.
#   inn_interop.sh start FOLDER   set up, start, post the test articles, write FOLDER/state.env
#   inn_interop.sh stop FOLDER    stop what start started
# Without inn2 installed, start writes a state file that makes the tests skip.
set -euo pipefail

cmd=${1:?start or stop}
dir=${2:?folder}
case "$dir" in
  */inn-interop) ;;
  *) echo "the folder must end in /inn-interop: $dir" >&2; exit 2 ;;
esac
bin=/usr/lib/news/bin

stop() {
  local pidfile pid
  # innd closes its history and spool cleanly only on a shutdown command.
  if [ -f "$dir/run/own-innd.pid" ] && kill -0 "$(cat "$dir/run/own-innd.pid")" 2>/dev/null; then
    setpriv --reuid=news --regid=news --init-groups env INNCONF="$dir/etc/inn.conf" \
      timeout 10 "$bin/ctlinnd" -s -t 5 shutdown "interop tests done" || true
  fi
  for pidfile in "$dir"/run/own-*.pid; do
    [ -f "$pidfile" ] || continue
    pid=$(cat "$pidfile")
    # nnrpd serves each reader in a child of its own.
    for kind in $(pgrep -P "$pid" 2>/dev/null); do kill -TERM "$kind" 2>/dev/null || true; done
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$pidfile"
  done
}

if [ "$cmd" = stop ]; then
  [ -d "$dir" ] && stop
  rm -f "$dir/state.env"
  exit 0
fi
[ "$cmd" = start ] || { echo "usage: $0 start|stop FOLDER" >&2; exit 2; }

[ -d "$dir" ] && stop
rm -rf "$dir"
mkdir -p "$dir"
if [ ! -x "$bin/innd" ] || [ ! -x "$bin/nnrpd" ] || ! getent passwd news >/dev/null; then
  echo "SKIP=inn2 ist nicht installiert (Paket inn2, tools/packages/interop.txt)" > "$dir/state.env"
  echo "inn2 is not installed: the interop tests will be skipped"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP=der INN-Testserver braucht root, um als Benutzer news zu laufen" > "$dir/state.env"
  echo "not root: the interop tests will be skipped"
  exit 0
fi

# Free loopback ports: random picks below the kernel's range of local ports
# (a port there may be taken by any outgoing connection before a server binds
# it) that no socket in any state holds now.
read -r ephemer _ < /proc/sys/net/ipv4/ip_local_port_range
[ "$ephemer" -gt 21000 ] || ephemer=30000
used=$(ss -Htan | awk '{print $4}' | sed 's/.*://' | sort -u)
pick() {
  local p
  while :; do
    p=$((20000 + RANDOM % (ephemer - 20000)))
    grep -qx "$p" <<<"$used" || { used+=$'\n'"$p"; echo "$p"; return; }
  done
}
innport=$(pick); plainport=$(pick); tlsport=$(pick)

mkdir -p "$dir"/{etc,db,spool/articles,spool/overview,spool/incoming/bad,spool/outgoing,spool/archive,log,run,tmp,http,articles}
cp -r /etc/news/. "$dir/etc/"

cat > "$dir/etc/inn.conf" <<EOF
domain: localdomain
pathhost: zelvarin-interop
organization: "Zelvarin interop"
server: 127.0.0.1
port: $innport
# Readers are refused above this load; the build machine is busy while tests run.
nnrpdloadlimit: 0
bindaddress: 127.0.0.1
pathnews: /usr/lib/news
pathbin: /usr/lib/news/bin
pathcontrol: /usr/lib/news/bin/control
pathfilter: /etc/news/filter
pathetc: $dir/etc
pathdb: $dir/db
pathrun: $dir/run
pathlog: $dir/log
pathtmp: $dir/tmp
pathhttp: $dir/http
pathspool: $dir/spool
patharticles: $dir/spool/articles
pathoverview: $dir/spool/overview
pathincoming: $dir/spool/incoming
pathoutgoing: $dir/spool/outgoing
patharchive: $dir/spool/archive
mta: "/bin/true %s"
maxartsize: 4000000
ovmethod: tradindexed
hismethod: hisv6
enableoverview: true
icdsynccount: 1
artcutoff: 0
noreader: true
readerswhenstopped: false
nnrpdcheckart: true
tlscapath: $dir/etc
tlscertfile: $dir/etc/server.pem
tlskeyfile: $dir/etc/server.key
EOF

cat > "$dir/etc/storage.conf" <<'EOF'
method timehash {
    newsgroups: *
    class: 0
}
EOF
cat > "$dir/etc/newsfeeds" <<'EOF'
ME:*::
EOF
cat > "$dir/etc/incoming.conf" <<'EOF'
peer ME {
    hostname: "localhost, 127.0.0.1"
}
EOF
cat > "$dir/etc/readers.conf" <<EOF
auth "konten" {
    hosts: "127.0.0.1, localhost"
    auth: "ckpasswd -f $dir/etc/nntp-passwd"
}
access "leser" {
    users: "leser"
    newsgroups: "*"
    access: R
}
EOF
user=leser
pass=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
printf '%s:%s\n' "$user" "$(openssl passwd -5 "$pass")" > "$dir/etc/nntp-passwd"

# A CA of our own and a server certificate for localhost and 127.0.0.1.
(
  cd "$dir/etc"
  umask 077
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 \
    -subj "/CN=Zelvarin Interop CA" -keyout ca.key -out ca.pem 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
    -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > server.ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
    -extfile server.ext -out server.pem 2>/dev/null
  chmod 644 ca.pem server.pem
)

cat > "$dir/db/active" <<'EOF'
test.zelvarin 0000000000 0000000001 y
control 0000000000 0000000001 n
control.cancel 0000000000 0000000001 n
junk 0000000000 0000000001 n
EOF
printf 'test.zelvarin\tZelvarin interop\n' > "$dir/db/newsgroups"
touch "$dir/db/active.times" "$dir/db/history"
chown -R news:news "$dir"
chmod 600 "$dir/etc/server.key" "$dir/etc/ca.key"

# setpriv and env exec, so $! of a background start is the server's own pid.
news=(setpriv --reuid=news --regid=news --init-groups env INNCONF="$dir/etc/inn.conf")
as_news() { "${news[@]}" "$@"; }
(cd "$dir/db" && as_news "$bin/makedbz" -i -o -s 1000) >/dev/null

"${news[@]}" "$bin/innd" -f > "$dir/log/innd.out" 2>&1 &
echo $! > "$dir/run/own-innd.pid"
"${news[@]}" "$bin/nnrpd" -D -f -n -b 127.0.0.1 -p "$plainport" > "$dir/log/nnrpd-plain.out" 2>&1 &
echo $! > "$dir/run/own-nnrpd-plain.pid"
"${news[@]}" "$bin/nnrpd" -D -f -n -S -b 127.0.0.1 -p "$tlsport" > "$dir/log/nnrpd-tls.out" 2>&1 &
echo $! > "$dir/run/own-nnrpd-tls.pid"

fail() {
  echo "$1" >&2
  for f in "$dir"/log/*; do [ -f "$f" ] && { echo "== $f" >&2; tail -20 "$f" >&2; }; done
  stop
  exit 1
}
# A busy build machine may take its time; a server that ended is not waited for.
for e in "innd $innport" "nnrpd-plain $plainport" "nnrpd-tls $tlsport"; do
  read -r server port <<<"$e"
  for _ in $(seq 300); do
    ss -Htln "sport = :$port" | grep -q . && break
    kill -0 "$(cat "$dir/run/own-$server.pid")" 2>/dev/null || fail "$server ended at its start (port $port)"
    sleep 0.1
  done
  ss -Htln "sport = :$port" | grep -q . || fail "$server did not start listening on port $port within 30 s"
done

# Articles: a small one, one with dot lines, and about 750 KB of yEnc-like lines.
datum=$(LC_ALL=C date -u -R)
artikel() {  # name, subject, body file
  local id="<$1.$$@zelvarin.interop>"
  printf 'Path: zelvarin-poster!not-for-mail\r\nFrom: Tester <tester@zelvarin.interop>\r\nNewsgroups: test.zelvarin\r\nSubject: %s\r\nDate: %s\r\nMessage-ID: %s\r\n' \
    "$2" "$datum" "$id" > "$dir/articles/$1.head"
  sed 's/$/\r/' "$3" > "$dir/articles/$1.body"
  rm -f "$3"
  printf '%s\n' "${id:1:${#id}-2}" > "$dir/articles/$1.id"
}
printf 'Hallo von Zelvarin.\nZweite Zeile.\n' > "$dir/tmp/klein"
artikel klein "klein" "$dir/tmp/klein"
printf '.\n..\n.punkt am Anfang\n\nnach einer Leerzeile\n...\nEnde\n' > "$dir/tmp/punkte"
artikel punkte "punkte" "$dir/tmp/punkte"
{
  echo "=ybegin line=128 size=560000 name=daten.bin"
  head -c 560000 /dev/urandom | base64 -w 128 | tr '+/' '.='
  echo "=yend size=560000"
} > "$dir/tmp/gross"
artikel gross "gross (1/1)" "$dir/tmp/gross"

# Multi-part posts of a real outside encoder: uuenview posts through $INEWS,
# which here only keeps each part; the parts then get the headers a posting
# agent adds and go out over IHAVE like the articles above. Per encoding:
# articles/e2e-KIND.ids (message-IDs in part order), e2e-KIND.subject (of
# the first part), e2e-KIND.name (the file name) and the source file itself.
posten=(klein punkte gross)
e2e_skip=
if command -v uuenview >/dev/null; then
  printf '#!/bin/sh\nn=$(ls "$ZELVARIN_TEILE" | wc -l)\ncat > "$ZELVARIN_TEILE/$(printf %%03d $((n + 1)))"\n' > "$dir/tmp/inews"
  chmod 755 "$dir/tmp/inews"
  # kind, uuenview option, bytes, lines per part (b64single: one article
  # whose MIME fields stand in its head, as uuenview writes a file that fits)
  for e in "yenc -y 3000000 5000" "uu -u 1000000 4000" "b64 -b 1000000 4000" "b64single -b 200000 100000"; do
    read -r kind opt bytes zeilen <<<"$e"
    name="zelvarin-$kind.bin"
    teile="$dir/tmp/teile-$kind"
    mkdir -p "$teile"
    head -c "$bytes" /dev/urandom > "$dir/articles/$name"
    (cd "$dir/articles" && ZELVARIN_TEILE="$teile" INEWS="$dir/tmp/inews" \
      timeout 60 uuenview "$opt" "-$zeilen" -p test.zelvarin "$name") >/dev/null
    [ -n "$(ls "$teile")" ] || fail "uuenview $opt posted no part"
    printf '%s\n' "$name" > "$dir/articles/e2e-$kind.name"
    : > "$dir/articles/e2e-$kind.ids"
    n=0
    for teil in "$teile"/*; do
      n=$((n + 1))
      art="e2e-$kind.$n"
      id="<$art.$$@zelvarin.interop>"
      [ $n -eq 1 ] && LC_ALL=C sed -n 's/^Subject: //p' "$teil" | head -1 > "$dir/articles/e2e-$kind.subject"
      { printf 'Path: zelvarin-poster!not-for-mail\nFrom: Tester <tester@zelvarin.interop>\nDate: %s\nMessage-ID: %s\n' "$datum" "$id"
        LC_ALL=C sed '/^$/q' "$teil" | LC_ALL=C sed '$d'
      } | LC_ALL=C sed 's/$/\r/' > "$dir/articles/$art.head"
      LC_ALL=C sed '1,/^$/d; s/$/\r/' "$teil" > "$dir/articles/$art.body"
      printf '%s\n' "${id:1:${#id}-2}" > "$dir/articles/$art.id"
      printf '%s\n' "${id:1:${#id}-2}" >> "$dir/articles/e2e-$kind.ids"
      posten+=("$art")
    done
  done
else
  e2e_skip="uuenview ist nicht installiert (Paket uudeview, tools/packages/decoders.txt)"
fi

# Post over IHAVE to innd (the ME peer may feed), dot-stuffed on the wire.
exec 3<>"/dev/tcp/127.0.0.1/$innport"
antwort() { local z; IFS= read -r -t 10 z <&3 || fail "innd gave no reply"; printf '%s' "${z%$'\r'}"; }
b=$(antwort); [[ $b == 200* ]] || fail "innd banner: $b"
for name in "${posten[@]}"; do
  id=$(cat "$dir/articles/$name.id")
  printf 'IHAVE <%s>\r\n' "$id" >&3
  r=$(antwort); [[ $r == 335* ]] || fail "IHAVE $name: $r"
  { cat "$dir/articles/$name.head"; printf '\r\n'; cat "$dir/articles/$name.body"; } | LC_ALL=C sed 's/^\./../' >&3
  printf '.\r\n' >&3
  r=$(antwort); [[ $r == 235* ]] || fail "IHAVE $name rejected: $r"
done
printf 'QUIT\r\n' >&3
exec 3>&-

cat > "$dir/state.env" <<EOF
HOST=127.0.0.1
INN_PORT=$innport
PLAIN_PORT=$plainport
TLS_PORT=$tlsport
CA_FILE=$dir/etc/ca.pem
USER=$user
PASS=$pass
ARTICLES=$dir/articles
EOF
[ -z "$e2e_skip" ] || printf 'E2E_SKIP=%s\n' "$e2e_skip" >> "$dir/state.env"
echo "INN is up: innd $innport, nnrpd $plainport (plain) and $tlsport (TLS)"
