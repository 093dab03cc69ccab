#!/bin/sh
# --help and --version print and end with status 0; an unknown option prints the
# usage on the error stream and a snapshot size below the window's smallest names that
# smallest, both ending with status 2: none of them opens a window or a
# library (the data folder named stays unmade).
# Usage: options.sh FOLBY
set -u
folby=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export FOLBY_DATA_DIR="$scratch/data" FOLBY_HOME="$scratch/home" FOLBY_ROOTS=
# No display at all: a window could not even be tried.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
status=0
check() { # name expected-status stream pattern command...
    name=$1 want=$2 stream=$3 pattern=$4
    shift 4
    timeout 20 "$@" >"$scratch/out" 2>"$scratch/err"
    rc=$?
    if [ "$rc" -ne "$want" ]; then
        echo "$name: status $rc, expected $want"; cat "$scratch/out" "$scratch/err"; status=1
    fi
    if ! grep -q -- "$pattern" "$scratch/$stream"; then
        echo "$name: \"$pattern\" not on $stream"; cat "$scratch/out" "$scratch/err"; status=1
    fi
    if [ -e "$FOLBY_DATA_DIR" ]; then
        echo "$name: the data folder was made"; status=1
        rm -rf "$FOLBY_DATA_DIR"
    fi
}
check help 0 out "Usage: folby" "$folby" --help
check short-help 0 out "--selftest" "$folby" -h
check version 0 out "^Folby [0-9]" "$folby" --version
check unknown 2 err "unknown option \"--verbose\"" "$folby" --verbose
check unknown-usage 2 err "Usage: folby" "$folby" --snapshot out --bogus
check small-size 2 err "smaller than the window's smallest, 940x600" "$folby" --snapshot out --size 800x500
check small-height 2 err "940x600" "$folby" --snapshot out --size 1440x500
if [ -s "$scratch/out" ]; then echo "unknown option: something on stdout"; status=1; fi
exit $status
