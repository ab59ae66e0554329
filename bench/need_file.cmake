# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Fails, naming the command that makes it, where FILE is missing: a file that
# Maven makes for a CMake target, which CMake does not run Maven for.
#   cmake -DFILE=<file> "-DMAKE=<command>" -P need_file.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${FILE}")
  message(FATAL_ERROR "${FILE} is missing: Maven makes it, with\n  ${MAKE}\nthen run this again")
endif()
