// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
//
// A JNIEnv that serves only what the module may call: NewStringUTF,
// NewGlobalRef, DeleteLocalRef, DeleteGlobalRef, NewIntArray and
// SetIntArrayRegion. It records what the module asked of them, can make any
// creation fail or run a call of the test's inside NewGlobalRef, and keeps
// its Strings and their references in one store for the whole process, as a
// VM does, so that a global reference made through one thread's env
// resolves through another's. Every other slot of the function table is a
// trap: the module must call nothing else. A fake JavaVM answers GetEnv
// with this env, for JNI_OnUnload. Shared by the native tests and the
// Windows DLL test.
#ifndef NOLT_TESTS_FAKE_JNI_ENV_H
#define NOLT_TESTS_FAKE_JNI_ENV_H

#include <jni.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>

class FakeJniEnv {
 public:
  static constexpr int kArrayLength = 10;
  static constexpr jint kCanary = 0x5A5A5A5A;

  FakeJniEnv() {
    fillWithTraps(functions_, std::make_index_sequence<kSlots>());
    functions_.NewStringUTF = &newStringUTF;
    functions_.NewGlobalRef = &newGlobalRef;
    functions_.DeleteLocalRef = &deleteLocalRef;
    functions_.DeleteGlobalRef = &deleteGlobalRef;
    functions_.NewIntArray = &newIntArray;
    functions_.SetIntArrayRegion = &setIntArrayRegion;
    holder_.env.functions = &functions_;
    holder_.owner = this;
    fillWithTraps(invoke_, std::make_index_sequence<kVmSlots>());
    invoke_.GetEnv = &getEnv;
    vmHolder_.vm.functions = &invoke_;
    vmHolder_.owner = this;
    reset();
  }
  FakeJniEnv(const FakeJniEnv&) = delete;
  FakeJniEnv& operator=(const FakeJniEnv&) = delete;

  JNIEnv* env() { return &holder_.env; }

  /// A JavaVM whose GetEnv hands out env(), or fails when failGetEnv is set.
  JavaVM* vm() { return &vmHolder_.vm; }

  /// The receiver the module must ignore.
  static jobject receiver(int which = 0) {
    return reinterpret_cast<jobject>(&receivers[which & 1]);
  }

  void reset() {
    failNewStringUTF = failNewGlobalRef = failNewIntArray = failGetEnv = false;
    onNewGlobalRef = nullptr;
    newStringCalls = newGlobalRefCalls = deleteLocalRefCalls = deleteGlobalRefCalls = 0;
    newIntArrayCalls = setRegionCalls = 0;
    forbiddenSlot = -1;
    for (jint& v : region) v = kCanary;
    arrayLength = regionStart = regionLength = -1;
    regionArrayMatched = false;
  }

  /// The text of a String reference; "<deleted>" (counted as a misuse) when
  /// the reference was deleted, "<null>" for null.
  static std::string text(jstring s) {
    if (s == nullptr) return "<null>";
    Ref& ref = *reinterpret_cast<Ref*>(s);
    if (ref.deleted) {
      ++misuses();
      return "<deleted>";
    }
    return ref.object->text;
  }

  /// Whether a reference is a global one.
  static bool isGlobal(jstring s) { return s != nullptr && reinterpret_cast<Ref*>(s)->global; }

  /// Global references made and not yet deleted, in the whole process.
  static int liveGlobalRefs() { return liveGlobals().load(); }

  /// Deletions of a reference already deleted, of a null one, or of a
  /// reference of the other kind, and uses of a deleted one, in the process.
  static int misuseCount() { return misuses().load(); }

  /// The array handed to SetIntArrayRegion, between the canaries.
  const jint* array() const { return region + 1; }
  bool canariesIntact() const {
    return region[0] == kCanary && region[kArrayLength + 1] == kCanary;
  }

  // What the module gets when it asks.
  bool failNewStringUTF, failNewGlobalRef, failNewIntArray, failGetEnv;
  // Runs once, at the start of the next NewGlobalRef: another call of the
  // module's there makes a race that the outer call always loses.
  std::function<void()> onNewGlobalRef;
  // What the module asked.
  int newStringCalls, newGlobalRefCalls, deleteLocalRefCalls, deleteGlobalRefCalls;
  int newIntArrayCalls, setRegionCalls;
  int forbiddenSlot;  // the first table slot called that the module must not use
  jsize arrayLength, regionStart, regionLength;
  bool regionArrayMatched;

 private:
  static constexpr int kSlots = sizeof(JNINativeInterface_) / sizeof(void*);
  static constexpr int kVmSlots = sizeof(JNIInvokeInterface_) / sizeof(void*);
  using Slot = void(JNICALL*)();

  struct Object {
    std::string text;
  };
  struct Ref {
    Object* object;
    bool global;
    bool deleted;
  };

  // The process's Strings and references; never freed, so that a stale
  // reference still points at something the test can report.
  struct Store {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;  // a spin lock: MinGW's win32 threads have no mutex
    std::deque<Object> objects;
    std::deque<Ref> refs;
  };
  static Store& store() {
    static Store s;
    return s;
  }
  static std::atomic<int>& liveGlobals() {
    static std::atomic<int> n{0};
    return n;
  }
  static std::atomic<int>& misuses() {
    static std::atomic<int> n{0};
    return n;
  }
  template <typename F>
  static auto locked(F f) {
    Store& s = store();
    while (s.busy.test_and_set(std::memory_order_acquire)) {
    }
    auto result = f(s);
    s.busy.clear(std::memory_order_release);
    return result;
  }

  struct Holder {
    JNIEnv env;  // first, so that the JNIEnv* leads back to its owner
    FakeJniEnv* owner;
  };
  struct VmHolder {
    JavaVM vm;  // first, so that the JavaVM* leads back to its owner
    FakeJniEnv* owner;
  };
  static FakeJniEnv& self(JNIEnv* env) { return *reinterpret_cast<Holder*>(env)->owner; }

  template <int N>
  static void JNICALL trap(JNIEnv* env) {
#if defined(_WIN32) && !defined(_WIN64)
    // A stdcall callee must pop exactly its caller's arguments, which a trap
    // cannot know: stop here rather than return onto a broken stack.
    (void)env;
    std::fprintf(stderr, "FAILED: the module called JNI or JavaVM function table slot %d\n", N);
    std::fflush(stderr);
    std::_Exit(3);
#else
    // The JavaVM's traps get a JavaVM*, which leads to its owner the same way.
    FakeJniEnv& fake = self(env);
    if (fake.forbiddenSlot < 0) fake.forbiddenSlot = N;
#endif
  }

  template <typename Table, std::size_t... N>
  static void fillWithTraps(Table& table, std::index_sequence<N...>) {
    // Each slot becomes trap<index>, so a stray call names its slot.
    const Slot traps[] = {reinterpret_cast<Slot>(&trap<static_cast<int>(N)>)...};
    static_assert(sizeof traps == sizeof(Table), "one trap per slot");
    std::memcpy(static_cast<void*>(&table), traps, sizeof traps);
  }

  static jstring newRef(Object* object, bool global) {
    return locked([&](Store& s) {
      s.refs.push_back(Ref{object, global, false});
      return reinterpret_cast<jstring>(&s.refs.back());
    });
  }

  static jstring JNICALL newStringUTF(JNIEnv* env, const char* utf) {
    FakeJniEnv& fake = self(env);
    ++fake.newStringCalls;
    if (fake.failNewStringUTF) return nullptr;
    Object* object = locked([&](Store& s) {
      s.objects.push_back(Object{utf});
      return &s.objects.back();
    });
    return newRef(object, false);
  }

  static jobject JNICALL newGlobalRef(JNIEnv* env, jobject obj) {
    FakeJniEnv& fake = self(env);
    ++fake.newGlobalRefCalls;
    if (fake.onNewGlobalRef) std::exchange(fake.onNewGlobalRef, nullptr)();
    if (fake.failNewGlobalRef || obj == nullptr) return nullptr;
    Ref& ref = *reinterpret_cast<Ref*>(obj);
    if (ref.deleted) ++misuses();
    ++liveGlobals();
    return newRef(ref.object, true);
  }

  static void deleteRef(jobject obj, bool global) {
    Ref* ref = reinterpret_cast<Ref*>(obj);
    if (ref == nullptr || ref->deleted || ref->global != global) {
      ++misuses();
      return;
    }
    ref->deleted = true;
    if (global) --liveGlobals();
  }

  static void JNICALL deleteLocalRef(JNIEnv* env, jobject obj) {
    ++self(env).deleteLocalRefCalls;
    deleteRef(obj, false);
  }

  static void JNICALL deleteGlobalRef(JNIEnv* env, jobject obj) {
    ++self(env).deleteGlobalRefCalls;
    deleteRef(obj, true);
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

  static jint JNICALL getEnv(JavaVM* vm, void** penv, jint version) {
    FakeJniEnv& fake = *reinterpret_cast<VmHolder*>(vm)->owner;
    if (fake.failGetEnv || version < JNI_VERSION_1_2) return JNI_EDETACHED;
    *penv = fake.env();
    return JNI_OK;
  }

  static inline char receivers[2];

  JNINativeInterface_ functions_;
  JNIInvokeInterface_ invoke_;
  Holder holder_;
  VmHolder vmHolder_;
  jint region[kArrayLength + 2];  // canary, the array, canary
};

#endif  // NOLT_TESTS_FAKE_JNI_ENV_H
