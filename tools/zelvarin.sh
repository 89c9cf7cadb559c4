#!/usr/bin/env bash
# Set up, build, run and test Zelvarin on Debian 12.
#   tools/zelvarin.sh run [ARGS...]   install what is missing, build, start the program
#   tools/zelvarin.sh test            install what is missing, build, run every test
#   tools/zelvarin.sh build           install what is missing and build
#   tools/zelvarin.sh sanitize KIND   build with KIND (address or thread) in build-KIND, run its tests
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Every tools/packages/*.txt lists Debian packages, one a line.
install_packages() {
  local wanted missing=()
  wanted=$(cat "$root"/tools/packages/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
  for pkg in $wanted; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  # No package may start a service of its own (inn2 would take port 119).
  local policy=/usr/sbin/policy-rc.d own_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | as_root tee "$policy" >/dev/null
    as_root chmod 755 "$policy"
    own_policy=1
  fi
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" || {
    # inn2's set-up stops when the host name has no domain: give inn.conf one and finish it.
    if [ -f /etc/news/inn.conf ] && ! grep -q '^domain:' /etc/news/inn.conf; then
      as_root sed -i '1i domain: localdomain' /etc/news/inn.conf
    fi
    as_root env DEBIAN_FRONTEND=noninteractive dpkg --configure -a
  }
  [ $own_policy -eq 1 ] && as_root rm -f "$policy"
  return 0
}

# The project's own builds treat warnings as errors; a plain cmake build does not.
configure_and_build() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DZELVARIN_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
}

run_tests() {
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  build)
    install_packages
    configure_and_build "$root/build"
    ;;
  run)
    install_packages
    configure_and_build "$root/build"
    if [ -x "$root/build/bin/zelvarin" ]; then
      if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
        echo "No display: start the program under a virtual X server with"
        echo "    xvfb-run -a tools/zelvarin.sh run"
        exit 1
      fi
      exec "$root/build/bin/zelvarin" "$@"
    elif [ -x "$root/build/bin/zelvarin-download" ]; then
      echo "The main window is not built yet; this is the headless download driver."
      exec "$root/build/bin/zelvarin-download" "${@:---help}"
    else
      echo "The main window and the download driver are not built yet: only the engine's libraries and tests exist."
    fi
    ;;
  test)
    install_packages
    configure_and_build "$root/build"
    run_tests "$root/build" "$@"
    ;;
  sanitize)
    kind=${1:?address or thread}; shift
    install_packages
    extra=()
    [ "$kind" = address ] && extra=(-DZELVARIN_FUZZ=ON)
    CC=clang CXX=clang++ configure_and_build "$root/build-$kind" -DZELVARIN_SANITIZE="$kind" -DZELVARIN_BENCH=OFF "${extra[@]}"
    run_tests "$root/build-$kind" "$@"
    ;;
  *)
    echo "usage: tools/zelvarin.sh run|test|build|sanitize KIND" >&2
    exit 2
    ;;
esac
