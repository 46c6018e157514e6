#!/usr/bin/env bash
# Builds the AddressSanitizer and UndefinedBehaviorSanitizer build into build-asan/ (or the folder
# given as the first argument) with clang and libFuzzer's coverage: the test program and the fuzz
# targets share it, so the instrumented framework is compiled once for both.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-asan}"

targets="VellmorTests VellmorFuzzSeeds $(cd "$root/tests/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//' | tr '\n' ' ')"
# A folder first configured with another compiler is configured anew.
cache="$build/CMakeCache.txt"
if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$cache"; then
    rm -rf "$cache" "$build/CMakeFiles"
fi
CC=clang CXX=clang++ VELLMOR_BUILD_TARGETS="$targets" "$root/scripts/build.sh" "$build" -DVELLMOR_FUZZ=ON
