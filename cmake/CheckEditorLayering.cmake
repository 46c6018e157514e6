# Checks that the editor's folders include one another one way only: controls/ nothing of curve/ or
# window/, curve/ nothing of window/, and nothing under engine/ anything of editor/.
# Run as: cmake -DSOURCE_DIR=<project root> -P CheckEditorLayering.cmake
set(rules
    "editor/controls>editor/(curve|window)/"
    "editor/curve>editor/window/"
    "engine>editor/")

set(faults "")
foreach(rule IN LISTS rules)
    string(REPLACE ">" ";" parts "${rule}")
    list(GET parts 0 folder)
    list(GET parts 1 forbidden)
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"${forbidden}")
        if(includes)
            file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
            string(APPEND faults "\n  ${name}: ${includes}")
        endif()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "Includes against the editor's layering:${faults}")
endif()
