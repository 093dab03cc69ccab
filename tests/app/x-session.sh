# Sourced by the tests that run Folby on a real X server under a window manager.
# start_x_session SIZE LOGS starts a private Xvfb of SIZE (e.g. 1280x720) on a display
# number the server picks itself (so tests running side by side never share one), sets
# DISPLAY, starts openbox on it and waits until it manages windows. The process ids are
# in x_server and x_wm for the caller's cleanup; the logs go to the folder LOGS.
x_server= x_wm=

# Waits for a condition (a shell command): up to ten seconds, or the seconds given second.
until_true() {
    i=0
    tries=$((${2:-10} * 10))
    until eval "$1" >/dev/null 2>&1; do
        i=$((i + 1))
        [ $i -gt $tries ] && return 1
        sleep 0.1
    done
}

start_x_session() {
    for tool in Xvfb openbox xprop; do
        command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)"; return 1; }
    done
    rm -f "$2/display"
    # -noreset: by default the server starts afresh each time its last client leaves (as
    # each xprop below does) and refuses a connection that comes meanwhile: openbox's.
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$2/display" \
        >"$2/xvfb.log" 2>&1 &
    x_server=$!
    until_true "[ -s '$2/display' ]" || { echo "no X server"; cat "$2/xvfb.log"; return 1; }
    DISPLAY=":$(cat "$2/display")"
    export DISPLAY
    until_true 'xprop -root' || { echo "no X server on $DISPLAY"; cat "$2/xvfb.log"; return 1; }
    openbox >"$2/openbox.log" 2>&1 &
    x_wm=$!
    until_true 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' \
        || { echo "no window manager"; cat "$2/openbox.log"; return 1; }
}
