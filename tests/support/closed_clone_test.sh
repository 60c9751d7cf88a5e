#!/usr/bin/env bash
# Runs cases that run programs as another account as from a clone that only its
# owner enters (as one under /root is): in a mount namespace of its own, the
# source tree (and the build tree, when it lies elsewhere) is covered by a
# folder of mode 0700 that holds what the tree held, so every path stays as it
# was built and root passes, but no other account does.
# usage: closed_clone_test.sh SOURCE_TREE BUILD_TREE PROGRAM FILTER [PROGRAM FILTER...]
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  echo "switching to another account takes root"
  exit 77
fi
if [ $# -lt 4 ] || [ $(($# % 2)) -ne 0 ]; then
  echo "usage: $0 SOURCE_TREE BUILD_TREE PROGRAM FILTER [PROGRAM FILTER...]" >&2
  exit 2
fi

if [ -z "${PW5150_CLOSED_CLONE:-}" ]; then
  if ! unshare --mount --propagation private -- true; then
    echo "cannot make a mount namespace (unshare --mount), in which the clone is closed to other accounts" >&2
    exit 1
  fi
  # Where the trees are kept while covered; empty outside the namespace.
  stashes="$(mktemp -d)"
  status=0
  PW5150_CLOSED_CLONE="$stashes" unshare --mount --propagation private -- "$0" "$@" || status=$?
  rmdir "$stashes"/tree-* 2>/dev/null || true
  rmdir "$stashes" || echo "$stashes is left behind, not empty" >&2
  exit "$status"
fi

source_tree="$(realpath "$1")"
build_tree="$(realpath "$2")"
shift 2

# Covers `tree` with a folder of mode 0700 that holds each of its entries.
close_tree() {
  local tree="$1" stash entry name
  stash="$(mktemp -d "$PW5150_CLOSED_CLONE/tree-XXXXXX")"
  mount --bind "$tree" "$stash"
  mount -t tmpfs -o mode=0700,uid=0,gid=0 pw5150-closed-clone "$tree"
  for entry in "$stash"/* "$stash"/.[!.]* "$stash"/..?*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    name="${entry##*/}"
    if [ -d "$entry" ]; then mkdir "$tree/$name"; else : >"$tree/$name"; fi
    mount --bind "$entry" "$tree/$name"
  done
}

close_tree "$source_tree"
case "$build_tree/" in
  "$source_tree"/*) ;;
  *) close_tree "$build_tree" ;;
esac
# The cover must keep the other account out, or the cases below show nothing.
if setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$build_tree"; then
  echo "the build tree $build_tree is still open to uid 65534: the clone is not closed" >&2
  exit 1
fi

failed=0
while [ $# -gt 0 ]; do
  program="$1" filter="$2"
  shift 2
  echo "== $program --gtest_filter=$filter"
  status=0
  output="$("$program" --gtest_filter="$filter" --gtest_shuffle 2>&1)" || status=$?
  echo "$output"
  # A filter that matches nothing, or cases that skip, would pass without showing anything.
  if [ "$status" -ne 0 ]; then
    echo "FAILED: $program ($filter) ended with $status" >&2
    failed=1
  elif ! grep -q '^\[       OK \]' <<<"$output" || grep -q '^\[  SKIPPED \]' <<<"$output"; then
    echo "FAILED: $program ($filter) ran no case through to its end" >&2
    failed=1
  fi
done
exit "$failed"
