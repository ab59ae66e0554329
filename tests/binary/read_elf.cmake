# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Reads an ELF file's dynamic symbols with `nm -D`, for the checks on the
# Linux module (read_pe.cmake is its Windows sibling).
#   read_elf_symbols(<file> <nm> DEFINED|UNDEFINED <out>) sets <out> in the
#   caller to the names (without a @version) of the symbols the file defines
#   (those with an address), or of those it needs and does not take as weak
#   (type U).
function(read_elf_symbols file nm which out)
  execute_process(COMMAND "${nm}" -D "${file}" OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not list the symbols of ${file} with ${nm}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(names)
  foreach(line IN LISTS lines)
    # An address (blank when undefined), the type letter, the name.
    if(NOT line MATCHES "^([0-9a-fA-F]*) +([A-Za-z]) ([^@ ]+)")
      continue()
    endif()
    if(which STREQUAL "DEFINED" AND NOT CMAKE_MATCH_1 STREQUAL "")
      list(APPEND names "${CMAKE_MATCH_3}")
    elseif(which STREQUAL "UNDEFINED" AND CMAKE_MATCH_2 STREQUAL "U")
      list(APPEND names "${CMAKE_MATCH_3}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
