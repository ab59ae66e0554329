// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
//
// The lookups of nolt01 and the class table under them, without JNI types:
// what the JNI layer (nolt.cpp) calls. The tables with their one-time fill
// and the lookups are in lookups.cpp, the class table in class_table.cpp.
// The native tests call the lookups directly. Every lookup fills the class
// tables on first use.
#ifndef NOLT_LOOKUPS_H
#define NOLT_LOOKUPS_H

#include <cstdint>

#if defined(__GNUC__)
#define NOLT_COLD __attribute__((noinline, cold))  // a first call's path, kept out of line
#else
#define NOLT_COLD
#endif

namespace nolt {

/// Number of class ids the tables cover: 0 to kClassCount - 1.
constexpr int kClassCount = 170;

/// Length of every letter-modifier code sequence.
constexpr int kCodeArrayLength = 10;

/// Bytes of a label slot, the terminating NUL included.
constexpr int kLabelSlot = 10;

/// The class of the virama, which a subscript's sequence starts with.
constexpr int kVirama = 75;

/// The value that ends the codes of a modifier's sequence.
constexpr std::int32_t kSeparator = 9;

/// The classes whose sequence is the virama and their consonant.
inline constexpr int kSubscriptClasses[] = {114, 124, 126, 128, 129, 131, 133, 134,
                                            136, 138, 139, 140, 141, 142, 147};

/// Whether an id has entries in the tables (0..169), in one unsigned compare.
constexpr bool inTables(std::int32_t cid) {
  return static_cast<std::uint32_t>(cid) < static_cast<std::uint32_t>(kClassCount);
}

/// Whether a class is one of kSubscriptClasses.
constexpr bool isSubscript(int cid) {
  for (int s : kSubscriptClasses)
    if (s == cid) return true;
  return false;
}

/// Vowel-sign type -> the class whose code is that sign; types 0 and 1 (and
/// any other outside 2..13) select none. The vocalic R signs have no type.
inline constexpr int kVowelSignClass[] = {0,  0,  62, 63, 64, 65, 66,
                                          69, 70, 71, 72, 73, 74, kVirama};
constexpr int kVowelSignTypes = sizeof kVowelSignClass / sizeof *kVowelSignClass;

/// A class with content: its id, its label ("" for none), its code (0 for none).
struct ClassRow {
  int cid;
  const char* label;
  std::int32_t code;
};

/// Number of classes with a label or a code.
constexpr int kClassRowCount = 110;

/// Those classes in ascending id order (class_table.cpp).
extern const ClassRow kClassRows[kClassRowCount];

/// Writes every label and code of the class tables. Writing them again
/// changes nothing. Lookups call it themselves, once, through their guard.
void initKChars();

/// Label of a class: "###" for 0, the empty string for 999, for any other id
/// outside 0..169 and for a class without a label. Never null.
const char* phonic(std::int32_t cid);

/// Code point of a class in the ranges answered from the table, 1 for class
/// 0, and 0 for every other id (the subscript range 104..149 included).
std::int32_t ucode(std::int32_t cid);

/// Writes the code sequence of modifier class `lmod` with vowel-sign type
/// `tm` (2..13, else none) into `out`: the codes, the separator 9, the vowel
/// sign (0 when none) and zeros up to kCodeArrayLength entries. `Int` is int
/// or long, so that it fills a jint array directly on every platform.
template <typename Int>
void letModifierCodes(std::int32_t lmod, std::int32_t tm, Int (&out)[kCodeArrayLength]);

}  // namespace nolt

#endif  // NOLT_LOOKUPS_H
