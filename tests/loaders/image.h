// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
//
// The tests' own loaders for the module files no loader here can load: a
// macOS dylib (Mach-O) and a Windows DLL (PE), each run on its own CPU. A
// loader maps the file's segments or sections, applies its rebases or base
// relocations, binds its few imports to the host's C library, and finds its
// exports. It checks the whole file first: anything it does not understand
// (a truncated file, an unknown fixup kind, an import it has no function
// for) fails the load with a message, before any of the module's code runs.
#ifndef NOLT_TESTS_LOADERS_IMAGE_H
#define NOLT_TESTS_LOADERS_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Image {
  unsigned char* base = nullptr;  // where the file is mapped
  std::size_t size = 0;
  std::map<std::string, void*> exports;  // by C name (Mach-O's leading _ removed)
  void* entry = nullptr;                 // a DLL's DllMain, called on load and unload
};

// Each fills `image` or returns false with `error` set; on failure nothing
// stays mapped.
bool loadMachO(const std::vector<unsigned char>& file, Image& image, std::string& error);
bool loadPe(const std::vector<unsigned char>& file, Image& image, std::string& error);

// The host function a module's import is bound to, or null when the loader
// has none: `library` is the DLL's name for a PE file, empty for Mach-O.
void* hostFunction(const std::string& library, const std::string& name);

// Makes the mapped pages readable, writable or executable as `protections`
// say (bit 1 read, 2 write, 4 execute) from `offset` for `length` bytes.
bool protect(Image& image, std::size_t offset, std::size_t length, int protections);

void unmap(Image& image);

#endif  // NOLT_TESTS_LOADERS_IMAGE_H
