# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Checks that a module is stripped and linked to its debug file: no debug
# sections of its own (on Windows no COFF symbols either), a .gnu_debuglink
# that names <module>.debug, and that file beside it, holding the debug
# information.
#   cmake -DMODULE=<file> -DOBJDUMP=<objdump> -P check_stripped.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${OBJDUMP}" -h "${MODULE}" OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not read ${MODULE} with ${OBJDUMP}")
endif()
if(sections MATCHES "\\.debug_")
  message(SEND_ERROR "${MODULE} is not stripped: it has debug sections")
endif()
# A PE file's COFF symbol table must be gone too (objdump -f: HAS_SYMS).
if(sections MATCHES "file format pei-")
  execute_process(COMMAND "${OBJDUMP}" -f "${MODULE}" OUTPUT_VARIABLE header)
  if(header MATCHES "HAS_SYMS")
    message(SEND_ERROR "${MODULE} still has a COFF symbol table")
  endif()
endif()
if(NOT sections MATCHES "\\.gnu_debuglink")
  message(FATAL_ERROR "${MODULE} has no .gnu_debuglink")
endif()

# The link's file name, from the text column of the section's dump.
execute_process(COMMAND "${OBJDUMP}" -s -j .gnu_debuglink "${MODULE}" OUTPUT_VARIABLE dump)
string(REGEX MATCHALL "\n [0-9a-f]+ [^\n]*" rows "${dump}")
set(text "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\n [0-9a-f]+ ([0-9a-f ]+)  " "" row "${row}")
  string(APPEND text "${row}")
endforeach()
get_filename_component(name "${MODULE}" NAME)
string(FIND "${text}" "${name}.debug" at)
if(NOT at EQUAL 0)
  message(SEND_ERROR "${MODULE} links to \"${text}\", not to ${name}.debug")
endif()

execute_process(COMMAND "${OBJDUMP}" -h "${MODULE}.debug" OUTPUT_VARIABLE debug_sections
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT debug_sections MATCHES "\\.debug_info")
  message(SEND_ERROR "${MODULE}.debug holds no debug information")
endif()
message("${name}: stripped, linked to ${name}.debug")
