# The resource table: the embedded files as byte arrays with their resource names, source file
# names and sizes, and the lookups by name. Included, this file offers vellmor_add_resource_table;
# run with -P at build time, it writes the table's source file.
#
# Resource names are given explicitly (they are part of the saved interface), so the table does
# not derive them from the file names the way JUCE's binary-data helper does.

if(CMAKE_SCRIPT_MODE_FILE)
    # Script mode: VELLMOR_RESOURCE_ENTRIES holds "name|path" pairs joined with "*",
    # VELLMOR_RESOURCE_OUTPUT the source file to write.
    string(REPLACE "*" ";" entries "${VELLMOR_RESOURCE_ENTRIES}")

    string(REPEAT "0x..," 32 lineOfBytes)
    set(data "")
    set(names "")
    set(files "")
    set(sizes "")
    set(pointers "")
    set(index 0)
    foreach(entry IN LISTS entries)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 name)
        list(GET parts 1 path)
        get_filename_component(filename "${path}" NAME)
        file(SIZE "${path}" size)
        file(READ "${path}" hex HEX)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
        # Break the initialiser into lines of 32 bytes so that compilers and editors cope.
        string(REGEX REPLACE "(${lineOfBytes})" "\\1\n" hex "${hex}")
        string(APPEND data "static const unsigned char resource${index}[] = {\n${hex}0x00 };\n\n")
        string(APPEND pointers "const char* ${name} = (const char*) resource${index};\nconst int ${name}Size = ${size};\n")
        string(APPEND names "    \"${name}\",\n")
        string(APPEND files "    \"${filename}\",\n")
        string(APPEND sizes "    ${size},\n")
        math(EXPR index "${index} + 1")
    endforeach()

    file(WRITE "${VELLMOR_RESOURCE_OUTPUT}" "// Generated at build time from the files in resources/; edits are overwritten.
#include \"resources/ResourceTable.h\"

namespace BinaryData
{
${data}${pointers}
const char* namedResourceList[] = {
${names}};

const char* originalFilenames[] = {
${files}};

static const char* const resourceData[] = {
")
    foreach(i RANGE 0 ${index})
        if(i LESS index)
            file(APPEND "${VELLMOR_RESOURCE_OUTPUT}" "    (const char*) resource${i},\n")
        endif()
    endforeach()
    file(APPEND "${VELLMOR_RESOURCE_OUTPUT}" "};

static const int resourceSizes[] = {
${sizes}};

namespace
{
// 31-based string hash over the name's bytes as signed chars, wrapping in 32 bits.
unsigned int hashOfName(const char* name)
{
    unsigned int hash = 0;
    while (*name != 0)
        hash = 31u * hash + (unsigned int) (int) (signed char) *name++;
    return hash;
}
} // namespace

const char* getNamedResource(const char* resourceName, int& dataSizeInBytes)
{
    dataSizeInBytes = 0;
    if (resourceName == nullptr || *resourceName == 0)
        return nullptr;

    // The hash alone decides which resource a name means.
    const unsigned int hash = hashOfName(resourceName);
    for (int i = 0; i < namedResourceListSize; ++i)
    {
        if (hashOfName(namedResourceList[i]) == hash)
        {
            dataSizeInBytes = resourceSizes[i];
            return resourceData[i];
        }
    }
    return nullptr;
}

const char* getNamedResourceOriginalFilename(const char* resourceName)
{
    if (resourceName == nullptr)
        return nullptr;

    for (int i = 0; i < namedResourceListSize; ++i)
    {
        const char* a = namedResourceList[i];
        const char* b = resourceName;
        while (*a != 0 && *a == *b)
        {
            ++a;
            ++b;
        }
        if (*a == *b)
            return originalFilenames[i];
    }
    return nullptr;
}
} // namespace BinaryData
")
    return()
endif()

set(VELLMOR_RESOURCE_TABLE_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

# vellmor_add_resource_table(<target> ENTRIES <name> <file> [<name> <file> ...])
# Generates the table into the build tree and adds it to <target>. The header, with the names and
# the lookups, is written at configure time; the bytes are regenerated at build time whenever one
# of the files or this script changes.
function(vellmor_add_resource_table target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENTRIES")
    set(outDir "${CMAKE_CURRENT_BINARY_DIR}/generated/resources")
    set(source "${outDir}/ResourceTable.cpp")

    set(entries "")
    set(files "")
    set(declarations "")
    set(count 0)
    list(LENGTH arg_ENTRIES length)
    math(EXPR last "${length} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET arg_ENTRIES ${i} name)
        list(GET arg_ENTRIES ${j} file)
        get_filename_component(file "${file}" ABSOLUTE)
        list(APPEND entries "${name}|${file}")
        list(APPEND files "${file}")
        string(APPEND declarations "    extern const char* ${name};\n    extern const int ${name}Size;\n\n")
        math(EXPR count "${count} + 1")
    endforeach()
    string(REPLACE ";" "*" joined "${entries}")

    file(CONFIGURE OUTPUT "${outDir}/ResourceTable.h" CONTENT "// Generated from resources/CMakeLists.txt; edits are overwritten.
#pragma once

// The embedded files: the factory clicks and the maker's wordmark.
namespace BinaryData
{
${declarations}    // Resource names and the names of the files they were made from, in table order.
    extern const char* namedResourceList[];
    extern const char* originalFilenames[];
    const int namedResourceListSize = ${count};

    // The bytes of the resource whose name hashes like resourceName, or null with size 0.
    const char* getNamedResource(const char* resourceName, int& dataSizeInBytes);

    // The source file name of the resource with exactly this name, or null.
    const char* getNamedResourceOriginalFilename(const char* resourceName);
} // namespace BinaryData
" @ONLY)

    add_custom_command(OUTPUT "${source}"
        COMMAND "${CMAKE_COMMAND}" "-DVELLMOR_RESOURCE_ENTRIES=${joined}" "-DVELLMOR_RESOURCE_OUTPUT=${source}"
                -P "${VELLMOR_RESOURCE_TABLE_SCRIPT}"
        DEPENDS ${files} "${VELLMOR_RESOURCE_TABLE_SCRIPT}"
        COMMENT "Generating the resource table"
        VERBATIM)

    # The table is plain data: a small object library compiled here and linked into the target.
    add_library(${target}ResourceTable OBJECT "${source}")
    target_include_directories(${target}ResourceTable PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/generated")
    set_target_properties(${target}ResourceTable PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}ResourceTable>)
    target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/generated")
endfunction()
