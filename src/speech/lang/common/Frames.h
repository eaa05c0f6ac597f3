#pragma once
// Frames several readers share: the case-mapped key words, the pause item, digit-by-digit reading, the
// fraction frame and the items of a date in a given order.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "lang/common/Piece.h"
#include "lang/common/SayKey.h"

namespace speech {

struct NLPE_Context;
struct NLPE_Word;
struct NLPE_WordIn;
struct DLSTTS;

namespace lang {

// The piece of an entry of the token's match list; without recorded pieces the whole token is entry 0.
inline Piece piece(NLPE_Context* context, const NLPE_WordIn* token, int entry) {
  return lang::pieceAt(context, token, entry, false, lang::Unmatched::WholeChunk);
}
// The same, but without recorded pieces the token's own text is entry 0.
inline Piece textPiece(NLPE_Context* context, const NLPE_WordIn* token, int entry) {
  return lang::pieceAt(context, token, entry, false, lang::Unmatched::WholeText);
}
// The text through the voice's translation table; a character the table maps to nothing stays as it is.
std::string translatedKeeping(const NLPE_Context* context, const std::string& text);
// A pause word between groups.
void pauseItem(NLPE_Context* context, DLSTTS* dlstts);
void spellZero(NLPE_Context* context, DLSTTS* dlstts);

// The text through the voice's case table.
std::string caseMapped(const NLPE_Context* context, const std::string& text);
// A currency as its key writes it: some symbols keep their case.
std::string currencyWord(const NLPE_Context* context, const std::string& currency, bool minorUnit);
// The two-digit form ("7" -> "07").
std::string two(const std::string& text);
inline std::int64_t value(const std::string& digitText) { return valueOf(digitText); }
// The first character of the next token, or "_" at the end.
char following(const NLPE_WordIn* token);
// The word cursor's word when it has a text, else null.
NLPE_Word* lastWord(DLSTTS* dlstts);
bool equalsNoCase(const std::string& a, const char* b);
bool among(const std::string& text, std::initializer_list<const char*> values);

// Digit by digit: "0" as "P#NU#ZERO", others as their number word.
void sayDigits(NLPE_Context* context, DLSTTS* dlstts, const std::string& digitText);

// The fraction frame: "P#CU#COMA" after a number token, then the fraction's own key; false when the
// voice lacks that key and the reader must read numerator and denominator itself.
bool fractionByKey(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* token, const Piece& numerator,
                   const Piece& denominator);

// Items of a date in the order of the digits of the order string: "0" the day, "1" the weekday, "2" the
// second day, "3" to "5" the words w3 to w5 (absent parts are skipped).
void dateItems(NLPE_Context* context, DLSTTS* dlstts, const char* order, const std::string& day,
               const std::string& weekday, const std::string& secondDay, const std::string& w3, const std::string& w4,
               const std::string& w5);

}  // namespace lang
}  // namespace speech
