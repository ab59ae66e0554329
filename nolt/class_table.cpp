// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
//
// The class table of nolt01: every class id that has a label or a code point,
// with both and the Unicode name of the character, checked by the compiler.
// initKChars copies it into the tables that the lookups read.
#include "lookups.h"

namespace nolt {

// Every class that has a label or a code, in ascending id order. Classes not
// listed keep an empty label and the code 0.
constexpr ClassRow kClassRows[kClassRowCount] = {
    {1, "ah", 0x0C85},      // KANNADA LETTER A
    {2, "Aah", 0x0C86},     // KANNADA LETTER AA
    {3, "e", 0x0C87},       // KANNADA LETTER I
    {4, "Ee", 0x0C88},      // KANNADA LETTER II
    {5, "oo", 0x0C89},      // KANNADA LETTER U
    {6, "ooo", 0x0C8A},     // KANNADA LETTER UU
    {7, "Rru", 0x0C8B},     // KANNADA LETTER VOCALIC R
    {8, "eh", 0x0C8E},      // KANNADA LETTER E
    {9, "Eeh", 0x0C8F},     // KANNADA LETTER EE
    {10, "I", 0x0C90},      // KANNADA LETTER AI
    {11, "oH", 0x0C92},     // KANNADA LETTER O
    {12, "OOH", 0x0C93},    // KANNADA LETTER OO
    {13, "OW", 0x0C94},     // KANNADA LETTER AU
    {14, "ka", 0x0C95},     // KANNADA LETTER KA
    {15, "khaH", 0x0C96},   // KANNADA LETTER KHA
    {16, "ga", 0x0C97},     // KANNADA LETTER GA
    {17, "GHA", 0x0C98},    // KANNADA LETTER GHA
    {18, "kgnya", 0x0C99},  // KANNADA LETTER NGA
    {19, "cha", 0x0C9A},    // KANNADA LETTER CA
    {20, "ChaH", 0x0C9B},   // KANNADA LETTER CHA
    {21, "ja", 0x0C9C},     // KANNADA LETTER JA
    {22, "jhaH", 0x0C9D},   // KANNADA LETTER JHA
    {23, "jnya", 0x0C9E},   // KANNADA LETTER NYA
    {24, "Ta", 0x0C9F},     // KANNADA LETTER TTA
    {25, "TAH", 0x0CA0},    // KANNADA LETTER TTHA
    {26, "DDA", 0x0CA1},    // KANNADA LETTER DDA
    {27, "DDAH", 0x0CA2},   // KANNADA LETTER DDHA
    {28, "Nna", 0x0CA3},    // KANNADA LETTER NNA
    {29, "th", 0x0CA4},     // KANNADA LETTER TA
    {30, "thAH", 0x0CA5},   // KANNADA LETTER THA
    {31, "dha", 0x0CA6},    // KANNADA LETTER DA
    {32, "dhaH", 0x0CA7},   // KANNADA LETTER DHA
    {33, "na", 0x0CA8},     // KANNADA LETTER NA
    {34, "pa", 0x0CAA},     // KANNADA LETTER PA
    {35, "PHA", 0x0CAB},    // KANNADA LETTER PHA
    {36, "ba", 0x0CAC},     // KANNADA LETTER BA
    {37, "bHa", 0x0CAD},    // KANNADA LETTER BHA
    {38, "ma", 0x0CAE},     // KANNADA LETTER MA
    {39, "ya", 0x0CAF},     // KANNADA LETTER YA
    {40, "ra", 0x0CB0},     // KANNADA LETTER RA
    {41, "la", 0x0CB2},     // KANNADA LETTER LA
    {42, "va", 0x0CB5},     // KANNADA LETTER VA
    {43, "sha", 0x0CB6},    // KANNADA LETTER SHA
    {44, "SHYA", 0x0CB7},   // KANNADA LETTER SSA
    {45, "sa", 0x0CB8},     // KANNADA LETTER SA
    {46, "ha", 0x0CB9},     // KANNADA LETTER HA
    {47, "Lla", 0x0CB3},    // KANNADA LETTER LLA
    {49, "am", 0x0C82},     // KANNADA SIGN ANUSVARA
    {52, "@", 0x0CD5},      // KANNADA LENGTH MARK
    {53, "E", 0x0CEF},      // KANNADA DIGIT NINE
    {62, "", 0x0CBE},       // KANNADA VOWEL SIGN AA
    {63, "", 0x0CBF},       // KANNADA VOWEL SIGN I
    {64, "", 0x0CC0},       // KANNADA VOWEL SIGN II
    {65, "oo", 0x0CC1},     // KANNADA VOWEL SIGN U
    {66, "ooo", 0x0CC2},    // KANNADA VOWEL SIGN UU
    {67, "", 0x0CC3},       // KANNADA VOWEL SIGN VOCALIC R
    {68, "", 0x0CC4},       // KANNADA VOWEL SIGN VOCALIC RR
    {69, "", 0x0CC6},       // KANNADA VOWEL SIGN E
    {70, "", 0x0CC7},       // KANNADA VOWEL SIGN EE
    {71, "", 0x0CC8},       // KANNADA VOWEL SIGN AI
    {72, "", 0x0CCA},       // KANNADA VOWEL SIGN O
    {73, "", 0x0CCB},       // KANNADA VOWEL SIGN OO
    {74, "", 0x0CCC},       // KANNADA VOWEL SIGN AU
    {75, "", 0x0CCD},       // KANNADA SIGN VIRAMA
    {81, ",", ','},         // COMMA
    {82, ".", '.'},         // FULL STOP
    {83, ":", ':'},         // COLON
    {84, "|", '|'},         // VERTICAL LINE
    {85, "-", '-'},         // HYPHEN-MINUS
    {86, "+", 0},
    {87, "*", 0},
    {88, "/", 0},
    {90, "0", '0'},        // DIGIT ZERO
    {91, "1", '1'},        // DIGIT ONE
    {92, "2", '2'},        // DIGIT TWO
    {93, "3", '3'},        // DIGIT THREE
    {94, "4", '4'},        // DIGIT FOUR
    {95, "5", '5'},        // DIGIT FIVE
    {96, "6", '6'},        // DIGIT SIX
    {97, "7", '7'},        // DIGIT SEVEN
    {98, "8", '8'},        // DIGIT EIGHT
    {99, "9", '9'},        // DIGIT NINE
    {101, "(", '('},       // LEFT PARENTHESIS
    {102, ")", ')'},       // RIGHT PARENTHESIS
    {103, "'", '\''},      // APOSTROPHE
    {107, "rru", 0x0CC3},  // KANNADA VOWEL SIGN VOCALIC R
    {110, "ai", 0x0CD6},   // KANNADA AI LENGTH MARK
    // Subscript consonants: class n holds the code of consonant class n - 100.
    {114, "ka", 0x0C95},   // KANNADA LETTER KA
    {124, "", 0x0C9F},     // KANNADA LETTER TTA
    {126, "", 0x0CA1},     // KANNADA LETTER DDA
    {128, "Nna", 0x0CA3},  // KANNADA LETTER NNA
    {129, "th", 0x0CA4},   // KANNADA LETTER TA
    {131, "", 0x0CA6},     // KANNADA LETTER DA
    {133, "", 0x0CA8},     // KANNADA LETTER NA
    {134, "", 0x0CAA},     // KANNADA LETTER PA
    {136, "", 0x0CAC},     // KANNADA LETTER BA
    {138, "", 0x0CAE},     // KANNADA LETTER MA
    {139, "ya", 0x0CAF},   // KANNADA LETTER YA
    {140, "ra", 0x0CB0},   // KANNADA LETTER RA
    {141, "la", 0x0CB2},   // KANNADA LETTER LA
    {142, "", 0x0CB5},     // KANNADA LETTER VA
    {147, "", 0x0CB3},     // KANNADA LETTER LLA
    {150, "", 0x0CE6},     // KANNADA DIGIT ZERO
    {151, "1", 0x0CE7},    // KANNADA DIGIT ONE
    {152, "2", 0x0CE8},    // KANNADA DIGIT TWO
    {153, "3", 0x0CE9},    // KANNADA DIGIT THREE
    {154, "4", 0x0CEA},    // KANNADA DIGIT FOUR
    {156, "6", 0x0CEC},    // KANNADA DIGIT SIX
    {157, "7", 0x0CED},    // KANNADA DIGIT SEVEN
    {158, "8", 0x0CEE},    // KANNADA DIGIT EIGHT
};

namespace {

constexpr int labelLength(const char* s) {
  int n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

constexpr std::int32_t codeOf(int cid) {
  for (const ClassRow& row : kClassRows)
    if (row.cid == cid) return row.code;
  return 0;
}

constexpr bool rowsAreSound() {
  int previous = 0;
  for (const ClassRow& row : kClassRows) {
    if (row.cid <= previous || !inTables(row.cid)) return false;
    if (labelLength(row.label) >= kLabelSlot) return false;
    if (row.label[0] == '\0' && row.code == 0) return false;
    previous = row.cid;
  }
  return true;
}

constexpr bool subscriptsAreSound() {
  for (int cid = 104; cid < 150; ++cid) {
    bool holdsCode = codeOf(cid) != 0 && cid != 107 && cid != 110;
    if (holdsCode != isSubscript(cid)) return false;
  }
  for (int s : kSubscriptClasses)
    if (codeOf(s) != codeOf(s - 100)) return false;
  return true;
}

constexpr int countRows(bool labels) {
  int n = 0;
  for (const ClassRow& row : kClassRows) n += labels ? row.label[0] != '\0' : row.code != 0;
  return n;
}

static_assert(countRows(true) == 88 && countRows(false) == 107, "88 labels, 107 codes");
static_assert(rowsAreSound(), "rows ascend, stay in the tables and fit their slots");
static_assert(subscriptsAreSound(), "a subscript class holds its consonant's code");
static_assert(kClassRows[0].cid == 1 && kClassRows[0].label[0] != '\0',
              "the filled test reads the label of class 1, the first one written");
static_assert(kVowelSignClass[kVowelSignTypes - 1] == kVirama && codeOf(kVirama) == 0x0CCD,
              "type 13 is the virama");

}  // namespace
}  // namespace nolt
