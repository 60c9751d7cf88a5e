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
  uninstall [--prefix DIR]
                       remove what install made: the scanners' registrations, the
                       installed files, the state, the folders and the group it made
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
  the x86 preset (32-bit, under qemu-user), which builds beside the 64-bit tests at
  the lowest priority. Each half runs whatever became of the other; the last lines
  say of each whether it passed. Exit code 0 when every test passed.
TEXT
    ;;
    install) cat <<'TEXT'
usage: ./pw5150.sh install [--prefix DIR]
  Builds the default preset, then installs the stack (cmake --install) under DIR,
  /usr/local unless given. With /usr or /usr/local the udev rule, the tmpfiles.d
  entry, the service's unit and the bus policy go where udev, systemd and D-Bus
  read them, the state folders are made and the group 'scanner' is added (through
  sudo when not root); with another DIR everything stays under DIR.
  What it made (each file with its checksum, the folders that were missing, the
  group when it added it) is recorded in build/default/pw5150-install-record.txt,
  which ./pw5150.sh uninstall reads. An install over an earlier one of this build
  keeps its prefix.
TEXT
    ;;
    uninstall) cat <<'TEXT'
usage: ./pw5150.sh uninstall [--prefix DIR]
  Removes what ./pw5150.sh install of this build made, as its record
  (build/default/pw5150-install-record.txt) names it: ends the HAL service copies
  and the installed simulated scanners (pw5150-simd) still running, removes every
  installed scanner (pw5150-devinstall remove), the installed files, the state
  (/var/lib/pw5150, /var/log/pw5150, /run/pw5150), the folders the install made
  (each only when empty) and the group 'scanner' when the install added it (its
  line in /etc/group- and /etc/gshadow- too), then reloads systemd, D-Bus and
  udev (through sudo when not root). A file missing or changed since the install,
  a path the install does not make (one with '.' or '..', one in /etc but its own
  files, one reached through a link that leads out of the prefix), a record line
  holding a control character (a NUL byte, a tab at the end of a path), or a
  record of another build or of another prefix than DIR, is named and nothing
  is removed. Folders that were there before and each account's own registry stay.
TEXT
    ;;
    scan) cat <<'TEXT'
usage: ./pw5150.sh scan [options]
  Builds what the scan needs (build/default), then runs pw5150-scan with the
  options given. Without --device or --installed it scans a simulated PW5150
  started for the run, with its registry, named objects and pages under
  build/scan-root ($PW5150_ROOT when set): through the in-process HAL (PW5150IP),
  D-Bus and the HAL service copy (PW5150HS), on a private bus started under the
  scan root, or on the bus PW5150_BUS_ADDRESS names; --mode jpeg pages come
  through the engine's exports, which the HAL does not offer. With --device or
  --installed it scans an installed scanner of the system's: through its HAL
  service copy when one is registered, else through the low-level driver.
  The options, passed on to pw5150-scan:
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

# Configures and builds one preset. A command given after the preset runs
# each cmake: the test run gives run_step.
build() {
  local preset="${1:-default}"
  "${@:2}" cmake --preset "$preset" >/dev/null && "${@:2}" cmake --build --preset "$preset" -j "$jobs"
}

# Builds only what is out of date, for `purpose` (the scan, the install). With
# nothing to do it prints nothing; with something (the first build of a clone
# builds most of the stack, for many minutes) it says so and shows how far the
# build got, on stderr. A failed build prints everything it wrote.
quiet_build() {
  local preset="$1" purpose="$2" log status=0
  shift 2
  log="$(mktemp)"
  if [ ! -f "build/$preset/build.ninja" ]; then
    echo "pw5150.sh: configuring build/$preset for its first build" >&2
    cmake --preset "$preset" >"$log" 2>&1 || status=$?
  fi
  if [ "$status" -eq 0 ]; then
    cmake --build --preset "$preset" -j "$jobs" "$@" 2>&1 | build_progress "$preset" "$purpose" "$log" || status=$?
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
  local preset="$1" purpose="$2" log="$3" line step total percent shown=-1
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
    step="${BASH_REMATCH[1]}" total="${BASH_REMATCH[2]}"
    percent=$((step * 100 / total))
    if [ "$shown" -lt 0 ]; then
      echo "pw5150.sh: building what $purpose needs in build/$preset" >&2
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

# The folder that stands for / to install and uninstall: the machine's own,
# unless PW5150_INSTALL_ROOT names a staged system (as tests stage one). A
# staged system is the caller's: its install and uninstall run as the caller,
# write nothing outside it and reload none of the machine's services. Sets
# system_root ("" for the machine), build_id (the build tree, links resolved)
# and record, the install's record: in the build tree for the machine, in
# the staged system for a staged one, and never written by cmake --install,
# so that no staged or test install changes what an uninstall removes.
install_root() {
  system_root="${PW5150_INSTALL_ROOT:-}"
  while [ "${system_root%/}" != "$system_root" ]; do system_root="${system_root%/}"; done
  if [ -n "$system_root" ] && { [ "${system_root#/}" = "$system_root" ] || [ ! -d "$system_root" ]; }; then
    echo "pw5150.sh: PW5150_INSTALL_ROOT must name an existing folder by its absolute path, not '$PW5150_INSTALL_ROOT'" >&2
    exit 2
  fi
  build_id="$(cd "build/$preset" 2>/dev/null && pwd -P)" || build_id="$here/build/$preset"
  if [ -n "$system_root" ]; then
    record="$system_root/pw5150-install-record.txt"
  else
    record="$here/build/$preset/pw5150-install-record.txt"
  fi
}

# A change to the system: root's (through sudo when not root) on the
# machine, the caller's on a staged system.
on_system() {
  if [ -n "$system_root" ]; then "$@"; else as_root "$@"; fi
}

# Whether the group the udev rule names is there.
group_exists() {
  if [ -n "$system_root" ]; then
    grep -q '^scanner:' "$system_root/etc/group" 2>/dev/null
  else
    getent group scanner >/dev/null
  fi
}

# groupadd or groupdel: a staged system's group files through --prefix.
group_tool() {
  local tool="$1"
  shift
  if [ -n "$system_root" ]; then "$tool" --prefix "$system_root" "$@"; else as_root "$tool" "$@"; fi
}

# The installed pw5150-devinstall of `prefix`, on the system's registry (a
# staged system's is under its /var/lib/pw5150, with what registration writes).
devinstall_of() {
  local prefix="$1"
  shift
  if [ -n "$system_root" ]; then
    PW5150_ROOT="$system_root/var/lib/pw5150" "$system_root$prefix/bin/pw5150-devinstall" "$@"
  else
    as_root env -u PW5150_ROOT "$prefix/bin/pw5150-devinstall" "$@"
  fi
}

# The build tree's pw5150-install-record (tools/install), which reads and
# writes the install's record: its paths are checked there, on the files
# themselves, never here as text.
record_tool() {
  "build/$preset/tools/install/pw5150-install-record" "$@"
}

# Writes the record of the install that just ran from its list (what it
# installed, the folders it made), with what this build's earlier install
# made that is still there as that install left it: an upgrade's uninstall
# still removes the folders the first install made, and never those that
# were there before it.
write_record() {
  local list="$1" prefix="$2" system="$3"
  local -a options=(--build "$build_id" --prefix "$prefix" --list "$list")
  if [ -n "$system_root" ]; then options+=(--root "$system_root"); fi
  if [ "$system" = yes ]; then options+=(--state); fi
  if group_exists; then options+=(--group-exists); fi
  record_tool write "$record" "${options[@]}"
}

# The folders a tmpfiles.d file's 'd' entries name, with their modes and
# owners, for a system without systemd-tmpfiles (a staged system's are the
# caller's).
make_tmpfiles_folders() {
  local type path mode user group rest
  while read -r type path mode user group rest; do
    [ "$type" = d ] || continue
    if [ -n "$system_root" ]; then
      install -d -m "$mode" "$system_root$path"
    else
      as_root install -d -m "$mode" -o "$user" -g "$group" "$path"
    fi
  done <"$1"
}

# The folder `--prefix DIR` names among a command's arguments, else `default`;
# any other argument ends the wrapper with exit code 2.
prefix_option() {
  local command="$1" prefix="$2"
  shift 2
  while [ $# -gt 0 ]; do
    case "$1" in
      --prefix) [ $# -ge 2 ] || { echo "pw5150.sh: --prefix needs a folder" >&2; exit 2; }
                prefix="$2"; shift 2 ;;
      *) echo "pw5150.sh: $command takes only --prefix DIR, not '$1'" >&2; exit 2 ;;
    esac
  done
  printf '%s\n' "$prefix"
}

install_stack() {
  local prefix="/usr/local" tmpfiles refusal status=0
  prefix="$(prefix_option install "$prefix" "$@")"
  install_root
  setup
  # One record per build: an install over an earlier one keeps its prefix, so
  # that the uninstall finds everything in one place. Asked before the build.
  quiet_build "$preset" "the install" --target pw5150-install-record
  refusal="$(record_tool can-install "$record" --build "$build_id" --prefix "$prefix")" || status=$?
  if [ "$status" -ne 0 ]; then
    if [ -n "$refusal" ]; then echo "pw5150.sh: $refusal" >&2; fi
    exit 1
  fi
  quiet_build "$preset" "the install" --target pw_installed
  # The install's own list of what it made, beside the record: cmake's
  # manifest is rewritten by every install from this build, a staged one too.
  install_list="$(mktemp "$record.list.XXXXXX")"
  trap 'rm -f "$install_list"' EXIT
  # Debug information names the build folder; the installed files do not.
  on_system env PW5150_INSTALL_LIST="$install_list" DESTDIR="$system_root" \
    cmake --install "build/$preset" --prefix "$prefix" --strip
  case "$prefix" in
    /usr|/usr/) tmpfiles=/usr/lib/tmpfiles.d/pw5150.conf ;;
    /usr/local|/usr/local/) tmpfiles=/etc/tmpfiles.d/pw5150.conf ;;
    *) write_record "$install_list" "$prefix" no
       echo "Installed under $prefix (no system files outside it: the udev rule, unit and bus policies are under $prefix/lib and $prefix/share)."
       return 0 ;;
  esac
  write_record "$install_list" "$prefix" yes
  # The group the udev rule gives the scanner's device node to. Made here, it
  # is recorded, so that the uninstall removes it with the rule (a group that
  # was there before belongs to others and stays).
  if ! group_exists; then
    group_tool groupadd --system scanner
    printf 'group\tscanner\n' >>"$record"
  fi
  # The state folders, as at every boot: by tmpfiles.d, else from its entries.
  if [ -z "$system_root" ] && command -v systemd-tmpfiles >/dev/null && [ -f "$tmpfiles" ]; then
    as_root systemd-tmpfiles --create "$tmpfiles"
  else
    make_tmpfiles_folders tools/install/pw5150.conf
  fi
  if [ -z "$system_root" ] && command -v udevadm >/dev/null && [ -d /run/udev ]; then
    as_root udevadm control --reload-rules && as_root udevadm trigger --subsystem-match=usb || true
  fi
  # Program copies of installed scanners run the service program just installed.
  devinstall_of "$prefix" refresh
  echo "Installed under $prefix. Accounts in the group 'scanner' (and the user at the seat) may use the scanner."
  echo "Next: sudo pw5150-devinstall install --usb --serial <serial>, then pw5150-scan --device <serial>"
}

# Ends the processes whose name matches `pattern` and that run `program` (or,
# for a folder ending in '/', any program in it), whoever started them, by hand
# or as services: a program that runs on after the uninstall keeps its bus
# name or its socket when its file is gone. Those of other roots (a user's own
# PW5150_ROOT, a test's, the build tree) run other files and are left alone.
# `what` names them to the user.
end_programs() {
  local what="$1" pattern="$2" program="$3" pid exe alive
  local -a pids=() names=()
  # As the kernel names a process's program: every link resolved.
  case "$program" in
    */) program="$(realpath -m -- "$program")/" ;;
    *) program="$(realpath -m -- "$program")" ;;
  esac
  for pid in $(pgrep "$pattern" || true); do
    exe="$(on_system readlink "/proc/$pid/exe" 2>/dev/null)" || continue
    case "$program" in
      */) [[ "$exe" == "$program"* ]] || continue ;;
      *) [ "$exe" = "$program" ] || continue ;;
    esac
    pids+=("$pid")
    names+=("${exe##*/} (process $pid)")
  done
  [ ${#pids[@]} -gt 0 ] || return 0
  echo "Ending $what still running: ${names[*]}"
  on_system kill -TERM "${pids[@]}" 2>/dev/null || true
  for _ in $(seq 100); do
    alive=""
    # An ended process that its parent has yet to collect has ended all the same.
    for pid in "${pids[@]}"; do
      case "$(ps -o stat= -p "$pid" || true)" in ""|Z*) ;; *) alive=yes ;; esac
    done
    [ -n "$alive" ] || return 0
    sleep 0.1
  done
  echo "pw5150.sh: $what ${names[*]} did not end within 10 seconds; nothing was removed" >&2
  exit 1
}

# groupdel keeps the group's line in its backups (/etc/group-, /etc/gshadow-):
# a group the install added leaves none there either. sed -i writes a file
# anew with its mode and owner, and never through a link.
forget_group_backups() {
  local backup
  for backup in /etc/group- /etc/gshadow-; do
    if [ -f "$system_root$backup" ] && [ ! -L "$system_root$backup" ]; then
      on_system sed -i '/^scanner:/d' "$system_root$backup"
    fi
  done
}

uninstall_stack() {
  local prefix="" kind path rec_prefix="" group="" instance listing status=0
  local -a options=() files=() state=() folders=()
  prefix="$(prefix_option uninstall "$prefix" "$@")"
  install_root
  if [ ! -f "$record" ]; then
    echo "Nothing is installed: $record, the record of what ./pw5150.sh install made, is not there."
    return 0
  fi
  quiet_build "$preset" "the uninstall" --target pw5150-install-record
  # Everything is checked before anything goes: a record that does not match
  # what is there, or that names anything the install does not make, removes
  # nothing. The check says what goes, in order, each kind and path ending
  # with a NUL byte, read back from a file as it was printed: a command
  # substitution drops NUL bytes and `read` a line's last tab, and a path so
  # changed would name a file the check never looked at.
  options=(--build "$build_id" --print0)
  if [ -n "$prefix" ]; then options+=(--prefix "$prefix"); fi
  if [ -n "$system_root" ]; then options+=(--root "$system_root"); fi
  plan="$(mktemp)"
  trap 'rm -f "$plan"' EXIT
  record_tool check "$record" "${options[@]}" >"$plan" || status=$?
  if [ "$status" -eq 1 ]; then
    {
      echo "pw5150.sh: what is installed does not match $record, so nothing was removed:"
      while IFS= read -r path; do printf '  %s\n' "$path"; done <"$plan"
      echo "A changed file may hold someone's work: keep what you need; ./pw5150.sh install then puts back what it installs, which ./pw5150.sh uninstall removes."
    } >&2
    exit 1
  elif [ "$status" -ne 0 ]; then
    echo "pw5150.sh: $record could not be checked, so nothing was removed" >&2
    exit 1
  fi
  while IFS= read -r -d '' kind && IFS= read -r -d '' path; do
    case "$kind" in
      prefix) rec_prefix="$path" ;;
      file) files+=("$system_root$path") ;;
      state) state+=("$path") ;;
      folder) folders+=("$system_root$path") ;;
      group) group="$path" ;;
    esac
  done <"$plan"
  # The scanners first, as root removes them: their copies, units and bus
  # files go with them. A simulator run from the installed program goes too.
  if [ ${#state[@]} -gt 0 ]; then
    end_programs "the HAL service copies" '^PW5150HS_' "$system_root/var/lib/pw5150/programfiles/"
  fi
  end_programs "the simulated scanners" '^pw5150-simd$' "$system_root$rec_prefix/bin/pw5150-simd"
  if [ ${#state[@]} -gt 0 ]; then
    if ! listing="$(devinstall_of "$rec_prefix" list)"; then
      echo "pw5150.sh: cannot list the installed scanners; nothing was removed" >&2
      exit 1
    fi
    for instance in $(awk '$1 ~ /^[0-9]+$/ { print $1 }' <<<"$listing"); do
      if ! devinstall_of "$rec_prefix" remove --instance "$instance"; then
        echo "pw5150.sh: the scanner $instance stays installed; no installed file was removed" >&2
        exit 1
      fi
    done
  fi
  if [ ${#files[@]} -gt 0 ]; then printf '%s\0' "${files[@]}" | on_system xargs -0 rm -f --; fi
  for path in "${state[@]}"; do on_system rm -rf -- "$system_root$path"; done
  # Deepest first, each only when empty.
  if [ ${#folders[@]} -gt 0 ]; then
    printf '%s\0' "${folders[@]}" | on_system xargs -0 rmdir --ignore-fail-on-non-empty --
  fi
  rm -f "$record"
  echo "Removed from $rec_prefix: ${#files[@]} installed files${state[0]:+, the state folders ${state[*]}} and the folders the install made that were left empty."
  # The group goes with the udev rule that names it, and only when the install made it.
  if [ "$group" = scanner ] && group_exists; then
    if ! group_tool groupdel scanner; then
      echo "pw5150.sh: the group 'scanner' stays (groupdel failed); everything else is removed" >&2
      exit 1
    fi
    forget_group_backups
    echo "Removed the group 'scanner'."
  fi
  if [ -z "$system_root" ] && [ ${#state[@]} -gt 0 ]; then
    if [ -d /run/systemd/system ]; then
      as_root systemctl daemon-reload || true
      as_root systemctl reload dbus || true
    elif [ -S /run/dbus/system_bus_socket ] && command -v dbus-send >/dev/null; then
      as_root dbus-send --system --type=method_call --dest=org.freedesktop.DBus / org.freedesktop.DBus.ReloadConfig || true
    fi
    if command -v udevadm >/dev/null && [ -d /run/udev ]; then as_root udevadm control --reload-rules || true; fi
  fi
}

# Tests of the 64-bit build spend much of their time waiting on a bus, a
# simulated scanner or a child process, so twice as many run as there are
# cores; those of the 32-bit build run under an emulator and keep to one each.
# They run with a temporary folder that only this account enters, as a per-user
# one is (0700), so that a test that puts what another account must reach
# under it fails here as it would for such a user; the user's own stays as it is.
run_tests() {
  local preset="$1" parallel="$jobs" status=0
  [ "$preset" = asan ] && parallel=$((jobs * 2))
  test_tmpdir="$(mktemp -d)"
  chmod 0700 "$test_tmpdir"
  TMPDIR="$test_tmpdir" run_step ctest --preset "$preset" -j "$parallel" || status=$?
  rm -rf "$test_tmpdir"
  test_tmpdir=""
  return "$status"
}

# Runs a step of the test run (a cmake, the ctest) as a background job and
# waits for it: a shell runs a trap only once its foreground command returns,
# so a SIGTERM sent to this shell alone would wait for the step to end. The
# step has a session of its own, so that the end of the run ends all of it
# (ninja and its compilers, ctest and every test it started) as a terminal's
# Ctrl-C reaches a whole foreground job; a background job is no group leader,
# so it keeps the job's process id through setsid. Its input is this shell's.
run_step() {
  local status=0
  setsid "$@" <&0 &
  step_pid=$!
  wait "$step_pid" || status=$?
  step_pid=""
  return "$status"
}

# Whatever ends the test run (done, failed, Ctrl-C, SIGTERM) ends its running
# step and the 32-bit build still running beside it, and removes the tests'
# temporary folder. A background job of a script ignores SIGINT, so each gets
# SIGTERM. The run ends after the step, so that the step's last lines (ninja's
# "build stopped") come before it ends, as they did with the step in front.
end_test_run() {
  if [ -n "${step_pid:-}" ]; then
    kill -TERM -- "-$step_pid" 2>/dev/null || true
  fi
  if [ -n "${x86_build_pid:-}" ]; then
    kill -TERM -- "-$x86_build_pid" 2>/dev/null || true
  fi
  if [ -n "${step_pid:-}" ]; then wait "$step_pid" 2>/dev/null || true; fi
  if [ -n "${test_tmpdir:-}" ]; then rm -rf "$test_tmpdir"; fi
}

# Becomes a command in a session of its own, so that the end of the run ends
# all of it: started as a background job, which is no group leader, it keeps
# the job's process id through setsid and each exec. It runs at the lowest
# priority the kernel gives. With autogroup scheduling each session is a group
# that weighs against the others by the group's own nice value, whatever its
# processes' are: the group's is set to 19 (a write only root may make faster
# than ten a second, so it is tried again). Its processes run as SCHED_IDLE,
# below any nice value, where the kernel has no autogroups.
lowest_priority_session() {
  exec setsid bash -c '
    if [ -e /proc/self/autogroup ]; then
      for try in 1 2 3 4 5; do
        echo 19 2>/dev/null >/proc/self/autogroup && break
        sleep 0.2
      done
    fi
    exec chrt --idle 0 nice -n 19 "$@"' lowest-priority "$@"
}

# Every test: the 64-bit half (asan) and the 32-bit half (x86), each built and
# run whatever became of the other, and a last word on each. The 32-bit build
# runs beside the 64-bit tests at the lowest priority: it takes the time those
# tests leave while they wait, and gives it back the moment one runs.
test_all() {
  local asan="passed" x86="passed" x86_log x86_built=yes
  x86_build_pid="" test_tmpdir="" step_pid=""
  trap end_test_run EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  x86_log="build/x86-beside-asan-tests.log"
  mkdir -p build
  if build asan run_step; then
    echo "pw5150.sh: building build/x86 beside the 64-bit tests (lowest priority; its output: $x86_log)"
    lowest_priority_session "$here/pw5150.sh" build x86 >"$x86_log" 2>&1 </dev/null &
    x86_build_pid=$!
    run_tests asan || asan="failed"
    # Still building: the lowest priority would now starve it behind whatever
    # else the machine runs, and only root may raise it again, so it ends and
    # ninja goes on at the usual priority from where it stopped.
    if kill -0 "$x86_build_pid" 2>/dev/null; then
      kill -TERM -- "-$x86_build_pid" 2>/dev/null || true
      wait "$x86_build_pid" || true
      x86_build_pid=""
      echo "pw5150.sh: the 64-bit tests are done; build/x86 goes on at the usual priority"
      build x86 run_step || x86_built=""
    else
      if ! wait "$x86_build_pid"; then x86_built=""; fi
      x86_build_pid=""
      if [ -n "$x86_built" ]; then
        echo "pw5150.sh: build/x86 built beside the 64-bit tests ($(tail -n 1 "$x86_log"))"
      else
        cat "$x86_log"
      fi
    fi
  else
    asan="not run: build/asan did not build"
    build x86 run_step || x86_built=""
  fi
  if [ -n "$x86_built" ]; then
    run_tests x86 || x86="failed"
  else
    x86="not run: build/x86 did not build"
  fi
  echo "pw5150.sh: 64-bit tests under ASan/UBSan (build/asan): $asan"
  echo "pw5150.sh: 32-bit tests under qemu-user (build/x86): $x86"
  [ "$asan" = passed ] && [ "$x86" = passed ]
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

# The scan's help: what the wrapper runs, then the options of the client,
# which it passes on.
scan_usage() {
  command_usage scan
  "build/$preset/tools/scan/pw5150-scan" --help | sed -n '/^  --/,$p'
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
# The build tree of the scan and the install; tests of this script point it at
# the preset they run in.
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
    test_all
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
      quiet_build "$preset" "the scan" --target pw5150-scan --target pw5150-devinstall --target PW5150HS --target PW5150IP
    else
      quiet_build "$preset" "the scan" --target pw5150-scan
    fi
    if asks_help "$@"; then scan_usage; exit 0; fi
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
  uninstall)
    if asks_help "$@"; then command_usage uninstall; exit 0; fi
    uninstall_stack "$@"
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
