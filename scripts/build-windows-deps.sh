#!/usr/bin/env bash
# Builds the codec and image libraries that the framework links on Windows (FLAC, Ogg, Vorbis, PNG,
# JPEG) as static MinGW libraries from Debian's own source packages, into <build>/deps/prefix
# (default build-windows/deps/prefix). Debian ships a MinGW build of zlib only
# (libz-mingw-w64-dev); the rest is built here. A library already built from the same source
# version is kept, so a rebuild repeats nothing.
set -euo pipefail

# shellcheck source=windows-build-folder.sh
source "$(dirname "$0")/windows-build-folder.sh"
deps="$build/deps"
prefix="$deps/prefix"
toolchain="$root/cmake/x86_64-w64-mingw32.cmake"
jobs="${VELLMOR_JOBS:-$(nproc)}"
mkdir -p "$deps/src" "$prefix"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# `apt-get source` needs the source lists: the binary lists' own mirrors, as deb-src.
ensure_source_lists() {
    if [ -n "$(source_versions flac)" ]; then
        return
    fi
    local list=/etc/apt/sources.list.d/vellmor-deb-src.sources
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$list" > /dev/null
    else
        grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
            | $sudo tee /etc/apt/sources.list.d/vellmor-deb-src.list > /dev/null
    fi
    $sudo apt-get update -qq -o DPkg::Lock::Timeout=600
}

# The source versions the lists offer, newest first.
source_versions() {
    apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV | uniq
}

# Fetches and unpacks the newest version that a mirror really serves (a security update can be
# listed before its source reaches the mirror) into the current folder; prints that version.
fetch_source() {
    local version
    for version in $(source_versions "$1"); do
        if apt-get source -qq "$1=$version" > fetch.log 2>&1; then
            echo "$version"
            return
        fi
        rm -rf -- ./*/ ./*.dsc ./*.tar.* 2> /dev/null || true
    done
    cat fetch.log >&2
    return 1
}

# build_library <source package> <cmake options...>
build_library() {
    local package="$1"
    shift
    local stamp="$deps/$package.built"
    # Built once per build folder and list of options; a new source version needs a clean folder.
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$*" ]; then
        return
    fi

    local work="$deps/src/$package"
    rm -rf "$work"
    mkdir -p "$work"
    local version
    version="$(cd "$work" && fetch_source "$package")" || { echo "No Debian source found for $package" >&2; exit 1; }
    echo "Building $package $version for Windows"
    local source
    source="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)"

    cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELLMOR_WINDOWS_DEPS="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" > "$work/configure.log" 2>&1 \
        || { tail -n 40 "$work/configure.log" >&2; exit 1; }
    cmake --build "$work/build" -j "$jobs" > "$work/build.log" 2>&1 \
        || { tail -n 40 "$work/build.log" >&2; exit 1; }
    cmake --install "$work/build" > "$work/install.log" 2>&1 \
        || { tail -n 40 "$work/install.log" >&2; exit 1; }
    echo "$*" > "$stamp"
}

ensure_source_lists

build_library libogg -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
build_library libvorbis -DBUILD_TESTING=OFF
# MinGW's runtime lacks the stack protector's helpers in a static link, and the headers must not
# declare the library's functions as DLL imports.
build_library flac -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
    -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DINSTALL_PKGCONFIG_MODULES=ON -DWITH_OGG=ON \
    -DWITH_STACK_PROTECTOR=OFF -DCMAKE_C_FLAGS="-DFLAC__NO_DLL"
build_library libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT=/usr/x86_64-w64-mingw32
build_library libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
    -DREQUIRE_SIMD=OFF -DWITH_SIMD=OFF

# The framework compiles its JPEG reader with JPEG_INTERNALS, which needs the library's internal
# header. It includes the library inside a namespace of its own, after windows.h, and names that
# namespace's `boolean`: jconfig.h must declare it even when rpcndr.h already has (the same type,
# unsigned char, as the library was built with).
cp "$(find "$deps/src/libjpeg-turbo" -mindepth 2 -maxdepth 2 -name jpegint.h | head -n 1)" "$prefix/include/"
sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1 /* declared in every scope that includes this file */|' "$prefix/include/jconfig.h"
