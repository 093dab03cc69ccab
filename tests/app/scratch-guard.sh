#!/bin/sh
# The self-test and the snapshots start a library of their own and remove only what
# they made. On the library a running Folby works on they stop at its lock before
# anything else (status 1); on a library they find (one they didn't make, or the
# user's real one reached through a link) they are refused (status 2). Either way the
# library's files stay as they were and the fixture folder stays empty.
# Usage: scratch-guard.sh FOLBY
set -u
folby=$1
scratch=$(mktemp -d)
first=
trap '[ -n "$first" ] && { kill "$first" 2>/dev/null; wait "$first" 2>/dev/null; }; rm -rf "$scratch"' EXIT
# The user's real data folder, as the tools see it: $XDG_DATA_HOME/app.folby.Folby.
export XDG_DATA_HOME="$scratch/share" QT_LOGGING_RULES="folby.ui.info=true"
status=0
fail() { echo "$*"; status=1; }
# Each file of the library in $1 with its inode and checksum (a file removed and made
# again shows).
state() {
    for f in "$1/Folby.sqlite" "$1/Folby.sqlite-wal" "$1/Folby.sqlite-shm"; do
        if [ -e "$f" ]; then echo "$(basename "$f") $(stat -c %i "$f") ${2:+$(cksum <"$f")}"; else echo "$f absent"; fi
    done
}
# Runs a tool on data folder $1 with an empty home; its status in $rc, its output in tool.log.
run() {
    data=$1; shift
    rm -rf "$scratch/empty" "$scratch/shots" && mkdir -p "$scratch/empty"
    FOLBY_DATA_DIR="$data" FOLBY_HOME="$scratch/empty" FOLBY_ROOTS= timeout 120 "$folby" "$@" >"$scratch/tool.log" 2>&1
    rc=$?
    [ -z "$(ls -A "$scratch/empty")" ] || fail "$*: wrote into the fixture folder"
}

# 1. The library of a running Folby, with a file indexed.
lib="$scratch/lib"
mkdir -p "$scratch/docs" "$scratch/apphome"
echo notes >"$scratch/docs/notes.txt"
FOLBY_DATA_DIR="$lib" FOLBY_HOME="$scratch/apphome" FOLBY_ROOTS="$scratch/docs" "$folby" >"$scratch/first.log" 2>&1 &
first=$!
i=0
until grep -q "listening for later starts" "$scratch/first.log" && [ -e "$lib/Folby.sqlite-wal" ]; do
    i=$((i + 1))
    if [ $i -gt 600 ] || ! kill -0 "$first" 2>/dev/null; then
        echo "the running Folby never got ready"; cat "$scratch/first.log"; exit 1
    fi
    sleep 0.1
done
before=$(state "$lib")
for tool in --selftest --snapshot; do
    if [ "$tool" = --snapshot ]; then run "$lib" --snapshot "$scratch/shots" --only settings; else run "$lib" --selftest; fi
    if [ $rc -ne 1 ] || ! grep -q "Another Folby.* is using this library" "$scratch/tool.log"; then
        fail "$tool on a held library: status $rc, expected 1 and the lock's message"; cat "$scratch/tool.log"
    fi
    [ "$(state "$lib")" = "$before" ] || fail "$tool touched the held library: $before -> $(state "$lib")"
done
kill "$first"; wait "$first" 2>/dev/null; first=

# 2. The same library, nobody on it now: not one the tools made.
before=$(state "$lib" sum)
run "$lib" --selftest
if [ $rc -ne 2 ] || ! grep -q "holds a library the tools didn't make" "$scratch/tool.log"; then
    fail "self-test on a found library: status $rc, expected 2 and a refusal"; cat "$scratch/tool.log"
fi
[ "$(state "$lib" sum)" = "$before" ] || fail "the self-test changed a found library"

# 3. The user's real library, reached through a link to it or to a folder above it.
real="$XDG_DATA_HOME/app.folby.Folby"
mkdir -p "$XDG_DATA_HOME" && mv "$lib" "$real"
ln -s "$real" "$scratch/to-library"
ln -s "$XDG_DATA_HOME" "$scratch/to-share"
before=$(state "$real" sum)
for data in "$scratch/to-library" "$scratch/to-share/app.folby.Folby"; do
    for tool in --selftest --snapshot; do
        if [ "$tool" = --snapshot ]; then run "$data" --snapshot "$scratch/shots" --only settings; else run "$data" --selftest; fi
        if [ $rc -ne 2 ] || ! grep -q "must name scratch folders" "$scratch/tool.log"; then
            fail "$tool through $data: status $rc, expected 2 and a refusal"; cat "$scratch/tool.log"
        fi
        [ "$(state "$real" sum)" = "$before" ] || fail "$tool through $data changed the real library"
    done
done
[ $status -eq 0 ] && echo "no library touched"
exit $status
