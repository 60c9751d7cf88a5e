# Module resources: files embedded in a program or shared library at build time.
#
# pw_embed_resource(<target> TYPE <name or number> ID <number> FILE <path>)
#   Embeds the file's bytes, exactly, followed by one NUL that the size does not
#   count. TYPE is a number (1..65535, e.g. 2 for a bitmap) or a name of letters,
#   digits and '_' (XML, REGISTRY, TYPELIB); names compare case-insensitively.
#   Type 6 is the string table's: use pw_embed_string_table for it.
#
# pw_embed_string_table(<target> FILE <path>)
#   The module's string table: a UTF-8 text file, one string a line written as
#   "<id><TAB><text>" (id 0..65535, the text taken as it stands, no escapes);
#   blank lines and lines starting with '#' are skipped.
#
# Both take a program, shared library or module library, and must be called in
# the directory that defines it. Every such module gets its own resource table
# (see platform/include/platform/resources/resource_module.h): code in the module
# finds its own resources, and others find them through the module's handle.
#
# The same file, run as a script (cmake -P), writes one resource's source file.

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED PW_RES_OUT)
  # Build step: one embedded resource as a C++ source file.
  file(READ "${PW_RES_IN}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," 16 row)
  string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
  if(PW_RES_TYPE_NAME STREQUAL "")
    set(type_name "nullptr")
  else()
    set(type_name "\"${PW_RES_TYPE_NAME}\"")
  endif()
  file(WRITE "${PW_RES_OUT}.tmp"
"// Generated from ${PW_RES_IN} at build time: do not edit.
#include <platform/resources/embedded_resource.h>

namespace {
// Aligned so that UTF-16 text and records can be read in place; the NUL after
// the file's bytes lets text be read as a C string.
alignas(16) const std::uint8_t kBytes[] = {
    ${bytes}0x00};
}  // namespace

namespace pw::platform::resources_detail {
PW_RESOURCE_HIDDEN extern const EmbeddedResource ${PW_RES_SYMBOL};
const EmbeddedResource ${PW_RES_SYMBOL} = {${PW_RES_TYPE_NUMBER}u, ${PW_RES_ID}u, ${type_name}, kBytes, ${size}u};
}  // namespace pw::platform::resources_detail
")
  file(RENAME "${PW_RES_OUT}.tmp" "${PW_RES_OUT}")
  return()
endif()

include_guard(GLOBAL)

function(_pw_embed_resource_file target type id file)
  get_target_property(kind ${target} TYPE)
  if(NOT kind MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
    message(FATAL_ERROR "pw_embed_resource: ${target} is a ${kind}; resources belong to a program or shared library")
  endif()
  get_target_property(target_dir ${target} SOURCE_DIR)
  if(NOT target_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    message(FATAL_ERROR "pw_embed_resource: call it in ${target_dir}, where ${target} is defined")
  endif()
  if(NOT id MATCHES "^[0-9]+$" OR id GREATER 65535)
    message(FATAL_ERROR "pw_embed_resource: ID '${id}' of ${target} is not a number from 0 to 65535")
  endif()

  if(type MATCHES "^[0-9]+$")
    if(type EQUAL 0 OR type GREATER 65535)
      message(FATAL_ERROR "pw_embed_resource: TYPE ${type} of ${target} is not from 1 to 65535")
    endif()
    math(EXPR type_number "${type}")
    set(type_name "")
    set(key "${type_number}")
  elseif(type MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    set(type_number 0)
    set(type_name "${type}")
    string(TOUPPER "${type}" key)
  else()
    message(FATAL_ERROR "pw_embed_resource: TYPE '${type}' of ${target} is neither a number nor a name of letters, digits and '_'")
  endif()

  get_target_property(known ${target} PW_RESOURCE_KEYS)
  if(NOT known)
    set(known "")
  endif()
  if("${key}/${id}" IN_LIST known)
    message(FATAL_ERROR "pw_embed_resource: ${target} already has a resource of type ${type} and id ${id}")
  endif()

  # This file doubles as the build step's script.
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE input)
  set(symbol "kResource_${key}_${id}")
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/pw_resources/${target}")
  set(output "${out_dir}/resource_${key}_${id}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND ${CMAKE_COMMAND}
            "-DPW_RES_IN=${input}" "-DPW_RES_OUT=${output}" "-DPW_RES_SYMBOL=${symbol}"
            "-DPW_RES_TYPE_NUMBER=${type_number}" "-DPW_RES_TYPE_NAME=${type_name}" "-DPW_RES_ID=${id}"
            -P "${script}"
    DEPENDS "${input}" "${script}"
    COMMENT "Embedding resource ${type} ${id} of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
  # Every embedded file names its bytes alike: each is compiled on its own.
  set_source_files_properties("${output}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

  set_property(TARGET ${target} APPEND PROPERTY PW_RESOURCE_KEYS "${key}/${id}")
  set_property(TARGET ${target} APPEND PROPERTY PW_RESOURCE_SYMBOLS "${symbol}")

  # The module's table lists every resource, so it is written once all of them
  # are known: at the end of the top-level directory.
  get_target_property(has_table ${target} PW_RESOURCE_TABLE)
  if(NOT has_table)
    set(table "${out_dir}/resource_table.cpp")
    set_property(TARGET ${target} PROPERTY PW_RESOURCE_TABLE "${table}")
    target_sources(${target} PRIVATE "${table}")
    target_link_libraries(${target} PRIVATE pw_platform_resources)
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _pw_write_resource_table [[${target}]])")
  endif()
endfunction()

function(_pw_write_resource_table target)
  get_target_property(table ${target} PW_RESOURCE_TABLE)
  get_target_property(symbols ${target} PW_RESOURCE_SYMBOLS)
  set(declarations "")
  set(entries "")
  foreach(symbol IN LISTS symbols)
    string(APPEND declarations "PW_RESOURCE_HIDDEN extern const EmbeddedResource ${symbol};\n")
    string(APPEND entries "    &${symbol},\n")
  endforeach()
  list(LENGTH symbols count)
  file(WRITE "${table}.tmp"
"// Generated resource table of ${target}: do not edit.
#include <platform/resources/embedded_resource.h>

namespace pw::platform::resources_detail {
${declarations}
namespace {
const EmbeddedResource* const kEntries[] = {
${entries}};
}  // namespace

const ResourceTable kModuleTable = {kTableMagic, kTableVersion, ${count}u, 0u, kEntries};
}  // namespace pw::platform::resources_detail

PW_EXPORT const pw::platform::resources_detail::ResourceTable* PW_RESOURCE_TABLE_EXPORT() {
  return &pw::platform::resources_detail::kModuleTable;
}
")
  file(COPY_FILE "${table}.tmp" "${table}" ONLY_IF_DIFFERENT)
  file(REMOVE "${table}.tmp")
endfunction()

function(pw_embed_resource target)
  cmake_parse_arguments(ARG "" "TYPE;ID;FILE" "" ${ARGN})
  if(NOT DEFINED ARG_TYPE OR NOT DEFINED ARG_ID OR NOT DEFINED ARG_FILE OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "usage: pw_embed_resource(<target> TYPE <type> ID <number> FILE <path>)")
  endif()
  if(ARG_TYPE MATCHES "^0*6$")
    message(FATAL_ERROR "pw_embed_resource: type 6 is the string table's; use pw_embed_string_table(${target} FILE ...)")
  endif()
  _pw_embed_resource_file(${target} "${ARG_TYPE}" "${ARG_ID}" "${ARG_FILE}")
endfunction()

function(pw_embed_string_table target)
  cmake_parse_arguments(ARG "" "FILE" "" ${ARGN})
  if(NOT DEFINED ARG_FILE OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "usage: pw_embed_string_table(<target> FILE <path>)")
  endif()
  # Must match kStringTableType and kStringTableId in embedded_resource.h.
  _pw_embed_resource_file(${target} 6 1 "${ARG_FILE}")
endfunction()
