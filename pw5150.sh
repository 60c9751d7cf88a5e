#!/usr/bin/env bash
# Set-up, build, test, scan and install for the PW5150 driver stack (./pw5150.sh --help).
set -euo pipefail

usage() {
  cat <<'USAGE'
usage: ./pw5150.sh COMMAND [options]

  scan [options]       scan pages: from a simulated scanner started for the run, or
                       from an installed scanner with --device SERIAL / --installed
                       (./pw5150.sh scan --help lists the options)
  test                 every test: 64-bit under the sanitizers, then 32-bit under qemu-user
  build [PRESET]       configure and build one preset: default, x86 or asan
  install [--prefix DIR]
                       build, then install the stack: programs, drivers, modules and the
                       files udev, systemd and D-Bus read (prefix /usr/local unless given;
                       uses sudo)
  setup                install the Debian packages the project needs

Each command installs missing Debian packages first (apt-get, as root or through sudo).
./pw5150.sh COMMAND --help describes one command.
USAGE
}

# The help of one command.
command_usage() {
  case "$1" in
    setup) cat <<'TEXT'
usage: ./pw5150.sh setup
  Installs the Debian packages the project needs (apt-get, as root or through sudo);
  nothing is installed when everything is there.
TEXT
    ;;
    build) cat <<'TEXT'
usage: ./pw5150.sh build [default|x86|asan]
  Configures and builds one CMake preset (default: default) into build/PRESET:
  default is 64-bit, x86 the 32-bit build, asan 64-bit under ASan and UBSan.
TEXT
    ;;
    test) cat <<'TEXT'
usage: ./pw5150.sh test
  Builds and runs every test: the asan preset (64-bit under ASan and UBSan), then
  the x86 preset (32-bit, under qemu-user). Exit code 0 when every test passed.
TEXT
    ;;
    install) cat <<'TEXT'
usage: ./pw5150.sh install [--prefix DIR]
  Builds the default preset, then installs the stack (cmake --install) under DIR,
  /usr/local unless given. With /usr or /usr/local the udev rule, the tmpfiles.d
  entry, the service's unit and the bus policy go where udev, systemd and D-Bus
  read them, the state folders are made and the group 'scanner' is added (through
  sudo when not root); with another DIR everything stays under DIR.
TEXT
    ;;
  esac
}

# A wrong command line: what is wrong, the command's help, exit code 2.
fail_usage() {
  echo "pw5150.sh: $2" >&2
  command_usage "$1" >&2
  exit 2
}

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"
jobs="$(nproc)"

packages_amd64=(
  cmake ninja-build g++ g++-multilib pkg-config qemu-user
  googletest libbenchmark-dev libxml2-dev libpng-dev libjpeg62-turbo-dev
  libusb-1.0-0-dev libsdbus-c++-dev dbus systemd qtbase5-dev libxcb1-dev qttools5-dev qttools5-dev-tools fonts-dejavu-core xvfb xauth
)
packages_i386=(libusb-1.0-0-dev:i386 libjpeg62-turbo-dev:i386)

is_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# Whether every package named is installed: one query, as a scan asks each time.
all_installed() {
  local statuses
  statuses="$(dpkg-query -W -f='${Status}\n' "$@" 2>/dev/null)" || return 1
  ! grep -qvx 'install ok installed' <<<"$statuses"
}

setup() {
  all_installed "${packages_amd64[@]}" "${packages_i386[@]}" && return 0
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

# Builds only what is out of date. With nothing to do it prints nothing; with
# something (the first build of a clone builds most of the stack, for many
# minutes) it says so and shows how far the build got, on stderr. A failed
# build prints everything it wrote.
quiet_build() {
  local preset="$1" log status=0
  shift
  log="$(mktemp)"
  if [ ! -f "build/$preset/build.ninja" ]; then
    echo "pw5150.sh: configuring build/$preset for its first build" >&2
    cmake --preset "$preset" >"$log" 2>&1 || status=$?
  fi
  if [ "$status" -eq 0 ]; then
    cmake --build --preset "$preset" -j "$jobs" "$@" 2>&1 | build_progress "$preset" "$log" || status=$?
  fi
  if [ "$status" -eq 0 ]; then
    rm -f "$log"
    return 0
  fi
  cat "$log" >&2
  rm -f "$log"
  echo "pw5150.sh: the build failed" >&2
  exit 1
}

# Keeps the build's output in the log and, from its first step on, shows its
# progress: one line kept up to date on a terminal, else a line every tenth.
build_progress() {
  local preset="$1" log="$2" line step total percent shown=-1
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
    step="${BASH_REMATCH[1]}" total="${BASH_REMATCH[2]}"
    percent=$((step * 100 / total))
    if [ "$shown" -lt 0 ]; then
      echo "pw5150.sh: building what the scan needs in build/$preset" >&2
      shown=0
    fi
    if [ -t 2 ]; then
      printf '\r  %d of %d steps (%d%%)' "$step" "$total" "$percent" >&2
    elif [ "$percent" -ge $((shown + 10)) ] || [ "$step" -eq "$total" ]; then
      printf '  %d of %d steps (%d%%)\n' "$step" "$total" "$percent" >&2
      shown=$((percent - percent % 10))
    fi
  done
  if [ "$shown" -ge 0 ] && [ -t 2 ]; then echo >&2; fi
  return 0
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The folders a tmpfiles.d file's 'd' entries name, with their modes and
# owners, for a system without systemd-tmpfiles.
make_tmpfiles_folders() {
  local type path mode user group rest
  while read -r type path mode user group rest; do
    [ "$type" = d ] || continue
    as_root install -d -m "$mode" -o "$user" -g "$group" "$path"
  done <"$1"
}

install_stack() {
  local prefix="/usr/local" tmpfiles
  while [ $# -gt 0 ]; do
    case "$1" in
      --prefix) [ $# -ge 2 ] || { echo "pw5150.sh: --prefix needs a folder" >&2; exit 2; }
                prefix="$2"; shift 2 ;;
      *) echo "pw5150.sh: install takes only --prefix DIR, not '$1'" >&2; exit 2 ;;
    esac
  done
  setup
  build default
  # Debug information names the build folder; the installed files do not.
  as_root cmake --install build/default --prefix "$prefix" --strip
  case "$prefix" in
    /usr|/usr/) tmpfiles=/usr/lib/tmpfiles.d/pw5150.conf ;;
    /usr/local|/usr/local/) tmpfiles=/etc/tmpfiles.d/pw5150.conf ;;
    *) echo "Installed under $prefix (no system files outside it: the udev rule, unit and bus policies are under $prefix/lib and $prefix/share)."
       return 0 ;;
  esac
  # The group the udev rule gives the scanner's device node to. Made here, it
  # is noted beside the install's manifest, so that the uninstall removes it
  # (a group that was there before belongs to others and stays).
  if ! getent group scanner >/dev/null; then
    as_root groupadd --system scanner
    echo scanner | as_root tee build/default/install_group.txt >/dev/null
  fi
  # The state folders, as at every boot: by tmpfiles.d, else from its entries.
  if command -v systemd-tmpfiles >/dev/null && [ -f "$tmpfiles" ]; then
    as_root systemd-tmpfiles --create "$tmpfiles"
  else
    make_tmpfiles_folders tools/install/pw5150.conf
  fi
  if command -v udevadm >/dev/null && [ -d /run/udev ]; then
    as_root udevadm control --reload-rules && as_root udevadm trigger --subsystem-match=usb || true
  fi
  # Program copies of installed scanners run the service program just installed.
  as_root "$prefix/bin/pw5150-devinstall" refresh
  echo "Installed under $prefix. Accounts in the group 'scanner' (and the user at the seat) may use the scanner."
  echo "Next: sudo pw5150-devinstall install --usb --serial <serial>, then pw5150-scan --device <serial>"
}

# Tests of the 64-bit build spend much of their time waiting on a bus, a
# simulated scanner or a child process, so twice as many run as there are
# cores; those of the 32-bit build run under an emulator and keep to one each.
# They run with a temporary folder that only this account enters, as a per-user
# one is (0700), so that a test that puts what another account must reach
# under it fails here as it would for such a user; the user's own stays as it is.
run_tests() {
  local preset="$1" parallel="$jobs" private status=0
  [ "$preset" = asan ] && parallel=$((jobs * 2))
  private="$(mktemp -d)"
  chmod 0700 "$private"
  trap "rm -rf $(printf %q "$private")" EXIT
  TMPDIR="$private" ctest --preset "$preset" -j "$parallel" || status=$?
  rm -rf "$private"
  trap - EXIT
  return "$status"
}

# Runs the scan client with a private bus under the scan root, and ends the bus
# however the run ends: done, failed, Ctrl-C or SIGTERM. The client runs in the
# background so that a signal reaches this shell at once, not after the scan.
scan_on_private_bus() {
  local bus_pid scan_pid status=0 socket="$PW5150_ROOT/dbus/bus.socket"
  # The scan that holds bus.lock has its bus on bus.socket: a second one side
  # by side gets a bus of its own rather than taking that socket over.
  exec 9>"$PW5150_ROOT/dbus/bus.lock"
  flock -n 9 || socket="$PW5150_ROOT/dbus/bus-$$.socket"
  bus_pid=$(dbus-daemon --config-file="$PW5150_ROOT/dbus/bus.conf" --address="unix:path=$socket" --fork --print-pid 9>&-)
  export PW5150_BUS_ADDRESS="unix:path=$socket"
  stop_scan() {
    trap - INT TERM
    # A background job of a script ignores SIGINT, so the client gets SIGTERM.
    if [ -n "${scan_pid:-}" ]; then
      kill -TERM "$scan_pid" 2>/dev/null || true
      wait "$scan_pid" 2>/dev/null || true
    fi
    kill "$bus_pid" 2>/dev/null || true
    exit "$1"
  }
  trap 'stop_scan 130' INT
  trap 'stop_scan 143' TERM
  "$@" </dev/stdin 9>&- &
  scan_pid=$!
  wait "$scan_pid" || status=$?
  trap - INT TERM
  kill "$bus_pid" 2>/dev/null || true
  exit "$status"
}

# Whether the arguments ask for help.
asks_help() {
  local arg
  for arg in "$@"; do
    case "$arg" in -h|--help) return 0 ;; esac
  done
  return 1
}

cmd="${1:-}"
[ $# -gt 0 ] && shift
# The scan's build tree; tests of this script point it at the preset they run in.
preset="${PW5150_SCAN_PRESET:-default}"
case "$cmd" in
  setup)
    if asks_help "$@"; then command_usage setup; exit 0; fi
    [ $# -eq 0 ] || fail_usage setup "setup takes no arguments, not '$1'"
    setup
    ;;
  build)
    if asks_help "$@"; then command_usage build; exit 0; fi
    [ $# -le 1 ] || fail_usage build "build takes one preset, not '$*'"
    case "${1:-default}" in
      default|x86|asan) ;;
      *) fail_usage build "unknown preset '$1' (default, x86 or asan)" ;;
    esac
    setup
    build "${1:-default}"
    ;;
  test)
    if asks_help "$@"; then command_usage test; exit 0; fi
    [ $# -eq 0 ] || fail_usage test "test takes no arguments, not '$1'"
    setup
    build asan
    run_tests asan
    build x86
    run_tests x86
    ;;
  scan)
    # The program answers --help and wrong options itself; the build is brought
    # up to date first, quietly.
    setup
    # A scanner of its own keeps its registry, named objects and output beside
    # the build unless the caller chose a root; an installed scanner is found
    # where the system keeps it. The simulator's scan goes through the
    # in-process HAL and the HAL service, which a private bus under the scan
    # root starts unless the caller named a bus.
    installed=""
    for arg in "$@"; do
      case "$arg" in --device|--installed) installed=yes ;; esac
    done
    private_bus=""
    if ! asks_help "$@" && [ -z "$installed" ] && [ -z "${PW5150_BUS_ADDRESS:-}" ]; then private_bus=yes; fi
    # One build for all the scan needs: each asks ninja to look at the whole tree.
    if [ -n "$private_bus" ]; then
      quiet_build "$preset" --target pw5150-scan --target pw5150-devinstall --target PW5150HS --target PW5150IP
    else
      quiet_build "$preset" --target pw5150-scan
    fi
    if asks_help "$@"; then exec "build/$preset/tools/scan/pw5150-scan" "$@"; fi
    if [ -z "$installed" ]; then
      export PW5150_ROOT="${PW5150_ROOT:-$here/build/scan-root}"
      mkdir -p "$PW5150_ROOT"
      if [ -n "$private_bus" ]; then
        export PW5150_LIBRARY_PATH="${PW5150_LIBRARY_PATH:-$here/build/$preset/engine/exports}"
        "build/$preset/tools/devinstall/pw5150-devinstall" bus-config >/dev/null
        scan_on_private_bus "build/$preset/tools/scan/pw5150-scan" "$@"
      fi
    fi
    exec "build/$preset/tools/scan/pw5150-scan" "$@"
    ;;
  install)
    if asks_help "$@"; then command_usage install; exit 0; fi
    install_stack "$@"
    ;;
  -h|--help|help)
    usage
    ;;
  "")
    echo "pw5150.sh: no command given" >&2
    usage >&2
    exit 2
    ;;
  *)
    echo "pw5150.sh: unknown command '$cmd'" >&2
    usage >&2
    exit 2
    ;;
esac
