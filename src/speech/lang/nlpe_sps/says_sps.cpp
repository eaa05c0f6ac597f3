// The Spanish readers of numbers, money, fractions, years, times and telephone numbers. Every word is a
// lexicon entry under a "P#" key; a key the voice lacks makes no word, and a reader then tries the key
// it falls back on.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/support/BBANSI.h"
#include "lang/common/MoneyReader.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/PhoneReader.h"
#include "lang/common/Piece.h"
#include "lang/common/ReaderSlots.h"
#include "lang/common/SayKey.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_sps/nlpe_sps.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

namespace {

constexpr std::uint8_t kNumber = SAYS_NATURE_NUMBER;
// The nature given to the decimal sign and to the "P#CU#COMA" said before a fraction.
constexpr std::uint8_t kSeparator = 39;

using lang::say;

// The specific key, else the general one.
bool sayEither(NLPE_Context* c, DLSTTS* s, const std::string& first, const std::string& second,
               std::uint8_t nature = 0) {
  return lang::sayFirst(c, s, {first, second}, nature);
}

using lang::digitsOnly;

// Text through the voice's conversion table.
std::string translated(const NLPE_Context* c, const char* text) { return lang::caseMapped(c, text ? text : ""); }
bool oneOf(const char* text, std::initializer_list<const char*> values) { return text && lang::among(text, values); }

// Currency names the voice's lexicon holds as written.
std::string currencyName(const NLPE_Context* c, const char* currency, bool dmOnly) {
  if (dmOnly ? oneOf(currency, {"DM"}) : oneOf(currency, {"DM", "L", "S", "W"})) return currency;
  return translated(c, currency);
}

using lang::saySingular;

using Reversed = SpsReversed;

constexpr auto modeOf = spsOrdinalMode;

// Says each leading zero and reports how many there were, because sayNumtoPho_sps passes over
// leading zeros in silence. "007" gives two zeros and leaves the 7 to the reader; "0" gives one
// zero and leaves nothing.
void sayZeros(NLPE_Context* c, DLSTTS* s, const std::string& text, std::size_t* skipped) {
  std::size_t k = 0;
  while (k + 1 <= text.size() && text[k] == '0') {
    saySpellLetter(s, c, '0', false);
    ++k;
  }
  *skipped = k;
}

void sayDigitByDigit(NLPE_Context* c, DLSTTS* s, const std::string& text) {
  for (char d : text) spsSayDigit(c, s, d);
}

const char* followingText(DLSTTS* s) {
  // The current chunk may be missing or be the list's header, and neither has a following text.
  const NLPE_WordIn* t = s->wordInCurrent;
  return t && t != s->wordInHeader && t->next ? t->next->text : nullptr;
}

}  // namespace

// ---- Shared helpers ----

char* spsPiece(NLPE_Context* c, NLPE_WordIn* wi, int entry, std::int32_t* startOut) {
  if (!c || !wi || !c->layers || !c->layers[1]) return nullptr;
  std::int32_t start = 0, length = 0;
  // Without a match the chunk has only one piece, entry 0, which is all of it. With a match, a
  // negative start means that entry took no part. Null thus stands for "not there", and an empty
  // piece gives the same answer.
  if (!wi->match) {
    if (entry != 0 || wi->length <= 0) return nullptr;
    start = wi->first;
    length = wi->length;
  } else {
    if (entry < 0 || entry >= NLPE_SUBMATCH_ENTRIES || wi->match->start[entry] < 0) return nullptr;
    start = wi->match->start[entry];
    length = wi->match->length[entry];
    if (length <= 0) return nullptr;
  }
  if (startOut) *startOut = start;
  // The copy is made on the work arena and is the caller's to return with spsFree. startOut has
  // been set only on this path, so it must not be read after a null.
  return mkWordinExtractSubOnStack(c, c->workArena, c->layers, start, length);
}

char* spsSecondPiece(NLPE_Context* c, NLPE_WordIn* wi, int entry, std::int32_t* startOut) {
  if (!c || !wi || !wi->match || !c->layers || !c->layers[1] || entry < 0 || entry >= NLPE_SUBMATCH_ENTRIES)
    return nullptr;
  // Same contract as spsPiece, but for the second span recorded for an entry. There is no
  // whole-chunk answer when the match is missing.
  const std::int32_t start = wi->match->secondStart[entry], length = wi->match->secondLength[entry];
  if (start < 0 || length <= 0) return nullptr;
  if (startOut) *startOut = start;
  return mkWordinExtractSubOnStack(c, c->workArena, c->layers, start, length);
}

void spsFree(NLPE_Context* c, char* piece) {
  if (!piece) return;
  X_FIFO_free(c->workArena, piece);
  X_Safe_free(piece);
}

void spsPauseWord(NLPE_Context* c, DLSTTS* s) { saySpellLetter(s, c, 0, true); }

// Zero has a key of its own and the others use the two-digit keys, so '7' asks for
// "P#NU#CHIFF2PL#07". Anything but a digit is skipped in silence.
void spsSayDigit(NLPE_Context* c, DLSTTS* s, char digit) {
  if (digit < '0' || digit > '9') return;
  if (digit == '0') {
    say(c, s, "P#NU#ZERO", kNumber);
  } else {
    say(c, s, std::string("P#NU#CHIFF2PL#0") + digit, kNumber);
  }
}

// ---- Cardinals and ordinals ----

int sayNumtoPho_sps(X_FIFO*, NLPE_Context* c, DLSTTS* s, const char* digitText, char gender, int mode) {
  if (!c || !s || !digitText) return 0;
  // Reads from the highest group down: thousand millions, millions, thousands, hundreds, then tens
  // and units. Each group says its own figure and then its scale word. Only positions 0 to 11 are
  // looked at.
  const char* start = digitText;
  while (*start == '0') ++start;
  // Nothing but zeros says nothing and still reports 1. Callers that want "cero" must say the
  // zeros themselves, as sayNumWith_sps does through sayZeros.
  if (!*start) return 1;
  // Positions count from the units, and value() takes the higher position first. In 1234567, at(0)
  // is '7' and value(5, 3) is 234.
  const Reversed r{start};
  const bool ordinal = mode != 0;
  auto num = [&](const std::string& key) { return say(c, s, key, kNumber); };
  // A bare hundred has a different word from the hundred that opens a longer figure, hence the ONE
  // key when nothing follows within the group.
  auto hundredOf = [&](char h, bool alone) { num(alone ? "P#NU#HUNDRED#ONE" : std::string("P#NU#HUNDRED#") + h); };

  // Thousand millions.
  const char w = r.at(11);
  const std::int64_t x = r.value(10, 9);
  if (w != '0' || x != 0) {
    if (w != '0') hundredOf(w, w == '1' && x == 0);
    // With x at 1 and no hundreds nothing is said here, so the scale word stands without a "one"
    // before it.
    if (x == 1 && w != '0') {
      num("P#NU#BILLIONS1");
    } else if (x != 1 && x != 0) {
      // A figure ending in 1 takes the PS key before a scale word, the others the PL key.
      num((r.at(9) == '1' ? "P#NU#CHIFF2PS#" : "P#NU#CHIFF2PL#") + r.tu(9));
    }
    // An ordinal keeps the cardinal scale word as long as lower digits follow; only a round number
    // puts its ending on the scale itself.
    if (!ordinal || r.value(8, 0) != 0) {
      bool found;
      // With no millions to follow, as in 2000000000, the ALONE key is tried. In 2500000000 the
      // millions come next and bring their own word, so the plain plural is used.
      if (r.value(8, 6) == 0) {
        found = num("P#NU#BILLIONP#ALONE");
      } else if (x == 1) {
        found = num("P#NU#BILLIONS") || num("P#NU#BILLIONP");
      } else {
        found = num("P#NU#BILLIONP");
      }
      if (!found) num("P#NU#BILLION#BILLION");
    } else if (mode != 2 || !num("P#NU#BILLIONORDI")) {
      num("P#NU#BILLORDI#BILLION");
    }
  }

  // Millions.
  const char h = r.at(8);
  const std::int64_t y = r.value(7, 6);
  if (h != '0' || y != 0) {
    if (h != '0') hundredOf(h, h == '1' && y == 0);
    if (y == 1 && h != '0') {
      num("P#NU#MILLIONS1");
    } else {
      num((r.at(6) == '1' ? "P#NU#CHIFF2PS#" : "P#NU#CHIFF2PL#") + r.tu(6));
    }
    // The test of mode speaks as it goes: for the feminine it tries that key first, and the
    // general one is said only if no word came of it.
    if (ordinal && r.value(5, 0) == 0) {
      if (mode != 2 || !num("P#NU#MILLIONORDI")) num("P#NU#BILLORDI#MILLION");
    } else {
      bool found = false;
      if (y == 1) {
        // A 1 in the millions is still plural when something stands above it, as in 1001000000.
        // The singular is for a lone million.
        if (r.value(11, 8) != 0) found = num("P#NU#MILLIONP");
        if (!found && h == '0') found = num("P#NU#MILLIONS");
      } else if (y >= 2) {
        found = num("P#NU#MILLIONP");
      }
      if (!found) num("P#NU#BILLION#MILLION");
    }
  }

  // Thousands.
  const char e = r.at(5);
  const std::int64_t t = r.value(4, 3);
  // 100000 has one key for both words. Every other figure says its hundreds, then its tens and
  // units, then the scale word.
  if (e == '1' && t == 0) {
    num("P#NU#HUNDRED#THOUSAND");
  } else if (e != '0' || t != 0) {
    if (e != '0') {
      // Feminine hundreds start at 200; the hundred of 100 to 199 has no feminine form here.
      // junction later looks for the HUNORDIF key said at this point.
      if (gender == 'f' && e > '1') {
        sayEither(c, s, std::string("P#NU#HUNORDIF#") + e, std::string("P#NU#HUNORDI#") + e, kNumber);
      } else {
        num(std::string("P#NU#HUNDRED#") + e);
      }
    }
    // A lone 1 is not said, so 1000 gives only the scale word. After hundreds, as in 101000, the 1
    // has its own key.
    if (t >= 2) {
      num("P#NU#CHIFF2PS#" + r.tu(3));
    } else if (t == 1 && e != '0') {
      num("P#NU#THOUSANDS1");
    }
    // True only for an ordinal of exactly 1000. Any other ordinal here gets the cardinal word.
    if (ordinal && r.value(11, 4) == 0 && r.value(2, 0) == 0 && t == 1) {
      if (mode != 2 || !num("P#NU#THOUSANDORDI")) num("P#NU#BILLORDI#THOUSAND");
    } else {
      num("P#NU#BILLION#THOUSAND");
    }
  }

  // Hundreds.
  const char d = r.at(2);
  const std::int64_t u = r.value(1, 0);
  if (d != '0') {
    // A round hundred ends the number, so the ordinal ending goes on the hundred itself and
    // nothing remains to be said.
    if (ordinal && u == 0) {
      if (mode == 2 && r.value(11, 3) == 0 && d == '1') {
        sayEither(c, s, std::string("P#NU#HUNDREDF#") + d, std::string("P#NU#HUNORDI#") + d, kNumber);
      } else {
        creatHunOrdi(c->layerArena, c, s, mode, d);
      }
      return 1;
    }
    if (gender == 'f' && d > '1') {
      sayEither(c, s, std::string("P#NU#HUNORDIF#") + d, std::string("P#NU#HUNORDI#") + d, kNumber);
    } else if (d == '1' && u == 0) {
      num("P#NU#HUNDRED#ONE");
      return 1;
    } else {
      num(std::string("P#NU#HUNDRED#") + d);
    }
  }

  // Tens and units.
  if (u != 0) {
    const std::string two = r.tu(0);
    // Modes 1 and 2 give tens and units their ordinal form only when nothing stands above them: 21
    // asks for CHIFFORDI#21, but the end of 121 is the cardinal CHIFF2PL#21. Modes 3, 4 and 5 try
    // their own keys in either case and fall back the same way.
    const bool alone = r.value(11, 2) == 0;
    bool found = false;
    if (mode == 5) {
      found = num("P#NU#CHIFFFR#" + two);
    } else if (mode == 3) {
      found = num("P#NU#CHIFFMP#" + two);
    } else if (mode == 4) {
      found = num("P#NU#CHIFFFP#" + two);
    } else if (mode == 2 && alone) {
      found = num("P#NU#CHIFF#" + two);
    }
    if (!found) num((ordinal && alone ? "P#NU#CHIFFORDI#" : "P#NU#CHIFF2PL#") + two);
  }
  return 1;
}

// ---- Amounts ----

int MoneyDecimalPart_sps(X_FIFO*, NLPE_Context* c, DLSTTS* s, const char* integer, const char* reversedDecimals,
                         const char* decimals, const char* scale, const char* currency) {
  if (!c || !s) return 0;
  const std::size_t decimalLength = decimals ? std::strlen(decimals) : 0;
  // A scale such as "millones" is followed by "de" and the currency, and no subunit is said.
  if (scale && scale[0]) {
    say(c, s, "P#CU#" + translated(c, scale));
    say(c, s, "P#CU#de");
    say(c, s, "P#CU#" + currencyName(c, currency, false));
    return 1;
  }
  if (decimalLength <= 2) {
    // The subunit key is the currency's with "#C" added. The decimals are taken as a number, so
    // "01" is one and takes the singular.
    const bool one = digits(reversedDecimals, 11, 0) == 1;
    saySingular(c, s, "P#CU#" + currencyName(c, currency, true) + "#C", one);
    return 1;
  }
  // With three decimals or more there is no subunit; the currency follows the whole figure, in the
  // singular when the integer part is 1.
  const std::string key = "P#CU#" + translated(c, currency);
  if (!integer || !integer[0]) {
    say(c, s, key);
  } else {
    saySingular(c, s, key, std::atoll(integer) == 1);
  }
  return 1;
}

int sayNum_sps(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* integerText, const char* decimalText,
               const char* currencyBefore, const char* suffix, const char* scaleText, const char* currencyAfter,
               char separator, char gender) {
  return sayNumWith_sps(arena, c, s, integerText, decimalText, currencyBefore, suffix, scaleText, currencyAfter,
                        separator, gender, sayNumtoPho_sps);
}

// Says the integer, the currency, then the decimals with what belongs to them. The integer reader
// is a parameter so that another way of reading whole numbers can share this order; sayNum_sps
// passes sayNumtoPho_sps.
int sayNumWith_sps(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* integerText, const char* decimalText,
                   const char* currencyBefore, const char* suffix, const char* scaleText, const char* currencyAfter,
                   char separator, char gender, SpsIntegerReader integerReader) {
  if (!c || !s) return 0;
  const std::string integer = digitsOnly(c, integerText);
  const std::string decimals = digitsOnly(c, decimalText);
  const char* scale = scaleText && scaleText[0] ? scaleText : nullptr;
  const char* after = currencyAfter && currencyAfter[0] ? currencyAfter : nullptr;
  const char* before = currencyBefore;
  // A number sign is said, then stands as a currency without a name.
  if (oneOf(before, {"#", "N.", "n.", "Nn.", "nn."})) {
    say(c, s, std::string("P#CU#") + before);
    before = "";
  }
  const int mode = modeOf(suffix);
  const char* next = followingText(s);
  char g = gender;
  // The gender comes from the word that will be counted: the currency written after wins over the
  // scale, then the currency written before, then the next word of the text. The caller's gender
  // stands only if all are missing.
  if (after) {
    g = getGenderSPS(after);
  } else if (scale) {
    g = getGenderSPS(scale);
  } else if (before) {
    g = getGenderSPS(before);
  } else if (next) {
    g = getGenderSPS(next);
  }

  std::size_t zeros = 0;
  sayZeros(c, s, integer, &zeros);
  integerReader(arena, c, s, integer.c_str() + zeros, g, mode);

  const Reversed r{integer};
  const bool hasInteger = !integer.empty();
  const bool hasDecimals = !decimals.empty();
  const std::int64_t decimalValue = hasDecimals ? std::atoll(decimals.c_str()) : 0;
  const bool one = hasInteger && std::atoll(integer.c_str()) == 1;
  // A currency written before the figure is spoken after the integer. With a scale and decimals
  // that aren't zero it has to wait, and MoneyDecimalPart_sps says it at the end.
  if (before && !(scale && decimalValue != 0)) {
    // Round millions need "de" before the currency: 2000000 has value(11, 6) of 2 and value(5, 0)
    // of 0, while 2500000 has 500000 left over and takes none.
    const bool millions = (r.value(11, 6) != 0 && r.value(5, 0) == 0) || (r.value(11, 9) != 0 && r.value(8, 0) == 0);
    if ((scale || millions) && decimalValue == 0) {
      if (scale) say(c, s, "P#CU#" + translated(c, scale));
      say(c, s, "P#CU#de");
    }
    // Longer decimals keep the currency for after the decimals, so it must not be said here as
    // well.
    if (decimals.size() <= 2) saySingular(c, s, "P#CU#" + currencyName(c, before, false), one && !scale);
  }
  if (after && !hasDecimals) saySingular(c, s, std::string("P#CU#") + after, one && !scale);
  if (!hasDecimals) return 1;
  // Zero decimals on an amount are dropped: "$5.00" ends with its currency.
  if (decimalValue == 0 && hasInteger && before) return 1;

  std::string read = decimals;
  // Subunits exist only for one or two decimals without a scale; otherwise the decimals are read
  // like those of any number.
  const bool money = before && !scale && decimals.size() <= 2;
  lang::sayDecimalSign(money, hasInteger, separator, read, {kSeparator, kSeparator, true}, lang::sayerOf(c, s));
  std::size_t skipped = 0;
  // Leading zeros matter in a plain number, where 3.05 needs its "cero". In an amount such as
  // $3.05 they are left out and the 5 is read as a count of subunits.
  if (!(before && !scale)) sayZeros(c, s, read, &skipped);
  const std::string rest = read.substr(skipped);
  // Up to three decimals, zeros included, are read as one number; "1416" goes digit by digit.
  if (read.size() <= 3) {
    integerReader(arena, c, s, rest.c_str(), next ? next[0] : '_', 0);
  } else {
    sayDigitByDigit(c, s, rest);
  }
  if (before) {
    const Reversed rd{read};
    MoneyDecimalPart_sps(arena, c, s, integer.c_str(), rd.d, read.c_str(), scale, before);
  } else if (after) {
    say(c, s, std::string("P#CU#") + after);
  }
  return 1;
}

int sayNumber_sps(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayNumberWith_sps(s, c, wi, sayNum_sps); }

int sayNumberWith_sps(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, SpsNumberReader number) {
  if (!s || !c || !wi || !wi->text) return 1;
  // Entry 0 is the integer, 1 the decimals, 2 the ordinal suffix, 3 the currency before, 4 the
  // currency after and 5 the scale. The reader takes them in another order, so the call below must
  // be kept in step with this.
  lang::Piece p[6];
  for (int entry = 0; entry < 6; ++entry) p[entry] = lang::pieceAt(c, wi, entry, false, lang::Unmatched::WholeChunk);
  const lang::Piece &decimals = p[1], &before = p[3], &after = p[4];
  // The separator is the last "," or "." before the end of the decimals.
  char separator = 0;
  if (decimals.present) {
    const auto length = static_cast<std::int32_t>(std::strlen(wi->text));
    // Starts on the last character of the decimals and walks left. In "3,14" the decimals begin at
    // 2 with length 2, so the search starts at 3 and stops at the comma at 1. The position is held
    // within the text's length.
    std::int32_t at = decimals.start - wi->first + static_cast<std::int32_t>(decimals.text.size()) - 1;
    for (at = std::min(at, length - 1); at >= 0 && !separator; --at) {
      if (wi->text[at] == ',' || wi->text[at] == '.') separator = wi->text[at];
    }
  }
  if (lang::minusBeforeFigure(wi->text) && (before.present || after.present)) say(c, s, "P#CU#MINUS");
  // Type 9 tells postword_spanish that this is an amount, so the ordinal rules there leave it
  // alone.
  if (before.present) wi->type = 9;
  number(c->layerArena, c, s, p[0].c_str(), decimals.c_str(), before.c_str(), p[2].c_str(), p[5].c_str(), after.c_str(),
         separator, '_');
  return 0;
}

int spsOrdinalMode(const char* suffix) {
  // 0 is a cardinal, 2 a feminine ordinal, 3 and 4 the plurals in "-os" and "-as", and any other
  // suffix gives 1. Mode 5, the fraction form, is never returned here; the fraction reader asks
  // for it directly.
  if (!suffix || !suffix[0]) return 0;
  if (std::strcmp(suffix, "os") == 0) return 3;
  if (std::strcmp(suffix, "as") == 0) return 4;
  if (oneOf(suffix, {"a", "\xAA", ".\xAA"})) return 2;
  return 1;
}

// ---- Fractions ----

int FractionDenumerator_sps(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* denominator, int mode) {
  if (!c || !s) return 0;
  // sayNumtoPho_sps returns 1 even when no key made a word, so success is judged by whether the
  // current word has moved.
  NLPE_Word* before = s->wordCurrent;
  sayNumtoPho_sps(arena, c, s, digitsOnly(c, denominator).c_str(), '_', mode);
  return s->wordCurrent != before ? 1 : 0;
}

int sayFraction_sps(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi || !wi->text) return 1;
  const lang::FractionPieces f = lang::fractionPieces(c, wi, 0, 1, lang::Unmatched::WholeText);
  const std::string numerator = digitsOnly(c, f.numerator.text), denominator = digitsOnly(c, f.denominator.text);
  if (numerator.empty() || denominator.empty()) return 0;
  const NLPE_WordIn* previous = wi->previous;
  if (previous && previous != s->wordInHeader && previous->firstWord && previous->type == 10)
    say(c, s, "P#CU#COMA", kSeparator);
  // A fraction with an entry of its own, such as "P#FR#1/2", is said whole. Otherwise 3/4 becomes
  // the cardinal 3 and the fraction form of 4.
  if (say(c, s, "P#FR#" + numerator + "/" + denominator)) return 0;
  X_FIFO* arena = c->layerArena;
  sayNumtoPho_sps(arena, c, s, numerator.c_str(), '_', 0);
  if (numerator == "1") {
    // One part: the denominator in the singular, cut from the word it made itself, never the numerator's.
    NLPE_Word* mark = s->wordCurrent;
    // The denominator's word is cut by its last code, which turns a plural into a singular. The
    // comparison with mark makes sure there is a new word to cut.
    if (FractionDenumerator_sps(arena, c, s, denominator.c_str(), 5) && s->wordCurrent != mark) {
      std::uint16_t* t = s->wordCurrent->transcription;
      std::size_t n = 0;
      while (t && t[n]) ++n;
      if (n) t[n - 1] = 0;
    }
  } else if (!FractionDenumerator_sps(arena, c, s, denominator.c_str(), 5)) {
    // Without fraction forms in the voice, the denominator is read as an ordinal.
    FractionDenumerator_sps(arena, c, s, denominator.c_str(), 1);
  }
  return 0;
}

// ---- Years ----

int sayYear_sps(DLSTTS* s, NLPE_Context* c, const char* year, int flags) {
  if (!s || !c || !year) return 0;
  const std::string all = digitsOnly(c, year);
  const lang::KeySayer sayer = lang::sayerOf(c, s);
  // A year that can't be split into century and rest is read as an ordinary number, and the era
  // mark follows in either case.
  if (!lang::sayYearByCentury(lang::yearFour(all), {0, "P#NU#CHIFF2P#", 13}, sayer)) {
    sayNum_sps(c->layerArena, c, s, year, nullptr, nullptr, nullptr, nullptr, nullptr, 0, '_');
  }
  lang::sayEraMark(flags, sayer);
  return 1;
}

// Fills out with exactly four characters and a zero, whatever the length of the input. Longer
// years keep their last four; null gives "0000".
void sayDateGen4Digit_sps(NLPE_Context*, const char* year, char out[5]) {
  std::memset(out, 0, 5);
  const std::string y = year ? year : "";
  std::string four;
  if (y.size() >= 4) {
    four = y.substr(y.size() - 4);
  } else if (y.size() == 2) {
    // Two digits pick their century by the first one alone: "49" becomes 2049 and "50" becomes
    // 1950.
    four = (y[0] < '5' ? "20" : "19") + y;
  } else {
    // Only lengths 0, 1 and 3 arrive here, so the padding is never negative: "7" becomes "0007".
    four = std::string(4 - y.size(), '0') + y;
  }
  std::memcpy(out, four.data(), 4);
}

// ---- Times ----

namespace {

// Used for minutes and seconds too. A missing text and "00" both give 0, so callers that must tell
// them apart ask present() as well.
int hourOf(const char* h) { return h ? std::atoi(h) : 0; }

std::string two(const char* text) {
  char out[3];
  format2Digits(text, out);
  return out;
}

// The names end in "#" because they are the middle of a key; callers add "pm" or "am" for a range
// and nothing for a single time. Hours outside 1 to 12 get the spelled form.
const char* afternoonPeriod(int h) {
  if (h >= 8 && h <= 12) return "night#";
  if (h >= 1 && h <= 7) return "afternoon#";
  return "spell#";
}

const char* morningPeriod(int h) {
  if (h == 12) return "noon#";
  if (h >= 6 && h <= 11) return "morning#";
  if (h >= 0 && h <= 5) return "dawn#";
  return "spell#";
}

bool present(const char* t) { return t && t[0]; }

}  // namespace

int SayTimeMin_sps(NLPE_Context* c, DLSTTS* s, const SpsTime& t) {
  if (present(t.minutes)) {
    // Full hours use a different joining word. The minutes are still said after it, so "10:00"
    // asks for HM0 and then MIN00.
    say(c, s, hourOf(t.minutes) == 0 ? "P#HR#HM0" : "P#HR#HM");
    say(c, s, "P#TI#MIN" + two(t.minutes), kNumber);
  } else if (present(t.unit) && !present(t.morning) && !present(t.afternoon) && !present(t.seconds)) {
    say(c, s, "P#HR#h");
  }
  return 1;
}

int SayTimeSec_sps(NLPE_Context* c, DLSTTS* s, const SpsTime& t) {
  const bool hourOne = hourOf(t.hour) == 1;
  const bool minutes = present(t.minutes);
  if (minutes) {
    // The hour word is said between the hour and its minutes, and singular and plural are chosen
    // apart for each part. 1:01:01 gives HM1, MIN01, MS1, CHIFF2PL#01 and SECOND.
    say(c, s, hourOne ? "P#HR#HM1" : "P#HR#HMS");
    say(c, s, "P#TI#MIN" + two(t.minutes), kNumber);
  } else {
    say(c, s, hourOne ? "P#HR#HOURS" : "P#HR#HMS0");
  }
  const bool seconds = present(t.seconds);
  const bool minuteOne = hourOf(t.minutes) == 1;
  if (!minutes) {
    say(c, s, "P#HR#MS0");
  } else if (seconds) {
    say(c, s, minuteOne ? "P#HR#MS1" : "P#HR#MS");
  } else {
    say(c, s, minuteOne ? "P#HR#MINUTE" : "P#HR#MINUTES");
  }
  if (seconds) {
    say(c, s, "P#NU#CHIFF2PL#" + two(t.seconds), kNumber);
    say(c, s, hourOf(t.seconds) == 1 ? "P#HR#SECOND" : "P#HR#SECONDS");
  }
  return 1;
}

// Says what follows the figures: the part of the day if there is a morning or afternoon mark, else
// the unit. A mark always ends the function, so the two never come together.
int SayTimeAfter_sps(NLPE_Context* c, DLSTTS* s, const SpsTime& t) {
  const bool morning = present(t.morning), afternoon = present(t.afternoon);
  if (morning || afternoon) {
    const int h = hourOf(t.hour), h2 = hourOf(t.hour2);
    std::string key;
    // A lone time takes its period from its own hour. When a marker is present the second hour
    // decides, and the marker must be the same text as the afternoon or morning mark, or nothing
    // is said.
    if (!present(t.marker)) {
      key = std::string("P#HR#") + (afternoon ? afternoonPeriod(h) : morningPeriod(h));
    } else if (afternoon && std::strcmp(t.marker, t.afternoon) == 0) {
      key = std::string("P#HR#") + afternoonPeriod(h2) + "pm";
    } else if (morning && std::strcmp(t.marker, t.morning) == 0) {
      key = std::string("P#HR#") + morningPeriod(h2) + "am";
    }
    if (!key.empty()) say(c, s, key);
    return 1;
  }
  if (present(t.unit) && !present(t.seconds)) {
    // The unit is singular only for a bare hour of one; "1:30" takes the plural.
    saySingular(c, s, "P#HR#" + translated(c, t.unit), hourOf(t.hour) == 1 && !present(t.minutes));
  }
  return 1;
}

void spsBareTime(const NLPE_WordIn* wi, SpsTime& t, std::string& hourText, std::string& minuteText) {
  if (wi->match) return;
  // t will point into the two strings, so they belong to the caller and must live as long as t.
  // Text without a colon is all hour, and a chunk with a match is left as it came.
  const std::string text = wi->text;
  const std::size_t colon = text.find(':');
  hourText = text.substr(0, colon);
  if (colon != std::string::npos) minuteText = text.substr(colon + 1);
  t.hour = hourText.c_str();
  t.minutes = minuteText.empty() ? nullptr : minuteText.c_str();
}

// said holds the minutes and seconds still to be spoken, t the whole time from which the period is
// taken. They differ for a range, whose first minutes have already been said. Seconds win over
// minutes, because the seconds step says the minutes itself.
void spsSayTimeRest(NLPE_Context* c, DLSTTS* s, const SpsTime& said, const SpsTime& t, SpsTimeStep seconds,
                    SpsTimeStep minutes) {
  if (present(said.seconds)) {
    seconds(c, s, said);
  } else if (present(said.minutes)) {
    minutes(c, s, said);
  }
  SayTimeAfter_sps(c, s, t);
}

int sayTime_sps(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi || !wi->text) return 1;
  char* parts[10] = {};
  // Pieces come from the work arena and t only points at them, so they are released at the very
  // end.
  for (int k = 0; k < 10; ++k) parts[k] = spsPiece(c, wi, k);
  SpsTime t{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6], parts[9], parts[7], parts[8]};
  std::string hourText, minuteText;
  spsBareTime(wi, t, hourText, minuteText);
  // Minutes first matched after the second hour are the end's ("10-12:30"), not the start's.
  if (wi->match && present(t.hour2) && present(t.minutes) && !present(t.minutes2) &&
      wi->match->start[1] > wi->match->start[3]) {
    t.minutes2 = t.minutes;
    t.minutes = nullptr;
  }
  if (present(t.trailing)) say(c, s, "P#HR#" + translated(c, t.trailing));
  const int h = hourOf(t.hour);
  const bool markers = present(t.morning) || present(t.afternoon);
  // After "las" the hour is meant as a figure, as in "a las 12", so noon and midnight don't
  // replace it.
  const bool afterLas = wi->previous && wi->previous != s->wordInHeader && wi->previous->text &&
                        BBANSI_stricmp(wi->previous->text, "las") == 0;
  bool done = false;
  // Noon and midnight stand only for a lone time: "12:00-14:00" keeps its range.
  if ((!present(t.minutes) || hourOf(t.minutes) == 0) && !afterLas && !present(t.hour2)) {
    // Noon requires 12 with no mark, unit or seconds. Midnight also allows marks and a unit, but
    // needs an hour that is really there, since a missing one reads as 0. If the voice lacks the
    // word, done stays false and the figures are read.
    if (h == 12 && !present(t.seconds) && !markers && !present(t.unit)) {
      done = say(c, s, "P#HR#NOON");
    } else if (h == 0 && present(t.hour) && !present(t.seconds)) {
      done = say(c, s, "P#HR#MIDNIGHT");
    }
  }
  if (!done) {
    say(c, s, "P#TI#HOUR" + two(t.hour));
    // Seconds before the second hour are the start's ("10:15:30-12"): said with its minutes before the
    // hyphen, not after the end's hour.
    const bool startSeconds =
        present(t.hour2) && present(t.seconds) && wi->match && wi->match->start[2] < wi->match->start[3];
    // For "10:15-12:30" this says the 10, its 15, the hyphen and the 12; the 30 comes from
    // spsSayTimeRest below.
    if (present(t.hour2)) {
      if (startSeconds) {
        SayTimeSec_sps(c, s, t);
      } else if (present(t.minutes)) {
        say(c, s, "P#HR#HM");
        say(c, s, "P#TI#MIN" + two(t.minutes), kNumber);
      }
      if (present(t.minutes) || startSeconds) {
        // The first time of a range takes its period by the same test as a single time, from its own hour.
        if (markers && present(t.marker)) {
          const bool spellIds =
              c->languageId == 0x3D56 || c->languageId == 0x3E56 || c->languageId == 0x4656 || c->languageId == 0x4E56;
          if (present(t.afternoon) && std::strcmp(t.marker, t.afternoon) == 0) {
            // afternoonPeriod gives the spelled form for 0 and for hours above 12. Here those
            // hours get the afternoon word instead, except under the four language ids above.
            const char* period = (h == 0 || h > 12) ? (spellIds ? "spell#" : "afternoon#") : afternoonPeriod(h);
            say(c, s, std::string("P#HR#") + period + "pm");
          } else if (present(t.morning) && std::strcmp(t.marker, t.morning) == 0) {
            say(c, s, std::string("P#HR#") + morningPeriod(h) + "am");
          }
        }
      }
      say(c, s, "P#HR#HYPHEN");
      say(c, s, "P#TI#HOUR" + two(t.hour2));
    }
    // The first time's minutes were said before the hyphen: a range's end takes its own.
    SpsTime end = t;
    // The copy leaves t whole for SayTimeAfter_sps, which still needs the marks and both hours.
    if (present(t.hour2)) end.minutes = t.minutes2;
    if (startSeconds) end.seconds = nullptr;
    spsSayTimeRest(c, s, end, t, SayTimeSec_sps, SayTimeMin_sps);
  }
  for (int k = 9; k >= 0; --k) spsFree(c, parts[k]);
  return 0;
}

// ---- Telephone numbers ----

int sayTeleph_sps(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* digitText, int count) {
  if (!c || !s || !digitText) return 0;
  spsPauseWord(c, s);
  // count is the caller's figure for the group's length. "555" is read as one number and "5551"
  // digit by digit, each group after a pause.
  if (count > 3) {
    sayDigitByDigit(c, s, digitText);
  } else {
    sayNum_sps(arena, c, s, digitText, nullptr, nullptr, nullptr, nullptr, nullptr, 0, '_');
  }
  return 1;
}

// Hands the pieces of the number to the shared telephone reader with Spanish rules. Only the
// reading of a group varies between callers, so it comes in as a function whose non-zero result
// means the group was said.
int spsSayTelWith(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi,
                  int (*group)(X_FIFO*, NLPE_Context*, DLSTTS*, const char*, int)) {
  if (!s || !c || !wi || !wi->text) return 1;
  char* number = spsPiece(c, wi, 0);
  char* prefix = spsPiece(c, wi, 1);
  char* suffix = spsPiece(c, wi, 2);
  char* extension = spsPiece(c, wi, 3);
  // A missing or empty text becomes an absent piece. The number itself counts as present whenever
  // its pointer is set.
  const auto part = [](const char* text) { return present(text) ? lang::Piece{true, text} : lang::Piece{}; };
  X_FIFO* arena = c->layerArena;
  lang::PhoneRules rules;
  rules.prefixWord = rules.suffixWord = [c](const std::string& text) { return translated(c, text.c_str()); };
  // These functions hold references to this call's own variables, so rules must not be kept after
  // the return.
  rules.pause = [&] { spsPauseWord(c, s); };
  rules.plusPauseAfterSaidPrefix = true;
  rules.group = [&](const lang::PhoneGroup& g) {
    return group(arena, c, s, g.digits.c_str(), static_cast<int>(g.digits.size())) != 0;
  };
  rules.number = [&](const std::string& digits) {
    sayNum_sps(arena, c, s, digits.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, '_');
  };
  rules.extension = [&](const std::string& text) { sayDigitByDigit(c, s, digitsOnly(c, text)); };
  lang::readTelephone(
      c, s, {part(prefix), lang::Piece{number != nullptr, number ? number : ""}, part(suffix), part(extension)}, rules);
  // The pieces go back to the work arena only after the reading is finished.
  for (char* p : {extension, suffix, prefix, number}) spsFree(c, p);
  return 0;
}

int sayTel_sps(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return spsSayTelWith(s, c, wi, sayTeleph_sps); }

// ---- The table ----

int sps_says_init(NLPE_Context* c) {
  // The readers are handed over by position: number, telephone, date, time, fraction.
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_sps, sayTel_sps, sayDate_sps, sayTime_sps, sayFraction_sps}));
}

}  // namespace speech
