#pragma once
// Number steps several readers share: counting the number words said, the digits of a number read in
// groups of three, the decimal separator and a number sign, and the second piece of a range.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "lang/common/Frames.h"
#include "lang/common/Piece.h"
#include "lang/common/Range.h"
#include "lang/common/SayKey.h"

namespace speech {

struct X_FIFO;
struct NLPE_Context;
struct NLPE_WordIn;
struct DLSTTS;

namespace lang {

// The nature of a number word.
inline constexpr std::uint8_t kNumberWord = 41;
// The nature of a separator or filler word ("P#NU#COMA", "P#DA#2NDEXTRA").
// The nature of a noun (a month's name, a year's last two digits).
inline constexpr std::uint8_t kNounWord = 13;
inline constexpr std::uint8_t kSeparatorWord = 39;

// The text through the voice's case table.
std::string lower(const NLPE_Context* c, const std::string& text);
// Whether a digit string is empty or all zeros.
bool isZero(const std::string& digits);

// Whether the character is in the list (a missing list or a NUL character is in none).
bool inList(const std::uint8_t* list, char ch);

// The second piece of an entry of the token's match list ("12" of "10-12"); empty when there is none.
std::string secondPiece(NLPE_Context* c, const NLPE_WordIn* wi, int entry);

// The decimal separator of a number token: the last ',' or '.' before its decimals, else 0.
char decimalSeparator(const NLPE_WordIn* wi, const lang::Piece& decimals);
// The same, but none when the decimals start past the token's own text.
char decimalSeparatorInText(const NLPE_WordIn* wi, const lang::Piece& decimals);
// A number sign ("#", "N.", "Nn." in either case) before a number is said as its own key and is then
// no currency.
void sayNumberSign(NLPE_Context* c, DLSTTS* s, lang::Piece& sign);

// A fraction's numerator and denominator: the two entries, or, for a token without recorded pieces, the
// numerator entry's text (as `unmatched` gives it) cut at its "/" (the denominator absent without one).
struct FractionPieces {
  Piece numerator, denominator;
};
FractionPieces fractionPieces(NLPE_Context* c, const NLPE_WordIn* wi, int numeratorEntry, int denominatorEntry,
                              Unmatched unmatched);

// The last group of a number (reversed digits r): its hundreds ("P#NU#HUNDRED#", or the hundreds'
// ordinal for an ordinal without tens and units), then an ordinal's tens and units by the shared
// ordinal steps or "P#NU#CHIFFORDI#". True when the number is said whole; false when the cardinal's
// tens and units are left to the module.
bool sayLastGroup(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* r, int mode, bool ordinal);

// Says number words and counts those the voice had.
struct Teller {
  NLPE_Context* c;
  DLSTTS* s;
  int said = 0;
  bool operator()(const std::string& key);
  // The first key the voice has; false when none.
  bool first(std::initializer_list<std::string> keys);
};

// The digits of a number as the readers walk them: only the digits, without leading zeros, at most the
// last twelve. Digit i counts from the right; past the top it is '0'.
class NumberDigits {
 public:
  explicit NumberDigits(const std::string& digitText);
  const std::string& text() const { return digits_; }
  bool empty() const { return digits_.empty(); }
  char operator()(std::size_t i) const { return i < digits_.size() ? digits_[digits_.size() - 1 - i] : '0'; }
  // Whether digits from..to (both counted from the right) are all zero.
  bool zero(std::size_t from, std::size_t to) const;

 private:
  std::string digits_;
};

}  // namespace lang
}  // namespace speech
