#pragma once
// Opening a number or fraction token before a module reads it its own way: the pieces of an amount and
// what every amount says first, and the frame of a fraction (a whole number before it, the fraction's
// own word) around the module's numerator and denominator.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "lang/common/KeyReader.h"
#include "lang/common/Piece.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;
struct DLSTTS;

namespace lang {

// A number token whose match list holds, by entry: 0 the integer, 1 the decimal digits, 2 the currency,
// 3 a marker after the integer, 4 a magnitude, 5 a unit; and the decimal separator before its decimals.
struct AmountTokenPieces {
  Piece integer, decimals, currency, marker, magnitude, unit;
  char separator = 0;
};

// The decimal separator of a number token as the chunk has it: the nearest ',' or '.' before its
// decimals within the token; 0 without one.
char chunkDecimalSeparator(const NLPE_Context* context, const NLPE_WordIn* token, const Piece& decimals);

// Spells the leading zeros of a digit string ("P#NU#" words would drop them); how many there were.
std::size_t spellLeadingZeros(NLPE_Context* context, DLSTTS* dlstts, const std::string& digits);

// Reads such a token and hands its pieces to the module: an amount's token becomes of kind 9, and a
// negative amount or measure says "P#CU#MINUS" first. 1 (not read) without a token or when it has
// neither integer nor decimals, else 0.
int readAmount(NLPE_Context* context, DLSTTS* dlstts, NLPE_WordIn* token,
               const std::function<void(const AmountTokenPieces&)>& say);

// A fraction token at entries 0 and 1: said by its "P#FR#" key when the voice has one, else its
// numerator's and denominator's digits go to the module. 1 (not read) without a token or when either
// piece is missing, else 0.
int readFraction(NLPE_Context* context, DLSTTS* dlstts, NLPE_WordIn* token,
                 const std::function<void(const std::string& numerator, const std::string& denominator)>& say);

// A fraction token by its text (the token at the word-in cursor when none is given): after a whole
// number the joining key (`join`, of nature `joinNature`), then its "P#FR#" key when the voice has
// one, else its digits go to the module. 1 without a token, else 0 (nothing said when either part is
// missing).
int readFractionText(NLPE_Context* context, DLSTTS* dlstts, NLPE_WordIn* token, const char* join,
                     std::uint8_t joinNature, const std::function<void(const FractionText&)>& say);

// A telephone token at entries 0 to 3 (prefix word, number, suffix word, extension), its words through
// the voice's case table, each run of digits of its number read by the module. 1 without a token, else 0.
int readPhoneByGroups(NLPE_Context* context, DLSTTS* dlstts, NLPE_WordIn* token,
                      const std::function<void(const std::string& digits)>& group);

}  // namespace lang
}  // namespace speech
