// Polish readers of numbers, money, fractions and telephone numbers. Every word is a lexicon key; the
// gender of the counted noun, the number form after the numeral and the case of an ordinal choose it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "core/support/BBANSI.h"
#include "lang/common/KeyReader.h"
#include "lang/common/MoneyReader.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/NumberTokens.h"
#include "lang/common/PhoneReader.h"
#include "lang/common/SayKey.h"
#include "lang/nlpe_pop/nlpe_pop.h"
#include "lang/nlpe_pop/says_pop.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"
#include "nlp/nlpe/phocode_dico.h"

namespace speech {

namespace pop {

// A given token wins; otherwise the reader's current one is used. The result is null when that is
// the list header or there is no reader, and the readers then return 1.
NLPE_WordIn* tokenOf(DLSTTS* s, NLPE_WordIn* wi) {
  if (wi) return wi;
  return s && s->wordInCurrent != s->wordInHeader ? s->wordInCurrent : nullptr;
}

Piece piece(NLPE_Context* c, const NLPE_WordIn* wi, int entry) {
  return lang::pieceAt(c, wi, entry, false, lang::Unmatched::WholeText);
}

std::string lowered(NLPE_Context* c, const std::string& text) { return lang::translatedKeeping(c, text); }

// Callers take a result of 0 to mean that nothing was said for the key, and use it to try another
// one.
int say(NLPE_Context* c, DLSTTS* s, const std::string& key, std::uint8_t nature) {
  return lang::make(c, s, key, nature);
}

bool exists(NLPE_Context* c, const std::string& key) {
  DICTM_DICO* d = nullptr;
  return getWordFromDico(c, key.c_str(), &d) >= 0;
}

void pauseItem(NLPE_Context* c, DLSTTS* s) {
  const NLPE_Word* before = s->wordCurrent;
  saySpellLetter(s, c, 0, true);
  // One pause may add several words, so the loop walks back from the newest to the one that was
  // current before and marks each. The header test ends the walk if that word is not met.
  for (NLPE_Word* w = s->wordCurrent; w && w != before && w != s->wordHeader; w = w->previous) natureOf(w) = 54;
}

void letterZero(NLPE_Context* c, DLSTTS* s) {
  // The nature is changed only when exactly one word was added, since only wordCurrent is touched.
  if (saySpellLetter(s, c, '0', false) == 1 && s->wordCurrent) natureOf(s->wordCurrent) = 41;
}

// The text must hold digits only. Reading stops after 15 of them, so the result cannot overflow;
// an empty text gives 0.
std::int64_t value(const std::string& digits) {
  std::int64_t v = 0;
  for (std::size_t i = 0; i < digits.size() && i < 15; ++i) v = v * 10 + (digits[i] - '0');
  return v;
}

// 1 gives "sing", 22 gives "two", while 12, 21 and 0 give the empty form. The result is used both
// as a key suffix and, by its first letter, as a choice between three keys.
const char* numberForm(std::int64_t n) {
  const std::int64_t u = n % 10, t = n / 10 % 10;
  if (n == 1) return "sing";
  if (u >= 2 && u <= 4 && t != 1) return "two";
  return "";
}

// The header closes the list and is no real neighbour, so it gives an empty text as a missing
// token does.
std::string nextText(const NLPE_WordIn* wi) {
  return wi && wi->next && wi->next->text && wi->next->type != WORDIN_HEADER ? wi->next->text : "";
}

// Compares the current word with one noted earlier, to learn whether a reader produced anything.
bool said(const DLSTTS* s, const NLPE_Word* before) { return s->wordCurrent != before; }

}  // namespace pop

using namespace pop;

namespace {

char getGenderPOP(const std::string& text) {
  // The comparison ignores case, and any text not listed, including an empty one, counts as 'm'.
  for (const char* f : {"czk", "dkk", "nok", "sek", "s", "s."}) {
    if (BBANSI_stricmp(text.c_str(), f) == 0) return 'f';
  }
  return 'm';
}

// A currency or unit through the lower-case table, but for the symbols that keep their case.
std::string currencyKey(NLPE_Context* c, const std::string& symbol) {
  for (const char* keep : {"DM", "L", "S", "W"}) {
    if (symbol == keep) return symbol;
  }
  return lowered(c, symbol);
}

bool inList(const NLPE_Context* c, int list, char g) {
  const auto* chars = reinterpret_cast<const char*>(c->natureLists[list]);
  // The test of g is needed because strchr finds the closing zero of any string, so a zero gender
  // would otherwise seem to be in every list.
  return chars && g && std::strchr(chars, g);
}

struct Reader {
  NLPE_Context* c;
  DLSTTS* s;

  int say(const std::string& key, std::uint8_t nature) { return pop::say(c, s, key, nature); }
  // The key with the suffix, falling back to the bare key when a "sing" form is missing.
  void sayForm(const std::string& key, const char* form) {
    // Only "sing" has a fallback. The forms "two" and the empty one are simply appended to the
    // key.
    if (std::strcmp(form, "sing") == 0 && say(key + form, 0) != 0) return;
    say(std::strcmp(form, "sing") == 0 ? key : key + form, 0);
  }
};

// Two digits of the reversed string as a key suffix, tens first.
std::string two(const char* reversed, int position) {
  // For 1234 the reversed string is "4321": position 0 gives "34", and position 3 gives "01",
  // because a missing tens digit counts as 0.
  const auto n = static_cast<int>(std::strlen(reversed));
  const char tens = position + 1 < n ? reversed[position + 1] : '0';
  const char units = position < n ? reversed[position] : '0';
  return std::string{tens, units};
}

}  // namespace

namespace pop {

// Says a number group by group from the billions down. Type 0 is a cardinal, 6 a genitive ordinal,
// 7 the COMPADJ forms, and other positive types ordinals. The return value does not tell whether
// anything was said; callers that care compare the current word with said().
int sayNumtoPho(NLPE_Context* c, DLSTTS* s, const std::string& text, char g, int type) {
  if (!c || !s) return 0;
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == '0') ++lead;
  // Zeros alone, or an empty text, say nothing. Callers that want the zeros heard say them first,
  // as sayNum does.
  if (lead == text.size()) return 1;
  char rev[13];
  sayNumRevert(text.c_str() + lead, rev);
  const std::string cardinal = g == 'f' ? "P#NU#CHIFF2P#" : "P#NU#CHIFF2PL#";
  struct Group {
    int position;
    const char* single;
    const char* paucal;
    const char* plural;
    const char* ordinal;
    const char* ordinalFallback;
  };
  static const Group kGroups[] = {
      {9, "P#NU#BILLION#BILLION", "P#NU#BILLIONS", "P#NU#BILLIONP", "P#NU#BILLIONORDI", "P#NU#BILLORDI#BILLION"},
      {6, "P#NU#BILLION#MILLION", "P#NU#MILLIONS", "P#NU#MILLIONP", "P#NU#MILLIONORDI", "P#NU#BILLORDI#MILLION"},
      {3, "P#NU#BILLION#THOUSAND", "P#NU#THOUSANDS", "P#NU#THOUSANDP", "P#NU#THOUSANDORDI", "P#NU#BILLORDI#THOUSAND"},
  };
  for (const Group& gr : kGroups) {
    const std::int64_t h = digits(rev, gr.position + 2, gr.position + 2);
    const std::int64_t tu = digits(rev, gr.position + 1, gr.position);
    if (h == 0 && tu == 0) continue;
    if (h) say(c, s, "P#NU#HUNDRED#" + std::to_string(h), 41);
    // A lone thousand has no "one"; after hundreds (101 000) it does, or the number would read 100 000.
    if (tu > 1 || (tu == 1 && (gr.position != 3 || h > 0))) say(c, s, cardinal + two(rev, gr.position), 41);
    // A group becomes an ordinal itself only when every lower digit is 0: 2000 ends in an ordinal
    // thousand, while 2001 keeps a counted thousand and leaves the ordinal to the last digits.
    const bool ordinal = type != 0 && digits(rev, gr.position - 1, 0) == 0;
    if (ordinal) {
      // Type 2 tries the group's own ordinal key first and falls back when nothing is said; the
      // other types go straight to the fallback. Everything below the group is zero, so the rest
      // of the function adds nothing.
      if (type != 2 || say(c, s, gr.ordinal, 41) == 0) say(c, s, gr.ordinalFallback, 41);
      continue;
    }
    // The number form of the group's value: one, two to four (not in the teens), the rest.
    const std::int64_t n = h * 100 + tu;
    const char* form = numberForm(n);
    // The first letter of the form picks the key: 2000 takes THOUSANDS, 5000 takes THOUSANDP.
    say(c, s, *form == 's' ? gr.single : *form == 't' ? gr.paucal : gr.plural, 41);
  }
  const std::int64_t h = digits(rev, 2, 2);
  const std::int64_t tu = digits(rev, 1, 0);
  const std::string hd = std::to_string(h);
  if (h) {
    // A round hundred carries the ordinal itself and ends the number. With tens or units after it,
    // it stays a plain hundred, except for type 7, which uses its COMPADJ key in both places.
    if (tu == 0 && type != 0) {
      if (type == 7) {
        say(c, s, "P#NU#HUNDREDCOMPADJ#" + hd, 41);
      } else {
        creatHunOrdi(c->layerArena, c, s, type, static_cast<char>('0' + h));
      }
      return 1;
    }
    say(c, s, (type == 7 ? "P#NU#HUNDREDCOMPADJ#" : "P#NU#HUNDRED#") + hd, 41);
  }
  if (tu == 0) return 1;
  const std::string last = two(rev, 0);
  // subNumOrd gets the first chance at the last two digits; the general keys below serve only when
  // it reports nothing said.
  if (subNumOrd(c->layerArena, c, s, type, last.c_str()) > 0) return 1;
  std::string key;
  if (type == 6) {
    key = "P#NU#CHIFFORDIGEN#";
  } else if (type == 7) {
    key = "P#NU#CHIFFCOMPADJ#";
  } else if (type > 0) {
    key = "P#NU#CHIFFORDI#";
  } else {
    // The CHIFF2P key is used for 'f' alone, and only if that letter is in neither of the two
    // nature lists.
    key = g == 'f' && !inList(c, 0, g) && !inList(c, 2, g) ? "P#NU#CHIFF2P#" : "P#NU#CHIFF2PL#";
  }
  say(c, s, key + last, 41);
  return 1;
}

// A unit after a whole number, in the form the number asks for.
void UnitInteger_pop(Reader& r, const NumberParts& p, std::int64_t integer) {
  r.sayForm("P#CU#" + lowered(r.c, p.unit.text), numberForm(integer));
}

// The currency after the integer; whole millions or billions read "... of zloty".
void MoneyInteger_pop(Reader& r, const NumberParts& p, std::int64_t integer, std::int64_t decimal) {
  NLPE_Context* c = r.c;
  const bool whole = (integer >= 1000000 && integer % 1000000 == 0);
  // Decimals other than zero rule this branch out. 2000000 with no code says "de" and then the
  // currency in the form for zero units.
  if ((p.code.present || whole) && !(p.decimal.present && decimal != 0)) {
    if (p.code.present) {
      const std::string code = lowered(c, p.code.text);
      std::string key = "P#CU#" + code;
      // Only these two codes vary with the number: 1 gives "mlnsing", 2 gives "mlntwo" and 5 gives
      // plain "mln".
      if (code == "mln" || code == "mld") key += numberForm(integer);
      r.say(key, 0);
    }
    r.say("P#CU#de", 0);
  }
  const std::string symbol = "P#CU#" + currencyKey(c, p.symbol.text);
  if (p.code.present) {
    // After a code only 2 to 4 take the "two" form, without the look at the last digit that
    // numberForm makes.
    r.sayForm(symbol, integer == 1 ? "sing" : integer >= 2 && integer <= 4 ? "two" : "");
  } else {
    r.sayForm(symbol, numberForm(integer));
  }
}

// The currency after the decimals: the code's word and the currency, or the hundredth's word.
void MoneyDecimalPart_pop(Reader& r, const NumberParts& p, std::int64_t centsValue) {
  const std::string symbol = "P#CU#" + currencyKey(r.c, p.symbol.text);
  if (p.code.present) {
    r.say("P#CU#" + lowered(r.c, p.code.text), 0);
    r.say(symbol, 0);
  } else {
    // The "#C" keys name the hundredths, which agree with the cents and not with the whole amount.
    r.sayForm(symbol + "#C", numberForm(centsValue));
  }
}

// The unit after the decimals, in the genitive.
void UnitDecimalPart_pop(Reader& r, const NumberParts& p) { r.say("P#CU#" + lowered(r.c, p.unit.text) + "gen", 0); }

// The shared reader behind numbers, money, years and the pieces of telephone numbers. It says
// leading zeros, the whole part, its currency or unit, and then the decimals with whatever follows
// them. It works on a copy, because the texts are cleaned and partly cleared on the way.
void sayNum(NLPE_Context* c, DLSTTS* s, const NumberParts& in) {
  Reader r{c, s};
  NumberParts p = in;
  p.integer.text = digitsOnly(c, p.integer.text);
  p.decimal.text = digitsOnly(c, p.decimal.text);
  if (p.symbol.present) {
    // These signs are said ahead of the figure, while other symbols are said after it.
    for (const char* sign : {"#", "N.", "n.", "Nn.", "nn."}) {
      if (p.symbol.text != sign) continue;
      r.say("P#CU#" + p.symbol.text, 0);
      p.symbol.text.clear();
      break;
    }
  }
  const std::int64_t integer = value(p.integer.text);
  const std::int64_t decimal = value(p.decimal.text);
  if (p.integer.present) {
    int type = 0;
    // "." and "o" mean the plain ordinal; any other mark means type 7.
    if (p.ordinal.present) type = p.ordinal.text == "." || p.ordinal.text == "o" ? 1 : 7;
    // Gender comes from the code, else the symbol, else the next token's text, and a unit
    // overrides them all. The unit "r." also replaces the type, so its number reads as a genitive
    // ordinal.
    char g = getGenderPOP(p.code.present ? p.code.text : p.symbol.present ? p.symbol.text : nextText(p.token));
    if (p.unit.present) {
      g = getGenderPOP(p.unit.text);
      if (BBANSI_stricmp(p.unit.text.c_str(), "r.") == 0) type = 6;
    }
    // sayNumtoPho skips leading zeros, so they are spoken here: "007" gives two zeros and a seven,
    // and "0" gives a single zero.
    for (std::size_t i = 0; i < p.integer.text.size() && p.integer.text[i] == '0'; ++i) letterZero(c, s);
    sayNumtoPho(c, s, p.integer.text, g, type);
  }
  // With a code and real decimals, as in 2,5 mln, the currency has to wait until the decimals are
  // out, where MoneyDecimalPart_pop says it after the code.
  const bool codeAndCents = p.code.present && p.decimal.present && decimal != 0;
  if (!p.symbol.present || codeAndCents) {
    if (p.unit.present && !p.decimal.present) {
      if (!p.code.present) UnitInteger_pop(r, p, integer);
      return;
    }
  } else {
    MoneyInteger_pop(r, p, integer, decimal);
  }
  if (!p.decimal.present) return;
  // An amount such as 5,00 is finished once its whole part and currency are said.
  if (decimal == 0 && p.integer.present && p.symbol.present) return;
  std::string cents = p.decimal.text;
  lang::sayDecimalSign(p.symbol.present && !p.code.present, p.integer.present, p.separator, cents, {},
                       [&r](const std::string& key, std::uint8_t nature) { return r.say(key, nature); });
  lang::spellZerosPastCents(c, s, p.symbol.present && !p.code.present, cents);
  std::size_t lead = 0;
  // Plain decimals keep their leading zeros, so 3,05 says a zero before the 5. Money without a
  // code counts hundredths instead, and there "05" is simply five.
  if (!p.symbol.present || p.code.present) {
    for (; lead < cents.size() && cents[lead] == '0'; ++lead) letterZero(c, s);
  }
  const std::string rest = cents.substr(lead);
  // The length includes leading zeros. Up to three decimals are read as one number; with 3,0512
  // the zero is followed by 5, 1 and 2 one by one.
  if (cents.size() < 4) {
    const std::string next = nextText(p.token);
    sayNumtoPho(c, s, rest, next.empty() ? '_' : next[0], 0);
  } else {
    for (char d : rest) r.say(d == '0' ? std::string("P#NU#ZERO") : std::string("P#NU#CHIFF2PL#0") + d, 41);
  }
  if (p.symbol.present) {
    MoneyDecimalPart_pop(r, p, value(cents));
  } else if (p.unit.present) {
    UnitDecimalPart_pop(r, p);
  }
}

}  // namespace pop

namespace {

// The denominator's case follows the numerator; the plain ordinal when the voice lacks that one.
void FractionDenumerator_pop(NLPE_Context* c, DLSTTS* s, const std::string& digits, std::int64_t numerator) {
  // Numerator 1 gives type 2, 2 to 4 give type 3 and larger ones type 5. If the current word has
  // not moved afterwards, nothing was said and type 1 is tried.
  const int type = numerator == 1 ? 2 : numerator <= 4 ? 3 : 5;
  const NLPE_Word* mark = s->wordCurrent;
  sayNumtoPho(c, s, digits, 0, type);
  if (!said(s, mark)) sayNumtoPho(c, s, digits, 0, 1);
}

}  // namespace

int sayNumber_pop(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi) return 1;
  NumberParts p;
  p.token = wi;
  p.integer = piece(c, wi, kNumInteger);
  p.decimal = piece(c, wi, kNumDecimal);
  p.symbol = piece(c, wi, kNumSymbol);
  p.code = piece(c, wi, kNumCode);
  p.unit = piece(c, wi, kNumUnit);
  p.ordinal = piece(c, wi, kNumOrdinal);
  if (p.symbol.present) wi->type = 9;
  // The separator is the last "," or "." between the integer and the decimals.
  if (p.integer.present && p.decimal.present && c->layers && c->layers[1]) {
    const auto* chunk = reinterpret_cast<const char*>(c->layers[1]);
    // Positions in the chunk count from 1, so its length is measured past the first byte. The
    // search is clamped to that length, runs backwards from just before the decimals and never
    // looks at index 0.
    const std::int32_t available = static_cast<std::int32_t>(1 + std::strlen(chunk + 1));
    for (std::int32_t i = std::min(p.decimal.start, available) - 1; i >= p.integer.start && i > 0; --i) {
      if (chunk[i] == ',' || chunk[i] == '.') {
        p.separator = chunk[i];
        break;
      }
    }
  } else if (!p.integer.present) {
    // Decimals without a whole part (",5") still say their separator.
    p.separator = lang::chunkDecimalSeparator(c, wi, p.decimal);
  }
  // The minus is said here, before sayNum, and only for figures with a symbol or unit.
  if (lang::minusBeforeFigure(wi->text) && (p.symbol.present || p.unit.present)) pop::say(c, s, "P#CU#MINUS", 41);
  sayNum(c, s, p);
  return 0;
}

int sayFraction_pop(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi) return 1;
  auto [n, dn] = lang::fractionPieces(c, wi, kFracNumerator, kFracDenominator, lang::Unmatched::WholeText);
  if (!n.present || !dn.present) return 0;
  n.text = digitsOnly(c, n.text);
  dn.text = digitsOnly(c, dn.text);
  const NLPE_WordIn* before = wi->previous;
  if (before && before != s->wordInHeader && before->wordCount > 0 && before->type == 10)
    pop::say(c, s, "P#CU#COMA", 41);
  // A fraction with its own lexicon entry, looked up as "P#FR#1/2" for instance, is said whole;
  // the others are built from numerator and denominator.
  if (pop::say(c, s, "P#FR#" + n.text + "/" + dn.text, 0) != 0) return 0;
  const std::int64_t numerator = value(n.text);
  if (numerator == 1) {
    pop::say(c, s, "P#NU#UNACC1", 41);
  } else if (numerator == 2) {
    pop::say(c, s, "P#NU#UNACC2", 41);
  } else {
    sayNumtoPho(c, s, n.text, 0, 0);
  }
  if (numerator != 0) FractionDenumerator_pop(c, s, dn.text, numerator);
  return 0;
}

namespace {

void sayDigits(NLPE_Context* c, DLSTTS* s, const std::string& text) {
  for (char d : text) {
    // Separators inside the text are skipped, so a group may be passed as written.
    if (d < '0' || d > '9') continue;
    pop::say(c, s, d == '0' ? std::string("P#NU#ZERO") : std::string("P#NU#CHIFF2PL#0") + d, 41);
  }
}

// Going through sayNum keeps leading zeros audible, so a piece "05" is a zero and a five. The
// token is passed on because the gender may depend on the text after it.
void sayPlain(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi, const std::string& digits) {
  NumberParts p;
  p.token = wi;
  p.integer.present = true;
  p.integer.text = digits;
  sayNum(c, s, p);
}

// A group of digits in pieces; 0 when it is too short to be one.
int sayTeleph_pop(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi, const std::string& group) {
  // The row number is the group's length and a zero ends a row: 4 digits split 2-2, 5 split 2-3, 6
  // split 2-2-2 and 9 split 3-3-3. A row starting with 0 has no split.
  static const int kSplits[][4] = {{0}, {0}, {0}, {0}, {2, 2}, {2, 3}, {2, 2, 2}, {0}, {0}, {3, 3, 3}};
  const std::size_t n = group.size();
  if (n <= 3) return 0;
  // The length test comes first because it keeps the row index inside the table. Lengths without a
  // split, and those of ten or more, are spelled digit by digit after one pause.
  if (n < 10 && kSplits[n][0]) {
    std::size_t at = 0;
    for (int k = 0; k < 4 && kSplits[n][k]; ++k) {
      pauseItem(c, s);
      sayPlain(c, s, wi, group.substr(at, static_cast<std::size_t>(kSplits[n][k])));
      at += static_cast<std::size_t>(kSplits[n][k]);
    }
    return 1;
  }
  pauseItem(c, s);
  sayDigits(c, s, group);
  return 1;
}

}  // namespace

// Supplies the Polish parts of a telephone number and leaves their order to readTelephone. Several
// of the functions capture local variables by reference, so the rules are good only during that
// call.
int sayTel_pop(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi) return 1;
  const lang::PhoneParts parts{piece(c, wi, kTelPrefix), piece(c, wi, kTelNumber), piece(c, wi, kTelSuffix),
                               piece(c, wi, kTelExtension)};
  lang::PhoneRules rules;
  rules.prefixWord = rules.suffixWord = [c](const std::string& text) { return lowered(c, text); };
  rules.pause = [&] { pauseItem(c, s); };
  rules.group = [&](const lang::PhoneGroup& g) { return sayTeleph_pop(c, s, wi, g.digits) != 0; };
  rules.number = [&](const std::string& digits) { sayPlain(c, s, wi, digits); };
  rules.extension = [&](const std::string& text) { sayDigits(c, s, text); };
  return lang::readTelephone(c, s, parts, rules);
}

}  // namespace speech
