// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
//
// Loads nolt01.dll as a Windows JVM would, resolves every export of
// nolt/exports.txt under each of its names, checks which of them a JVM
// binds, and runs the entry-point checks (entry_point_checks.h) through
// them. It also reads the DLL's version resource back.
//
// Usage: dll_test <nolt01.dll> <cases.txt>. Reports on standard error;
// standard output is left to the module's fill line.
#include <windows.h>
#include <winver.h>

#include <cstdio>
#include <string>
#include <vector>

#include "entry_point_checks.h"
#include "nolt_exports.h"

using namespace entry_checks;

namespace {

// An export of the list under each of its names: on 32-bit Windows NAME@BYTES too.
std::vector<EntryPoint> resolve(HMODULE dll, const NoltExport& x) {
  std::vector<std::string> names{x.name};
  if (kStdcall) names.push_back(std::string(x.name) + "@" + std::to_string(x.x86ArgumentBytes));
  std::vector<EntryPoint> found;
  for (const std::string& n : names) {
    auto fn = reinterpret_cast<AnyFn>(GetProcAddress(dll, n.c_str()));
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
  AnyFn bound = nullptr;
  for (const std::string& n : asked) {
    auto fn = reinterpret_cast<AnyFn>(GetProcAddress(dll, n.c_str()));
    report += (n == asked.front() ? " " : ", then ") + n +
              (fn != nullptr ? " (exported)" : " (not exported)");
    if (fn != nullptr && bound == nullptr) {
      bound = fn;
      report += ": binds it";
    }
  }
  std::fprintf(stderr, "%s\n", report.c_str());  // standard output is the module's
  check(bound == reinterpret_cast<AnyFn>(GetProcAddress(dll, plain.c_str())), plain + ": a JVM binds the plain name");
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
  Resolved resolved;
  for (const NoltExport& x : kNoltExports) {
    const std::vector<EntryPoint> found = resolve(dll, x);
    if (found.empty()) return 1;
    checkWhatAJvmBinds(dll, found, x.x86ArgumentBytes);
    resolved[x.name] = found;
  }
  checkEntryPoints(resolved, readSpotCases(windowsPath(argv[2])));

  check(FreeLibrary(dll) != 0, "FreeLibrary after the calls");
  std::fprintf(stderr, "dll_test (%d-bit): %d passed, %d failed\n", kStdcall ? 32 : 64,
               passed.load(), failed.load());
  return failed == 0 ? 0 : 1;
}
