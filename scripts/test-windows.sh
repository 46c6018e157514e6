#!/usr/bin/env bash
# Runs the cross-built test suite (scripts/build-windows.sh) under Wine on a virtual X server:
#   scripts/test-windows.sh [build folder] [ctest arguments...]
# The Wine prefix lives in <build>/wineprefix and is made on first use. Every test process runs
# with a scratch user profile of its own (cmake/wine-run.sh), inside a Wine virtual desktop: there
# Wine manages the windows itself, so that a window brought to the front becomes the foreground
# window as on Windows (on a bare X server without a window manager none does).
# Wine stands in for Windows here and is not the product: as a last guard against its own hiccups,
# a test that failed runs once more, and every test that passed only then is named at the end.
set -euo pipefail

# shellcheck source=windows-build-folder.sh
source "$(dirname "$0")/windows-build-folder.sh"
jobs="${VELLMOR_JOBS:-$(nproc)}"

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"

if [ ! -f "$WINEPREFIX/.vellmor-ready" ]; then
    rm -rf "$WINEPREFIX"
    # Wine links the profile's Documents and Desktop to the Linux home: give it one of its own.
    mkdir -p "$build/winehome"
    HOME="$build/winehome" wineboot -i > /dev/null 2>&1
    HOME="$build/winehome" wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f > /dev/null 2>&1
    HOME="$build/winehome" wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1920x1080 /f \
        > /dev/null 2>&1
    # A program that crashes ends there and then, instead of waiting in Wine's debugger.
    HOME="$build/winehome" wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Debugger /f > /dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.vellmor-ready"
fi

# The virtual desktop is started before the tests, apart from them: a desktop that a test process
# started would hold that test's output open (and so keep ctest waiting for it) until the last
# window of the whole run had gone. Whatever the tests leave running in the prefix ends with it.
if [ "${VELLMOR_ON_DISPLAY:-}" != 1 ]; then
    VELLMOR_ON_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build" "$@"
fi
wine explorer /desktop=Default,1920x1080 < /dev/null > /dev/null 2>&1 &
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" || status=$?
failed_log="$build/Testing/Temporary/LastTestsFailed.log"
if [ "$status" -ne 0 ] && [ -s "$failed_log" ]; then
    first_failures="$(cut -d: -f2- "$failed_log")"
    printf '\n==== The failed tests once more ====\n'
    status=0
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --rerun-failed "$@" || status=$?
    still_failing=""
    [ "$status" -eq 0 ] || still_failing="$(cut -d: -f2- "$failed_log")"
    printf '\nPassed only on their second run:'
    while read -r name; do
        grep -qxF "$name" <<< "$still_failing" || printf ' %s' "$name"
    done <<< "$first_failures"
    printf '\n'
fi
wineserver -k 2> /dev/null || true
exit $status
