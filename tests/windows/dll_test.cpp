// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
//
// Loads nolt01.dll as a Windows JVM would, resolves every entry point and the
// unload hook under each of its export names, and calls them through a fake
// JNIEnv and JavaVM: the spot cases, the String slots and their unloading,
// the failure paths and a sweep of odd ids and types. It also reads the
// DLL's version resource back. On 32-bit
// Windows every call goes through a thunk that checks the callee popped
// exactly its arguments (standard call).
//
// Usage: dll_test <nolt01.dll> <cases.txt>. Reports on standard error;
// standard output is left to the module's fill line.
#include <windows.h>
#include <winver.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fake_jni_env.h"
#include "spot_cases.h"

namespace {

// Counted from the first-call threads too.
std::atomic<int> passed{0};
std::atomic<int> failed{0};

void check(bool ok, const std::string& what) {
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

}  // namespace

#if defined(_WIN32) && !defined(_WIN64)
// Pushes `count` arguments (last first), calls `fn`, and stores in *moved how
// far the stack pointer ended up from where it was before the pushes: 0 for
// a standard-call callee, -4 * count for one that leaves them to the caller.
extern "C" std::uintptr_t nolt_checked_stdcall(FARPROC fn, int count, const std::uintptr_t* args,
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

namespace {

using PhonicFn = jstring(JNICALL*)(JNIEnv*, jobject, jint);
using UCodeFn = jint(JNICALL*)(JNIEnv*, jobject, jint);
using ModifierFn = jintArray(JNICALL*)(JNIEnv*, jobject, jint, jint);
using UnloadFn = void(JNICALL*)(JavaVM*, void*);

struct EntryPoint {
  std::string name;
  FARPROC fn;
};

// Calls an entry point with env, receiver and the jint arguments, checking
// the stack pointer on 32-bit Windows.
template <typename Fn, typename... Args>
std::uintptr_t call(const EntryPoint& e, JNIEnv* env, Args... args) {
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
void callUnload(const EntryPoint& e, JavaVM* vm) {
#if defined(_WIN32) && !defined(_WIN64)
  const std::uintptr_t packed[] = {reinterpret_cast<std::uintptr_t>(vm), 0};
  std::intptr_t moved = 1;
  nolt_checked_stdcall(e.fn, 2, packed, &moved);
  if (moved != 0) check(false, e.name + ": the stack pointer moved by " + std::to_string(moved));
#else
  reinterpret_cast<UnloadFn>(e.fn)(vm, nullptr);
#endif
}

std::string phonicText(const EntryPoint& e, FakeJniEnv& fake, jint cid) {
  return FakeJniEnv::text(reinterpret_cast<jstring>(call<PhonicFn>(e, fake.env(), cid)));
}

std::vector<EntryPoint> resolve(HMODULE dll, const char* name, int argumentBytes) {
  std::vector<std::string> names{name};
  if (kStdcall) names.push_back(std::string(name) + "@" + std::to_string(argumentBytes));
  std::vector<EntryPoint> found;
  for (const std::string& n : names) {
    FARPROC fn = GetProcAddress(dll, n.c_str());
    check(fn != nullptr, "export " + n);
    if (fn != nullptr) found.push_back({n, fn});
  }
  return found;
}

// Which export a HotSpot JVM binds: it asks for the names of its platform in
// order and takes the first that resolves. A 32-bit one asks for the
// decorated name with its leading underscore (_Java_..._GetUCode@12) and
// then the plain name; the DLL exports the decorated name without the
// underscore, so a JVM binds the plain one, which must be the same code.
void checkWhatAJvmBinds(HMODULE dll, const std::vector<EntryPoint>& exports, int argumentBytes) {
  const std::string& plain = exports.front().name;
  std::vector<std::string> asked;
  if (kStdcall) asked.push_back("_" + plain + "@" + std::to_string(argumentBytes));
  asked.push_back(plain);
  std::string report = "a JVM asks for";
  FARPROC bound = nullptr;
  for (const std::string& n : asked) {
    FARPROC fn = GetProcAddress(dll, n.c_str());
    report += (n == asked.front() ? " " : ", then ") + n +
              (fn != nullptr ? " (exported)" : " (not exported)");
    if (fn != nullptr && bound == nullptr) {
      bound = fn;
      report += ": binds it";
    }
  }
  std::fprintf(stderr, "%s\n", report.c_str());  // standard output is the module's
  check(bound == GetProcAddress(dll, plain.c_str()), plain + ": a JVM binds the plain name");
  for (const EntryPoint& e : exports) check(e.fn == bound, e.name + " is the code a JVM binds");
}

// The version resource: the fixed numbers and the strings Windows shows in
// the file's properties.
void checkVersionResource(const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  check(size > 0, "the DLL has a version resource");
  if (size == 0) return;
  std::vector<char> data(size);
  check(GetFileVersionInfoA(path.c_str(), 0, size, data.data()) != 0, "GetFileVersionInfo");

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  check(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) != 0 &&
            fixed != nullptr,
        "the fixed file info");
  const std::string version = std::to_string(NOLT_VERSION_MAJOR) + "." +
                              std::to_string(NOLT_VERSION_MINOR) + "." +
                              std::to_string(NOLT_VERSION_PATCH);
  if (fixed != nullptr) {
    const DWORD ms = (NOLT_VERSION_MAJOR << 16) | NOLT_VERSION_MINOR;
    const DWORD ls = NOLT_VERSION_PATCH << 16;
    check(fixed->dwFileVersionMS == ms && fixed->dwFileVersionLS == ls &&
              fixed->dwProductVersionMS == ms && fixed->dwProductVersionLS == ls,
          "file and product version " + version);
  }
  const std::pair<const char*, std::string> strings[] = {
      {"FileVersion", version},
      {"ProductVersion", version},
      {"OriginalFilename", "nolt01.dll"},
      {"ProductName", "nolt01"},
  };
  for (const auto& [name, expected] : strings) {
    char* value = nullptr;
    const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
    const bool found =
        VerQueryValueA(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) != 0;
    check(found && value != nullptr && value == expected,
          std::string(name) + " is " + expected + ", found " + (found ? value : "nothing"));
  }
  char* description = nullptr;
  check(VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\FileDescription",
                       reinterpret_cast<void**>(&description), &length) != 0 &&
            length > 1,
        "a FileDescription");
}

// Wine maps the Unix root to drive Z:.
std::string windowsPath(const char* path) {
  return path[0] == '/' ? std::string("Z:") + path : path;
}

std::vector<jint> modifier(FakeJniEnv& fake, const EntryPoint& e, jint cid, jint type) {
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
  HANDLE go;
  int kind;            // which lookup the thread calls first
  std::string first;   // its answer
  std::string tables;  // then what it reads of every class
};

DWORD WINAPI firstCallThread(LPVOID arg) {
  FirstCallThread& t = *static_cast<FirstCallThread*>(arg);
  FakeJniEnv fake;
  WaitForSingleObject(t.go, INFINITE);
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
  return 0;
}

// Many threads make their first calls at the same moment: the fill must run
// once (the runner sees its line once) and every thread read full tables.
void firstCallsFromManyThreads(const std::vector<EntryPoint>& phonics,
                               const std::vector<EntryPoint>& ucodes,
                               const std::vector<EntryPoint>& modifiers) {
  constexpr int kThreads = 24;
  const char* expected[] = {"ah", "3221", "3277,3248,3262,9,3262,0,0,0,0,0,"};
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::vector<FirstCallThread> threads(kThreads);
  std::vector<HANDLE> handles;
  for (int i = 0; i < kThreads; ++i) {
    // Each thread uses one of each entry point's names.
    threads[i] = {&phonics[i % phonics.size()],
                  &ucodes[i % ucodes.size()],
                  &modifiers[i % modifiers.size()],
                  go,
                  i % 3,
                  {},
                  {}};
    handles.push_back(CreateThread(nullptr, 0, firstCallThread, &threads[i], 0, nullptr));
  }
  SetEvent(go);
  WaitForMultipleObjects(kThreads, handles.data(), TRUE, INFINITE);
  for (HANDLE h : handles) CloseHandle(h);
  CloseHandle(go);
  for (int i = 0; i < kThreads; ++i) {
    check(threads[i].first == expected[i % 3],
          "thread " + std::to_string(i) + " first answered " + threads[i].first);
    check(threads[i].tables == threads[0].tables && threads[0].tables.rfind("###,1,", 0) == 0,
          "thread " + std::to_string(i) + " read the same full tables");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dll_test <nolt01.dll> <cases.txt>\n");
    return 2;
  }
  const std::string dllPath = windowsPath(argv[1]);
  checkVersionResource(dllPath);

  // Loading and unloading without a call must print nothing (the runner
  // checks that standard output holds the fill line once, and only that).
  HMODULE dll = LoadLibraryA(dllPath.c_str());
  check(dll != nullptr, "LoadLibrary " + dllPath);
  if (dll == nullptr) return 1;
  check(FreeLibrary(dll) != 0, "FreeLibrary");

  dll = LoadLibraryA(dllPath.c_str());
  check(dll != nullptr, "LoadLibrary again");
  if (dll == nullptr) return 1;
  const std::vector<EntryPoint> phonics = resolve(dll, "Java_ocr_OCRServer_GetPhonic", 12);
  const std::vector<EntryPoint> ucodes = resolve(dll, "Java_ocr_OCRServer_GetUCode", 12);
  const std::vector<EntryPoint> modifiers =
      resolve(dll, "Java_ocr_OCRServer_GetLetModifierUCodeArray", 16);
  const std::vector<EntryPoint> unloads = resolve(dll, "JNI_OnUnload", 8);

  if (phonics.empty() || ucodes.empty() || modifiers.empty() || unloads.empty()) return 1;
  checkWhatAJvmBinds(dll, phonics, 12);
  checkWhatAJvmBinds(dll, ucodes, 12);
  checkWhatAJvmBinds(dll, modifiers, 16);
  checkWhatAJvmBinds(dll, unloads, 8);
  firstCallsFromManyThreads(phonics, ucodes, modifiers);

  FakeJniEnv fake;
  const std::vector<SpotCase> cases = readSpotCases(windowsPath(argv[2]));
  check(cases.size() > 50, "read the spot cases");
  for (const SpotCase& c : cases) {
    const std::string where = " (cases.txt:" + std::to_string(c.line) + ")";
    const jint cid = static_cast<jint>(c.intArg(0));
    if (c.lookup == "phonic") {
      for (const EntryPoint& e : phonics) {
        fake.reset();
        const std::string text = phonicText(e, fake, cid);
        check(text == c.args.at(1) && fake.newStringCalls <= 1,
              e.name + " gave \"" + text + "\"" + where);
      }
    } else if (c.lookup == "ucode") {
      for (const EntryPoint& e : ucodes) {
        auto code = static_cast<jint>(call<UCodeFn>(e, fake.env(), cid));
        check(code == c.intArg(1), e.name + " gave " + std::to_string(code) + where);
      }
    } else if (c.lookup == "modifier") {
      std::vector<jint> expected;
      for (std::size_t i = 2; i < c.args.size(); ++i)
        expected.push_back(static_cast<jint>(c.intArg(i)));
      for (const EntryPoint& e : modifiers) {
        check(modifier(fake, e, cid, static_cast<jint>(c.intArg(1))) == expected, e.name + where);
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

  check(FreeLibrary(dll) != 0, "FreeLibrary after the calls");
  std::fprintf(stderr, "dll_test (%d-bit): %d passed, %d failed\n", kStdcall ? 32 : 64,
               passed.load(), failed.load());
  return failed == 0 ? 0 : 1;
}
