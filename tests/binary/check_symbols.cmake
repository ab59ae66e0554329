# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Checks what a built module exports, and on Windows what it imports.
#   cmake -DMODULE=<file> -DEXPORTS=<;-list> [-DOBJDUMP=<objdump> -DALLOWED_IMPORTS=<;-list>]
#         [-DNM=<nm>] -P check_symbols.cmake
# With NM: the defined dynamic symbols (nm -D --defined-only) must be EXPORTS.
# With OBJDUMP: the PE export table must be EXPORTS and every imported DLL
# must be in ALLOWED_IMPORTS (compared without case).
cmake_minimum_required(VERSION 3.25)
if(NM)
  include("${CMAKE_CURRENT_LIST_DIR}/read_elf.cmake")
  read_elf_symbols("${MODULE}" "${NM}" DEFINED exported)
else()
  include("${CMAKE_CURRENT_LIST_DIR}/read_pe.cmake")
  read_pe("${MODULE}" "${OBJDUMP}")
  set(exported ${pe_exports})
  string(TOLOWER "${ALLOWED_IMPORTS}" allowed)
  foreach(dll IN LISTS pe_dlls)
    if(NOT dll IN_LIST allowed)
      message(SEND_ERROR "${MODULE} imports ${dll}, which is not a system DLL")
    endif()
  endforeach()
  message("imports: ${pe_dlls}")
endif()

list(SORT exported)
set(expected ${EXPORTS})
list(SORT expected)
message("exports: ${exported}")
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "${MODULE} exports\n  ${exported}\nexpected exactly\n  ${expected}")
endif()
