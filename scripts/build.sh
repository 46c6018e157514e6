#!/usr/bin/env bash
# Configures and builds everything (the VST3 bundle, the standalone program, tests, benchmarks)
# into build/ (or the folder given as the first argument; further arguments go to CMake). JUCE is
# compiled once, through ccache. VELLMOR_BUILD_TARGETS limits the build to the targets it names.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true

export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="time_macros,pch_defines,include_file_mtime,include_file_ctime"
# Sanitizer builds carry line tables; the folder they were built in must not split the cache.
export CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" > /dev/null
# shellcheck disable=SC2086
cmake --build "$build" ${VELLMOR_BUILD_TARGETS:+--target $VELLMOR_BUILD_TARGETS}
