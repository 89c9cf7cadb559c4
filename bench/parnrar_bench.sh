#!/usr/bin/env bash
# The par/rar stand-in against its peers on one set (default 1 GiB):
#   verify: `parnrar --einmal` on a par2 set of a plain file (it only runs
#           par2 verify) against `par2 verify` alone;
#   extract: `parnrar --einmal` on RAR sets without par2 data (it only
#           extracts) against `cp` of the same bytes: stored RAR 4 (read with
#           libarchive), stored RAR 5 and compressed RAR 5 (listed with lsar,
#           extracted with unar), each in volumes of 100 MiB.
# Warm page cache, three rounds each, median wall time; output compared with
# the source. Usage: bench/parnrar_bench.sh BUILD_DIR [MIB]
set -euo pipefail
build=${1:?build folder}
mib=${2:-1024}
parnrar=$build/bin/Tools/parnrar
rarschreiben=$build/bin/zelvarin-rarschreiben
work=$(mktemp -d /tmp/parnrar-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
threads=-t4  # par2 0.8.1 hangs here with one thread per core

zeit() {  # wall seconds of the command
  local a b
  a=$(date +%s.%N)
  "$@" > /dev/null 2>&1
  b=$(date +%s.%N)
  echo "$b - $a" | bc
}
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
settings() {  # monitor extract
  cat > "$work/settings.dat" <<XML
<ParNRar>
<ExtractDir>$2</ExtractDir>
<NonRarDir>$2</NonRarDir>
<DeleteWhenDone>false</DeleteWhenDone>
<RecurseMonitorDir>false</RecurseMonitorDir>
<MoveNonRar>false</MoveNonRar>
<UseRecycleBin>false</UseRecycleBin>
<DeleteDirsWhenDone>false</DeleteDirsWhenDone>
<MonitorDir>$1</MonitorDir>
</ParNRar>
XML
}
stand_in() { "$parnrar" /min /go --einmal --einstellungen "$work/settings.dat" --log "$work/parnrar.log"; }

mkdir -p "$work/pruefen" "$work/rar" "$work/aus" "$work/kopie"
head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/pruefen/daten.bin"
par2 create -q $threads -r5 -n1 -- "$work/pruefen/daten.par2" "$work/pruefen/daten.bin" > /dev/null

v=() ; s=()
settings "$work/pruefen/" ""
for i in 1 2 3; do
  v+=("$(zeit par2 verify -q $threads -- "$work/pruefen/daten.par2")")
  s+=("$(zeit stand_in)")
done
grep -q "sind in Ordnung" "$work/parnrar.log"
extrahieren() {  # writer options...: median wall seconds of parnrar, and of cp
  rm -rf "$work/rar" && mkdir -p "$work/rar"
  "$rarschreiben" "$@" "$work/rar/daten" $((100 * 1024 * 1024)) "$work/pruefen/daten.bin" > /dev/null
  settings "$work/rar/" "$work/aus"
  local c=() e=()
  for i in 1 2 3; do
    rm -f "$work/kopie/daten.bin" "$work/aus/daten.bin"
    c+=("$(zeit cp "$work/pruefen/daten.bin" "$work/kopie/daten.bin")")
    e+=("$(zeit stand_in)")
    cmp "$work/aus/daten.bin" "$work/pruefen/daten.bin"
  done
  echo "$(median "${e[@]}") $(median "${c[@]}")"
}
vm=$(median "${v[@]}"); sm=$(median "${s[@]}")
printf 'set: %d MiB\n' "$mib"
printf 'verify:  par2 verify %.2f s, parnrar %.2f s, ratio %.2f\n' "$vm" "$sm" "$(echo "$sm / $vm" | bc -l)"
for art in "RAR 4 stored:" "RAR 5 stored:--rar5" "RAR 5 compressed:--komprimiert"; do
  read -r em cm < <(extrahieren ${art#*:})
  printf 'extract %-16s cp %.2f s, parnrar %.2f s, ratio %.2f\n' "${art%%:*}" "$cm" "$em" "$(echo "$em / $cm" | bc -l)"
done
