#!/bin/sh
# A second start on a library that a running Folby holds hands its request to that
# process (which shows its window) and ends with status 0; the first goes on.
# Usage: second-start.sh FOLBY
set -u
folby=$1
scratch=$(mktemp -d)
trap 'kill "$first" 2>/dev/null; wait "$first" 2>/dev/null; rm -rf "$scratch"' EXIT
export FOLBY_DATA_DIR="$scratch/data" FOLBY_HOME="$scratch/home" FOLBY_ROOTS=
export QT_LOGGING_RULES="folby.ui.info=true"
mkdir -p "$FOLBY_HOME"

"$folby" >"$scratch/first.log" 2>&1 &
first=$!
# Ready once it listens for later starts (its lock is taken before that).
i=0
until grep -q "listening for later starts" "$scratch/first.log"; do
    i=$((i + 1))
    if [ $i -gt 600 ] || ! kill -0 "$first" 2>/dev/null; then
        echo "the first start never got ready"; cat "$scratch/first.log"; exit 1
    fi
    sleep 0.1
done

timeout 60 "$folby" >"$scratch/second.log" 2>&1
rc=$?
cat "$scratch/second.log"
[ $rc -eq 0 ] || { echo "the second start ended with $rc"; exit 1; }
grep -q "another start handed over its request" "$scratch/first.log" \
    || { echo "the first start never heard of the second"; cat "$scratch/first.log"; exit 1; }
kill -0 "$first" 2>/dev/null || { echo "the first start ended"; exit 1; }
echo "handed over"
