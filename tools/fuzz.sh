#!/usr/bin/env bash
# Runs every fuzz target of a build folder for a few seconds each, seeded
# from tests/fuzz/corpus/<target>/ (or <target> without "_fuzz") where
# that folder exists, with the keywords of tests/fuzz/<target without
# "_fuzz">.dict where there is one.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:?build folder}
seconds=${2:-20}
shopt -s nullglob
ran=0
for source in "$root"/tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  exe="$root/$build/tests/$name"
  [ -x "$exe" ] || { echo "fuzz: $name was not built" >&2; exit 1; }
  work=$(mktemp -d)
  seeds=()
  for dir in "$root/tests/fuzz/corpus/$name" "$root/tests/fuzz/corpus/${name%_fuzz}"; do
    [ -d "$dir" ] && seeds+=("$dir")
  done
  dict=()
  [ -f "$root/tests/fuzz/${name%_fuzz}.dict" ] && dict=(-dict="$root/tests/fuzz/${name%_fuzz}.dict")
  echo "fuzz: $name for ${seconds}s"
  "$exe" -max_total_time="$seconds" -print_final_stats=1 "${dict[@]}" "$work" "${seeds[@]}" >"$work.log" 2>&1 \
    || { tail -n 60 "$work.log"; exit 1; }
  tail -n 3 "$work.log"
  rm -rf "$work" "$work.log"
  ran=$((ran + 1))
done
echo "fuzz: $ran targets ran clean"
