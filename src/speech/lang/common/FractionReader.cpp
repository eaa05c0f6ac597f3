/*
 * Reads a fraction in two stages: fractionToRead tries the voice's key for the whole fraction and
 * hands back digits only when that fails, and readFractionDigits says them through the caller's
 * number reader.
 */
#include "lang/common/FractionReader.h"

#include "lang/common/Natures.h"
#include "lang/common/Piece.h"
#include "lang/common/SayKey.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

namespace speech::lang {

using namespace natures;

std::optional<FractionDigits> fractionToRead(KeyReader& r, int numeratorEntry, int denominatorEntry,
                                             const char* commaKey) {
  NLPE_Context* c = r.c;
  DLSTTS* s = r.s;
  const NLPE_WordIn* wi = r.wi;
  const Piece num = pieceAt(c, wi, numeratorEntry, false, Unmatched::WholeChunk),
              den = pieceAt(c, wi, denominatorEntry, false, Unmatched::WholeChunk);
  if (!num.present || !den.present) return std::nullopt;
  const NLPE_WordIn* previous = wi->previous;
  if (previous && previous != s->wordInHeader && previous->firstWord && previous->type == kKindNumber)
    say(c, s, commaKey, kNum);
  // An empty result means either a missing piece or a fraction already said. When digits are
  // returned, the comma has been tried already and the caller must not repeat it.
  if (say(c, s, "P#FR#" + num.text + "/" + den.text, kPlain)) return std::nullopt;
  return FractionDigits{digitsOnly(c, num.text), digitsOnly(c, den.text)};
}

void readFractionDigits(const FractionDigits& f, const FractionModes& modes,
                        const std::function<int(const std::string&, int mode)>& number) {
  number(f.numerator, modes.cardinal);
  // "1/4" goes straight to the ordinal; "3/4" tries the denominator form first.
  if (f.numerator == "1" || number(f.denominator, modes.denominator) == 0) number(f.denominator, modes.ordinal);
}

}  // namespace speech::lang
