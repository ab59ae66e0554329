// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
//
// The floor for each nolt01 entry point: a native method of the same
// signature that does only the JNI work the real one cannot avoid. NewPhonic
// is what every GetPhonic call cost before its Strings were made once: a new
// String per call.
#include <jni.h>

#include <atomic>

namespace {
std::atomic<jstring> label{nullptr};  // made on the first call, kept for good
}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_bench_Baseline_GetUCode(JNIEnv*, jobject, jint inJint) {
  return inJint;
}

JNIEXPORT jstring JNICALL Java_bench_Baseline_GetPhonic(JNIEnv* env, jobject, jint) {
  if (jstring s = label.load(std::memory_order_acquire)) return s;
  jstring local = env->NewStringUTF("kgnya");
  if (local == nullptr) return nullptr;
  auto global = static_cast<jstring>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  label.store(global, std::memory_order_release);  // the benchmark's one thread makes it
  return global;
}

JNIEXPORT jstring JNICALL Java_bench_Baseline_NewPhonic(JNIEnv* env, jobject, jint) {
  return env->NewStringUTF("kgnya");
}

JNIEXPORT jintArray JNICALL Java_bench_Baseline_GetLetModifierUCodeArray(JNIEnv* env, jobject,
                                                                         jint inJ_KC_LMod,
                                                                         jint inJ_KC_TM) {
  jintArray array = env->NewIntArray(10);
  if (array == nullptr) return nullptr;
  const jint values[10] = {inJ_KC_LMod, 9, inJ_KC_TM};
  env->SetIntArrayRegion(array, 0, 10, values);
  return array;
}

}  // extern "C"
