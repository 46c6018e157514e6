# Instrumented builds. VELLMOR_SANITIZE takes a -fsanitize list ("address,undefined" or "thread")
# and instruments everything, JUCE included, so that reports point into real code paths.
# VELLMOR_FUZZ (clang only) adds libFuzzer coverage with AddressSanitizer and builds tests/fuzz.

set(VELLMOR_SANITIZE "" CACHE STRING "Sanitizers for an instrumented build, e.g. address,undefined or thread")
option(VELLMOR_FUZZ "Build the libFuzzer targets (clang)" OFF)

if(VELLMOR_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VELLMOR_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    set(VELLMOR_SANITIZE "address,undefined")
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(VELLMOR_SANITIZE)
    add_compile_options(-fsanitize=${VELLMOR_SANITIZE} -fno-omit-frame-pointer -g1)
    add_link_options(-fsanitize=${VELLMOR_SANITIZE})
    if(VELLMOR_SANITIZE MATCHES "undefined")
        # An undefined-behaviour report fails the run instead of scrolling past.
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()
