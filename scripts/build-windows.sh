#!/usr/bin/env bash
# Cross-builds the Windows deliverables with Debian's MinGW-w64 into build-windows/ (or the folder
# given as the first argument; further arguments go to CMake):
#   plugin/Vellmor_artefacts/Release/Standalone/Vellmor.exe
#   plugin/Vellmor_artefacts/Release/VST3/Vellmor.vst3/Contents/x86_64-win/Vellmor.vst3
# and the test program tests/VellmorTests.exe, which runs under Wine (scripts/test-windows.sh).
# Everything is linked statically: the programs need only Windows' own DLLs.
set -euo pipefail

# shellcheck source=windows-build-folder.sh
source "$(dirname "$0")/windows-build-folder.sh"

"$root/scripts/setup.sh" windows
"$root/scripts/build-windows-deps.sh" "$build"

"$root/scripts/build.sh" "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" \
    -DVELLMOR_WINDOWS_DEPS="$build/deps/prefix" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
    -DVELLMOR_BUILD_BENCHMARKS=OFF "$@"
