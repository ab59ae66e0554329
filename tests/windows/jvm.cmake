# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# The jar's tests that apply on Windows, in Temurin for Windows x64 under
# Wine, one suite per runtime of runtimes.txt (fetched and checked by
# tools/lib/windows-runtimes.sh into windows-runtimes of the build), each in
# a Wine prefix of its own, made afresh for every run: the per-user cache
# folder the suite fills is the prefix's %LOCALAPPDATA%\nolt01.
#
# The JVM suites' other tests are not run here: they need what a Windows JVM
# has not (a POSIX file system's owners and modes, other users to run as,
# unshare, /proc, a JDK's jlink and jpackage, Felix and Equinox through
# Linux paths), or check the loader's parts over tables that any JVM runs
# alike (WindowsRulesTest, whose table's paths are written with "/").
include("${PROJECT_SOURCE_DIR}/cmake/JvmSuites.cmake")
set(_runtimes "${CMAKE_BINARY_DIR}/windows-runtimes")
set(_list "${CMAKE_CURRENT_SOURCE_DIR}/runtimes.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_list}")
execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/tools/lib/windows-runtimes.sh" "${_list}" "${_runtimes}"
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "the Windows JVM suite needs the Temurin runtimes of ${_list} (python3 -m pip "
                      "download, which needs pip and the network): ${_out}\n"
                      "or configure with -DNOLT_BUILD_TESTS=OFF")
endif()

# A suite of the JVM suite (src/test/java; the profile windows-jvm of pom.xml
# names the tests that apply), which the test command runs with Maven: its
# JVM a wrapper that starts java.exe under Wine in the suite's own prefix,
# made afresh by the suite's setup before it runs. Wine's Z: is /, so the
# build's absolute paths serve as they are.
file(STRINGS "${_list}" _lines REGEX "^[0-9]")
foreach(_line IN LISTS _lines)
  string(REGEX MATCH "^(([0-9]+)[^ ]*)" _ "${_line}")
  set(_version "${CMAKE_MATCH_1}")
  set(_major "${CMAKE_MATCH_2}")
  set(_prefix "${CMAKE_CURRENT_BINARY_DIR}/wine-jvm-${_major}")
  nolt_jvm_suite(windows-jdk${_major}
                 COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} "${_runtimes}/${_version}/jdk-runtime/bin/java.exe"
                 ENVIRONMENT "WINEPREFIX=${_prefix}" "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml="
                 RELEASE "${_runtimes}/${_version}/jdk-runtime/release"
                 SETUP "WINEPREFIX='${_prefix}' WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= '${CMAKE_COMMAND}' '-DPREFIX=${_prefix}' '-DWINE=${CMAKE_CROSSCOMPILING_EMULATOR}' -P '${CMAKE_CURRENT_SOURCE_DIR}/fresh_prefix.cmake'"
                 PROPERTIES -Dnolt.windowsJvm=true)
endforeach()
