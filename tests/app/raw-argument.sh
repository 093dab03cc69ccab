#!/bin/sh
# An argument whose bytes aren't valid text ("shots\377") is refused with a clear
# line and status 2; the folder its decoded name would give ("shots\357\277\275",
# U+FFFD) is never written, for the application and for the bench alike. So is a
# data folder or home named by the environment in such bytes, and a folder to index:
# the application started with such FOLBY_ROOTS ends at once, no root recorded.
# Usage: raw-argument.sh FOLBY FOLBY-BENCH
set -u
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export FOLBY_DATA_DIR="$scratch/data" FOLBY_HOME="$scratch/home" FOLBY_ROOTS=
mkdir -p "$FOLBY_HOME"
raw=$(printf '%s/shots\377' "$scratch")
other=$(printf '%s/shots\357\277\275' "$scratch")
status=0
for run in "$1 --snapshot" "$2 gen"; do
    $run "$raw" >"$scratch/out.log" 2>&1
    rc=$?
    if [ $rc -ne 2 ]; then
        echo "$run: status $rc, expected 2"; cat "$scratch/out.log"; status=1
    fi
    if ! grep -q "isn't valid text" "$scratch/out.log"; then
        echo "$run: no clear refusal"; cat "$scratch/out.log"; status=1
    fi
    if [ -e "$other" ] || [ -e "$raw" ]; then
        echo "$run: a folder was written"; status=1
    fi
done
for variable in FOLBY_DATA_DIR FOLBY_HOME; do
    env "$variable=$raw" $1 --snapshot "$scratch/shots" --only settings >"$scratch/out.log" 2>&1
    rc=$?
    if [ $rc -ne 2 ] || ! grep -q "$variable .*isn't valid text" "$scratch/out.log"; then
        echo "$variable: status $rc, expected 2 and a clear refusal"; cat "$scratch/out.log"; status=1
    fi
    if [ -e "$other" ] || [ -e "$raw" ] || [ -e "$scratch/shots" ]; then
        echo "$variable: a folder was written"; status=1
    fi
done
# The folder the decoded name gives holds a decoy the index must never see.
mkdir -p "$other" && echo decoy >"$other/decoy.txt"
FOLBY_ROOTS="$raw" timeout 30 $1 >"$scratch/out.log" 2>&1
rc=$?
if [ $rc -ne 2 ] || ! grep -q "FOLBY_ROOTS .*isn't valid text" "$scratch/out.log"; then
    echo "FOLBY_ROOTS: status $rc, expected 2 and a clear refusal"; cat "$scratch/out.log"; status=1
fi
if [ -e "$FOLBY_DATA_DIR/Folby.sqlite" ]; then
    echo "FOLBY_ROOTS: the library was opened"; status=1
fi
exit $status
