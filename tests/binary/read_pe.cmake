# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Reads a PE file's tables with `objdump -p`, for the checks on the Windows
# DLLs. read_pe(<file> <objdump>) sets in the caller:
#   pe_listing    the whole listing (the PE header fields among it)
#   pe_exports    the names in the export table
#   pe_dlls       the imported DLLs, in lower case
#   pe_functions  the imported functions as <dll>!<name>, the DLL in lower case
function(read_pe file objdump)
  execute_process(COMMAND "${objdump}" -p "${file}" OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not read ${file} with ${objdump}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(exports)
  set(dlls)
  set(functions)
  set(dll)  # the import table being read: a "DLL Name:" line, then a line per function
  set(in_names FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(in_names TRUE)
    elseif(in_names AND line MATCHES "^[ \t]+\\[ *[0-9]+\\] (.+)$")
      list(APPEND exports "${CMAKE_MATCH_1}")
    elseif(in_names)
      set(in_names FALSE)
    endif()
    if(line MATCHES "DLL Name: (.+)$")
      string(TOLOWER "${CMAKE_MATCH_1}" dll)
      list(APPEND dlls "${dll}")
    elseif(dll AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+ +([^ \t]+)$")
      list(APPEND functions "${dll}!${CMAKE_MATCH_1}")
    elseif(line MATCHES "^There is an export table|^The Export Tables")
      set(dll)
    endif()
  endforeach()
  set(pe_listing "${listing}" PARENT_SCOPE)
  set(pe_exports "${exports}" PARENT_SCOPE)
  set(pe_dlls "${dlls}" PARENT_SCOPE)
  set(pe_functions "${functions}" PARENT_SCOPE)
endfunction()
