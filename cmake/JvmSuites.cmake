# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# The JVM suites of a build, which the test command runs with Maven
# (tools/lib/jvm-suites.sh): see tests/jvm/CMakeLists.txt. Included by each
# folder that names a JVM (tests/jvm, tests/windows); the first inclusion
# starts the build's list afresh.
include_guard(GLOBAL)
set(NOLT_JVM_SUITES_DIR "${CMAKE_BINARY_DIR}/jvm")
set(NOLT_JVM_SUITES "${NOLT_JVM_SUITES_DIR}/suites.txt" CACHE INTERNAL "")
file(REMOVE_RECURSE "${NOLT_JVM_SUITES_DIR}")
file(MAKE_DIRECTORY "${NOLT_JVM_SUITES_DIR}")
file(WRITE "${NOLT_JVM_SUITES}" "")

# Writes the suite NAME (with SETUP, a shell command that the runner runs
# first, to jvm/<suite>/setup): a wrapper that exports ENVIRONMENT (a list of
# NAME=VALUE) and runs COMMAND (a list) with the JVM's arguments, the JDK's
# release file beside it (Surefire reads the JVM's version there), and a line
# of suites.txt with the Maven properties PROPERTIES (a list, each -Dname=value).
function(nolt_jvm_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "RELEASE;SETUP" "COMMAND;ENVIRONMENT;PROPERTIES")
  set(_home "${NOLT_JVM_SUITES_DIR}/${name}")
  set(_script "#!/bin/sh\n# Written by CMake (tests/jvm/CMakeLists.txt): the JVM of the suite ${name}.\n")
  foreach(_pair IN LISTS _arg_ENVIRONMENT)
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${_pair}")
    string(APPEND _script "${CMAKE_MATCH_1}='${CMAKE_MATCH_2}'; export ${CMAKE_MATCH_1}\n")
  endforeach()
  string(APPEND _script "exec")
  foreach(_word IN LISTS _arg_COMMAND)
    string(APPEND _script " '${_word}'")
  endforeach()
  string(APPEND _script " \"$@\"\n")
  file(WRITE "${_home}/bin/java.new" "${_script}")
  file(CHMOD "${_home}/bin/java.new" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(RENAME "${_home}/bin/java.new" "${_home}/bin/java")
  if(_arg_RELEASE AND EXISTS "${_arg_RELEASE}")
    file(COPY_FILE "${_arg_RELEASE}" "${_home}/release")
  endif()
  if(_arg_SETUP)
    file(WRITE "${_home}/setup" "#!/bin/sh\n# Written by CMake: made afresh before the suite ${name} runs.\n${_arg_SETUP}\n")
  endif()
  set(_line "${name}\t-Dnolt.jvm=${_home}/bin/java")
  foreach(_property IN LISTS _arg_PROPERTIES)
    string(APPEND _line "\t${_property}")
  endforeach()
  file(APPEND "${NOLT_JVM_SUITES}" "${_line}\n")
endfunction()

