// The Kannada class model of nolt01 without JNI types: what the three native
// methods of ocr.OCRServer answer, for code that links the module's source
// directly (its tests). Every lookup fills the class tables on first use.
#ifndef NOLT_NOLT_H
#define NOLT_NOLT_H

#include <cstdint>

namespace nolt {

/// Number of class ids the tables cover: 0 to kClassCount - 1.
constexpr int kClassCount = 170;

/// Length of every letter-modifier code sequence.
constexpr int kCodeArrayLength = 10;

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
/// sign (0 when none) and zeros up to kCodeArrayLength entries.
void letModifierCodes(std::int32_t lmod, std::int32_t tm, std::int32_t (&out)[kCodeArrayLength]);

}  // namespace nolt

#endif  // NOLT_NOLT_H
