# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the posix-threads compilers, which
# give the framework std::thread). Programs come from the host; libraries and headers from the
# MinGW prefix and from VELLMOR_WINDOWS_DEPS (the codec and image libraries built by
# scripts/build-windows-deps.sh); packages from both, so that Debian's JUCE package is found.
# Built programs run under Wine (wine-run.sh) where the build or the tests start them.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingwTriple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingwTriple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingwTriple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingwTriple}-windres)
set(CMAKE_AR ${mingwTriple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${mingwTriple}-gcc-ranlib-posix CACHE FILEPATH "")

# try_compile projects read this file again and need the same folders.
set(VELLMOR_WINDOWS_DEPS "" CACHE PATH "Prefix of the statically built Windows libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELLMOR_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${mingwTriple})
if(VELLMOR_WINDOWS_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH "${VELLMOR_WINDOWS_DEPS}")
endif()
# pkg-config reads the Windows libraries' files only, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${VELLMOR_WINDOWS_DEPS}/lib/pkgconfig:/usr/${mingwTriple}/lib/pkgconfig")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
