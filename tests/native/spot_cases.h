// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
//
// The C++ tests' one reader of the spot-case file (tests/data/cases.txt),
// which the JVM tests and the C loader test (tests/musl) read too. A line is
// a case, "lookup args...", with double-quoted texts and a # outside quotes
// starting a comment:
//
//   phonic   CID "LABEL"             GetPhonic(CID) is LABEL
//   ucode    CID CODE                GetUCode(CID) is CODE
//   modifier CID TYPE C0 ... C9      GetLetModifierUCodeArray(CID, TYPE) is C0..C9
//
// Any other line is an error of the file, reported with its line number, so
// that a broken case fails every test that reads it rather than going
// unchecked.
#ifndef NOLT_TESTS_SPOT_CASES_H
#define NOLT_TESTS_SPOT_CASES_H

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

enum class Lookup { kPhonic, kUCode, kModifier };

struct SpotCase {
  Lookup lookup;
  std::int32_t cid;
  std::string label;                // phonic's answer
  std::int32_t code = 0;            // ucode's answer
  std::int32_t type = 0;            // modifier's second argument
  std::vector<std::int32_t> codes;  // modifier's answer
  int line;
};

struct SpotCases {
  std::vector<SpotCase> cases;
  std::vector<std::string> errors;  // "cases.txt:LINE: what", or the file unread

  /// How many cases ask `lookup`.
  std::size_t count(Lookup lookup) const {
    std::size_t n = 0;
    for (const SpotCase& c : cases) n += c.lookup == lookup;
    return n;
  }
};

/// The length of the array GetLetModifierUCodeArray answers.
constexpr std::size_t kModifierCodes = 10;

/// Words and double-quoted texts of a line, up to a # outside quotes; false
/// when a quote is left open.
inline bool spotCaseTokens(const std::string& line, std::vector<std::string>& tokens) {
  tokens.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::size_t end = line.find('"', i + 1);
      if (end == std::string::npos) return false;
      tokens.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      std::size_t end = line.find_first_of(" \t\r", i);
      if (end == std::string::npos) end = line.size();
      tokens.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

/// A whole word as a 32-bit decimal number.
inline bool spotCaseNumber(const std::string& word, std::int32_t& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(word.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

/// Every case of the file, and what in it is not a case.
inline SpotCases readSpotCases(const std::string& path) {
  SpotCases read;
  std::ifstream in(path);
  if (!in) {
    read.errors.push_back("cannot read " + path);
    return read;
  }
  std::string line;
  std::vector<std::string> w;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = "cases.txt:" + std::to_string(number) + ": ";
    if (!spotCaseTokens(line, w)) {
      read.errors.push_back(where + "a quote left open");
      continue;
    }
    if (w.empty()) continue;
    SpotCase c{Lookup::kPhonic, 0, {}, 0, 0, {}, number};
    bool ok = w.size() >= 2 && spotCaseNumber(w[1], c.cid);
    if (w[0] == "phonic" && w.size() == 3) {
      c.label = w[2];
    } else if (w[0] == "ucode" && w.size() == 3) {
      c.lookup = Lookup::kUCode;
      ok = ok && spotCaseNumber(w[2], c.code);
    } else if (w[0] == "modifier" && w.size() == 3 + kModifierCodes) {
      c.lookup = Lookup::kModifier;
      ok = ok && spotCaseNumber(w[2], c.type);
      c.codes.resize(kModifierCodes);
      for (std::size_t i = 0; i < kModifierCodes; ++i)
        ok = ok && spotCaseNumber(w[3 + i], c.codes[i]);
    } else {
      ok = false;
    }
    if (ok) {
      read.cases.push_back(c);
    } else {
      read.errors.push_back(where + "not a case: " + line);
    }
  }
  return read;
}

#endif  // NOLT_TESTS_SPOT_CASES_H
