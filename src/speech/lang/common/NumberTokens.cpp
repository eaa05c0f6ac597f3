/*
 * Opens amount, fraction and telephone tokens and leaves the wording of the figures to a callback
 * the module passes in. A 1 is returned only before anything has been said. What comes ahead of
 * the figures, such as a minus or a joining word, is said here, so a callback must not say it
 * again.
 */
#include "lang/common/NumberTokens.h"

#include "lang/common/Frames.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/PhoneReader.h"
#include "lang/common/SayKey.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

namespace speech::lang {

char chunkDecimalSeparator(const NLPE_Context* c, const NLPE_WordIn* wi, const Piece& decimals) {
  if (!decimals.present || !c->layers || !c->layers[1]) return 0;
  const auto* chunk = reinterpret_cast<const char*>(c->layers[1]);
  // In "3,50" at the start of the chunk the decimals stand at 2 and the walk finds the comma at 1.
  // It ends at the token's start, so earlier text cannot supply a separator, and index 0 is not
  // looked at.
  for (std::int32_t at = decimals.start - 1; at >= wi->first && at >= 1; --at) {
    if (chunk[at] == ',' || chunk[at] == '.') return chunk[at];
  }
  return 0;
}

std::size_t spellLeadingZeros(NLPE_Context* c, DLSTTS* s, const std::string& digits) {
  std::size_t zeros = 0;
  while (zeros < digits.size() && digits[zeros] == '0') {
    spellZero(c, s);
    ++zeros;
  }
  return zeros;
}

int readAmount(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi, const std::function<void(const AmountTokenPieces&)>& say) {
  if (!s || !c || !wi) return 1;
  AmountTokenPieces n{piece(c, wi, 0), piece(c, wi, 1), piece(c, wi, 2),
                      piece(c, wi, 3), piece(c, wi, 4), piece(c, wi, 5)};
  if (!n.integer.present && !n.decimals.present) return 1;
  if (n.currency.present) wi->type = 9;
  n.separator = decimalSeparator(wi, n.decimals);
  // A negative plain number, with neither currency nor unit, gets no minus here.
  if (lang::minusBeforeFigure(wi->text) && (n.currency.present || n.unit.present)) lang::say(c, s, "P#CU#MINUS");
  say(n);
  return 0;
}

int readFraction(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi,
                 const std::function<void(const std::string& numerator, const std::string& denominator)>& say) {
  if (!s || !c || !wi) return 1;
  const Piece numerator = piece(c, wi, 0), denominator = piece(c, wi, 1);
  if (!numerator.present || !denominator.present) return 1;
  if (fractionByKey(s, c, wi, numerator, denominator)) return 0;
  say(digitsOnly(c, numerator.text), digitsOnly(c, denominator.text));
  return 0;
}

int readFractionText(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* token, const char* join, std::uint8_t joinNature,
                     const std::function<void(const FractionText&)>& say) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi || !wi->text) return 1;
  const FractionText f = fractionOf(c, wi);
  // A missing part ends the reading with 0 before the joining word, so no join is heard without
  // its fraction.
  if (f.numerator.empty() || f.denominator.empty()) return 0;
  if (afterWholeNumber(s, wi)) make(c, s, join, joinNature);
  if (make(c, s, "P#FR#" + f.numerator + "/" + f.denominator, 0) > 0) return 0;
  say(f);
  return 0;
}

int readPhoneByGroups(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi,
                      const std::function<void(const std::string& digits)>& group) {
  if (!s || !c || !wi) return 1;
  PhoneRules rules;
  rules.prefixWord = [c](const std::string& text) { return caseMapped(c, text); };
  // Every run counts as said, so readTelephone does not turn to rules.number, which stays unset
  // here.
  rules.group = [&](const PhoneGroup& g) {
    group(g.digits);
    return true;
  };
  return readTelephone(c, s, phoneParts(c, wi, 1), rules);
}

}  // namespace speech::lang
