// Turkish says routines: acronyms with a case ending after an apostrophe, numbers (cardinal and ordinal),
// amounts, decimals, years, fractions, telephone numbers, times of day and dates, each word from a "P#"
// key of the voice. Only ASCII characters of a token are compared.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/support/BBANSI.h"
#include "lang/common/ClockReader.h"
#include "lang/common/DateReader.h"
#include "lang/common/KeyReader.h"
#include "lang/common/MoneyReader.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/NumberTokens.h"
#include "lang/common/ReaderSlots.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_sws/nlpe_sws.h"
#include "lang/nlpe_tut/nlpe_tut.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Pronounce.h"
#include "nlp/nlpe/RuleTree.h"
#include "nlp/nlpe/Says.h"
#include "nlp/nlpe/phocode_dico.h"

namespace speech {

using namespace lang;

namespace {

constexpr std::uint8_t kAcronym = 3;

// The currency signs whose keys are written as they stand.
std::string currencyName(const NLPE_Context* c, const std::string& text) {
  for (const char* kept : {"DM", "L", "S", "W"}) {
    if (text == kept) return text;
  }
  return lowered(c, text);
}

// A word made by this module after the word cursor: counted on the token and made its first word.
NLPE_Word* attach(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi, std::uint8_t nature, const std::uint16_t* codes,
                  const char* text) {
  NLPE_Word* after = s->wordCurrent ? s->wordCurrent : s->wordHeader;
  NLPE_Word* w = Insert_NewWordEx(c, c->layerArena, after, nullptr, nullptr, wi, 0, 0, nature, 0, codes, text);
  if (!w) return nullptr;
  if (wi) wi->firstWord = w;
  s->wordCurrent = w;
  return w;
}

bool inDictionary(NLPE_Context* c, const char* text) {
  DICTM_DICO* d = nullptr;
  return getWordFromDico(c, text, &d) >= 0;
}

std::size_t codeCount(const std::uint16_t* codes) {
  std::size_t n = 0;
  while (codes && codes[n]) ++n;
  return n;
}

}  // namespace

// ---- Acronyms ----

int sayAcronym_tut(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, char* buffer, const char* tokenText, int* made) {
  if (!buffer || !std::strchr(buffer, '\'')) return 0;
  if (made) *made = 0;
  if (!c || !s || !arena) return 1;
  char* apostrophe = std::strchr(buffer, '\'');
  const std::string stem(buffer, static_cast<std::size_t>(apostrophe - buffer));
  const std::string suffix = apostrophe + 1;

  std::uint8_t nature = 0;
  std::uint16_t* stemCodes = getCodedTransFromDico(arena, c, stem.c_str(), &nature);
  if (!stemCodes) stemCodes = spellText(arena, c, stem.c_str());
  std::uint16_t* suffixCodes = nullptr;
  std::uint16_t* spelled = nullptr;
  bool ok = stemCodes != nullptr;
  if (ok && !suffix.empty()) {
    const auto room = static_cast<std::uint32_t>(7 * suffix.size() + 7);
    suffixCodes = static_cast<std::uint16_t*>(X_FIFO_malloc(arena, room * 2));
    ok = suffixCodes != nullptr;
    if (ok) {
      std::memset(suffixCodes, 0, room * 2);
      // The rules read the ending as an ending, not as a word of its own; the words after it are
      // words again.
      std::uint8_t* mark = c->phonetVector && c->phonetVector->external && c->phoTree && c->phoTree->externalSize > 0
                               ? c->phonetVector->external
                               : nullptr;
      const std::uint8_t kept = mark ? *mark : 0;
      if (mark) *mark = 2;
      if (c->pho && c->phoTree && c->phonetVector) {
        const auto pause = static_cast<std::uint8_t>(c->phonemes ? c->phonemes->pauseIndex : 0);
        TranscribeEx(arena, c->pho, suffix.c_str(), suffixCodes, c->phoTree, c->phonetVector, pause,
                     static_cast<std::int32_t>(room - 1));
      }
      if (mark) *mark = kept;
      ok = suffixCodes[0] != 0;
      if (ok && CheckPhonetSpelling(c, suffixCodes) != 1) spelled = spellText(arena, c, suffix.c_str());
    }
  }
  if (ok) {
    const std::uint16_t* ending = spelled ? spelled : suffixCodes;
    const std::size_t a = codeCount(stemCodes), b = codeCount(ending);
    std::vector<std::uint16_t> codes(stemCodes, stemCodes + a);
    if (ending) codes.insert(codes.end(), ending, ending + b);
    codes.push_back(0);
    NLPE_WordIn* wi = s->wordInCurrent != s->wordInHeader ? s->wordInCurrent : nullptr;
    if (attach(c, s, wi, kNumberWord, codes.data(), tokenText) && made) *made = 1;
  }
  if (spelled) X_FIFO_free(arena, spelled);
  if (suffixCodes) X_FIFO_free(arena, suffixCodes);
  if (stemCodes) X_FIFO_free(arena, stemCodes);
  return 1;
}

int sayAcro_tut(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi || !wi->text) return 0;
  if (inDictionary(c, wi->text)) {
    attach(c, s, wi, kAcronym, nullptr, wi->text);
    return 0;
  }
  const std::size_t n = std::strlen(wi->text);
  auto* buffer = static_cast<char*>(X_FIFO_malloc(c->workArena, static_cast<std::uint32_t>(n + 1)));
  if (!buffer) return -1;
  std::size_t k = 0;
  for (const char* p = wi->text; *p; ++p) {
    if (*p != '.' && *p != ' ') buffer[k++] = *p;
  }
  buffer[k] = 0;
  NLPE_WordIn* saved = s->wordInCurrent;
  s->wordInCurrent = wi;
  int made = 0;
  if (sayAcronym_tut(c->workArena, c, s, buffer, wi->text, &made) == 1) {
    if (made) {
      s->wordInCurrent = saved;
      X_FIFO_free(c->workArena, buffer);
      return 0;
    }
    *std::strchr(buffer, '\'') = 0;
  }
  s->wordInCurrent = saved;
  if (inDictionary(c, buffer)) {
    attach(c, s, wi, kAcronym, nullptr, buffer);
  } else {
    // SpellOrPhonetize reads its token's text: it gets the stem for the length of the call.
    char* original = wi->text;
    wi->text = buffer;
    SpellOrPhonetize(s, c, wi);
    wi->text = original;
  }
  X_FIFO_free(c->workArena, buffer);
  return 0;
}

// ---- Numbers ----

namespace {

// A cardinal's last tens and units: the long form before a vowel or at a pause, else the short form
// when the number has hundreds or more.
const char* unitsPrefix(const NLPE_Context* c, const char* rev, char following) {
  const std::uint8_t* vowels = c->natureLists[0];
  const std::uint8_t* punctuation = c->natureLists[2];
  if (vowels && (following == 0 || contains(vowels, following))) return "P#NU#CHIFF2PL#";
  if (punctuation && (following == '_' || contains(punctuation, following))) return "P#NU#CHIFF2PL#";
  return digits(rev, 11, 2) != 0 ? "P#NU#CHIFF2PS#" : "P#NU#CHIFF2PL#";
}

}  // namespace

// The Swedish reader, with one thousand alone read as the scale word alone.
int sayNumtoPho_tut(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* digitString, char following, int mode) {
  return sayNumtoPho_sws(arena, c, s, digitString, following, mode, SwsNumberRules{true, unitsPrefix});
}

namespace {

// The whole amount: the scale word and "de" for a round amount, then the currency.
void moneyInteger(NLPE_Context* c, DLSTTS* s, const std::string& integer, const std::string& decimals,
                  const std::string& currency, const std::string& scale) {
  sayMoneyInteger(integer, valueOf(decimals) != 0, "P#CU#" + currencyName(c, currency),
                  scale.empty() ? "" : "P#CU#" + lowered(c, scale), sayerOf(c, s));
}

// The decimals after their separator word: leading zeros spelled (unless they are cents), then a number
// of up to three characters, or digit by digit.
void decimalPart(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const std::string& text, bool currencyBefore,
                 bool hasScale) {
  std::size_t zeros = 0;
  while (zeros < text.size() && text[zeros] == '0') ++zeros;
  if (!currencyBefore || hasScale) {
    for (std::size_t i = 0; i < zeros; ++i) saySpellLetter(s, c, '0', false);
  }
  const std::string rest = text.substr(zeros);
  if (text.size() < 4) {
    const NLPE_WordIn* token = s->wordInCurrent != s->wordInHeader ? s->wordInCurrent : nullptr;
    const char next = firstOfNext(token);
    sayNumtoPho_tut(arena, c, s, rest.c_str(), next ? next : '_', TUT_CARDINAL);
    return;
  }
  for (char ch : rest)
    make(c, s, ch == '0' ? std::string("P#NU#ZERO") : std::string("P#NU#CHIFF2PL#0") + ch, kNumberWord);
}

}  // namespace

void sayNum_tut(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* integerText, const char* decimalText,
                const char* currencyBefore, const char* ordinalSuffix, const char* scaleText, const char* currencyAfter,
                char separator, char following) {
  if (!c || !s) return;
  const std::string integer = digitsOnly(c, integerText ? integerText : "");
  std::string decimals = digitsOnly(c, decimalText ? decimalText : "");
  const bool before = currencyBefore != nullptr;
  std::string money = currencyBefore ? currencyBefore : "";
  const std::string scale = scaleText ? scaleText : "";
  const bool hasScale = !scale.empty();
  const bool after = currencyAfter && *currencyAfter;
  Piece sign{before, money};
  sayNumberSign(c, s, sign);
  if (!sign.present) money.clear();
  const int mode = ordinalSuffix && *ordinalSuffix ? TUT_ORDINAL : TUT_CARDINAL;
  std::size_t zeros = 0;
  while (zeros < integer.size() && integer[zeros] == '0') {
    // An amount's leading zeros are silent.
    if (!before) saySpellLetter(s, c, '0', false);
    ++zeros;
  }
  if (zeros < integer.size()) sayNumtoPho_tut(arena, c, s, integer.c_str() + zeros, following, mode);

  const bool noDecimals = decimals.empty();
  if (before && (!hasScale || noDecimals || valueOf(decimals) == 0)) {
    moneyInteger(c, s, integer, decimals, money, scale);
  } else if (after && noDecimals) {
    makeSingular(c, s, "P#CU#" + currencyName(c, currencyAfter), valueOf(integer) == 1 && !hasScale, 0);
    return;
  }
  if (noDecimals) return;
  if (valueOf(decimals) == 0 && !integer.empty() && before) return;
  sayDecimalSign(before && !hasScale, !integer.empty(), separator, decimals, {kNumberWord, kSeparatorWord},
                 sayerOf(c, s));
  spellZerosPastCents(c, s, before && !hasScale, decimals);
  decimalPart(arena, c, s, decimals, before, hasScale);
  if (before && hasScale) {
    make(c, s, "P#CU#" + lowered(c, scale), 0);
    make(c, s, "P#CU#" + currencyName(c, money), 0);
  } else if (before) {
    makeSingular(c, s, "P#CU#" + currencyName(c, money) + "#C", valueOf(decimals) == 1, 0);
  } else if (after) {
    make(c, s, "P#CU#" + currencyName(c, currencyAfter), 0);
  }
}

int sayNumber_tut(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi || !wi->text) return 1;
  auto [suffix, before, after, integer, scale, decimals] = piecesOrRuns(c, wi, {0, 1, 2, 3, 4, 5}, 0);
  if (!wi->match) integer = pieceAt(c, wi, 0, false, Unmatched::WholeText);
  if (before.present) wi->type = 9;
  const char separator = chunkDecimalSeparator(c, wi, decimals);
  if (lang::minusBeforeFigure(wi->text) && (before.present || after.present)) make(c, s, "P#CU#MINUS", kNumberWord);
  sayNum_tut(c->layerArena, c, s, integer.text.c_str(), decimals.present ? decimals.text.c_str() : nullptr,
             before.present ? before.text.c_str() : nullptr, suffix.text.c_str(), scale.text.c_str(),
             after.present ? after.text.c_str() : nullptr, separator, firstOfNext(wi));
  return 0;
}

// ---- Years, fractions and telephone numbers ----

int sayYear_tut(DLSTTS* s, NLPE_Context* c, const char* year, int flags) {
  if (!s || !c || !year) return 0;
  const std::string all = digitsOnly(c, year);
  const std::string four = yearFour(all);
  const KeySayer sayer = sayerOf(c, s);
  int r = 0;
  // A voice without the century word says nothing of a year that has a century.
  if (four.compare(0, 2, "00") != 0) {
    sayYearByCentury(four, {kNumberWord, "P#NU#CHIFF2P#", kNounWord}, sayer, &r);
  } else {
    const NLPE_Word* last = s->wordCurrent;
    sayNum_tut(c->layerArena, c, s, year, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
    r = s->wordCurrent != last ? 1 : 0;
  }
  return sayEraMark(flags, sayer, 0, r);
}

// After a whole number "and" joins the fraction to it.
int sayFraction_tut(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  return readFractionText(c, s, token, "P#CU#tam", kNumberWord, [&](const FractionText& f) {
    sayNumtoPho_tut(c->layerArena, c, s, f.numerator.c_str(), 0, TUT_CARDINAL);
    const NLPE_Word* last = s->wordCurrent;
    sayNumtoPho_tut(c->layerArena, c, s, f.denominator.c_str(), 0, TUT_DENOMINATOR);
    if (s->wordCurrent == last) sayNumtoPho_tut(c->layerArena, c, s, f.denominator.c_str(), 0, TUT_ORDINAL);
  });
}

int sayTeleph_tut(X_FIFO*, NLPE_Context* c, DLSTTS* s, const char* group, std::int32_t length) {
  if (!c || !s || !group || length <= 4) return 0;
  pauseWord(c, s);
  for (std::int32_t i = 0; i < length && group[i]; ++i) {
    const char ch = group[i];
    make(c, s, ch == '0' ? std::string("P#NU#ZERO") : std::string("P#NU#CHIFF2PL#0") + ch, kNumberWord);
  }
  return 1;
}

// Long runs digit by digit, short ones as numbers.
int sayTel_tut(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  return sayTelephone_sws(s, c, token, [](NLPE_Context* c, DLSTTS* s, const std::string& run) {
    if (sayTeleph_tut(c->layerArena, c, s, run.c_str(), static_cast<std::int32_t>(run.size())) == 0) {
      pauseWord(c, s);
      sayNum_tut(c->layerArena, c, s, run.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
    }
  });
}

// ---- Times of day ----

namespace {

void SayTimeSec_tut(NLPE_Context* c, DLSTTS* s, const TimeField& h, const TimeField& m, const TimeField& sec) {
  make(c, s, m.value > 0 ? "P#HR#HMS" : "P#HR#HMS0", 0);
  if (m.value == 0 && h.value != 0 && sec.value == 0) return;
  if (m.value || h.value) make(c, s, "P#TI#MIN" + m.text, kNumberWord);
  if (sec.value == 0) return;
  make(c, s, m.value == 0 ? "P#HR#MS0" : m.value == 1 ? "P#HR#MS1" : "P#HR#MS", 0);
  make(c, s, "P#TI#MIN" + sec.text, kNumberWord);
  make(c, s, sec.value == 1 ? "P#HR#SECOND" : "P#HR#SECONDS", 0);
}

void SayTimeMin_tut(NLPE_Context* c, DLSTTS* s, const TimeField& m, const TimeField& m2) {
  make(c, s, m.value > 0 ? "P#HR#HM" : "P#HR#HM0", 0);
  if (m2.value != 0) {
    make(c, s, "P#TI#MIN" + m2.text, kNumberWord);
  } else if (m.value != 0) {
    make(c, s, "P#TI#MIN" + m.text, kNumberWord);
  }
  if (m.value != 0) make(c, s, "P#HR#MINUTES", 0);
}

}  // namespace

int sayTime_tut(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi || !wi->text) return 1;
  auto [ph, pm, ps, pm2, lead, am, pm_] = piecesOrRuns(c, wi, {0, 1, 3, 2, 4, 5, 6}, 3);
  // The range's end: the hours and, without minutes of its own, the minutes matched again.
  const Piece ph2 = pieceAt(c, wi, 0, true);
  if (!pm2.present) pm2 = pieceAt(c, wi, 1, true);
  const TimeField h = timeField(c, ph), h2 = timeField(c, ph2), m = timeField(c, pm), m2 = timeField(c, pm2),
                  sec = timeField(c, ps);
  // A range's minutes and seconds by their end: the end's own, or the only ones when they follow the
  // second hour ("10-12:30").
  Piece startMinutes = pm, endMinutes = pm2, startSeconds = ps, endSeconds;
  // A start with minutes or seconds of its own ("10:15-12:30", "10:15-12") says them before the hyphen.
  const bool apart = lang::sortTimeEnds(
      ph2, startMinutes, endMinutes, startSeconds, endSeconds,
      [&] { return startSeconds.present ? pieceAt(c, wi, 3, true) : Piece{}; },
      [&](const Piece& p) { return timeField(c, p).value; });
  const TimeField startM = timeField(c, startMinutes), endM = timeField(c, endMinutes);
  const TimeField startS = timeField(c, startSeconds), endS = timeField(c, endSeconds);
  // The start always has minutes or seconds of its own when apart; the end may have neither.
  const auto own = [&](bool end) {
    const TimeField &hour = end ? h2 : h, &minutes = end ? endM : startM, &seconds = end ? endS : startS;
    if (seconds.present) {
      SayTimeSec_tut(c, s, hour, minutes, seconds);
    } else if (minutes.present || !end) {
      SayTimeMin_tut(c, s, minutes, TimeField{});
    }
  };
  const auto rest = [&] {
    if (sec.present) {
      SayTimeSec_tut(c, s, h, m, sec);
    } else if (m.present) {
      SayTimeMin_tut(c, s, m, m2);
    }
  };
  // Noon and midnight stand only for a lone time: "12:00-14:00" keeps its range.
  sayClockFrame(c, s,
                {.leadKey = lead.present ? "P#HR#" + lowered(c, lead.text) : "",
                 .hour = h.present,
                 .hourKey = "P#TI#HOUR" + h.text,
                 .hourValue = h.value,
                 .lone = m.value == 0 && sec.value == 0 && !h2.present,
                 .noon = !lead.present && !am.present && !pm_.present,
                 .apart = apart,
                 .endHourKey = h2.present ? "P#TI#HOUR" + h2.text : "",
                 .own = own,
                 .rest = rest,
                 .markKey = dayMarkKey(am.present, pm_.present)});
  return 0;
}

// ---- Dates ----

namespace {

void sayNumericDate_tut(DLSTTS* s, NLPE_Context* c, const SwsDatePieces& p) {
  sayDate_default_tut(s, c, format2(p.d.text).c_str(), format2(p.m.text).c_str(),
                      p.y.present ? lang::centuryYear(p.y.text).c_str() : "", 0, 0);
}

}  // namespace

int sayDate_default_tut(DLSTTS* s, NLPE_Context* c, const char* dayText, const char* monthText, const char* yearText,
                        int, int yearFlags) {
  if (!s || !c) return 0;
  const std::string day = dayText ? dayText : "", month = monthText ? monthText : "";
  int r = 0;
  if (!day.empty()) {
    make(c, s, "P#DA#1STEXTRA", kSeparatorWord);
    r = make(c, s, "P#DA#DAY#" + day, kNumberWord);
  }
  if (!month.empty()) {
    make(c, s, "P#DA#2NDEXTRA", kSeparatorWord);
    r = make(c, s, "P#DA#MONTH#" + month, kNounWord);
  }
  if (!day.empty() || !month.empty()) r = make(c, s, "P#DA#3RDEXTRA", kSeparatorWord);
  if (yearText && *yearText) r = sayYear_tut(s, c, yearText, yearFlags);
  return r;
}

int sayDate_tut(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  return sayDateWith_sws(s, c, token, {sayNumericDate_tut, sayYear_tut, false, true});
}

int tut_says_init(NLPE_Context* c) {
  LngSaysTable t = lang::readerTable({sayNumber_tut, sayTel_tut, sayDate_tut, sayTime_tut, sayFraction_tut});
  t.slots[SAYS_ACRONYM] = sayAcro_tut;
  return LngSaysSetUp_gen(c, t);
}

}  // namespace speech
