#!/usr/bin/env bash
# Set-up, build, test and scan for the PW5150 driver stack.
#
#   ./pw5150.sh scan [options]   scan pages from the simulated scanner
#   ./pw5150.sh test             every test: 64-bit under the sanitizers, then 32-bit under qemu-user
#   ./pw5150.sh build [preset]   configure and build one preset (default, x86, asan)
#   ./pw5150.sh setup            install the Debian packages the project needs
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"
jobs="$(nproc)"

packages_amd64=(
  cmake ninja-build g++ g++-multilib pkg-config qemu-user
  googletest libbenchmark-dev libxml2-dev libpng-dev
  libusb-1.0-0-dev libsdbus-c++-dev dbus qtbase5-dev qttools5-dev qttools5-dev-tools fonts-dejavu-core xvfb xauth
)
packages_i386=(libusb-1.0-0-dev:i386)

is_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

setup() {
  local missing=()
  for p in "${packages_amd64[@]}" "${packages_i386[@]}"; do
    is_installed "$p" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build() {
  local preset="${1:-default}"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
}

run_tests() {
  local preset="$1"
  ctest --preset "$preset" -j "$jobs"
}

cmd="${1:-}"
[ $# -gt 0 ] && shift
case "$cmd" in
  setup)
    setup
    ;;
  build)
    setup
    build "${1:-default}"
    ;;
  test)
    setup
    build asan
    run_tests asan
    build x86
    run_tests x86
    ;;
  scan)
    setup
    build default
    # The scan keeps its registry, named objects and output beside the build
    # unless the caller chose a root.
    export PW5150_ROOT="${PW5150_ROOT:-$here/build/scan-root}"
    mkdir -p "$PW5150_ROOT"
    exec build/default/tools/scan/pw5150-scan "$@"
    ;;
  *)
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    [ -z "$cmd" ] && exit 0
    exit 2
    ;;
esac
