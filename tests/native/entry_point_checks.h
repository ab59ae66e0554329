// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
//
// The checks of the module's entry points that every loader's test runs
// once it has resolved them, whichever loader mapped the module: Windows's
// (tests/windows, under Wine) or the tests' own Mach-O and PE loaders
// (tests/loaders). Through a fake JNIEnv and JavaVM: the spot cases, first
// calls from many threads at once, one String per answer, the unload
// deleting every reference, the failure paths and a sweep of odd ids and
// types. On 32-bit Windows every call goes through a thunk that checks the
// callee popped exactly its arguments (standard call).
//
// Reports on standard error; standard output is left to the module's fill
// line. One program includes it once.
#ifndef NOLT_TESTS_ENTRY_POINT_CHECKS_H
#define NOLT_TESTS_ENTRY_POINT_CHECKS_H

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>

#include <thread>
#endif

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fake_jni_env.h"
#include "spot_cases.h"

// Any entry point, before it is cast to its type.
using AnyFn = void (*)();

namespace entry_checks {

// Counted from the first-call threads too.
inline std::atomic<int> passed{0};
inline std::atomic<int> failed{0};

inline void check(bool ok, const std::string& what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
  }
}

#if defined(_WIN32) && !defined(_WIN64)
constexpr bool kStdcall = true;
#else
constexpr bool kStdcall = false;
#endif

}  // namespace entry_checks

#if defined(_WIN32) && !defined(_WIN64)
// Pushes `count` arguments (last first), calls `fn`, and stores in *moved how
// far the stack pointer ended up from where it was before the pushes: 0 for
// a standard-call callee, -4 * count for one that leaves them to the caller.
extern "C" std::uintptr_t nolt_checked_stdcall(AnyFn fn, int count, const std::uintptr_t* args,
                                               std::intptr_t* moved);
asm(".text\n"
    ".globl _nolt_checked_stdcall\n"
    "_nolt_checked_stdcall:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %esi\n"
    "  movl 12(%ebp), %ecx\n"
    "  movl 16(%ebp), %edx\n"
    "  movl %esp, %esi\n"
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  decl %ecx\n"
    "  pushl (%edx,%ecx,4)\n"
    "  jmp 1b\n"
    "2:\n"
    "  call *8(%ebp)\n"
    "  movl %esp, %ecx\n"
    "  subl %esi, %ecx\n"
    "  movl 20(%ebp), %edx\n"
    "  movl %ecx, (%edx)\n"
    "  movl %esi, %esp\n"
    "  popl %esi\n"
    "  popl %ebp\n"
    "  ret\n");
#endif

namespace entry_checks {

using PhonicFn = jstring(JNICALL*)(JNIEnv*, jobject, jint);
using UCodeFn = jint(JNICALL*)(JNIEnv*, jobject, jint);
using ModifierFn = jintArray(JNICALL*)(JNIEnv*, jobject, jint, jint);
using UnloadFn = void(JNICALL*)(JavaVM*, void*);

struct EntryPoint {
  std::string name;
  AnyFn fn;
};

// Calls an entry point with env, receiver and the jint arguments, checking
// the stack pointer on 32-bit Windows.
template <typename Fn, typename... Args>
inline std::uintptr_t call(const EntryPoint& e, JNIEnv* env, Args... args) {
  jobject receiver = FakeJniEnv::receiver();
#if defined(_WIN32) && !defined(_WIN64)
  const std::uintptr_t packed[] = {reinterpret_cast<std::uintptr_t>(env),
                                   reinterpret_cast<std::uintptr_t>(receiver),
                                   static_cast<std::uintptr_t>(args)...};
  std::intptr_t moved = 1;
  std::uintptr_t result = nolt_checked_stdcall(e.fn, sizeof...(Args) + 2, packed, &moved);
  if (moved != 0) check(false, e.name + ": the stack pointer moved by " + std::to_string(moved));
  return result;
#else
  return (std::uintptr_t)(reinterpret_cast<Fn>(e.fn)(env, receiver, args...));
#endif
}

// Calls JNI_OnUnload(vm, nullptr), checking the stack pointer on 32-bit Windows.
inline void callUnload(const EntryPoint& e, JavaVM* vm) {
#if defined(_WIN32) && !defined(_WIN64)
  const std::uintptr_t packed[] = {reinterpret_cast<std::uintptr_t>(vm), 0};
  std::intptr_t moved = 1;
  nolt_checked_stdcall(e.fn, 2, packed, &moved);
  if (moved != 0) check(false, e.name + ": the stack pointer moved by " + std::to_string(moved));
#else
  reinterpret_cast<UnloadFn>(e.fn)(vm, nullptr);
#endif
}

inline std::string phonicText(const EntryPoint& e, FakeJniEnv& fake, jint cid) {
  return FakeJniEnv::text(reinterpret_cast<jstring>(call<PhonicFn>(e, fake.env(), cid)));
}

inline std::vector<jint> modifier(FakeJniEnv& fake, const EntryPoint& e, jint cid, jint type) {
  fake.reset();
  auto array = call<ModifierFn>(e, fake.env(), cid, type);
  check(array != 0 && fake.newIntArrayCalls == 1 && fake.arrayLength == 10 &&
            fake.setRegionCalls == 1 && fake.regionArrayMatched && fake.regionStart == 0 &&
            fake.regionLength == 10 && fake.canariesIntact() && fake.forbiddenSlot < 0,
        e.name + ": one array of 10, filled once, nothing else called");
  return {fake.array(), fake.array() + FakeJniEnv::kArrayLength};
}

struct FirstCallThread {
  const EntryPoint* phonic;
  const EntryPoint* ucode;
  const EntryPoint* modifier;
  const std::atomic<bool>* go;
  int kind;            // which lookup the thread calls first
  std::string first;   // its answer
  std::string tables;  // then what it reads of every class
};

inline void yieldThread() {
#ifdef _WIN32
  SwitchToThread();
#else
  sched_yield();
#endif
}

inline void runFirstCallThread(FirstCallThread& t) {
  FakeJniEnv fake;
  while (!t.go->load()) yieldThread();
  if (t.kind == 0) {
    t.first = phonicText(*t.phonic, fake, 1);
  } else if (t.kind == 1) {
    t.first = std::to_string(static_cast<jint>(call<UCodeFn>(*t.ucode, fake.env(), 14)));
  } else {
    for (jint v : modifier(fake, *t.modifier, 140, 2)) t.first += std::to_string(v) + ",";
  }
  for (jint cid = 0; cid < 170; ++cid) {
    t.tables += phonicText(*t.phonic, fake, cid) + ",";
    t.tables += std::to_string(static_cast<jint>(call<UCodeFn>(*t.ucode, fake.env(), cid))) + ",";
    for (jint v : modifier(fake, *t.modifier, cid, 2)) t.tables += std::to_string(v) + ",";
  }
}

#ifdef _WIN32
// MinGW's win32 thread model has no std::thread.
inline DWORD WINAPI firstCallThreadMain(LPVOID arg) {
  runFirstCallThread(*static_cast<FirstCallThread*>(arg));
  return 0;
}
#endif

// Many threads make their first calls at the same moment: the fill must run
// once (the runner sees its line once) and every thread read full tables.
inline void firstCallsFromManyThreads(const std::vector<EntryPoint>& phonics,
                                      const std::vector<EntryPoint>& ucodes,
                                      const std::vector<EntryPoint>& modifiers) {
  constexpr int kThreads = 24;
  const char* expected[] = {"ah", "3221", "3277,3248,3262,9,3262,0,0,0,0,0,"};
  std::atomic<bool> go{false};
  std::vector<FirstCallThread> threads(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    // Each thread uses one of each entry point's names.
    threads[i] = {&phonics[i % phonics.size()],
                  &ucodes[i % ucodes.size()],
                  &modifiers[i % modifiers.size()],
                  &go,
                  i % 3,
                  {},
                  {}};
  }
#ifdef _WIN32
  std::vector<HANDLE> handles;
  for (FirstCallThread& t : threads)
    handles.push_back(CreateThread(nullptr, 0, firstCallThreadMain, &t, 0, nullptr));
  go = true;
  WaitForMultipleObjects(kThreads, handles.data(), TRUE, INFINITE);
  for (HANDLE h : handles) CloseHandle(h);
#else
  std::vector<std::thread> running;
  for (FirstCallThread& t : threads) running.emplace_back(runFirstCallThread, std::ref(t));
  go = true;
  for (std::thread& t : running) t.join();
#endif
  for (int i = 0; i < kThreads; ++i) {
    check(threads[i].first == expected[i % 3],
          "thread " + std::to_string(i) + " first answered " + threads[i].first);
    check(threads[i].tables == threads[0].tables && threads[0].tables.rfind("###,1,", 0) == 0,
          "thread " + std::to_string(i) + " read the same full tables");
  }
}

// Every check above and below, once the entry points are resolved (each
// under every name it is exported as), with the cases of cases.txt.
inline void checkEntryPoints(const std::vector<EntryPoint>& phonics,
                             const std::vector<EntryPoint>& ucodes,
                             const std::vector<EntryPoint>& modifiers,
                             const std::vector<EntryPoint>& unloads,
                             const SpotCases& read) {
  firstCallsFromManyThreads(phonics, ucodes, modifiers);

  FakeJniEnv fake;
  for (const std::string& error : read.errors) check(false, error);
  check(read.cases.size() > 50 && read.count(Lookup::kPhonic) > 0 &&
            read.count(Lookup::kUCode) > 0 && read.count(Lookup::kModifier) > 0,
        "read the spot cases, of every lookup");
  for (const SpotCase& c : read.cases) {
    const std::string where = " (cases.txt:" + std::to_string(c.line) + ")";
    const jint cid = static_cast<jint>(c.cid);
    if (c.lookup == Lookup::kPhonic) {
      for (const EntryPoint& e : phonics) {
        fake.reset();
        const std::string text = phonicText(e, fake, cid);
        check(text == c.label && fake.newStringCalls <= 1,
              e.name + " gave \"" + text + "\"" + where);
      }
    } else if (c.lookup == Lookup::kUCode) {
      for (const EntryPoint& e : ucodes) {
        auto code = static_cast<jint>(call<UCodeFn>(e, fake.env(), cid));
        check(code == static_cast<jint>(c.code), e.name + " gave " + std::to_string(code) + where);
      }
    } else {
      const std::vector<jint> expected(c.codes.begin(), c.codes.end());
      for (const EntryPoint& e : modifiers) {
        check(modifier(fake, e, cid, static_cast<jint>(c.type)) == expected, e.name + where);
      }
    }
  }

  // One String per answer: the second call hands out the first call's.
  for (const EntryPoint& e : phonics) {
    fake.reset();
    const auto first = call<PhonicFn>(e, fake.env(), 18);
    const auto second = call<PhonicFn>(e, fake.env(), 18);
    check(first != 0 && first == second && FakeJniEnv::isGlobal(reinterpret_cast<jstring>(first)),
          e.name + ": the same String for the same class");
  }

  // The unload, under each of its names, deletes every global reference and
  // empties the slots: the next call makes a new String.
  for (const EntryPoint& e : unloads) {
    fake.reset();
    callUnload(e, fake.vm());
    for (jint cid = 0; cid < 170; ++cid) phonicText(phonics[0], fake, cid);
    check(FakeJniEnv::liveGlobalRefs() == 170, e.name + ": one String per class before it");
    fake.reset();
    callUnload(e, fake.vm());
    check(FakeJniEnv::liveGlobalRefs() == 0 && fake.deleteGlobalRefCalls == 170 &&
              fake.forbiddenSlot < 0,
          e.name + ": deletes every String's reference, and calls nothing else");
    fake.reset();
    check(phonicText(phonics[0], fake, 1) == "ah" && fake.newStringCalls == 1,
          e.name + ": a new String after it");
  }
  fake.reset();
  callUnload(unloads[0], fake.vm());
  check(FakeJniEnv::misuseCount() == 0, "no reference deleted twice or used once deleted");

  // Failure paths: a null string or array goes back as it is (the slot stays
  // empty), a string without a global reference goes back uncached, and a
  // null array is never filled.
  for (const EntryPoint& e : phonics) {
    fake.reset();
    fake.failNewStringUTF = true;
    check(call<PhonicFn>(e, fake.env(), 14) == 0 && fake.newStringCalls == 1,
          e.name + ": a null string goes back");
    fake.reset();
    fake.failNewGlobalRef = true;
    const auto local = reinterpret_cast<jstring>(call<PhonicFn>(e, fake.env(), 14));
    check(FakeJniEnv::text(local) == "ka" && !FakeJniEnv::isGlobal(local) &&
              FakeJniEnv::liveGlobalRefs() == 0,
          e.name + ": without a global reference the string goes back uncached");
  }
  for (const EntryPoint& e : modifiers) {
    fake.reset();
    fake.failNewIntArray = true;
    check(call<ModifierFn>(e, fake.env(), 140, 2) == 0 && fake.newIntArrayCalls == 1 &&
              fake.setRegionCalls == 0 && fake.canariesIntact(),
          e.name + ": a null array goes back unfilled");
  }

  // Odd ids and types: bounded answers, and the stack checked on every call.
  const int failedBefore = failed.load();
  for (jint cid = -300; cid <= 1200; cid += 7) {
    for (jint type : {-1, 0, 1, 2, 7, 13, 14, 2147483647}) {
      for (const EntryPoint& e : modifiers) {
        std::vector<jint> codes = modifier(fake, e, cid, type);
        bool separated =
            codes[0] == 9 || codes[1] == 9 || codes[2] == 9 || codes[3] == 9 || codes[4] == 9;
        if (!separated) check(false, e.name + ": no separator for " + std::to_string(cid));
      }
    }
    for (const EntryPoint& e : ucodes) {
      auto code = static_cast<jint>(call<UCodeFn>(e, fake.env(), cid));
      if ((cid < 0 || cid >= 170) && code != 0) check(false, e.name + ": " + std::to_string(cid));
    }
  }
  check(failed == failedBefore, "the sweep of odd ids and types");

}

// Each export of nolt/exports.txt as a loader resolved it, by its name in
// the list, under every name the module exports it as.
using Resolved = std::map<std::string, std::vector<EntryPoint>>;

// The checks above through the entry points they call, each of which must
// have been resolved.
inline void checkEntryPoints(const Resolved& resolved, const SpotCases& read) {
  const char* const called[] = {"Java_ocr_OCRServer_GetPhonic", "Java_ocr_OCRServer_GetUCode",
                                "Java_ocr_OCRServer_GetLetModifierUCodeArray", "JNI_OnUnload"};
  for (const char* name : called) {
    auto e = resolved.find(name);
    check(e != resolved.end() && !e->second.empty(), std::string(name) + " is resolved");
    if (e == resolved.end() || e->second.empty()) return;
  }
  checkEntryPoints(resolved.at(called[0]), resolved.at(called[1]), resolved.at(called[2]),
                   resolved.at(called[3]), read);
}

}  // namespace entry_checks

#endif  // NOLT_TESTS_ENTRY_POINT_CHECKS_H
