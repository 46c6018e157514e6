#!/usr/bin/env bash
# Sets up the machine, builds Vellmor and runs every test:
#   1. the normal build and the whole test suite;
#   2. the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the thread stress tests under ThreadSanitizer;
#   4. every libFuzzer target for a bounded time (FUZZ_SECONDS, default 60) from generated seeds;
#   5. the Windows deliverables cross-built with MinGW-w64 and the whole suite under Wine.
# `scripts/test.sh --quick` runs step 1 only.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/setup.sh"

section() { printf '\n==== %s ====\n' "$*"; }

# Every stage stops the script on its first failure; the passes are added up for the last line.
passed=0
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
count_ctest() {
    local n
    n="$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)"
    passed=$((passed + ${n:-0}))
}

# The window tests need a display: every suite that holds them runs under a virtual X server of its
# own (tests that need no display pass without one too).
with_display() { xvfb-run -a "$@"; }

section "Build and test"
"$root/scripts/build.sh" "$root/build"
with_display ctest --test-dir "$root/build" --output-on-failure -j "$jobs" | tee "$log"
count_ctest

if [ "${1:-}" = "--quick" ]; then
    printf '\n%d passed, 0 failed\n' "$passed"
    exit 0
fi

section "AddressSanitizer and UndefinedBehaviorSanitizer"
VELLMOR_BUILD_TARGETS=VellmorTests "$root/scripts/build.sh" "$root/build-asan" -DVELLMOR_SANITIZE=address,undefined
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    with_display ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" | tee "$log"
count_ctest

section "ThreadSanitizer"
VELLMOR_BUILD_TARGETS=VellmorTests "$root/scripts/build.sh" "$root/build-tsan" -DVELLMOR_SANITIZE=thread
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" -R 'ThreadStress' | tee "$log"
count_ctest

section "Fuzzing"
"$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-60}" | tee "$log"
passed=$((passed + $(grep -c ' executions$' "$log" || true)))

section "Windows: cross-build and the suite under Wine"
"$root/scripts/build-windows.sh" "$root/build-windows"
"$root/scripts/test-windows.sh" "$root/build-windows" | tee "$log"
count_ctest

printf '\n%d passed, 0 failed\n' "$passed"
