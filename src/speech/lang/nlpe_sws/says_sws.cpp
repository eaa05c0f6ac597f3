// Swedish says routines: numbers (cardinal and ordinal), amounts, decimals, fractions, telephone
// numbers, years, times of day and dates, each word from a "P#" key of the voice.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/support/BBANSI.h"
#include "lang/common/DateReader.h"
#include "lang/common/KeyReader.h"
#include "lang/common/MoneyReader.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/NumberTokens.h"
#include "lang/common/PhoneReader.h"
#include "lang/common/ReaderSlots.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_sws/nlpe_sws.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

using namespace lang;

namespace {

void spellDigits(NLPE_Context* c, DLSTTS* s, const std::string& text) {
  for (char ch : text) saySpellLetter(s, c, ch, false);
}

// The second piece of a class (the end of a range): the first run of digits after a "-" within the
// token, a "-" right after the first piece (blanks aside) when adjacent is asked; never another piece.
Piece secondPiece(NLPE_Context* c, const NLPE_WordIn* wi, const Piece& first, const std::vector<Piece>& others = {},
                  bool adjacent = false) {
  if (!first.present || !wi->text) return {};
  const std::string text = wi->text;
  // Pieces are placed by chunk position while the text starts at wi->first, so that offset is
  // taken off here and added back for the runs. In "10-12" at 0, with the first piece ending at 2,
  // the hyphen is at 2 and the run at 3 is the second piece.
  const auto from = static_cast<std::size_t>(std::max<std::int32_t>(first.end - wi->first, 0));
  const std::size_t hyphen = adjacent ? text.find_first_not_of(' ', from) : text.find('-', from);
  if (hyphen == std::string::npos || text[hyphen] != '-') return {};
  for (const Piece& run : digitRuns(c, wi)) {
    if (run.start <= wi->first + static_cast<std::int32_t>(hyphen)) continue;
    const bool taken =
        std::any_of(others.begin(), others.end(), [&](const Piece& o) { return o.present && o.start == run.start; });
    // The nearest run decides: if another field already holds it, the result is empty rather than
    // a later run.
    return taken ? Piece{} : run;
  }
  return {};
}

}  // namespace

int sayNumtoPho_sws(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* digitString, char following, int mode) {
  return sayNumtoPho_sws(arena, c, s, digitString, following, mode, SwsNumberRules{});
}

// Works from the highest group down on the reversed digits, where rev[0] is the units digit and
// rev[11] the highest place. The cardinal 1234 gives the one, the thousand word, hundred 2 and
// then 34. A string of zeros adds no word and still returns 1, so callers have to say zero
// themselves.
int sayNumtoPho_sws(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* digitString, char following, int mode,
                    const SwsNumberRules& rules) {
  if (!digitString || !c || !s) return 0;
  while (*digitString == '0') ++digitString;
  if (!*digitString) return 1;
  char rev[13] = {};
  sayNumRevert(digitString, rev);
  const bool ordinal = mode != 0;
  auto item = [&](const std::string& key, std::uint8_t nature = kNumberWord) {
    return creatNumItem(arena, c, s, key.c_str(), nature);
  };
  // An item result of 0 or less counts as not said, so a voice without the SWS_ORDINAL_A key falls
  // back to the general one.
  auto ordinalScale = [&](const char* modeTwoKey, const char* key) {
    if (mode == SWS_ORDINAL_A && item(modeTwoKey) > 0) return;
    item(key);
  };

  const std::int64_t w = digits(rev, 11, 11), x = digits(rev, 10, 9);
  if (w) item(std::string("P#NU#HUNDRED#") + rev[11]);
  if (w || x) {
    item("P#NU#CHIFF2PL#" + tuOf(rev, 10, 9));
    // With all lower digits zero the number ends at this scale, and the scale word itself has to
    // be the ordinal. The lower groups are then empty and add nothing. Millions and thousands use
    // the same test.
    if (ordinal && digits(rev, 8, 0) == 0) {
      ordinalScale("P#NU#BILLIONORDI", "P#NU#BILLORDI#BILLION");
    } else if (!((x == 1 && item("P#NU#BILLIONS") > 0) || (x >= 2 && digits(rev, 8, 6) && item("P#NU#BILLIONP") > 0))) {
      // Reached when the singular or plural key yields no word, and for a round plural: 2000000000
      // has 0 in places 8 to 6 and comes straight here, while 2300000000 asks for "P#NU#BILLIONP"
      // first.
      item("P#NU#BILLION#BILLION");
    }
  }
  const std::int64_t h = digits(rev, 8, 8), y = digits(rev, 7, 6);
  if (h || y) {
    if (h) item(std::string("P#NU#HUNDRED#") + rev[8]);
    item("P#NU#CHIFF2PL#" + tuOf(rev, 7, 6));
    if (ordinal && digits(rev, 5, 0) == 0) {
      ordinalScale("P#NU#MILLIONORDI", "P#NU#BILLORDI#MILLION");
    } else if (!((y == 1 && item("P#NU#MILLIONS") > 0) || (y >= 2 && item("P#NU#MILLIONP") > 0))) {
      item("P#NU#BILLION#MILLION");
    }
  }
  const std::int64_t e = digits(rev, 5, 5), t = digits(rev, 4, 3);
  if (e || t) {
    if (e) item(std::string("P#NU#HUNDRED#") + rev[5]);
    if (t >= 2) item("P#NU#CHIFF2PL#" + tuOf(rev, 4, 3));
    // One thousand has its own key instead of a CHIFF2PL one. With thousandsOneAfterHundreds set,
    // 1000 is just the thousand word, while 101000 still gets its one after the hundred.
    if (t == 1 && (e || !rules.thousandsOneAfterHundreds)) item("P#NU#THOUSANDS1");
    if (ordinal && digits(rev, 2, 0) == 0) {
      ordinalScale("P#NU#THOUSANDORDI", "P#NU#BILLORDI#THOUSAND");
    } else {
      item("P#NU#BILLION#THOUSAND");
    }
  }
  const std::int64_t d = digits(rev, 2, 2), u = digits(rev, 1, 0);
  if (d) {
    // A round hundred such as 300 ends the ordinal, so creatHunOrdi makes the word and nothing may
    // follow it.
    if (ordinal && u == 0) {
      creatHunOrdi(arena, c, s, mode, rev[2]);
      return 1;
    }
    item(std::string("P#NU#HUNDRED#") + rev[2]);
  }
  if (!u) return 1;
  const std::string tu = tuOf(rev, 1, 0);
  // subNumOrd gets the last two digits first; a result above 0 means they are said, and adding an
  // item below would say them twice.
  if (subNumOrd(arena, c, s, mode, tu.c_str()) > 0) return 1;
  if (ordinal) {
    item("P#NU#CHIFFORDI#" + tu);
    return 1;
  }
  if (rules.unitsPrefix) {
    item(rules.unitsPrefix(c, rev, following) + tu);
    return 1;
  }
  const NLPE_WordIn* token = s->wordInCurrent != s->wordInHeader ? s->wordInCurrent : nullptr;
  const int kind = token ? token->type : 0;
  const std::uint8_t* vowels = c->natureLists[0];
  const std::uint8_t* punctuation = c->natureLists[2];
  // The form of the last two digits depends on what follows. Before a listed punctuation mark or
  // '_', 34 becomes "P#NU#CHIFF2P#34", or the PL form in a token of type 9; other characters take
  // PL. This default is left standing only for a following 0 when the voice has no first nature
  // list.
  std::string prefix = "P#NU#CHIFF2PS#";
  if (vowels && (following == 0 || contains(vowels, following))) {
    prefix = "P#NU#CHIFF2PL#";
  } else if (contains(punctuation, following) || following == '_') {
    prefix = kind == 9 ? "P#NU#CHIFF2PL#" : "P#NU#CHIFF2P#";
  } else if (kind == 9 || kind == 13 || following != 0) {
    prefix = "P#NU#CHIFF2PL#";
  }
  item(prefix + tu);
  return 1;
}

// Up to three decimals are read as one number after their leading zeros: "05" is zero, five.
// Longer strings go digit by digit, so "0012" is zero, zero, one, two. For an amount without a
// scale word the leading zeros are not spelled here.
int DecimalPart_sws(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* decimals, const char* currencyBefore,
                    const char* scale) {
  if (!c || !s || !decimals) return 1;
  const std::string text = decimals;
  std::size_t zeros = 0;
  while (zeros < text.size() && text[zeros] == '0') ++zeros;
  if (!currencyBefore || (scale && *scale)) {
    for (std::size_t i = 0; i < zeros; ++i) saySpellLetter(s, c, '0', false);
  }
  const std::string rest = text.substr(zeros);
  if (text.size() > 3) {
    for (char ch : rest) {
      // The temporary string lives until the end of the full expression, so its c_str() is valid
      // during the call but must not be kept in a variable.
      creatNumItem(arena, c, s, ch == '0' ? "P#NU#ZERO" : (std::string("P#NU#CHIFF2PS#0") + ch).c_str(), kNumberWord);
    }
    return 1;
  }
  const NLPE_WordIn* token = s->wordInCurrent != s->wordInHeader ? s->wordInCurrent : nullptr;
  const char next = firstOfNext(token);
  // A missing next character is passed as '_', because 0 would select the CHIFF2PL form instead of
  // the one used before punctuation. Decimals that are all zeros leave rest empty and add no word
  // here.
  sayNumtoPho_sws(arena, c, s, rest.c_str(), next ? next : '_', SWS_CARDINAL);
  return 1;
}

int MoneyInteger_sws(X_FIFO*, NLPE_Context* c, DLSTTS* s, const char* integer, const char* decimals,
                     const char* currency, const char* scale) {
  if (!c || !s) return 1;
  sayMoneyInteger(integer ? integer : "", decimals && valueOf(decimals) != 0,
                  "P#CU#" + lowered(c, currency ? currency : ""), scale && *scale ? "P#CU#" + lowered(c, scale) : "",
                  sayerOf(c, s));
  return 1;
}

// With a scale word, scale and currency both come after the decimals. Otherwise the decimals are
// the currency's small unit, under the key ending in "#C", with the singular for a value of 1, so
// "01" counts as one.
int MoneyDecimalPart_sws(X_FIFO*, NLPE_Context* c, DLSTTS* s, const char* decimals, const char* currency,
                         const char* scale) {
  if (!c || !s) return 1;
  const std::string money = currency ? currency : "";
  if (scale && *scale) {
    make(c, s, "P#CU#" + lowered(c, scale), 0);
    make(c, s, "P#CU#" + lowered(c, money), 0);
    return 1;
  }
  const std::string name = money == "DM" ? money : lowered(c, money);
  makeSingular(c, s, "P#CU#" + name + "#C", valueOf(decimals ? decimals : "") == 1, 0);
  return 1;
}

// Says the sign, the integer, the currency where it belongs and then the decimals. The results
// differ: an amount whose decimals are all zero ends with 0, while the paths through the money and
// currency helpers pass on what those return.
int sayNum_sws(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* integerText, const char* decimalText,
               const char* currencyBefore, const char* ordinalSuffix, const char* scale, const char* currencyAfter,
               char separator, char following, const char*) {
  if (!c || !s) return 1;
  std::string integer = digitsOnly(c, integerText ? integerText : "");
  const std::string decimalsRaw = digitsOnly(c, decimalText ? decimalText : "");
  std::string decimals = decimalsRaw;
  const bool before = currencyBefore != nullptr;
  std::string money = currencyBefore ? currencyBefore : "";
  const bool hasScale = scale && *scale;
  const bool after = currencyAfter && *currencyAfter;
  Piece sign{before, money};
  sayNumberSign(c, s, sign);
  if (!sign.present) money.clear();
  int mode = SWS_CARDINAL;
  // Two characters are compared, so any suffix starting with ":a" selects SWS_ORDINAL_A and every
  // other non-empty one the plain ordinal.
  if (ordinalSuffix && *ordinalSuffix) mode = std::strncmp(ordinalSuffix, ":a", 2) == 0 ? SWS_ORDINAL_A : SWS_ORDINAL;
  if (!integer.empty()) {
    // A leading zero makes the whole string digits, except in three-digit groups other than "070":
    // "0045" is spelled out, "045" is zero and then 45. A lone "0" has to come this way too, as
    // sayNumtoPho_sws says nothing for it.
    if (integer[0] == '0' && (integer.size() != 3 || integer == "070")) {
      spellDigits(c, s, integer);
    } else {
      std::size_t zeros = 0;
      while (zeros < integer.size() && integer[zeros] == '0') {
        saySpellLetter(s, c, '0', false);
        ++zeros;
      }
      sayNumtoPho_sws(arena, c, s, integer.c_str() + zeros, following, mode);
    }
  }
  const bool noDecimals = decimals.empty();
  // The currency follows the integer at once unless both a scale word and non-zero decimals are
  // there. In that case, as with 2.5 and a scale, it waits for MoneyDecimalPart_sws, which puts it
  // behind the scale word.
  if (before && (!hasScale || noDecimals || valueOf(decimals) == 0)) {
    MoneyInteger_sws(arena, c, s, integer.c_str(), decimals.c_str(), money.c_str(), scale);
  } else if (after && noDecimals) {
    return makeSingular(c, s, "P#CU#" + lowered(c, currencyAfter), valueOf(integer) == 1 && !hasScale, 0);
  }
  if (noDecimals) return 1;
  // An amount such as 5.00 is complete after its currency, so neither the separator nor the zeros
  // are said.
  if (valueOf(decimals) == 0 && !integer.empty() && before) return 0;
  sayDecimalSign(before && !hasScale, !integer.empty(), separator, decimals, {kNumberWord, kSeparatorWord},
                 sayerOf(c, s));
  spellZerosPastCents(c, s, before && !hasScale, decimals);
  DecimalPart_sws(arena, c, s, decimals.c_str(), before ? money.c_str() : nullptr, scale);
  if (before) return MoneyDecimalPart_sws(arena, c, s, decimals.c_str(), money.c_str(), scale);
  if (after) make(c, s, "P#CU#" + lowered(c, currencyAfter), 0);
  return 1;
}

int sayNumber_sws(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi || !wi->text) return 1;
  // The names bind by position to the listed groups: the suffix is group 0 and the integer group
  // 3. Changing either order alone mixes up the fields without a compile error.
  auto [suffix, before, after, integer, scale, decimals, extra] = piecesOrRuns(c, wi, {0, 1, 2, 3, 4, 5, 6}, 0);
  if (!wi->match) integer = pieceAt(c, wi, 0, false, Unmatched::WholeText);
  const bool negative = lang::minusBeforeFigure(wi->text);
  // Has to be set before sayNum_sws, as sayNumtoPho_sws looks at the current token's type and
  // picks the CHIFF2PL form for type 9. hyphenStress leaves tokens of this type alone as well.
  if (before.present) wi->type = 9;
  const char separator = chunkDecimalSeparator(c, wi, decimals);
  const char next = firstOfNext(wi);
  const bool nextDigit = next && isDigit(c, next);
  char following = next;
  if (negative && (before.present || after.present)) make(c, s, "P#CU#MINUS", kNumberWord);
  // The form of the integer depends on the sound after it: the first character of a trailing
  // currency if there is one, otherwise that of the next token. A digit there, or decimals with no
  // currency behind them, count as 0.
  if (after.present && !after.text.empty()) {
    following = after.text[0];
  } else if (nextDigit) {
    following = 0;
  }
  if (decimals.present && !after.present) following = 0;
  sayNum_sws(c->layerArena, c, s, integer.text.c_str(), decimals.present ? decimals.text.c_str() : nullptr,
             before.present ? before.text.c_str() : nullptr, suffix.text.c_str(), scale.text.c_str(),
             after.present ? after.text.c_str() : nullptr, separator, following, extra.text.c_str());
  return 0;
}

int FractionDenumerator_sws(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* numerator, const char* denominator) {
  if (!c || !s || !denominator) return 1;
  NLPE_Word* last = s->wordCurrent;
  sayNumtoPho_sws(arena, c, s, denominator, 0, SWS_DENOMINATOR);
  // An unmoved wordCurrent shows that the denominator mode made no word, and the ordinal is said
  // instead.
  if (s->wordCurrent == last) sayNumtoPho_sws(arena, c, s, denominator, 0, SWS_ORDINAL);
  const std::string n = numerator ? numerator : "";
  const std::string d = denominator;
  // The singular fraction word: only a word the denominator made, and only when something is left of it.
  NLPE_Word* made = s->wordCurrent;
  // For a numerator of exactly "1" the last two codes of the zero-terminated transcription are cut
  // off: seven codes become five. The count test leaves at least one code, and the comparison with
  // last keeps an earlier word from being shortened.
  if (n == "1" && d != "1" && d != "2" && made && made != last && made->transcription) {
    std::size_t count = 0;
    while (made->transcription[count]) ++count;
    if (count > 2) made->transcription[count - 2] = 0;
  }
  return 1;
}

int sayFraction_sws(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  return readFractionText(c, s, token, "P#CU#COMA", kSeparatorWord, [&](const FractionText& f) {
    sayNumtoPho_sws(c->layerArena, c, s, f.numerator.c_str(), 0, SWS_CARDINAL);
    FractionDenumerator_sws(c->layerArena, c, s, f.numerator.c_str(), f.denominator.c_str());
  });
}

// After a pause, a group with a leading 0 says that zero by its own key. "046" then continues with
// the number 46, while "070", "073" and groups of other lengths go digit by digit. Groups without
// the zero are plain cardinals. The length is given separately, and a negative one counts as
// empty.
int sayTeleph_sws(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* group, std::int32_t length) {
  if (!c || !s || !group) return 1;
  const std::string g(group, static_cast<std::size_t>(std::max<std::int32_t>(length, 0)));
  pauseWord(c, s);
  if (!g.empty() && g[0] == '0') {
    make(c, s, "P#TEL#0", 0);
    if (g.size() == 3 && g != "070" && g != "073") {
      sayNumtoPho_sws(arena, c, s, g.c_str() + 1, 0, SWS_CARDINAL);
    } else {
      spellDigits(c, s, g.substr(1));
    }
    return 1;
  }
  sayNum_sws(arena, c, s, g.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr);
  return 1;
}

int sayTel_sws(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  return sayTelephone_sws(s, c, token, [](NLPE_Context* c, DLSTTS* s, const std::string& run) {
    sayTeleph_sws(c->layerArena, c, s, run.c_str(), static_cast<std::int32_t>(run.size()));
  });
}

int sayTelephone_sws(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token,
                     void (*readRun)(NLPE_Context* context, DLSTTS* dlstts, const std::string& run)) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi || !wi->text) return 1;
  // Starts from the shared rules and replaces two of them. The lambdas hold c, s and readRun by
  // reference, so this object must not outlive the call.
  lang::PhoneRules rules = lang::translatedPhoneRules(c, s);
  rules.group = [&](const lang::PhoneGroup& g) {
    readRun(c, s, g.digits);
    return true;
  };
  rules.extension = [&](const std::string& text) {
    // Extensions are said one digit at a time, and characters that aren't digits are dropped.
    for (char ch : text) {
      if (!isDigit(c, ch)) continue;
      make(c, s, ch == '0' ? std::string("P#NU#ZERO") : std::string("P#NU#CHIFF2PL#0") + ch, kNumberWord);
    }
  };
  lang::readTelephone(c, s, lang::phonePartsOrNumber(c, wi), rules);
  return 0;
}

// ---- Years and times ----

int sayYear_sws(DLSTTS* s, NLPE_Context* c, const char* year, int flags) {
  if (!s || !c || !year) return 0;
  const std::string all = digitsOnly(c, year);
  const KeySayer sayer = sayerOf(c, s);
  int r = 0;
  // If the century reading declines the year, the year text is read as an ordinary cardinal.
  // Either way r carries the result on to the era mark, which comes last.
  if (!sayYearByCentury(yearFour(all), {kNumberWord, "P#NU#CHIFF2P#", kNounWord}, sayer, &r))
    r = sayNum_sws(c->layerArena, c, s, year, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr);
  return sayEraMark(flags, sayer, 0, r);
}

namespace {

// Finishes the start of a range and opens its end, after sayTime_sws has said the first hour. For
// "10.15-12.30" it says 15, the hyphen, 12 and the joining word, leaving 30 to SayTimeMin_sws. End
// minutes of zero are said here, because SayTimeMin_sws skips them in a range.
int SayTimeHour2_sws(NLPE_Context* c, DLSTTS* s, const TimeField& hours2, const TimeField& minutes,
                     const TimeField& minutes2) {
  if (minutes.value > 0) make(c, s, "P#HR#HM", 0);
  make(c, s, "P#TI#MIN" + minutes.text, kNumberWord);
  make(c, s, "P#HR#HYPHEN", 0);
  make(c, s, "P#TI#HOUR" + hours2.text, 0);
  if (minutes2.value > 0) {
    make(c, s, "P#HR#HM", 0);
  } else {
    make(c, s, "P#TI#MIN" + minutes2.text, kNumberWord);
  }
  return 1;
}

int SayTimeMin_sws(NLPE_Context* c, DLSTTS* s, const TimeField& hours2, const TimeField& minutes,
                   const TimeField& minutes2) {
  make(c, s, hours2.present || minutes.value <= 0 ? "P#HR#HM0" : "P#HR#HM", 0);
  if (minutes2.value != 0) {
    // In a range the start's minutes have already been said by SayTimeHour2_sws, so they are
    // repeated for a lone time only.
    make(c, s, "P#TI#MIN" + minutes2.text, kNumberWord);
  } else if (!hours2.present) {
    make(c, s, "P#TI#MIN" + minutes.text, kNumberWord);
  }
  if (minutes.value != 0) make(c, s, "P#HR#MINUTES", 0);
  return 1;
}

}  // namespace

int sayTime_sws(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi || !wi->text) return 1;
  // Group 3 goes to ps and group 2 to pm2, so the list is deliberately out of numerical order and
  // has to stay matched to the names.
  auto [ph, pm, ps, pm2, lead, word2, word3] = piecesOrRuns(c, wi, {0, 1, 3, 2, 4, 5, 6}, 3);
  // The range's hours: the hours matched again; a token whose pieces record none, a run after a "-".
  Piece ph2 = pieceAt(c, wi, 0, true);
  if (wi->match && !ph2.present) ph2 = secondPiece(c, wi, ph);
  // Minutes first matched after the second hour are the end's ("10-12:30"), not the start's.
  if (ph2.present && pm.present && !pm2.present && pm.start > ph2.start) std::swap(pm, pm2);
  const TimeField h = timeField(c, ph), m = timeField(c, pm), m2 = timeField(c, pm2), sec = timeField(c, ps);
  const TimeField h2 = timeField(c, ph2);
  if (lead.present) make(c, s, "P#HR#" + lowered(c, lead.text), 0);
  if (h.present) {
    bool done = false;
    // Noon and midnight stand only for a lone time: "12.00-14.00" keeps its range.
    if (m.value == 0 && !h2.present) {
      const bool noWord = !lead.present && !word2.present && !word3.present;
      // Noon needs a time without any accompanying word, whereas midnight is taken with one too.
      // If the voice has no such key, done stays false and the hour is read as a number.
      if (h.value == 12 && sec.value == 0 && noWord) {
        done = make(c, s, "P#HR#NOON", 0) > 0;
      } else if (h.value == 0 && sec.value == 0) {
        done = make(c, s, "P#HR#MIDNIGHT", 0) > 0;
      }
    }
    if (done) return 0;
    // An hour written with a leading zero, as in "07.15", takes the minute form so that the zero
    // is heard, but "00" keeps the hour form. Indexing an empty std::string at 0 yields a null
    // character, so text without digits does no harm.
    const bool minuteForm = !ph.text.empty() && digitsOnly(c, ph.text)[0] == '0' && h.value != 0;
    make(c, s, (minuteForm ? "P#TI#MIN" : "P#TI#HOUR") + h.text, 0);
  }
  // Takes hours and minutes as arguments because the one seconds field may belong to either end of
  // a range. 10.15.30 after its hour gives HMS, 15, MS, 30 and SECONDS; a seconds value of 0 gets
  // neither closing word.
  const auto saySeconds = [&](const TimeField& hours, const TimeField& minutes) {
    make(c, s, minutes.value > 0 ? "P#HR#HMS" : "P#HR#HMS0", 0);
    if (minutes.value || hours.value) make(c, s, "P#TI#MIN" + minutes.text, kNumberWord);
    if (minutes.value == 0 || sec.value == 0) {
      make(c, s, "P#HR#MS0", 0);
    } else {
      make(c, s, minutes.value == 1 ? "P#HR#MS1" : "P#HR#MS", 0);
    }
    make(c, s, "P#NU#CHIFF2PL#" + sec.text, kNumberWord);
    if (sec.value > 1) make(c, s, "P#HR#SECONDS", 0);
    if (sec.value == 1) make(c, s, "P#HR#SECOND", 0);
  };
  // Seconds before the second hour are the start's ("10.15.30-12"): its whole time comes before the
  // hyphen, not after the end's hour. Seconds after it go with the end's hour and minutes.
  const bool startSeconds = h2.present && sec.present && ps.start < ph2.start;
  if (startSeconds) {
    saySeconds(h, m);
    make(c, s, "P#HR#HYPHEN", 0);
    make(c, s, "P#TI#HOUR" + h2.text, 0);
    if (m2.present) SayTimeMin_sws(c, s, h2, m, m2);
    return 0;
  }
  if (h2.present) SayTimeHour2_sws(c, s, h2, m, m2);
  if (sec.present) {
    if (h2.present) {
      saySeconds(h2, m2);
    } else {
      saySeconds(h, m);
    }
  } else if (m.present || m2.present) {
    SayTimeMin_sws(c, s, h2, m, m2);
  }
  return 0;
}

// ---- Dates ----

namespace {

bool before(const Piece& a, const Piece& b) { return a.present && b.present && a.start < b.start; }

// A written zero is kept by the minute form: "05" gives "P#TI#MIN05", while "5" is padded to
// "P#NU#CHIFF2P#05".
std::string numberForm(const std::string& t) {
  if (!t.empty() && t[0] == '0') return "P#TI#MIN" + t;
  return "P#NU#CHIFF2P#" + (t.size() == 1 ? "0" + t : t);
}

// Here "5" and "05" lead to the same key, "P#DA#DAY#05".
std::string dayForm(const std::string& t) { return "P#DA#DAY#" + (t.size() == 1 ? "0" + t : t); }

}  // namespace

// Chooses among three readings: year, month, day for order 6 or 7; day, link word, month and year
// when link is set; otherwise day, month, year as plain numbers. Empty parts are skipped in each.
int DateDefault_sws(X_FIFO*, NLPE_Context* c, DLSTTS* s, const char* dayText, const char* monthText, const char* year4,
                    const char*, int order, int link) {
  if (!c || !s) return 1;
  const std::string day = dayText ? dayText : "", month = monthText ? monthText : "";
  const std::string year = year4 ? year4 : "";
  auto readYear = [&]() {
    if (!year.empty()) sayYear_sws(s, c, year.c_str(), 0);
  };
  if (order == 6 || order == 7) {
    readYear();
    if (month.size() == 1) {
      make(c, s, "P#NU#CHIFF2P#0" + month, kNumberWord);
    } else if (!month.empty()) {
      make(c, s, (valueOf(month) <= 9 ? "P#TI#MIN" : "P#NU#CHIFF2P#") + month, kNumberWord);
    }
    if (!day.empty()) make(c, s, "P#TI#MIN" + day, kNumberWord);
    return 1;
  }
  if (!day.empty() && !month.empty() && link) {
    make(c, s, dayForm(day), kNumberWord);
    make(c, s, "P#DA#LINK", 0);
    // The month uses the day keys as well, so 3/4 with a link becomes DAY#03, LINK, DAY#04.
    make(c, s, dayForm(month), kNounWord);
    readYear();
    return 1;
  }
  if (!day.empty()) make(c, s, numberForm(day), kNumberWord);
  if (!month.empty()) make(c, s, numberForm(month), kNumberWord);
  readYear();
  return 1;
}

SwsDatePieces datePieces_sws(NLPE_Context* c, const NLPE_WordIn* wi) {
  auto [d, m, y, w, a, n, n2, y1, y2] = piecesOrRuns(c, wi, {0, 4, 8, 2, 24, 6, 18, 12, 14}, 3);
  // A token without recorded pieces has neither another year entry nor the ends of a range.
  if (!y.present) y = pieceAt(c, wi, 10);
  const Piece d2 = d.present ? pieceAt(c, wi, 0, true) : Piece{}, m2 = m.present ? pieceAt(c, wi, 4, true) : Piece{};
  SwsDatePieces p{d, d2, w, a, m, m2, n, n2, y, y1, y2};
  // Changes the texts only: numbers lose everything but digits and words are lowered to fit the
  // "P#" keys. Positions stay as matched, since order() and numeric dates compare them.
  for (Piece* q : {&p.d, &p.d2, &p.m, &p.m2, &p.y, &p.y1, &p.y2}) q->text = digitsOnly(c, q->text);
  for (Piece* q : {&p.w, &p.a, &p.n, &p.n2}) q->text = lowered(c, q->text);
  return p;
}

bool SwsDatePieces::numeric() const {
  return !w.present && !n.present && !n2.present && !y1.present && !y2.present && !d2.present && d.present && m.present;
}

std::string SwsDatePieces::order() const {
  // Picks the step string that sayDateOrder_sws walks: 1 is w, 3 is a, 4 is n, 0 is d and 2 is d2.
  // "1302" has no step for n, so sayDateWith_sws must add the month after the day; the other two
  // strings say n ahead of it.
  const bool dayFirst =
      d.present && (atOrAfter(m, d) || atOrAfter(n, d) || atOrAfter(n2, d) || (y.present && atOrAfter(d, y)));
  if (dayFirst) return "1302";
  if (w.present && (atOrAfter(w, m) || atOrAfter(w, n) || atOrAfter(w, n2))) return "4102";
  return "1402";
}

// A step whose piece is absent says nothing, so any part of an order string may be passed, as
// sayDateWords_sws does.
void sayDateOrder_sws(NLPE_Context* c, DLSTTS* s, const SwsDatePieces& p, const std::string& order) {
  for (char step : order) {
    switch (step) {
      case '1':
        if (p.w.present) make(c, s, "P#DA#" + p.w.text, kNumberWord);
        break;
      case '3':
        if (p.a.present) make(c, s, "P#DA#" + p.a.text, 0);
        break;
      case '4':
        if (p.n.present) make(c, s, "P#DA#" + p.n.text, 0);
        break;
      case '0':
        if (p.d.present) make(c, s, "P#DA#DAY#" + format2(p.d.text), kNumberWord);
        break;
      case '2':
        if (p.d2.present) {
          make(c, s, "P#DA#HYPHENDAY", 0);
          make(c, s, "P#DA#DAY#" + format2(p.d2.text), kNumberWord);
        }
        break;
      default: break;
    }
  }
}

bool sayDateWords_sws(NLPE_Context* c, DLSTTS* s, const SwsDatePieces& p, const std::string& order) {
  // A day range across two months: each day with its own month.
  if (order != "1302" || !p.d2.present || !p.m.present || !p.m2.present) {
    sayDateOrder_sws(c, s, p, order);
    return false;
  }
  // "1302" is split before its last step so that the first month fits between the two days.
  // Returning true tells the caller that both months are already said.
  sayDateOrder_sws(c, s, p, "130");
  make(c, s, "P#DA#2NDEXTRA", 0);
  make(c, s, "P#DA#MONTH#" + format2(p.m.text), kNumberWord);
  sayDateOrder_sws(c, s, p, "2");
  make(c, s, "P#DA#2NDEXTRA", 0);
  if (!p.m2.text.empty()) make(c, s, "P#DA#MONTH#" + format2(p.m2.text), kNumberWord);
  return true;
}

namespace {

void sayNumericDate_sws(DLSTTS* s, NLPE_Context* c, const SwsDatePieces& p) {
  const Piece &d = p.d, &m = p.m, &y = p.y;
  // The link flag: day "/" month, a blank after the month and the year after it.
  int link = 0;
  const auto* chunk = c->layers && c->layers[1] ? reinterpret_cast<const char*>(c->layers[1]) : nullptr;
  const std::uint8_t* attributes = attributesOf(c);
  // Measured from index 1, so a zero byte at index 0 does not end the text. The comparison with
  // m.end below keeps the read of chunk[m.end] in range.
  const auto length = chunk ? static_cast<std::int32_t>(1 + std::strlen(chunk + 1)) : 0;
  if (chunk && before(d, m) && before(m, y) && m.end < length) {
    char taken = chunk[m.start];
    // Looks for the first character with attribute 0x20 between day and month. In "3/4 2005" that
    // is the slash, the month is followed by a blank, and link becomes 4.
    for (std::int32_t at = d.end; at <= m.start && attributes; ++at) {
      if (attributes[static_cast<std::uint8_t>(chunk[at])] & 0x20) {
        taken = chunk[at];
        break;
      }
    }
    if (taken == '/' && chunk[m.end] == ' ') link = 4;
  }
  const bool yearFirst = y.present && before(y, m);
  // The string from centuryYear is a temporary that lasts until this call returns, so
  // DateDefault_sws must not keep the pointer.
  DateDefault_sws(c->layerArena, c, s, d.text.c_str(), m.text.c_str(),
                  y.present ? lang::centuryYear(y.text).c_str() : "", y.text.c_str(), yearFirst ? 6 : 0, link);
}

}  // namespace

// The date reader with its variable parts in rules: how a numeric date and a year are said, and
// two switches for dates with a name. It returns 1 without a usable token, and 0 after reading a
// date.
int sayDateWith_sws(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token, const SwsDateRules& rules) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi || !wi->text) return 1;
  const SwsDatePieces p = datePieces_sws(c, wi);
  // Checked before any word is made, so a day or month that doesn't fit the calendar turns the
  // whole token into plain numbers instead of half a date.
  if (offCalendar(wi, {p.d.text, p.d2.text}, {p.m.text, p.m2.text})) return sayTokenNumbers(s, c, wi);
  const Piece &d = p.d, &w = p.w, &a = p.a, &m = p.m, &m2 = p.m2, &n = p.n, &n2 = p.n2, &y = p.y, &y1 = p.y1,
              &y2 = p.y2;
  if (p.numeric()) {
    rules.numeric(s, c, p);
    return 0;
  }
  const std::string order = p.order();
  const bool twoMonths = sayDateWords_sws(c, s, p, order);
  if (order == "1302") {
    // The joining word needs something on both sides, and sayDateWords_sws has already said it
    // when there are two months.
    if (!twoMonths && (d.present || w.present || a.present) && (m.present || n.present || n2.present)) {
      make(c, s, "P#DA#2NDEXTRA", 0);
    }
    if (m.present && !m2.present) make(c, s, "P#DA#MONTH#" + format2(m.text), kNumberWord);
    if (n.present) {
      make(c, s, "P#DA#" + n.text, 0);
      if (rules.closingAfterName) make(c, s, "P#DA#3RDEXTRA", 0);
    }
    if (n2.present) make(c, s, "P#DA#" + n2.text, 0);
  }
  if (y.present) {
    const bool complete = rules.completeYearAfterName && n.present && y.text.size() == 2;
    rules.year(s, c, (complete ? lang::centuryYear(y.text) : y.text).c_str(), 0);
  }
  // A year range is left out when a second month is present.
  if (y1.present && y2.present && !m2.present) {
    rules.year(s, c, y1.text.c_str(), 0);
    make(c, s, "P#DA#HYPHENYEAR", 0);
    rules.year(s, c, y2.text.c_str(), 0);
  }
  return 0;
}

int sayDate_sws(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  // The rules are filled by position, so the two flags depend on the member order of SwsDateRules.
  return sayDateWith_sws(s, c, token, {sayNumericDate_sws, sayYear_sws, true, false});
}

int sws_says_init(NLPE_Context* c) {
  // The order is number, telephone, date, time, fraction. All five readers have the same
  // signature, so the compiler would not notice a swap.
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_sws, sayTel_sws, sayDate_sws, sayTime_sws, sayFraction_sws}));
}

}  // namespace speech
