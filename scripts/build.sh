#!/usr/bin/env bash
# Configures and builds everything (the VST3 bundle, the standalone program, tests, benchmarks)
# into build/ (or the folder given as the first argument). JUCE is compiled once, through ccache.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true

export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="time_macros,pch_defines,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" > /dev/null
cmake --build "$build"
