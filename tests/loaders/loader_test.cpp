// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
//
// Loads a macOS dylib or a Windows-on-ARM64 DLL of the module with the tests'
// own loader (image.h), on the file's own CPU (natively, or under
// qemu-aarch64), resolves the exports of nolt/exports.txt, which must be all
// it exports, and runs the entry-point checks through them. A DLL's DllMain
// is called on load and on unload, as Windows does.
//
//   loader_test MODULE CASES_FILE
//
// Exits 0 when every check passed, 1 when one failed and 3 when the loader
// refused the file (with its reason on standard error). Standard output is
// the module's.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "entry_point_checks.h"
#include "image.h"
#include "nolt_exports.h"

using namespace entry_checks;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: loader_test MODULE CASES_FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), {}};
  if (!in && !in.eof()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  Image image;
  std::string error;
  const bool pe = file.size() >= 2 && file[0] == 'M' && file[1] == 'Z';
  const char* format = pe ? "PE" : "Mach-O";
  if (!(pe ? loadPe(file, image, error) : loadMachO(file, image, error))) {
    std::fprintf(stderr, "the %s loader refused %s: %s\n", format, argv[1], error.c_str());
    return 3;
  }
  using DllMain = int (*)(void*, std::uint32_t, void*);
  if (image.entry != nullptr)
    check(reinterpret_cast<DllMain>(image.entry)(image.base, 1, nullptr) != 0, "DllMain attaches");

  // Exactly the listed exports, each resolved for the checks.
  Resolved resolved;
  for (const NoltExport& x : kNoltExports) {
    auto e = image.exports.find(x.name);
    check(e != image.exports.end(), std::string("export ") + x.name);
    if (e != image.exports.end())
      resolved[x.name].push_back({x.name, reinterpret_cast<AnyFn>(e->second)});
  }
  for (const auto& e : image.exports)
    check(resolved.count(e.first) == 1,
          "exports " + e.first + ", which nolt/exports.txt does not list");
  checkEntryPoints(resolved, readSpotCases(argv[2]));

  if (image.entry != nullptr)
    check(reinterpret_cast<DllMain>(image.entry)(image.base, 0, nullptr) != 0, "DllMain detaches");
  unmap(image);
  std::fflush(stdout);
  std::fprintf(stderr, "loader_test (%s): %d passed, %d failed\n", format, passed.load(), failed.load());
  return failed == 0 ? 0 : 1;
}
