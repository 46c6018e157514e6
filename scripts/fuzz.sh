#!/usr/bin/env bash
# Builds the libFuzzer targets (with clang, in the sanitizer build the test suite shares:
# scripts/build-asan.sh), writes their seed corpora and runs each target for the given number of
# seconds (default 60). Fails on any crash, hang, leak or sanitizer report.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="$root/build-asan"

"$root/scripts/build-asan.sh" "$build"

work="$build/fuzz-run"
rm -rf "$work"
mkdir -p "$work"
export VELLMOR_FUZZ_SCRATCH="$work/scratch"
"$build/tests/fuzz/VellmorFuzzSeeds" "$work/seeds"

# Each target runs its full time on a core of its own: as many at once as there are cores.
jobs="$(nproc)"
targets=()
for target in "$build"/tests/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    targets+=("$target")
    name="$(basename "$target")"
    corpus="$work/corpus/$name"
    mkdir -p "$corpus"
    [ -d "$work/seeds/$name" ] && cp -r "$work/seeds/$name/." "$corpus/"
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    (
        cd "$work"
        result=0
        ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
            "$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            > "$work/$name.log" 2>&1 || result=$?
        echo "$result" > "$work/$name.status"
    ) &
done
wait

status=0
for target in "${targets[@]}"; do
    name="$(basename "$target")"
    printf '%s: ' "$name"
    if [ "$(cat "$work/$name.status" 2> /dev/null)" = 0 ]; then
        grep -E '^stat::number_of_executed_units' "$work/$name.log" | awk '{print $2 " executions"}'
    else
        status=1
        echo "FAILED"
        tail -n 60 "$work/$name.log"
    fi
done
exit $status
