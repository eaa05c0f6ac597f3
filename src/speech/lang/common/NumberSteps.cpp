/*
 * Steps that number readers share: finding the separator or slash inside a token, saying a sign or
 * the last three digits, and holding a number's digits in a cleaned form. Pieces carry positions
 * that are brought back to the token's own text by subtracting its start. Teller counts the keys
 * that succeeded, so a reader can tell whether anything was said.
 */
#include "lang/common/NumberSteps.h"

#include <cstring>
#include <utility>

#include "lang/common/Frames.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech::lang {

std::string lower(const NLPE_Context* c, const std::string& text) { return lang::caseMapped(c, text); }

// An empty string counts as zero too.
bool isZero(const std::string& digits) { return digits.find_first_not_of('0') == std::string::npos; }

bool inList(const std::uint8_t* list, char ch) {
  // The test on ch matters because strchr would find the list's own terminator for a null
  // character.
  return list && ch && std::strchr(reinterpret_cast<const char*>(list), ch) != nullptr;
}

std::string secondPiece(NLPE_Context* c, const NLPE_WordIn* wi, int entry) {
  return lang::pieceAt(c, wi, entry, true).text;
}

char decimalSeparator(const NLPE_WordIn* wi, const lang::Piece& decimals) {
  if (!decimals.present || !wi->text) return 0;
  const auto length = static_cast<std::int32_t>(std::strlen(wi->text));
  // Walks left from the character before the decimals and stops at the nearest sign: in "1.234,56"
  // with first 10 and decimals at 16 it begins at index 5, the comma, and never reaches the
  // grouping point.
  for (std::int32_t at = decimals.start - wi->first - 1; at >= 0; --at)
    if (at < length && (wi->text[at] == ',' || wi->text[at] == '.')) return wi->text[at];
  return 0;
}

FractionPieces fractionPieces(NLPE_Context* c, const NLPE_WordIn* wi, int numeratorEntry, int denominatorEntry,
                              Unmatched unmatched) {
  FractionPieces f{pieceAt(c, wi, numeratorEntry, false, unmatched),
                   pieceAt(c, wi, denominatorEntry, false, unmatched)};
  if (wi->match || !f.numerator.present) return f;
  const std::size_t slash = f.numerator.text.find('/');
  if (slash == std::string::npos) return f;
  f.denominator.present = true;
  // Without a match the numerator may hold the whole text, so "3/4" is cut here; the denominator
  // is copied before the resize drops it.
  f.denominator.text = f.numerator.text.substr(slash + 1);
  f.numerator.text.resize(slash);
  return f;
}

char decimalSeparatorInText(const NLPE_WordIn* wi, const lang::Piece& decimals) {
  if (!decimals.present || !wi->text) return 0;
  const auto length = static_cast<std::int32_t>(std::strlen(wi->text));
  // Gives up when the position lies past the text, where decimalSeparator would keep searching
  // leftwards.
  if (decimals.start - wi->first - 1 >= length) return 0;
  return decimalSeparator(wi, decimals);
}

void sayNumberSign(NLPE_Context* c, DLSTTS* s, lang::Piece& sign) {
  if (!sign.present || !lang::among(sign.text, {"#", "N.", "n.", "Nn.", "nn."})) return;
  say(c, s, "P#CU#" + sign.text);
  // Cleared whether or not the key made a word, so later steps treat the sign as dealt with.
  sign.present = false;
}

// The digits in r are reversed, units first: 342 arrives as "243", so r[2] is the hundred and
// lastTwo is rebuilt as "42". An ordinal such as 300 takes a single hundred-ordinal form instead
// of hundred plus rest. False means a cardinal's last two digits made no word, though its hundred
// may already have been said.
bool sayLastGroup(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* r, int mode, bool ordinal) {
  const char h = std::strlen(r) > 2 ? r[2] : '0';
  const std::int64_t t = digits(r, 1, 0);
  if (h != '0') {
    if (ordinal && t == 0) {
      creatHunOrdi(arena, c, s, 0, h);
      return true;
    }
    say(c, s, std::string("P#NU#HUNDRED#") + h);
  }
  if (t == 0) return true;
  const std::string lastTwo = {std::strlen(r) > 1 ? r[1] : '0', r[0]};
  if (subNumOrd(arena, c, s, mode, lastTwo.c_str()) > 0) return true;
  if (!ordinal) return false;
  say(c, s, "P#NU#CHIFFORDI#" + lastTwo);
  return true;
}

bool Teller::operator()(const std::string& key) {
  const bool ok = say(c, s, key, kNumberWord);
  said += ok ? 1 : 0;
  return ok;
}

bool Teller::first(std::initializer_list<std::string> keys) {
  const bool ok = lang::sayFirst(c, s, keys, kNumberWord);
  said += ok ? 1 : 0;
  return ok;
}

NumberDigits::NumberDigits(const std::string& digitText) {
  for (const char d : digitText)
    if (d >= '0' && d <= '9') digits_ += d;
  const std::size_t lead = digits_.find_first_not_of('0');
  digits_ = lead == std::string::npos ? "" : digits_.substr(lead);
  // Keeps the twelve lowest digits. Zero is held as an empty string, since its leading zeros were
  // all removed.
  if (digits_.size() > 12) digits_ = digits_.substr(digits_.size() - 12);
}

// Both bounds are included, and a range with from above to counts as zero.
bool NumberDigits::zero(std::size_t from, std::size_t to) const {
  for (std::size_t i = from; i <= to; ++i)
    if ((*this)(i) != '0') return false;
  return true;
}

}  // namespace speech::lang
