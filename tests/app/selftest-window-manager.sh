#!/bin/sh
# The self-test on a real X server with a window manager (openbox on a private Xvfb):
# windows take the keyboard only once the window manager has activated them, so a step
# that types before its field holds the keyboard fails here where offscreen it passes.
# Usage: selftest-window-manager.sh FOLBY
set -u
folby=$1
. "$(dirname "$0")/x-session.sh"
scratch=$(mktemp -d)
cleanup() {
    for pid in $x_wm $x_server; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    rm -rf "$scratch"
}
trap cleanup EXIT
start_x_session 1600x1000 "$scratch" || exit 1
export QT_QPA_PLATFORM=xcb
"$folby" --selftest
