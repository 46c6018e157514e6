# JUCE comes from Debian's juce-modules-source package. Debian's JUCE uses the system codec
# libraries, but its CMake files do not link FLAC and Vorbis: that is done here.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
if(WIN32)
    # JUCE's CMake files add the image libraries and zlib on Linux only. Every library is static
    # (scripts/build-windows-deps.sh), and so are the C and C++ runtimes: the deliverables need
    # nothing but Windows' own DLLs.
    pkg_check_modules(VELLMOR_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg libpng libjpeg zlib)
    target_compile_definitions(PkgConfig::VELLMOR_CODECS INTERFACE FLAC__NO_DLL)
    add_link_options(-static)
else()
    pkg_check_modules(VELLMOR_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
endif()
