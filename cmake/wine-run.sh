#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine, in the Wine prefix of its build folder (the
# nearest folder above the program that holds CMakeCache.txt, its wineprefix/), unless WINEPREFIX
# names another. Each run gets a user profile of its own inside the prefix, under a user name that
# starts with "vellmor-scratch-": the test program's user folders come from that profile, and it
# refuses to run in any other.
set -euo pipefail

program="$1"
if [ -z "${WINEPREFIX:-}" ]; then
    folder="$(cd "$(dirname "$program")" && pwd)"
    while [ ! -f "$folder/CMakeCache.txt" ]; do
        [ "$folder" != "/" ] || { echo "wine-run.sh: $program is in no build folder; set WINEPREFIX" >&2; exit 2; }
        folder="$(dirname "$folder")"
    done
    export WINEPREFIX="$folder/wineprefix"
fi
export WINEDEBUG="${WINEDEBUG:--all}"
# No desktop menu entries, and no offer to install Mono or Gecko.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=d;mshtml=d}"
export USER="vellmor-scratch-$$" LOGNAME="vellmor-scratch-$$"

# Wine's own service processes can take over a program's output handles and keep them open as long
# as Wine runs, so that whoever reads the output (ctest) would wait for them: the program writes to
# a file, which is passed on once the program has ended.
output="$(mktemp)"
trap 'rm -f "$output"' EXIT
status=0
wine "$@" < /dev/null > "$output" 2>&1 || status=$?
# Now and then Wine fails to start a program at all under load: it ends at once, having written
# nothing (a test program always writes its first line). Such a start is tried once more.
if [ "$status" -ne 0 ] && [ ! -s "$output" ]; then
    status=0
    wine "$@" < /dev/null > "$output" 2>&1 || status=$?
fi
# On a busy machine Wine's server ends a program whose last thread has gone but whose process
# takes longer than a second to finish, with SIGKILL: a test program that had already reported
# every test passed, and nothing else amiss, has passed.
if [ "$status" -eq 137 ] && grep -q '^\[  PASSED  \]' "$output" && ! grep -q '^\[  FAILED  \]' "$output" &&
    ! grep -q 'left a window on the display' "$output"; then
    echo "(Wine ended the program after it had finished)" >> "$output"
    status=0
fi
cat "$output"
exit $status
