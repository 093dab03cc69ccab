#!/bin/sh
# Every tool takes the library's lock before it opens a library. While a running Folby
# works on one, the benches that open it stop at once with the lock's message; when
# something else than a plain file stands in the lock's place, neither the application
# nor a bench opens the library, and without a display the application says why on
# its standard error instead of waiting on a dialog nobody sees.
# Usage: held-library.sh FOLBY FOLBY-BENCH
set -u
folby=$1
bench=$2
scratch=$(mktemp -d)
first=
trap '[ -n "$first" ] && { kill "$first" 2>/dev/null; wait "$first" 2>/dev/null; }; rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/share" QT_LOGGING_RULES="folby.ui.info=true"
status=0
fail() { echo "$*"; status=1; }
state() {
    for f in "$1/Folby.sqlite" "$1/Folby.sqlite-wal" "$1/Folby.sqlite-shm"; do
        if [ -e "$f" ]; then echo "$(basename "$f") $(stat -c %i "$f")"; else echo "$f absent"; fi
    done
}

# 1. Held by a running Folby.
lib="$scratch/lib"
mkdir -p "$scratch/docs" "$scratch/home"
echo notes >"$scratch/docs/notes.txt"
FOLBY_DATA_DIR="$lib" FOLBY_HOME="$scratch/home" FOLBY_ROOTS="$scratch/docs" "$folby" >"$scratch/first.log" 2>&1 &
first=$!
i=0
until grep -q "listening for later starts" "$scratch/first.log"; do
    i=$((i + 1))
    if [ $i -gt 600 ] || ! kill -0 "$first" 2>/dev/null; then
        echo "the running Folby never got ready"; cat "$scratch/first.log"; exit 1
    fi
    sleep 0.1
done
before=$(state "$lib")
for run in "live --data $lib --ops 1 --seconds 1" "search $scratch/docs --data $lib --runs 1" \
    "app --data $lib --steps 1 --idle 1"; do
    timeout 60 $bench $run >"$scratch/bench.log" 2>&1
    rc=$?
    if [ $rc -ne 1 ] || ! grep -q "Another Folby.* is using this library" "$scratch/bench.log"; then
        fail "bench $run: status $rc, expected 1 and the lock's message"; cat "$scratch/bench.log"
    fi
done
[ "$(state "$lib")" = "$before" ] || fail "a bench touched the held library"
kill -0 "$first" 2>/dev/null || fail "the running Folby ended"
kill "$first"; wait "$first" 2>/dev/null; first=

# 2. A lock file that is a folder, then a link: the library is never opened.
other="$scratch/other"
mkdir -p "$other"
for kind in folder link; do
    data="$scratch/$kind"
    mkdir -p "$data"
    if [ $kind = folder ]; then mkdir "$data/Folby.sqlite.lock"; else ln -s "$scratch/elsewhere" "$data/Folby.sqlite.lock"; fi
    FOLBY_DATA_DIR="$data" FOLBY_HOME="$scratch/home" FOLBY_ROOTS= timeout 60 "$folby" >"$scratch/app.log" 2>&1
    rc=$?
    if [ $rc -ne 1 ] || ! grep -q "lock file .* isn't a plain file" "$scratch/app.log"; then
        fail "application, lock file a $kind: status $rc, expected 1 and a clear message"; cat "$scratch/app.log"
    fi
    timeout 60 $bench search "$scratch/docs" --data "$data" --runs 1 >"$scratch/bench.log" 2>&1
    rc=$?
    if [ $rc -ne 1 ] || ! grep -q "isn't a plain file" "$scratch/bench.log"; then
        fail "bench search, lock file a $kind: status $rc, expected 1 and a clear message"; cat "$scratch/bench.log"
    fi
    [ -e "$data/Folby.sqlite" ] && fail "lock file a $kind: the library was opened"
    [ -e "$scratch/elsewhere" ] && fail "lock file a $kind: written through the link"
done
[ $status -eq 0 ] && echo "no library opened without its lock"
exit $status
