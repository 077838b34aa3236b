# Typed handles of the settings table: one constant per declared setting
# (S::SMTPHost_Text for "SMTPHost.Text"), written from the table's .def files
# whenever they change, so that a misspelt setting name fails to compile.
set(ZORV_SETTING_TABLES
  ${CMAKE_SOURCE_DIR}/core/settings/settings_table.def
  ${CMAKE_SOURCE_DIR}/core/settings/settings_table_unstored.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZORV_SETTING_TABLES})

set(ZORV_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(constants "")
foreach(table ${ZORV_SETTING_TABLES})
  file(READ ${table} text)
  # Only the name and the type are taken: what follows may hold ';', which
  # CMake would read as a list separator.
  string(REGEX MATCHALL "(^|\n)ZORV_SETTING\\(" entries "${text}")
  string(REGEX MATCHALL "(^|\n)ZORV_SETTING\\(\"[A-Za-z0-9_.]+\", *[A-Za-z| ]+, *[A-Za-z]+," heads "${text}")
  list(LENGTH entries entryCount)
  list(LENGTH heads headCount)
  if(NOT entryCount EQUAL headCount)
    message(FATAL_ERROR "${table}: ${entryCount} settings, but only ${headCount} read as ZORV_SETTING(\"Control.Property\", stores, type, ...)")
  endif()
  foreach(head ${heads})
    string(REGEX MATCH "\"([^\"]+)\", *[A-Za-z| ]+, *([A-Za-z]+)," _ "${head}")
    set(name ${CMAKE_MATCH_1})
    set(type ${CMAKE_MATCH_2})
    if(NOT type MATCHES "^(Text|Lines|Bool|Int)$")
      message(FATAL_ERROR "${table}: ${name} has the unknown type ${type}")
    endif()
    string(REPLACE "." "_" id ${name})
    if(NOT id MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(FATAL_ERROR "${table}: ${name} makes no C++ name")
    endif()
    string(APPEND constants "  static constexpr ${type}Setting ${id}{\"${name}\"};\n")
  endforeach()
endforeach()

file(WRITE ${ZORV_GENERATED_DIR}/core/setting_constants.h.new
"// Written by cmake/setting_handles.cmake from core/settings/settings_table*.def; do not edit.
#pragma once

namespace zorv {

struct S {
${constants}};

}  // namespace zorv
")
# Copied only when changed, so that a new configure run rebuilds nothing.
configure_file(${ZORV_GENERATED_DIR}/core/setting_constants.h.new
  ${ZORV_GENERATED_DIR}/core/setting_constants.h COPYONLY)

add_library(zorv_setting_handles INTERFACE)
target_include_directories(zorv_setting_handles INTERFACE ${ZORV_GENERATED_DIR})
