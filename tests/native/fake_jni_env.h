// A JNIEnv that serves only NewStringUTF, NewIntArray and SetIntArrayRegion,
// records what the module asked of them, and can make either creation fail.
// Every other slot of the function table is a trap: the module must call
// nothing else. Shared by the native tests and the Windows DLL test.
#ifndef NOLT_TESTS_FAKE_JNI_ENV_H
#define NOLT_TESTS_FAKE_JNI_ENV_H

#include <jni.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

class FakeJniEnv {
 public:
  static constexpr int kArrayLength = 10;
  static constexpr jint kCanary = 0x5A5A5A5A;

  FakeJniEnv() {
    fillWithTraps(std::make_index_sequence<kSlots>());
    functions_.NewStringUTF = &newStringUTF;
    functions_.NewIntArray = &newIntArray;
    functions_.SetIntArrayRegion = &setIntArrayRegion;
    holder_.env.functions = &functions_;
    holder_.owner = this;
    reset();
  }
  FakeJniEnv(const FakeJniEnv&) = delete;
  FakeJniEnv& operator=(const FakeJniEnv&) = delete;

  JNIEnv* env() { return &holder_.env; }

  /// The receiver the module must ignore.
  static jobject receiver(int which = 0) {
    return reinterpret_cast<jobject>(&receivers[which & 1]);
  }

  void reset() {
    failNewStringUTF = failNewIntArray = false;
    newStringCalls = newIntArrayCalls = setRegionCalls = 0;
    forbiddenSlot = -1;
    std::memset(string, 0, sizeof string);
    for (jint& v : region) v = kCanary;
    arrayLength = regionStart = regionLength = -1;
    regionArrayMatched = false;
  }

  /// The array handed to SetIntArrayRegion, between the canaries.
  const jint* array() const { return region + 1; }
  bool canariesIntact() const {
    return region[0] == kCanary && region[kArrayLength + 1] == kCanary;
  }

  // What the module gets when it asks.
  bool failNewStringUTF, failNewIntArray;
  // What the module asked.
  int newStringCalls, newIntArrayCalls, setRegionCalls;
  int forbiddenSlot;  // the first table slot called that the module must not use
  char string[64];    // the bytes given to NewStringUTF
  jsize arrayLength, regionStart, regionLength;
  bool regionArrayMatched;

 private:
  static constexpr int kSlots = sizeof(JNINativeInterface_) / sizeof(void*);
  using Slot = void(JNICALL*)();

  struct Holder {
    JNIEnv env;  // first, so that the JNIEnv* leads back to its owner
    FakeJniEnv* owner;
  };
  static FakeJniEnv& self(JNIEnv* env) { return *reinterpret_cast<Holder*>(env)->owner; }

  template <int N>
  static void JNICALL trap(JNIEnv* env) {
#if defined(_WIN32) && !defined(_WIN64)
    // A stdcall callee must pop exactly its caller's arguments, which a trap
    // cannot know: stop here rather than return onto a broken stack.
    (void)env;
    std::fprintf(stderr, "FAILED: the module called JNI function table slot %d\n", N);
    std::fflush(stderr);
    std::_Exit(3);
#else
    FakeJniEnv& fake = self(env);
    if (fake.forbiddenSlot < 0) fake.forbiddenSlot = N;
#endif
  }

  template <std::size_t... N>
  void fillWithTraps(std::index_sequence<N...>) {
    // Each slot becomes trap<index>, so a stray call names its slot.
    static const Slot traps[] = {reinterpret_cast<Slot>(&trap<static_cast<int>(N)>)...};
    static_assert(sizeof traps == sizeof(JNINativeInterface_), "one trap per slot");
    std::memcpy(static_cast<void*>(&functions_), traps, sizeof traps);
  }

  static jstring JNICALL newStringUTF(JNIEnv* env, const char* utf) {
    FakeJniEnv& fake = self(env);
    ++fake.newStringCalls;
    std::snprintf(fake.string, sizeof fake.string, "%s", utf);
    return fake.failNewStringUTF ? nullptr : reinterpret_cast<jstring>(&fake.string);
  }

  static jintArray JNICALL newIntArray(JNIEnv* env, jsize length) {
    FakeJniEnv& fake = self(env);
    ++fake.newIntArrayCalls;
    fake.arrayLength = length;
    return fake.failNewIntArray ? nullptr : reinterpret_cast<jintArray>(&fake.region);
  }

  static void JNICALL setIntArrayRegion(JNIEnv* env, jintArray array, jsize start, jsize length,
                                        const jint* values) {
    FakeJniEnv& fake = self(env);
    ++fake.setRegionCalls;
    fake.regionArrayMatched = array == reinterpret_cast<jintArray>(&fake.region);
    fake.regionStart = start;
    fake.regionLength = length;
    if (start >= 0 && length >= 0 && start + length <= kArrayLength) {
      for (jsize i = 0; i < length; ++i) fake.region[1 + start + i] = values[i];
    }
  }

  static inline char receivers[2];

  JNINativeInterface_ functions_;
  Holder holder_;
  jint region[kArrayLength + 2];  // canary, the array, canary
};

#endif  // NOLT_TESTS_FAKE_JNI_ENV_H
