// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
//
// Reads the spot-case file (tests/data/cases.txt) that the JVM tests read too.
#ifndef NOLT_TESTS_SPOT_CASES_H
#define NOLT_TESTS_SPOT_CASES_H

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

struct SpotCase {
  std::string lookup;             // phonic, ucode or modifier
  std::vector<std::string> args;  // the words after it, quotes removed
  int line;

  long intArg(std::size_t i) const { return std::strtol(args.at(i).c_str(), nullptr, 10); }
};

/// Words and double-quoted texts of a line, up to a # outside quotes.
inline std::vector<std::string> spotCaseTokens(const std::string& line) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::size_t end = line.find('"', i + 1);
      if (end == std::string::npos) end = line.size();
      tokens.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      std::size_t end = line.find_first_of(" \t\r", i);
      if (end == std::string::npos) end = line.size();
      tokens.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return tokens;
}

/// Every case of the file; empty when it cannot be read.
inline std::vector<SpotCase> readSpotCases(const std::string& path) {
  std::vector<SpotCase> cases;
  std::ifstream in(path);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::vector<std::string> tokens = spotCaseTokens(line);
    if (tokens.empty()) continue;
    SpotCase c{tokens.front(), {tokens.begin() + 1, tokens.end()}, number};
    cases.push_back(c);
  }
  return cases;
}

#endif  // NOLT_TESTS_SPOT_CASES_H
