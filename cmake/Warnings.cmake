# Warnings for the system's own sources only. JUCE's own sources, compiled into the same library,
# warn under GCC 12, so they keep the framework's flags and nothing here uses -Werror.
function(vellmor_warn_on_sources)
    set_source_files_properties(${ARGN} DIRECTORY "${PROJECT_SOURCE_DIR}/plugin"
        PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra;-Wno-unused-parameter")
endfunction()

# The same for every source of a test or benchmark target (they compile only their own files).
function(vellmor_warn_on_sources_of target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
