// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

/*
 * The platform part of jni.h for Windows builds, which a Linux JDK does not
 * carry. JNI fixes these for Windows: entry points are exported from the
 * DLL and use the standard-call convention (which 64-bit Windows ignores),
 * jint is a 32-bit long and jlong a 64-bit integer.
 */
#ifndef NOLT_WINDOWS_JNI_MD_H
#define NOLT_WINDOWS_JNI_MD_H

#ifndef _WIN32
#error "this jni_md.h is for Windows builds"
#endif

/* A DLL whose .def file lists its exports (the clang build, whose ordinals
 * it fixes) exports nothing by attribute. */
#ifdef NOLT_EXPORTS_FROM_DEF
#define JNIEXPORT
#else
#define JNIEXPORT __declspec(dllexport)
#endif
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif /* NOLT_WINDOWS_JNI_MD_H */
