#!/bin/sh
# Folby's windows under a window manager (openbox on a private X server of a laptop's size):
# - the main window's first size (1300 × 840) is cut to the screen, its frame included;
# - a second start while the main window is minimised restores it and makes it active;
# - Settings opened over a main window at the screen's bottom edge lies wholly on the
#   screen, the window manager's frame included.
# Usage: window-manager.sh FOLBY
set -u
folby=$1
command -v xdotool >/dev/null && command -v xwininfo >/dev/null \
    || { echo "xdotool or xwininfo is missing (scripts/install-deps.sh installs them)"; exit 1; }
. "$(dirname "$0")/x-session.sh"
scratch=$(mktemp -d)
first=
cleanup() {
    for pid in $first $x_wm $x_server; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    rm -rf "$scratch"
}
trap cleanup EXIT
screen_w=1280 screen_h=720
start_x_session ${screen_w}x${screen_h} "$scratch" || exit 1

export FOLBY_DATA_DIR="$scratch/data" FOLBY_HOME="$scratch/home" FOLBY_ROOTS="$scratch/home"
export QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="folby.ui.info=true"
mkdir -p "$FOLBY_HOME"
"$folby" >"$scratch/first.log" 2>&1 &
first=$!
until_true 'grep -q "listening for later starts" "$scratch/first.log"' \
    || { echo "the first start never got ready"; cat "$scratch/first.log"; exit 1; }
main=
# A machine busy with other tests may take its time to map it.
until_true 'main=$(xdotool search --onlyvisible --name "^Folby\$" | head -n 1); [ -n "$main" ]' 30 \
    || { echo "no main window; the visible windows:"; \
        for w in $(xdotool search --onlyvisible --name "."); do xdotool getwindowname "$w"; done; \
        cat "$scratch/first.log"; exit 1; }
main=$(xdotool search --onlyvisible --name "^Folby\$" | head -n 1)
# Whether window $1 lies wholly on the screen, the window manager's frame included.
whole() {
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    [ -n "$extents" ] || return 1
    set -- "$1" $extents
    left=$2 right=$3 top=$4 bottom=$5
    x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $4}')
    y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $4}')
    w=$(xwininfo -id "$1" | awk '/Width:/ {print $2}')
    h=$(xwininfo -id "$1" | awk '/Height:/ {print $2}')
    [ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] && [ $((x + w + right)) -le $screen_w ] \
        && [ $((y + h + bottom)) -le $screen_h ]
}
until_true 'whole "$main"' || { echo "the main window runs off the screen:"; \
    xwininfo -id "$main" | grep -E 'Absolute|Width|Height'; xprop -id "$main" _NET_FRAME_EXTENTS; exit 1; }
echo "main window whole on the screen"
hidden() { xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
active() { xprop -root _NET_ACTIVE_WINDOW | grep -qi "$(printf '0x%x' "$main")"; }

xdotool windowminimize "$main"
until_true hidden || { echo "the window didn't minimise"; exit 1; }
DESKTOP_STARTUP_ID="launcher-1-host_TIME$(date +%s)" timeout 60 "$folby" >"$scratch/second.log" 2>&1
[ $? -eq 0 ] || { echo "the second start failed"; cat "$scratch/second.log"; exit 1; }
until_true '! hidden' || { echo "the window stayed minimised"; exit 1; }
until_true active || { echo "the window isn't active"; xprop -root _NET_ACTIVE_WINDOW; exit 1; }
echo "restored and active"

# Settings over a main window at the bottom edge.
xdotool windowmove "$main" 100 400
xdotool key --window "$main" ctrl+comma
settings=
until_true 'settings=$(xdotool search --onlyvisible --name "^Settings" | head -n 1); [ -n "$settings" ]' \
    || { echo "no Settings window"; exit 1; }
settings=$(xdotool search --onlyvisible --name "^Settings" | head -n 1)
until_true 'whole "$settings"' || { echo "Settings runs off the screen:"; xwininfo -id "$settings" | grep -E 'Absolute|Width|Height'; \
    xprop -id "$settings" _NET_FRAME_EXTENTS; exit 1; }
echo "Settings whole on the screen"
