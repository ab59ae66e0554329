// The floor for each nolt01 entry point: a native method of the same
// signature that does only the JNI work the real one cannot avoid.
#include <jni.h>

extern "C" {

JNIEXPORT jint JNICALL Java_bench_Baseline_GetUCode(JNIEnv*, jobject, jint inJint) {
  return inJint;
}

JNIEXPORT jstring JNICALL Java_bench_Baseline_GetPhonic(JNIEnv* env, jobject, jint) {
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
