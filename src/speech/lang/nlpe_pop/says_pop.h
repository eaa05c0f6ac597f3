#pragma once
// What the Polish readers share: the token's pieces by entry, the number reader and the plain number of
// a money or unit amount.
#include <cstdint>
#include <string>

#include "lang/common/Piece.h"

namespace speech {

struct NLPE_Context;
struct NLPE_Word;
struct NLPE_WordIn;
struct DLSTTS;

namespace pop {

// Entries of the token's recorded pieces, per kind. A token without recorded pieces is entry 0 whole.
enum NumberEntry { kNumInteger, kNumDecimal, kNumSymbol, kNumCode, kNumUnit, kNumOrdinal, kNumTrailing };
enum FractionEntry { kFracNumerator, kFracDenominator };
enum TelephoneEntry { kTelNumber, kTelPrefix, kTelSuffix, kTelExtension };

using lang::digitsOnly;
using lang::Piece;

struct NumberParts {
  NLPE_WordIn* token = nullptr;
  Piece integer, decimal, symbol, code, unit, ordinal;
  char separator = 0;
};

NLPE_WordIn* tokenOf(DLSTTS* s, NLPE_WordIn* wi);
Piece piece(NLPE_Context* c, const NLPE_WordIn* wi, int entry);
// Through the voice's lower-case table.
std::string lowered(NLPE_Context* c, const std::string& text);
// creatNumItem of the key: 1 with a word made, 0 without entry.
int say(NLPE_Context* c, DLSTTS* s, const std::string& key, std::uint8_t nature);
bool exists(NLPE_Context* c, const std::string& key);
// A short pause word (nature 54).
void pauseItem(NLPE_Context* c, DLSTTS* s);
// "0" spelt, as a number word.
void letterZero(NLPE_Context* c, DLSTTS* s);
std::int64_t value(const std::string& digits);
// "sing" for 1, "two" for a units digit 2-4 outside the teens, else "".
const char* numberForm(std::int64_t n);
// The text of the token after this one, "" without one.
std::string nextText(const NLPE_WordIn* wi);
// Whether a word was made since the word cursor stood at before.
bool said(const DLSTTS* s, const NLPE_Word* before);

// The number's words: g the gender ('f', 'm', '_' or 0), type 0 cardinal, 1 and 2 ordinal, 3 to 5 the
// declined forms, 6 the genitive ordinal, 7 the compound-adjective form. 1, or 0 without a context.
int sayNumtoPho(NLPE_Context* c, DLSTTS* s, const std::string& digits, char g, int type);
// One number with its money or unit words.
void sayNum(NLPE_Context* c, DLSTTS* s, const NumberParts& parts);

}  // namespace pop

}  // namespace speech
