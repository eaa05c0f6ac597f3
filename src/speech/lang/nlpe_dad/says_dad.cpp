// Danish numbers, money, fractions, telephone numbers, years, dates and times as "P#" keys, and the
// pieces the Dutch, Flemish and English readers share.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "core/support/BBANSI.h"
#include "lang/common/DateReader.h"
#include "lang/common/PhoneReader.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_dad/nlpe_dad.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

// Third 256-byte table of the character vectors, the one handed to sayNumPrepare; the first table
// is the lower-casing one used by sayLower_dad.
const std::uint8_t* attributeTable(const NLPE_Context* c) {
  return c && c->charVectors ? c->charVectors + 2 * 256 : nullptr;
}

// Position i of the reversed digits, '0' past its end.
char at(const std::string& reversed, std::size_t i) { return i < reversed.size() ? reversed[i] : '0'; }

// Gives the pair back in written order, tens first, because the dictionary keys are spelled that
// way: for 4235, reversed to "5324", two(r, 1, 0) is "35".
std::string two(const std::string& reversed, std::size_t tens, std::size_t units) {
  return std::string{at(reversed, tens), at(reversed, units)};
}

// The test on ch matters: strchr also finds a string's terminating zero, so without it "no next
// character" would count as a member of the list.
bool inList(const std::uint8_t* list, char ch) {
  return list && ch && std::strchr(reinterpret_cast<const char*>(list), ch) != nullptr;
}

// The buffer takes 12 digits and the terminator. After the reversal index 0 holds the units, 3 the
// thousands, 6 the millions and 9 the billions, whatever the length of the number.
std::string reversedDigits(const std::string& digitText) {
  char out[13];
  sayNumRevert(digitText.c_str(), out);
  return out;
}

// The scale keys of the billions or the millions.
struct Scale {
  const char* one;          // value 1 without hundreds: "P#NU#BILLIONS1"
  const char* ordinalTry;   // mode 2: "P#NU#BILLIONORDI"
  const char* ordinal;      // "P#NU#BILLORDI#BILLION"
  const char* singular;     // "P#NU#BILLIONS"
  const char* plural;       // "P#NU#BILLIONP"
  const char* plain;        // "P#NU#BILLION#BILLION"
  bool singularNeedsLower;  // the singular is tried only when the next group down is non-zero
};

}  // namespace

// ---- Shared pieces ----

std::string sayPiece_dad(NLPE_Context* c, const NLPE_WordIn* wi, int entry, int whole) {
  if (!c || !wi) return {};
  std::int32_t start = 0, length = 0;
  // A token without a match is offered as a whole under one entry only; callers pass -1 for the
  // entries that must stay empty, since no real entry equals -1.
  if (!wi->match) {
    if (entry != whole || !wi->text) return {};
    return wi->text;
  }
  // A negative start marks an entry that took no part in the match, so it reads as empty just like
  // an entry of length zero.
  if (entry < 0 || entry >= NLPE_SUBMATCH_ENTRIES || wi->match->start[entry] < 0) return {};
  start = wi->match->start[entry];
  length = wi->match->length[entry];
  if (length <= 0) return {};
  // The extracted text lives in the work arena. It is copied into a std::string and handed back at
  // once, so callers hold no arena memory and have nothing to free.
  char* text = mkWordinExtractSubOnStack(c, c->workArena, c->layers, start, length);
  if (!text) return {};
  std::string out = text;
  X_FIFO_free(c->workArena, text);
  return out;
}

std::string saySecondPiece_dad(NLPE_Context* c, const NLPE_WordIn* wi, int entry) {
  // Unlike sayPiece_dad this has no whole-text fallback: without a recorded match there can be no
  // second piece.
  if (!c || !wi || !wi->match || entry < 0 || entry >= NLPE_SUBMATCH_ENTRIES) return {};
  const std::int32_t start = wi->match->secondStart[entry], length = wi->match->secondLength[entry];
  if (start < 0 || length <= 0) return {};
  char* text = mkWordinExtractSubOnStack(c, c->workArena, c->layers, start, length);
  if (!text) return {};
  std::string out = text;
  X_FIFO_free(c->workArena, text);
  return out;
}

std::string sayLower_dad(const NLPE_Context* c, const std::string& text) {
  std::string out = text;
  for (char& ch : out) {
    if (c && c->charVectors) {
      // The cast to unsigned keeps accented letters, which may be negative as char, from indexing
      // before the table. A table entry of 0 leaves the character as it is, and the plain A-Z rule
      // serves only when there is no table.
      const std::uint8_t m = c->charVectors[static_cast<std::uint8_t>(ch)];
      if (m) ch = static_cast<char>(m);
    } else if (ch >= 'A' && ch <= 'Z') {
      ch = static_cast<char>(ch - 'A' + 'a');
    }
  }
  return out;
}

std::string sayDigits_dad(const NLPE_Context* c, const std::string& text) {
  std::string out = text;
  // sayNumPrepare rewrites the copy in place and returns the length left, and the resize cuts the
  // stale tail off.
  out.resize(static_cast<std::size_t>(sayNumPrepare(out.data(), attributeTable(c))));
  return out;
}

int sayKey_dad(DLSTTS* s, NLPE_Context* c, const std::string& key, std::uint8_t nature) {
  return creatNumItem(c->layerArena, c, s, key.c_str(), nature);
}

int sayKeyOr_dad(DLSTTS* s, NLPE_Context* c, const std::string& key, const std::string& fallback, std::uint8_t nature) {
  const int r = sayKey_dad(s, c, key, nature);
  // The fallback is tried only when the first key has no entry; a memory failure (-1) is passed on
  // at once.
  return r != 0 ? r : sayKey_dad(s, c, fallback, nature);
}

int sayPause_dad(DLSTTS* s, NLPE_Context* c) {
  // A letter of no entry: only the pause word is made.
  return saySpellLetter(s, c, 0, true) < 0 ? -1 : 1;
}

int sayDigitByDigit_dad(DLSTTS* s, NLPE_Context* c, const std::string& digitText) {
  int words = 0;
  for (char d : digitText) {
    // Characters other than digits are skipped, not refused. "105" gives "P#NU#CHIFF2PL#01",
    // "P#NU#ZERO", "P#NU#CHIFF2PL#05"; a key without an entry adds nothing to the count.
    if (d < '0' || d > '9') continue;
    const int r = d == '0' ? sayKey_dad(s, c, "P#NU#ZERO") : sayKey_dad(s, c, std::string("P#NU#CHIFF2PL#0") + d);
    if (r < 0) return -1;
    words += r;
  }
  return words;
}

int sayValue_dad(const std::string& digitText) {
  int v = 0;
  for (char d : digitText) {
    // The limit is tested before the step, so the result stays within 999999 and cannot overflow:
    // "1234567" stops at 123456 and its last digit is dropped.
    if (d >= '0' && d <= '9' && v < 100000) v = v * 10 + (d - '0');
  }
  return v;
}

char sayNextChar_dad(const NLPE_WordIn* wi) { return wi && wi->next && wi->next->text ? wi->next->text[0] : 0; }

std::string sayCurrency_dad(const NLPE_Context* c, const std::string& currency, const char* kept) {
  // Blanks are put round both the list and the searched form so that a part of a kept form does
  // not match: "D" is not found in "DM L S W". The comparison is case-sensitive, so "dm" is not a
  // kept form.
  std::string list = std::string(" ") + (kept ? kept : "") + " ";
  if (!currency.empty() && list.find(" " + currency + " ") != std::string::npos) return currency;
  return sayLower_dad(c, currency);
}

int saySingular_dad(DLSTTS* s, NLPE_Context* c, const std::string& key, bool singular) {
  if (singular) {
    const int r = sayKey_dad(s, c, key + "sing");
    // A memory failure also ends here; the plain key is tried only when the "sing" entry does not
    // exist.
    if (r != 0) return r;
  }
  return sayKey_dad(s, c, key);
}

// ---- Integers ----

namespace {

// Billions or millions: the words of the group at base (9 or 6) and its scale word.
int sayHighGroup(DLSTTS* s, NLPE_Context* c, const std::string& r, std::size_t base, int mode, const Scale& k) {
  // A group of three zeros says nothing, not even its scale word, so 5 000 000 000 has no word for
  // the millions.
  if (digits(r.c_str(), static_cast<std::int32_t>(base + 2), static_cast<std::int32_t>(base)) == 0) return 0;
  const std::int64_t value = digits(r.c_str(), static_cast<std::int32_t>(base + 2), static_cast<std::int32_t>(base));
  const std::int64_t low = digits(r.c_str(), static_cast<std::int32_t>(base + 1), static_cast<std::int32_t>(base));
  // With a hundreds digit the pair key follows in any case, even as "00", and a pair of 01 is said
  // as a pair instead of by the special word for one: 101 million asks for "P#NU#HUNDRED#1" and
  // "P#NU#CHIFF2PL#01".
  if (at(r, base + 2) != '0') {
    sayKey_dad(s, c, std::string("P#NU#HUNDRED#") + at(r, base + 2));
    sayKey_dad(s, c, "P#NU#CHIFF2PL#" + two(r, base + 1, base));
  } else if (low == 1) {
    sayKey_dad(s, c, k.one);
  } else if (low > 1) {
    sayKey_dad(s, c, "P#NU#CHIFF2PL#" + two(r, base + 1, base));
  }
  // An ordinal ending belongs on the last part that is said. With 2 000 000 everything below is
  // zero, so the scale word itself turns ordinal; with 2 000 005 it stays cardinal and the final
  // pair takes the ending.
  const bool lowerZero = base == 0 || digits(r.c_str(), static_cast<std::int32_t>(base - 1), 0) == 0;
  if (mode != NUM_CARDINAL && lowerZero) {
    return mode == NUM_ORDINAL_SCALE ? sayKeyOr_dad(s, c, k.ordinalTry, k.ordinal) : sayKey_dad(s, c, k.ordinal);
  }
  // Only the three digits directly below count here, whereas lowerZero above looks at everything
  // below.
  const bool lowerGroup = digits(r.c_str(), static_cast<std::int32_t>(base - 1), static_cast<std::int32_t>(base - 3));
  int made = 0;
  // Exactly one billion with no millions skips the singular and ends in the plain key, because
  // kBillions sets singularNeedsLower; one million takes the singular whatever follows.
  if (value == 1 && (!k.singularNeedsLower || lowerGroup)) made = sayKey_dad(s, c, k.singular);
  if (value > 1) made = sayKey_dad(s, c, k.plural);
  // The plain key also steps in when the voice has no entry for the singular or the plural, so the
  // scale word is not lost.
  return made != 0 ? made : sayKey_dad(s, c, k.plain);
}

}  // namespace

// Reads from the highest group down to the final pair, appending words as it goes, so the order of
// the steps is the order of speech. Single missing entries do not stop it.
int sayNumtoPho_dad(DLSTTS* s, NLPE_Context* c, const char* digitText, char next, int mode) {
  if (!s || !c || !digitText) return 0;
  std::string text = digitText;
  // For a string of zeros the search returns npos and the min turns that into the whole length,
  // leaving nothing. Callers that want leading zeros heard must therefore say them before calling.
  text.erase(0, std::min(text.find_first_not_of('0'), text.size()));
  if (text.empty()) return 0;
  const std::string r = reversedDigits(text);
  X_FIFO* arena = c->layerArena;
  // Remembers the last word in place before the reading starts, or the list header when there is
  // none, as the mark where made() stops counting.
  NLPE_Word* before = s->wordCurrent ? s->wordCurrent : s->wordHeader;
  // Counts the words by walking back from the current one to that mark, so words created inside
  // subNumOrd and creatHunOrdi are counted as well.
  auto made = [&]() -> int {
    int n = 0;
    for (NLPE_Word* w = s->wordCurrent; w && w != before && w != s->wordHeader; w = w->previous) ++n;
    return n;
  };
  static const Scale kBillions = {"P#NU#BILLIONS1",
                                  "P#NU#BILLIONORDI",
                                  "P#NU#BILLORDI#BILLION",
                                  "P#NU#BILLIONS",
                                  "P#NU#BILLIONP",
                                  "P#NU#BILLION#BILLION",
                                  true};
  static const Scale kMillions = {"P#NU#MILLIONS1",
                                  "P#NU#MILLIONORDI",
                                  "P#NU#BILLORDI#MILLION",
                                  "P#NU#MILLIONS",
                                  "P#NU#MILLIONP",
                                  "P#NU#BILLION#MILLION",
                                  false};
  sayHighGroup(s, c, r, 9, mode, kBillions);
  sayHighGroup(s, c, r, 6, mode, kMillions);
  // Thousands.
  const bool thousandHundreds = at(r, 5) != '0';
  // For 345 000 this says the 3; the 45 then takes the "CHIFF2PS" form used after hundreds, while
  // a plain 45 000 takes "CHIFF2PL".
  if (thousandHundreds) sayKey_dad(s, c, std::string("P#NU#HUNDRED#") + at(r, 5));
  const std::int64_t thousands = digits(r.c_str(), 4, 3);
  if (thousands > 1) {
    sayKey_dad(s, c, (thousandHundreds ? "P#NU#CHIFF2PS#" : "P#NU#CHIFF2PL#") + two(r, 4, 3));
  } else if (thousands == 1) {
    sayKey_dad(s, c, "P#NU#THOUSANDS1");
  }
  // The hundred-thousands digit is included in the test: in 100 000 the pair above is 00 and says
  // nothing, yet the word for thousand is still due.
  if (digits(r.c_str(), 5, 3) != 0) {
    // The thousands carry the ordinal ending only if the last three digits are zero: 3000 ends
    // here, 3005 leaves the ending to its final pair.
    if (mode != NUM_CARDINAL && digits(r.c_str(), 2, 0) == 0) {
      if (mode == NUM_ORDINAL_SCALE) {
        sayKeyOr_dad(s, c, "P#NU#THOUSANDORDI", "P#NU#BILLORDI#THOUSAND");
      } else {
        sayKey_dad(s, c, "P#NU#BILLORDI#THOUSAND");
      }
    } else {
      sayKey_dad(s, c, "P#NU#BILLION#THOUSAND");
    }
  }
  // Hundreds.
  const std::int64_t last = digits(r.c_str(), 1, 0);
  if (at(r, 2) != '0') {
    // A round hundred in an ordinal mode, such as 300, is finished here, as no pair follows that
    // could take the ending.
    if (last == 0 && mode != NUM_CARDINAL) {
      creatHunOrdi(arena, c, s, 0, at(r, 2));
      return made();
    }
    sayKey_dad(s, c, std::string("P#NU#HUNDRED#") + at(r, 2));
  }
  // A final 00 has no word of its own; without this return 200 would go on to a key ending in
  // "00".
  if (last == 0) return made();
  const std::string pair = two(r, 1, 0);
  // subNumOrd gets the first try at the pair in every mode, cardinal included; the keys below are
  // used only when it made nothing.
  if (subNumOrd(arena, c, s, mode, pair.c_str()) > 0) return made();
  if (mode != NUM_CARDINAL) {
    sayKey_dad(s, c, "P#NU#CHIFFORDI#" + pair);
    return made();
  }
  // Whether anything at all stands above the final pair, which is more than the hundreds digit:
  // true for 1005 as well as for 105.
  const bool higher = digits(r.c_str(), 11, 2) != 0;
  const char* prefix = nullptr;
  // Before a character of the first list only the hundreds digit decides the form: 1005 takes
  // "CHIFF2PL" here, but "CHIFF2PS" in the branches below, where any higher digit counts.
  if (inList(c->natureLists[0], next)) {
    prefix = at(r, 2) != '0' ? "P#NU#CHIFF2PS#" : "P#NU#CHIFF2PL#";
  } else if (!c->natureLists[2] || (next != '_' && !inList(c->natureLists[2], next))) {
    prefix = higher ? "P#NU#CHIFF2PS#" : "P#NU#CHIFF2PL#";
  } else {
    // Reached when next is "_" or in the third list, provided that list exists. DecimalPart_dad
    // passes "_" when nothing follows the number. Type 9 is what sayNumberItem_dad gives a token
    // with a currency in front, so a small amount such as 25 gets the "CHIFF2P" form.
    const NLPE_WordIn* token = s->wordInCurrent != s->wordInHeader ? s->wordInCurrent : nullptr;
    prefix = higher ? "P#NU#CHIFF2PS#" : token && token->type == 9 ? "P#NU#CHIFF2P#" : "P#NU#CHIFF2PL#";
  }
  sayKey_dad(s, c, prefix + pair);
  return made();
}

// ---- Number items ----

namespace {

// The values are entry numbers in the number pattern and go straight to sayPiece_dad, so their
// order must match the pattern's groups.
enum NumberPiece { kOrdinal, kCurrencyBefore, kCurrencyAfter, kInteger, kUnit, kDecimal, kTrailing };

// True for an empty string too; callers that must tell "no decimals" from "zero decimals" test for
// emptiness themselves.
bool allZero(const std::string& digitText) { return digitText.find_first_not_of('0') == std::string::npos; }

}  // namespace

int MoneyInteger_dad(DLSTTS* s, NLPE_Context* c, const NumberItem& a) {
  const std::string r = reversedDigits(a.integer);
  // A round amount of millions: true for 2 000 000, false for 2 500 000, whose lower six digits
  // are not all zero. Only round amounts get the "de" before the currency.
  const bool millions = digits(r.c_str(), 11, 6) != 0 && digits(r.c_str(), 5, 0) == 0;
  const bool billions = digits(r.c_str(), 11, 9) != 0 && digits(r.c_str(), 8, 0) == 0;
  const bool noDecimals = a.decimal.empty() || allZero(a.decimal);
  // With decimals other than zero the unit word has to wait until they are spoken, and sayNum_dad
  // says it there.
  if ((!a.unit.empty() || millions || billions) && noDecimals) {
    if (!a.unit.empty()) {
      const std::string unit = sayLower_dad(c, a.unit);
      // The comparison is with the text "1", so an integer written "01" does not take the
      // singular.
      const bool sing = a.rules.unitSingular && (unit == "mia." || unit == "mio.") && a.integer == "1";
      sayKey_dad(s, c, "P#CU#" + unit + (sing ? "sing" : ""));
    }
    sayKey_dad(s, c, "P#CU#de");
  }
  const std::string key = "P#CU#" + sayCurrency_dad(c, a.currency, "DM L S W");
  // The currency is singular only for a bare 1. After a unit word it keeps its plain key, even if
  // the unit itself was singular.
  return saySingular_dad(s, c, key, a.integer == "1" && a.unit.empty());
}

int DecimalPart_dad(DLSTTS* s, NLPE_Context* c, const NumberItem& a, const std::string& decimal, bool subUnit) {
  const std::size_t length = decimal.size();
  std::size_t zeros = 0;
  // Past the cents every digit counts: "1.005" is not "1.05".
  if (!subUnit || length > 2) {
    // Leading zeros are said here because the integer reader drops them: the decimals "05" give a
    // zero and then 5. A sub-unit of one or two digits skips this, so five cents is heard as plain
    // 5.
    while (zeros < decimal.size() && decimal[zeros] == '0') {
      saySpellLetter(s, c, '0', false);
      ++zeros;
    }
  }
  // The length still counts the zeros just said, so "005" is three long and goes digit by digit
  // under the default limit of 2. The "_" stands in for a missing next character and steers the
  // choice of form in sayNumtoPho_dad.
  if (length <= a.rules.decimalAsNumber) {
    a.rules.integer(s, c, decimal.c_str() + zeros, a.next ? a.next : '_', NUM_CARDINAL);
  } else if (a.rules.digitsAsPairs) {
    for (char d : decimal.substr(zeros)) sayKey_dad(s, c, std::string("P#NU#CHIFF2PL#0") + d);
  } else {
    sayDigitByDigit_dad(s, c, decimal.substr(zeros));
  }
  return 0;
}

namespace {

void sayIntegerPart(DLSTTS* s, NLPE_Context* c, const NumberItem& a) {
  if (a.integer.empty()) return;
  // For languages that set this rule an amount below one starts directly with its currency or
  // sub-unit.
  if (a.rules.zeroAmountSilent && !a.currency.empty() && a.integer == "0") return;
  // The limit is on the whole length: "00123" is spelled out, while "0123" says one zero and then
  // the number 123.
  if (a.rules.spellZeroLed && a.integer[0] == '0' && a.integer.size() > 4) {
    // Spelled as it is written: each digit alone.
    for (char ch : a.integer) saySpellLetter(s, c, ch, false);
    return;
  }
  std::size_t zeros = 0;
  // An integer of just "0" is spoken entirely by this loop; the reader then gets an empty string
  // and the Danish one adds nothing.
  while (zeros < a.integer.size() && a.integer[zeros] == '0') {
    saySpellLetter(s, c, '0', false);
    ++zeros;
  }
  // An ordinal marker is ignored before a token of type 12 unless the language turns
  // abbreviationCardinal off.
  const int mode = a.ordinal && (!a.nextIsAbbreviation || !a.rules.abbreviationCardinal) ? NUM_ORDINAL : NUM_CARDINAL;
  a.rules.integer(s, c, a.integer.c_str() + zeros, a.next, mode);
}

}  // namespace

// The size test makes this an exact match that ignores case: BBANSI_strnicmp compares four
// characters, so a longer text starting with "art." would otherwise pass.
bool sayAtOnce_dad(const std::string& currency, bool article) {
  return currency == "#" || currency == "N." || currency == "n." || currency == "Nn." || currency == "nn." ||
         (article && currency.size() == 4 && BBANSI_strnicmp(currency.c_str(), "art.", 4) == 0);
}

// Takes the item by value because it strips the digits and may clear the currency, and the
// caller's pieces must not change.
int sayNum_dad(DLSTTS* s, NLPE_Context* c, NumberItem a) {
  if (!s || !c || !a.rules.integer) return 1;
  // Removes grouping and decimal marks from the integer. The separator must have been recorded
  // before this, as it cannot be recovered afterwards.
  a.integer = sayDigits_dad(c, a.integer);
  a.decimal = sayDigits_dad(c, a.decimal);
  if (!a.currency.empty() && sayAtOnce_dad(a.currency, a.rules.articleAtOnce)) {
    sayKey_dad(s, c, "P#CU#" + a.currency);
    // Clearing the currency makes the remaining steps treat the item as a plain number; otherwise
    // "#" would be said again after the figure.
    a.currency.clear();
  }
  sayIntegerPart(s, c, a);
  const bool currency = !a.currency.empty();
  if (!a.integer.empty()) {
    // The currency follows the integer directly, except when a unit word and real decimals are
    // both present: in "2,5 mio." of a currency the decimals come first, then the unit and the
    // currency.
    if (currency && (a.unit.empty() || a.decimal.empty() || allZero(a.decimal))) {
      a.rules.moneyInteger(s, c, a);
    } else if (!currency && !a.currencyAfter.empty() && a.decimal.empty()) {
      const std::string key = "P#CU#" + sayLower_dad(c, a.currencyAfter);
      saySingular_dad(s, c, key, a.integer == "1" && a.unit.empty());
    }
  }
  if (a.decimal.empty()) return 0;
  // Zero decimals of an amount are silent, so "5,00" sounds like 5. Without an integer they are
  // still read, or nothing of the figure would be heard.
  if (allZero(a.decimal) && !a.integer.empty() && currency) return 0;
  const bool subUnit = currency && a.unit.empty();
  std::string decimal = a.decimal;
  if (subUnit) {
    if (!a.integer.empty()) sayKey_dad(s, c, "P#CU#COMA", a.rules.subUnitNature);
    // One decimal of an amount means tens of the sub-unit: "1,5" becomes 50, not 5.
    if (decimal.size() == 1) decimal += '0';
  } else {
    // The decimal sign is named as it was written, with the general word as fallback. Without a
    // recorded separator the general word is made directly, with nature 39.
    if (a.separator == '.') {
      sayKeyOr_dad(s, c, "P#NU#POINT", "P#DECIMAL");
    } else if (a.separator == ',') {
      sayKeyOr_dad(s, c, "P#NU#COMA", "P#DECIMAL");
    } else {
      sayKey_dad(s, c, "P#DECIMAL", 39);
    }
  }
  a.rules.decimalPart(s, c, a, decimal, subUnit);
  if (currency) {
    if (!a.unit.empty()) {
      sayKey_dad(s, c, "P#CU#" + sayLower_dad(c, a.unit));
      sayKey_dad(s, c, "P#CU#" + sayCurrency_dad(c, a.currency, "DM L S W"));
    } else {
      const std::string key = "P#CU#" + sayCurrency_dad(c, a.currency, "DM") + "#C";
      // Singular only when the sub-unit is worth exactly one: "01" qualifies, while "10" and "21"
      // do not, since their first non-zero digit is not the last one.
      saySingular_dad(s, c, key, decimal.find_first_not_of('0') == decimal.size() - 1 && decimal.back() == '1');
    }
  } else {
    if (a.rules.unitWithoutCurrency && !a.unit.empty()) sayKey_dad(s, c, "P#CU#" + sayLower_dad(c, a.unit));
    if (!a.currencyAfter.empty()) sayKey_dad(s, c, "P#CU#" + a.currencyAfter);
  }
  return 0;
}

int sayNumberItem_dad(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, const NumberRules& rules, NumberSayer number) {
  if (!s || !c || !wi) return 1;
  NumberItem a;
  a.rules = rules;
  a.ordinal = !sayPiece_dad(c, wi, kOrdinal, -1).empty();
  a.currency = sayPiece_dad(c, wi, kCurrencyBefore, -1);
  a.currencyAfter = sayPiece_dad(c, wi, kCurrencyAfter, -1);
  // The integer is the one entry with a whole-text fallback, so a token without recorded pieces is
  // read as a plain number.
  a.integer = sayPiece_dad(c, wi, kInteger, kInteger);
  a.unit = sayPiece_dad(c, wi, kUnit, -1);
  a.decimal = sayPiece_dad(c, wi, kDecimal, -1);
  // The minus has to come before the number reader runs, as words are spoken in the order they are
  // made. It is said here only for items with a currency on either side.
  if (lang::minusBeforeFigure(wi->text) && (!a.currency.empty() || !a.currencyAfter.empty())) {
    sayKey_dad(s, c, "P#CU#MINUS");
  }
  // Must be set before the test of wi->type below and before the number is read: sayNumtoPho_dad
  // looks for type 9 when it chooses the form of the final pair.
  if (!a.currency.empty()) wi->type = 9;
  // The last sign counts, since earlier ones only group digits: in "1.234," the separator is the
  // comma.
  const std::size_t sep = a.integer.find_last_of(",.");
  if (sep != std::string::npos) a.separator = a.integer[sep];
  const NLPE_WordIn* next = wi->next;
  a.nextIsAbbreviation = next && next->type == 12;
  // Before a type-12 token the next character is withheld unless the item is an amount, so the
  // abbreviation's first letter cannot change the form of the number.
  if (next && (!rules.abbreviationCardinal || !(next->type == 12 && wi->type != 9))) a.next = sayNextChar_dad(wi);
  number(s, c, a);
  return 0;
}

int sayNumber_dad(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  NumberRules rules;
  // The integer reader has no default, and sayNum_dad returns without saying anything if it is
  // left unset.
  rules.integer = sayNumtoPho_dad;
  return sayNumberItem_dad(s, c, wi, rules);
}

// ---- Fractions ----

namespace {

// The denominator in the fraction's form, the ordinal when the voice lacks it; under a numerator of one the
// ordinal's last sound gives way to the fraction ending.
void FractionDenumerator_dad(DLSTTS* s, NLPE_Context* c, const std::string& denominator, bool numeratorOne) {
  // Above a numerator of one the denominator is used as the reader makes it; only when no word at
  // all came out is the ordinal tried.
  if (!numeratorOne) {
    if (sayNumtoPho_dad(s, c, denominator.c_str(), 0, NUM_DENOMINATOR) == 0) {
      sayNumtoPho_dad(s, c, denominator.c_str(), 0, NUM_ORDINAL);
    }
    return;
  }
  NLPE_Word* before = s->wordCurrent;
  // Besides a failed reading, this leaves if no new word became current, so that a word from
  // before the denominator is never altered.
  if (sayNumtoPho_dad(s, c, denominator.c_str(), 0, NUM_DENOMINATOR) == 0 || s->wordCurrent == before ||
      !s->wordCurrent)
    return;
  // The ordinal's last sound gives way to the fraction ending, on the denominator's own word only, and
  // only when the voice has the sound and the word is long enough to carry it.
  std::uint16_t* t = s->wordCurrent->transcription;
  if (!t || !c->phonemes) return;
  std::size_t n = 0;
  while (t[n]) ++n;
  // The sound changed below is the third before the last, at index n - 4, so a shorter
  // transcription would be indexed before its start.
  if (n < 4) return;
  char symbol[] = "e:q";
  const std::uint16_t eq = getTransCode(symbol, c->phonemes->names);
  char plain[] = "e:";
  const std::uint16_t e = getTransCode(plain, c->phonemes->names);
  // Tested before anything is written: if the voice lacks the sound, the word keeps its full
  // ordinal form.
  if (eq == PHOCODE_ABSENT) return;
  // Cutting the last sound and changing an earlier one belong together. With six sounds, t[5]
  // becomes the end and t[2] gets the new sound.
  t[n - 1] = 0;
  std::uint16_t& third = t[n - 1 - 3];
  // The low 12 bits hold the sound and the top four its mark. A sound that was already "e:" with
  // mark 0x2000 keeps that mark; anything else gets 0x3000.
  const bool primaryE = e != PHOCODE_ABSENT && (third & 0x0FFF) == e && (third & 0xF000) == 0x2000;
  putTransCode_gen(&third, eq, primaryE ? 0x2000 : 0x3000);
}

}  // namespace

int sayFraction_dad(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 1;
  const std::string numerator = sayDigits_dad(c, sayPiece_dad(c, wi, 0, -1));
  const std::string denominator = sayDigits_dad(c, sayPiece_dad(c, wi, 1, -1));
  // After a token of type 10 a linking word separates the two. The header is the list's sentinel
  // and not a real token, so it is excluded.
  if (wi->previous && wi->previous != s->wordInHeader && wi->previous->type == 10) sayKey_dad(s, c, "P#CU#COMA");
  // A fraction with an entry of its own, looked up as "P#FR#1/2" for instance, is finished here;
  // any result but 0, a memory failure included, ends the reading.
  if (sayKey_dad(s, c, "P#FR#" + numerator + "/" + denominator) != 0) return 0;
  if (numerator == "1") {
    // A numerator of one has its own key instead of the cardinal, and it also selects the changed
    // ending in FractionDenumerator_dad.
    sayKey_dad(s, c, "P#NU#UNACC1");
  } else {
    sayNumtoPho_dad(s, c, numerator.c_str(), 0, NUM_CARDINAL);
  }
  FractionDenumerator_dad(s, c, denominator, numerator == "1");
  return 0;
}

// ---- Telephone numbers ----

int sayTeleph_dad(DLSTTS* s, NLPE_Context* c, const char* run) {
  const std::string digitText = run ? run : "";
  const std::size_t n = digitText.size();
  if (n <= 3) return 0;
  // These lengths are read in pairs with a pause before each: "12345678" becomes 12, 34, 56, 78.
  if (n == 4 || n == 6 || n == 8) {
    for (std::size_t i = 0; i < n; i += 2) {
      sayPause_dad(s, c);
      // A pair's leading zeros are said as digits, both of them in "00", so no digit of the number is lost.
      const std::string pair = digitText.substr(i, 2);
      std::size_t zeros = 0;
      for (; zeros < pair.size() && pair[zeros] == '0'; ++zeros) saySpellLetter(s, c, '0', false);
      sayNumtoPho_dad(s, c, pair.c_str() + zeros, 0, NUM_CARDINAL);
    }
    return 1;
  }
  // Five, seven, or more than eight digits get one pause in front and are then said digit by
  // digit.
  sayPause_dad(s, c);
  sayDigitByDigit_dad(s, c, digitText);
  return 1;
}

int sayTelWith_dad(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, int (*group)(DLSTTS*, NLPE_Context*, const char*),
                   bool extensionByDigits) {
  if (!s || !c || !wi) return 1;
  const auto part = [&](int entry, int whole) {
    const std::string text = sayPiece_dad(c, wi, entry, whole);
    return lang::Piece{!text.empty(), text};
  };
  // Entry 1 falls back to the whole text, so a token without recorded pieces is still read as a
  // telephone number.
  lang::PhoneParts parts{part(0, -1), part(1, 1), part(2, -1), part(3, -1)};
  parts.extension.text = sayDigits_dad(c, parts.extension.text);
  // Recomputed from the stripped text, since a piece made of letters alone would otherwise still
  // count as present.
  if (extensionByDigits) parts.extension.present = !parts.extension.text.empty();
  lang::PhoneRules rules;
  rules.prefixWord = rules.suffixWord = [c](const std::string& text) { return sayLower_dad(c, text); };
  rules.nature = 41;
  rules.pause = [&] { sayPause_dad(s, c); };
  // The reader's 0 must reach readTelephone as a refusal, so that the run is said as a number
  // through the callback below.
  rules.group = [&](const lang::PhoneGroup& g) { return group(s, c, g.digits.c_str()) != 0; };
  rules.number = [&](const std::string& digits) { sayNumtoPho_dad(s, c, digits.c_str(), 0, NUM_CARDINAL); };
  rules.extension = [&](const std::string& digits) { sayDigitByDigit_dad(s, c, digits); };
  return lang::readTelephone(c, s, parts, rules);
}

int sayTel_dad(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayTelWith_dad(s, c, wi, sayTeleph_dad, false); }

// ---- Years and dates ----

int sayYear_dad(DLSTTS* s, NLPE_Context* c, const char* text, int flags) {
  if (!s || !c || !text) return 1;
  const std::string digitText = sayDigits_dad(c, text);
  const lang::KeySayer sayer = lang::sayerOf(c, s);
  // The reading by century is tried first; if it declines, the digits are read as one cardinal,
  // and that uses all of them, not just the last four.
  if (!lang::sayYearByCentury(lang::yearFour(digitText), {41, "P#NU#CHIFF#", 13}, sayer))
    sayNumtoPho_dad(s, c, digitText.c_str(), 0, NUM_CARDINAL);
  // The suffix word comes last because it attaches to the year just spoken.
  lang::sayEraMark(flags, sayer, 41);
  return 0;
}

namespace {

std::int32_t pieceStart(const NLPE_WordIn* wi, int entry) {
  // Empty pieces count as absent, in line with sayPiece_dad, so a position of 0 or more goes with
  // a piece that has text.
  if (!wi || !wi->match || entry < 0 || entry >= NLPE_SUBMATCH_ENTRIES || wi->match->length[entry] <= 0) return -1;
  return wi->match->start[entry];
}

// The chunk's character right after a piece, 0 when there is none.
char charAfter(const NLPE_Context* c, const NLPE_WordIn* wi, int entry) {
  const std::int32_t start = pieceStart(wi, entry);
  if (start < 0 || !c->layers || !c->layers[1]) return 0;
  // The chunk's text begins at index 1 and positions count from there. In "12/3" a piece at 1 of
  // length 2 ends at 3, which is the "/"; the length test keeps the read inside the text.
  const auto* chunk = reinterpret_cast<const char*>(c->layers[1]);
  const auto end = static_cast<std::size_t>(start + wi->match->length[entry]);
  return end < 1 + std::strlen(chunk + 1) ? chunk[end] : 0;
}

std::string twoDigits(const std::string& text) {
  // Room for two digits and the terminator. The day and month keys are built from this form, so a
  // day 5 is looked up as "05".
  char out[3];
  format2Digits(text.c_str(), out);
  return out;
}

}  // namespace

int sayDateParts_dad(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, DateParts* d) {
  if (!s || !c || !wi || !d) return 1;
  *d = DateParts{};
  d->day = sayPiece_dad(c, wi, 0, -1);
  d->month = sayPiece_dad(c, wi, 4, -1);
  // The end of a day or month range: the same entry matched again after the first piece.
  if (!d->day.empty()) d->secondDay = sayDigits_dad(c, saySecondPiece_dad(c, wi, 0));
  if (!d->month.empty()) d->secondMonth = sayDigits_dad(c, saySecondPiece_dad(c, wi, 4));
  d->year = sayPiece_dad(c, wi, 8, -1);
  d->yearEntry = 8;
  // The year may sit in either of two entries. The one used is remembered, because the position
  // taken below must belong to the same piece.
  if (d->year.empty()) {
    d->year = sayPiece_dad(c, wi, 10, -1);
    d->yearEntry = 10;
  }
  d->rangeFirst = sayPiece_dad(c, wi, 12, -1);
  d->rangeSecond = sayPiece_dad(c, wi, 14, -1);
  d->suffix = sayPiece_dad(c, wi, 16, -1);
  for (int entry : {2, 6, 18, 20, 22, 24, 26}) d->names[entry] = sayLower_dad(c, sayPiece_dad(c, wi, entry, -1));
  if (!d->day.empty()) d->day = twoDigits(d->day);
  if (!d->month.empty()) d->month = twoDigits(d->month);
  if (!d->secondDay.empty()) d->secondDay = twoDigits(d->secondDay);
  if (!d->secondMonth.empty()) d->secondMonth = twoDigits(d->secondMonth);
  auto position = [&](int entry) { return pieceStart(wi, entry); };
  d->dayAt = d->day.empty() ? -1 : position(0);
  d->monthAt = d->month.empty() ? -1 : position(4);
  d->yearAt = d->year.empty() ? -1 : position(d->yearEntry);
  // Only these three names get a real position. The other slots keep 0, not -1, so they must not
  // be used to test whether a name is present.
  for (int entry : {2, 6, 18}) d->nameAt[entry] = d->names[entry].empty() ? -1 : position(entry);
  d->dayThenSeparator = charAfter(c, wi, 0) == '/' || charAfter(c, wi, 0) == '-';
  d->monthThenBlank = charAfter(c, wi, 4) == ' ';
  return 0;
}

bool offCalendar_dad(const NLPE_WordIn* wi, const DateParts& d) {
  return lang::offCalendar(wi, {d.day, d.secondDay}, {d.month, d.secondMonth});
}

// Parts that are absent are passed over silently, so callers can give a full order such as "4102"
// without checking what the date contains.
int sayDateOrder_dad(DLSTTS* s, NLPE_Context* c, const DateParts& d, const char* order) {
  for (const char* o = order; o && *o; ++o) {
    int name = -1;
    switch (*o) {
      case '0':
        if (!d.day.empty()) sayKey_dad(s, c, "P#DA#DAY#" + d.day);
        break;
      case '1': name = 2; break;
      case '2':
        if (!d.secondDay.empty()) {
          // The hyphen word belongs to the second day and comes only with it, so a single day is
          // never followed by one.
          sayKey_dad(s, c, "P#DA#HYPHENDAY");
          sayKey_dad(s, c, "P#DA#DAY#" + d.secondDay);
        }
        break;
      case '3': name = 24; break;
      case '4': name = 6; break;
      case '5': name = 18; break;
      default: break;
    }
    if (name >= 0 && !d.names[name].empty()) sayKey_dad(s, c, "P#DA#" + d.names[name]);
  }
  return 0;
}

bool sayTwoMonthRange_dad(DLSTTS* s, NLPE_Context* c, const DateParts& d) {
  // All four parts are needed; the caller relies on false meaning that nothing has been said yet.
  if (d.day.empty() || d.secondDay.empty() || d.month.empty() || d.secondMonth.empty()) return false;
  // Each day with its own month.
  sayKey_dad(s, c, "P#DA#2NDEXTRA", 39);
  sayKey_dad(s, c, "P#DA#MONTH#" + d.month);
  // Order "2" says the hyphen word and the second day. For 28/2-3/3, with the 28 already spoken,
  // the result is month 02, hyphen, day 03, month 03.
  sayDateOrder_dad(s, c, d, "2");
  sayKey_dad(s, c, "P#DA#2NDEXTRA", 39);
  sayKey_dad(s, c, "P#DA#MONTH#" + d.secondMonth);
  return true;
}

int sayDatePath_dad(const DateParts& d) {
  // An absent part has position -1 and makes the comparison false, so each test below asks both
  // whether the parts exist and how they are ordered.
  auto after = [](std::int32_t a, std::int32_t b) { return a >= 0 && b >= 0 && a >= b; };
  const std::int32_t D = d.dayAt, M = d.monthAt, Y = d.yearAt, P2 = d.nameAt[2], P6 = d.nameAt[6], P18 = d.nameAt[18];
  auto finalTest = [&] { return after(P6, D) || after(P18, D) || after(D, Y) ? DATE_NUMERIC_MONTH : DATE_4102; };
  auto secondTest = [&] { return after(M, D) ? DATE_NUMERIC_MONTH : finalTest(); };
  if (after(P2, M)) return after(M, D) ? DATE_NUMERIC_MONTH : finalTest();
  if (after(P2, P6) || after(P2, P18)) return secondTest();
  if (after(M, D)) return DATE_NUMERIC_MONTH;
  // With name 2 at 1, day at 5 and year at 8 this gives DATE_1402: name, then day. With the day at
  // 1 and name 6 at 3 it is skipped, and the final test returns DATE_NUMERIC_MONTH, which says the
  // day first.
  if (!after(P6, D) && !after(P18, D)) {
    if (D < 0 || Y < 0 || D < Y) return DATE_1402;
  }
  return secondTest();
}

// Four digits for a year written short: two digits take the century by their first digit (above
// `pivot` the 1900s); other missing digits are zeros.
std::string sayYearFour_dad(const std::string& year, char pivot) {
  std::string four = year.size() > 4 ? year.substr(year.size() - 4) : year;
  // With pivot '4', "95" becomes 1995 but "45" becomes 2045, as the first digit has to be above
  // the pivot.
  if (four.size() == 2) return (four[0] > pivot ? "19" : "20") + four;
  // Pads at the front, so "5" becomes "0005". An empty text would become "0000", which is why the
  // year must be tested for emptiness first.
  four.insert(0, 4 - four.size(), '0');
  return four;
}

namespace {

// A date of a day and a month number and perhaps a year; "d." then "m " before the year adds to its flags.
void DateDefault_dad(DLSTTS* s, NLPE_Context* c, const DateParts& d, int flags) {
  lang::NumericDateRules rules;
  rules.keys.opening = rules.keys.closing = nullptr;
  rules.keys.link = "P#DA#LINK";
  rules.keys.linkNature = 0;
  // An empty year has to return early, since sayYearFour_dad would otherwise turn it into "0000".
  // The added 4 is a bit of its own beside the suffix flags 2, 8 and 16.
  rules.year = [&] {
    if (d.year.empty()) return;
    sayYear_dad(s, c, sayYearFour_dad(sayDigits_dad(c, d.year), '4').c_str(),
                d.dayThenSeparator && d.monthThenBlank ? flags + 4 : flags);
  };
  lang::sayNumericDate(c, s, d.day, d.month, rules);
}

}  // namespace

int sayDate_dad(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  DateParts d;
  if (sayDateParts_dad(s, c, wi, &d) != 0) return 1;
  // Decided before any word is made, so the fallback reads the token's numbers from the start
  // without a half-spoken date in front.
  if (offCalendar_dad(wi, d)) return sayTokenNumbers(s, c, wi);
  int flags = 0;
  const std::string suffix = d.suffix;
  if (suffix == "'erne" || suffix == "erne") flags = 2;
  if (suffix == "'ernes" || suffix == "ernes") flags = 8;
  if (suffix == "'eren" || suffix == "eren") flags = 16;
  const bool names = !d.names[2].empty() || !d.names[6].empty() || !d.names[18].empty();
  // Only a plain numeric day and month, with or without a year, goes this way; a name, a year
  // range or a second day needs the ordering below.
  if (!d.day.empty() && !d.month.empty() && !names && d.rangeFirst.empty() && d.rangeSecond.empty() &&
      d.secondDay.empty()) {
    DateDefault_dad(s, c, d, flags);
    return 0;
  }
  const int path = sayDatePath_dad(d);
  if (path == DATE_NUMERIC_MONTH) {
    // Names 2 and 24 come before the day, names 6 and 18 after the day and month.
    sayDateOrder_dad(s, c, d, "13");
    if (!d.day.empty()) {
      if (!d.names[2].empty()) sayKey_dad(s, c, "P#DA#1STEXTRA", 39);
      sayKey_dad(s, c, "P#DA#DAY#" + d.day);
      if (!sayTwoMonthRange_dad(s, c, d)) {
        sayDateOrder_dad(s, c, d, "2");
        if (!d.month.empty()) sayKey_dad(s, c, "P#DA#2NDEXTRA", 39);
      }
    }
    // After a two-month range both months are already spoken; the test on the second month keeps
    // the first from being said again.
    if (!d.month.empty() && d.secondMonth.empty()) sayKey_dad(s, c, "P#DA#MONTH#" + d.month);
    sayDateOrder_dad(s, c, d, "45");
  } else {
    sayDateOrder_dad(s, c, d, path == DATE_1402 ? "1402" : "4102");
  }
  // The year follows the day and month on every path that reaches this point, and it alone carries
  // the suffix flags; the years of a range below get none.
  if (!d.year.empty()) sayYear_dad(s, c, d.year.c_str(), flags);
  if (!d.rangeFirst.empty() && !d.rangeSecond.empty()) {
    sayYear_dad(s, c, d.rangeFirst.c_str(), 0);
    sayKey_dad(s, c, "P#DA#HYPHENYEAR");
    sayYear_dad(s, c, d.rangeSecond.c_str(), 0);
  }
  return 0;
}

// ---- Times ----

int sayTimeParts_dad(NLPE_Context* c, NLPE_WordIn* wi, TimeParts* t) {
  if (!c || !wi || !t) return 1;
  *t = TimeParts{};
  // The array follows the entry order of the time pattern, 0 to 4, so it must be changed together
  // with the pattern.
  std::string* numbers[5] = {&t->hour, &t->hour2, &t->minutes, &t->minutes2, &t->seconds};
  for (int entry = 0; entry < 5; ++entry) {
    const std::string text = sayDigits_dad(c, sayPiece_dad(c, wi, entry, -1));
    // A missing part stays empty instead of becoming "00"; sayTime_dad depends on telling the two
    // apart.
    if (!text.empty()) *numbers[entry] = twoDigits(text);
  }
  if (wi->match && !t->hour2.empty()) {
    const auto afterHour2 = [&](int entry) { return wi->match->start[entry] > wi->match->start[1]; };
    // In "10-12:30" the 30 is matched as the first minutes but starts after the 12, so it moves to
    // minutes2 and the start of the range has none.
    if (!t->minutes.empty() && t->minutes2.empty() && afterHour2(2)) std::swap(t->minutes, t->minutes2);
    t->secondsEnd = !t->seconds.empty() && afterHour2(4);
  }
  t->unit = sayPiece_dad(c, wi, 5, -1);
  t->further1 = sayPiece_dad(c, wi, 6, -1);
  t->further2 = sayPiece_dad(c, wi, 7, -1);
  return 0;
}

int sayTime_dad(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 1;
  TimeParts t;
  sayTimeParts_dad(c, wi, &t);
  const auto valueOf = [](const std::string& digits) { return digits.empty() ? 0 : sayValue_dad(digits); };
  const int hour = valueOf(t.hour), minutes = valueOf(t.minutes), minutes2 = valueOf(t.minutes2);
  const auto saySeconds = [&](int hourValue, const std::string& mins, const std::string& secs) {
    const int mv = valueOf(mins), sv = valueOf(secs);
    sayKey_dad(s, c, mv != 0 ? "P#HR#HMS" : "P#HR#HMS0");
    // The minutes are dropped only when hour and minutes are both zero. 10:00:05 still says
    // "P#TI#MIN00" between its link words, and 00:00:05 goes straight to the seconds.
    if (mv != 0 || hourValue != 0) sayKey_dad(s, c, "P#TI#MIN" + (mins.empty() ? "00" : mins));
    sayKey_dad(s, c, mv == 0 ? "P#HR#MS0" : mv == 1 && sv != 0 ? "P#HR#MS1" : "P#HR#MS");
    sayKey_dad(s, c, "P#NU#CHIFF2PL#" + secs);
    // Zero seconds take the same key as one; the other form starts at two.
    sayKey_dad(s, c, sv > 1 ? "P#HR#SECONDS" : "P#HR#SECOND");
  };
  // The link word depends on a value passed separately from the text said, because the two may
  // come from different ends of a range.
  const auto sayMinutes = [&](int linkValue, const std::string& said) {
    sayKey_dad(s, c, linkValue != 0 ? "P#HR#HM" : "P#HR#HM0");
    sayKey_dad(s, c, "P#TI#MIN" + said);
    sayKey_dad(s, c, "P#HR#MINUTES");
  };
  // A range whose start has minutes or seconds of its own ("10:15-12:30", "10:15-12") says them before
  // the hyphen; the end then says only its own.
  const bool startSeconds = !t.seconds.empty() && !t.secondsEnd;
  // Equal minutes are not split: "10:15-12:15" says both hours and then the 15 once, while
  // "10:15-12:30" says each end in full.
  const bool apart = !t.hour2.empty() && (startSeconds || (minutes != 0 && t.minutes2 != t.minutes));
  if (!t.unit.empty()) sayKey_dad(s, c, "P#HR#" + sayLower_dad(c, t.unit));
  // Noon and midnight stand only for a lone time: "12-14" keeps its range.
  const bool lone = t.hour2.empty() && t.minutes.empty() && t.seconds.empty();
  // The hour is read normally if the voice has no entry for midnight. A unit word does not prevent
  // this reading, though it does prevent the noon one below.
  if (lone && t.hour == "00" && sayKey_dad(s, c, "P#HR#MIDNIGHT") > 0) return 0;
  if (lone && t.hour == "12" && t.unit.empty() && t.further1.empty() && t.further2.empty() &&
      sayKey_dad(s, c, "P#HR#NOON") > 0)
    return 0;
  // An hour written with a leading zero borrows the minute key, so "09" is looked up as
  // "P#TI#MIN09"; "00" and "12" use the hour key.
  if (!t.hour.empty()) sayKey_dad(s, c, (t.hour[0] == '0' && hour != 0 ? "P#TI#MIN" : "P#TI#HOUR") + t.hour);
  if (apart) {
    if (startSeconds) {
      saySeconds(hour, t.minutes, t.seconds);
    } else {
      sayMinutes(minutes, t.minutes);
    }
  }
  if (!t.hour2.empty()) {
    sayKey_dad(s, c, "P#HR#HYPHEN");
    sayKey_dad(s, c, "P#TI#HOUR" + t.hour2);
  }
  if (apart) {
    // The end of the range says only what it has itself: seconds matched after its hour, or else
    // its own minutes, or nothing, as in "10:15-12".
    if (t.secondsEnd) {
      saySeconds(valueOf(t.hour2), t.minutes2, t.seconds);
    } else if (!t.minutes2.empty()) {
      sayMinutes(minutes2, t.minutes2);
    }
  } else if (!t.seconds.empty()) {
    // Reached for a lone time, or for a range whose seconds belong to its end and whose start has
    // nothing to say separately.
    saySeconds(hour, t.minutes.empty() ? t.minutes2 : t.minutes, t.seconds);
  } else if (!t.minutes.empty() || !t.minutes2.empty()) {
    // For "10-12:30" the first minutes are empty, so both the link and the spoken 30 come from
    // minutes2.
    sayMinutes(t.minutes.empty() ? minutes2 : minutes, t.minutes2.empty() ? t.minutes : t.minutes2);
  }
  return 0;
}

}  // namespace speech
