# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Checks that a Windows DLL loads on Windows XP: every imported function is
# on the list IMPORTS_FILE (lines "DLL function", # comments), and the PE
# header asks for no newer Windows than OS_MAX (operating system version)
# and SUBSYSTEM_MAX (subsystem version, which the loader enforces).
#   cmake -DMODULE=<file> -DOBJDUMP=<objdump> -DIMPORTS_FILE=<file>
#         -DOS_MAX=5.1 -DSUBSYSTEM_MAX=5.1 -P check_windows_floor.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/read_pe.cmake")
read_pe("${MODULE}" "${OBJDUMP}")

file(STRINGS "${IMPORTS_FILE}" allowed_lines REGEX "^[^#]")
set(allowed)
foreach(line IN LISTS allowed_lines)
  string(REGEX REPLACE " *#.*" "" line "${line}")
  string(REGEX REPLACE " +" "!" line "${line}")
  string(TOLOWER "${line}" line)
  list(APPEND allowed "${line}")
endforeach()

if(NOT pe_functions)
  message(FATAL_ERROR "found no imported functions in ${MODULE}")
endif()
list(LENGTH pe_functions count)
message("${count} imported functions")
foreach(name IN LISTS pe_functions)
  string(TOLOWER "${name}" key)
  if(NOT key IN_LIST allowed)
    message(SEND_ERROR "${MODULE} imports ${name}, which is not on the Windows XP list "
                       "${IMPORTS_FILE}")
  endif()
endforeach()

# A version of the PE header, as <major>.<minor>, against its ceiling.
function(check_version field max)
  foreach(part Major Minor)
    if(NOT pe_listing MATCHES "${part}${field}\t+([0-9]+)")
      message(FATAL_ERROR "no ${part}${field} in the PE header")
    endif()
    set(${part} "${CMAKE_MATCH_1}")
  endforeach()
  message("${field}: ${Major}.${Minor} (at most ${max})")
  if("${Major}.${Minor}" VERSION_GREATER "${max}")
    message(SEND_ERROR "${MODULE} asks for Windows ${Major}.${Minor} (${field}), newer than ${max}")
  endif()
endfunction()
check_version(OSystemVersion "${OS_MAX}")
check_version(SubsystemVersion "${SUBSYSTEM_MAX}")
