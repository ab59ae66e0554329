# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# The module's exports, read once from nolt/exports.txt for every build step
# and check that names them:
#
# NOLT_EXPORTS: the names, in the list's order (a .def's ordinals, from 1);
# NOLT_EXPORTS_STDCALL: NAME@BYTES of each, the names a 32-bit Windows DLL
#   exports beside the plain ones;
# NOLT_EXPORTS_HEADER: a header of the same list for the C and C++ tests,
#   kNoltExports[] ({name, x86 argument bytes}), in the folder
#   NOLT_EXPORTS_INCLUDE_DIR.
include_guard(GLOBAL)
set(NOLT_EXPORTS_FILE "${PROJECT_SOURCE_DIR}/nolt/exports.txt")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${NOLT_EXPORTS_FILE}")
file(STRINGS "${NOLT_EXPORTS_FILE}" _lines)
set(NOLT_EXPORTS)
set(NOLT_EXPORTS_STDCALL)
set(_entries "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^[ \t]*(#.*)?$")
    continue()
  endif()
  if(NOT _line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)[ \t]+([0-9]+)[ \t]*$")
    message(FATAL_ERROR "${NOLT_EXPORTS_FILE}: not a name and its x86 argument bytes: ${_line}")
  endif()
  if(CMAKE_MATCH_1 IN_LIST NOLT_EXPORTS)
    message(FATAL_ERROR "${NOLT_EXPORTS_FILE}: ${CMAKE_MATCH_1} is listed twice")
  endif()
  list(APPEND NOLT_EXPORTS "${CMAKE_MATCH_1}")
  list(APPEND NOLT_EXPORTS_STDCALL "${CMAKE_MATCH_1}@${CMAKE_MATCH_2}")
  string(APPEND _entries "    {\"${CMAKE_MATCH_1}\", ${CMAKE_MATCH_2}},\n")
endforeach()
list(LENGTH NOLT_EXPORTS _count)
if(_count EQUAL 0)
  message(FATAL_ERROR "${NOLT_EXPORTS_FILE} lists no export")
endif()

set(NOLT_EXPORTS_INCLUDE_DIR "${PROJECT_BINARY_DIR}/exports")
set(NOLT_EXPORTS_HEADER "${NOLT_EXPORTS_INCLUDE_DIR}/nolt_exports.h")
file(CONFIGURE OUTPUT "${NOLT_EXPORTS_HEADER}" @ONLY CONTENT
"// Made by cmake/exports.cmake from nolt/exports.txt: the module's exports,
// each with the bytes of its arguments on 32-bit x86 (its NAME@BYTES there).
#ifndef NOLT_EXPORTS_H
#define NOLT_EXPORTS_H

struct NoltExport {
  const char* name;
  int x86ArgumentBytes;
};

static const struct NoltExport kNoltExports[] = {
${_entries}};

#endif  // NOLT_EXPORTS_H
")
