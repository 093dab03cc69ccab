#!/bin/sh
# The self-test on a real X server with a window manager (openbox on a private Xvfb):
# windows take the keyboard only once the window manager has activated them, so a step
# that types before its field holds the keyboard fails here where offscreen it passes.
# Usage: selftest-window-manager.sh FOLBY
set -u
folby=$1
for tool in Xvfb openbox xprop; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
scratch=$(mktemp -d)
server= wm=
cleanup() {
    for pid in $wm $server; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    rm -rf "$scratch"
}
trap cleanup EXIT
# A display number of our own: the first whose lock file is free.
n=90
while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
server=$!
export DISPLAY=":$n"
# Waits up to ten seconds for a condition (a shell command).
until_true() {
    i=0
    until eval "$1" >/dev/null 2>&1; do
        i=$((i + 1))
        [ $i -gt 100 ] && return 1
        sleep 0.1
    done
}
until_true 'xprop -root >/dev/null' || { echo "no X server"; cat "$scratch/xvfb.log"; exit 1; }
openbox >"$scratch/openbox.log" 2>&1 &
wm=$!
until_true 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || { echo "no window manager"; exit 1; }
export QT_QPA_PLATFORM=xcb
"$folby" --selftest
