#!/bin/sh
# The self-test with the clock at the hours that break date code: started five minutes
# after midnight, or started ten seconds before midnight so the day changes during the
# run (after the fixture is written, while its files are indexed and checked).
# The clock is set in the past (yesterday, the day before), so the files the system
# itself stamps while the test runs are never dated before the fixture's.
# Usage: selftest-clock.sh FOLBY after-midnight|across-midnight
set -u
folby=$1
case "$2" in
    after-midnight) start=$(date -d 'yesterday 00:05:00' '+%Y-%m-%d %H:%M:%S') ;;
    across-midnight) start=$(date -d '2 days ago 23:59:50' '+%Y-%m-%d %H:%M:%S') ;;
    *) echo "usage: $0 FOLBY after-midnight|across-midnight" >&2; exit 2 ;;
esac
command -v faketime >/dev/null || { echo "faketime is missing (scripts/install-deps.sh installs it)"; exit 1; }
echo "clock set to $start ($(date '+%Z'))"
# Only the wall clock moves: timers and waits keep the real monotonic clock.
FAKETIME_DONT_FAKE_MONOTONIC=1 exec faketime "$start" "$folby" --selftest
