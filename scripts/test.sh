#!/usr/bin/env bash
# Sets up the machine, builds Vellmor and runs every test:
#   1. the normal build and the whole test suite;
#   2. the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, built with clang
#      (but for the tests of the built plug-in and program, which instrumented builds do not
#      build);
#   3. the thread stress tests under ThreadSanitizer;
#   4. every libFuzzer target for a bounded time (FUZZ_SECONDS, default 60) from generated seeds,
#      built in the same sanitizer build as step 2;
#   5. the Windows deliverables cross-built with MinGW-w64 and the whole suite under Wine, where a
#      failed test runs once more (scripts/test-windows.sh). No Linux stage reruns a test.
# `scripts/test.sh --quick` runs step 1 only.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/setup.sh"

section() { printf '\n==== %s ====\n' "$*"; }

# Every stage stops the script on its first failure; its passed and skipped tests are told at its
# end and added up for the last line.
passed=0
skipped=0
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# Counts a stage's tests from ctest's line for each (the last one, where a test ran twice).
count_ctest() {
    local counts
    counts="$(awk '
        / Test +#[0-9]+: / {
            line = $0
            sub(/.* Test +#[0-9]+: /, "", line)
            name = line; sub(/ .*/, "", name)
            if (line ~ /\*\*\*Skipped|\*\*\*Not Run \(Disabled\)/) status[name] = "skipped"
            else if (line ~ / Passed /) status[name] = "passed"
            else status[name] = "failed"
        }
        END {
            p = 0; s = 0
            for (n in status) { if (status[n] == "passed") p++; else if (status[n] == "skipped") s++ }
            print p, s
        }' "$log")"
    add_counts "$1" ${counts}
}
add_counts() {
    printf '\n%s: %d passed, %d skipped\n' "$1" "$2" "$3"
    passed=$((passed + $2))
    skipped=$((skipped + $3))
}

# The window tests need a display: every suite that holds them runs under a virtual X server of its
# own (tests that need no display pass without one too).
with_display() { xvfb-run -a "$@"; }

section "Build and test"
"$root/scripts/build.sh" "$root/build"
with_display ctest --test-dir "$root/build" --output-on-failure -j "$jobs" | tee "$log"
count_ctest "Build and test"

if [ "${1:-}" = "--quick" ]; then
    printf '\n%d passed, 0 failed, %d skipped\n' "$passed" "$skipped"
    exit 0
fi

section "AddressSanitizer and UndefinedBehaviorSanitizer"
"$root/scripts/build-asan.sh" "$root/build-asan"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    with_display ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" | tee "$log"
count_ctest "AddressSanitizer and UndefinedBehaviorSanitizer"

section "ThreadSanitizer"
VELLMOR_BUILD_TARGETS=VellmorTests "$root/scripts/build.sh" "$root/build-tsan" -DVELLMOR_SANITIZE=thread
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" -R 'ThreadStress' | tee "$log"
count_ctest "ThreadSanitizer"

section "Fuzzing"
"$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-60}" | tee "$log"
add_counts "Fuzzing" "$(grep -c ' executions$' "$log" || true)" 0

section "Windows: cross-build and the suite under Wine"
"$root/scripts/build-windows.sh" "$root/build-windows"
"$root/scripts/test-windows.sh" "$root/build-windows" | tee "$log"
count_ctest "Windows under Wine"
second_runs="$(grep '^Passed only on their second run:' "$log" || true)"
[ -z "$second_runs" ] || printf '%s\n' "$second_runs"

printf '\n%d passed, 0 failed, %d skipped\n' "$passed" "$skipped"
