# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Fills OUT with what the jar carries besides its classes, for Maven to pack:
# each library under io/github/nolt01/native/<platform>/, their SHA-256 in
# io/github/nolt01/native/SHA256SUMS, and GraalVM native-image metadata that
# names them. With LOCAL, also nolt01.bnd, which the bnd plugin reads into
# the manifest: Nolt01-Build says that the jar is this machine's build with
# those platforms only, so that it is never taken for a release's.
#
#   cmake -DOUT=DIR "-DLIBRARIES=PLATFORM=FILE;..." [-DLOCAL=ON] -P natives.cmake
if(NOT OUT OR NOT LIBRARIES)
  message(FATAL_ERROR "usage: cmake -DOUT=DIR \"-DLIBRARIES=PLATFORM=FILE;...\" [-DLOCAL=ON] -P natives.cmake")
endif()
# Whatever an earlier run left (a platform since dropped) goes: the folder is
# this script's alone.
file(REMOVE_RECURSE "${OUT}")
set(_native "io/github/nolt01/native")
set(_entries)
set(_platforms)
foreach(_pair IN LISTS LIBRARIES)
  string(REGEX MATCH "^([^=]+)=(.+)$" _ "${_pair}")
  set(_platform "${CMAKE_MATCH_1}")
  set(_file "${CMAKE_MATCH_2}")
  get_filename_component(_name "${_file}" NAME)
  file(MAKE_DIRECTORY "${OUT}/${_native}/${_platform}")
  file(COPY_FILE "${_file}" "${OUT}/${_native}/${_platform}/${_name}")
  list(APPEND _entries "${_platform}/${_name}")
  list(APPEND _platforms "${_platform}")
endforeach()
# Sorted as sha256sum lists them, byte by byte.
list(SORT _entries COMPARE STRING)
set(_sums "")
# The list first, as a byte-wise sort of the paths puts it.
set(_globs "    {\"glob\": \"${_native}/SHA256SUMS\"}")
set(_patterns "      {\"pattern\": \"\\\\Q${_native}/SHA256SUMS\\\\E\"}")
foreach(_entry IN LISTS _entries)
  file(SHA256 "${OUT}/${_native}/${_entry}" _sum)
  string(APPEND _sums "${_sum}  ${_entry}\n")
  list(APPEND _globs "    {\"glob\": \"${_native}/${_entry}\"}")
  list(APPEND _patterns "      {\"pattern\": \"\\\\Q${_native}/${_entry}\\\\E\"}")
endforeach()
file(WRITE "${OUT}/${_native}/SHA256SUMS" "${_sums}")
# native-image takes a jar's resources into an image only where the jar's
# metadata names them: each library and the list, by name, in the format of
# GraalVM for JDK 23 and later (reachability-metadata.json) and in the one
# before it (resource-config.json, Java regular expressions).
list(JOIN _globs ",\n" _globs)
list(JOIN _patterns ",\n" _patterns)
set(_metadata "${OUT}/META-INF/native-image/io.github.nolt01/nolt01")
file(WRITE "${_metadata}/reachability-metadata.json" "{\n  \"resources\": [\n${_globs}\n  ]\n}\n")
file(WRITE "${_metadata}/resource-config.json"
     "{\n  \"resources\": {\n    \"includes\": [\n${_patterns}\n    ]\n  },\n  \"bundles\": []\n}\n")
if(LOCAL)
  list(JOIN _platforms ", " _platforms)
  file(WRITE "${OUT}/nolt01.bnd" "Nolt01-Build: a local build with ${_platforms} only, not a release\n")
endif()
