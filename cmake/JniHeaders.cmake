# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Defines the interface target jni_headers: the JDK's portable jni.h plus the
# platform part, the JDK's own on Linux and ours on Windows (a Linux JDK
# carries no Windows jni_md.h). No JVM library is linked.
get_filename_component(_nolt_javac "${Java_JAVAC_EXECUTABLE}" REALPATH)
get_filename_component(_nolt_jdk "${_nolt_javac}" DIRECTORY)
get_filename_component(_nolt_jdk "${_nolt_jdk}" DIRECTORY)
find_path(NOLT_JNI_INCLUDE_DIR jni.h HINTS "${_nolt_jdk}/include" "$ENV{JAVA_HOME}/include"
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)

add_library(jni_headers INTERFACE)
if(WIN32)
  target_include_directories(jni_headers INTERFACE "${NOLT_JNI_INCLUDE_DIR}"
                                                   "${PROJECT_SOURCE_DIR}/nolt/windows")
else()
  target_include_directories(jni_headers INTERFACE "${NOLT_JNI_INCLUDE_DIR}"
                                                   "${NOLT_JNI_INCLUDE_DIR}/linux")
endif()
