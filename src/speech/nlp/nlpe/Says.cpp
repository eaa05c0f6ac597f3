/*
 * Turns numbers, dates, letters and unknown tokens into words with phoneme codes, appended to the
 * word list of a DLSTTS. Most of the work is building a dictionary key, such as "P#NU#CHIFF#" and
 * two digits, looking it up and inserting its codes after the current word. s->wordCurrent moves
 * on with each insertion, so the order of calls is the order of speech, and s->wordInCurrent
 * decides which input word the new words belong to. Tokens without an entry go through
 * SpellOrPhonetize, which chooses between the letter-to-sound rules and spelling. The functions
 * that add words report 0 when nothing was found and -1 on failure, and their callers rely on that
 * difference.
 */
#include "nlp/nlpe/Says.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/support/BBANSI.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Pronounce.h"
#include "nlp/nlpe/RuleTree.h"
#include "nlp/nlpe/phocode.h"
#include "nlp/nlpe/phocode_dico.h"

namespace speech {

namespace {

// Opens a group of three codes: this mark, the number of a phoneme set, and the code within that
// set.
constexpr std::uint16_t kSeparatorMark = 0xFE;

// The attribute table is the third character vector.
const std::uint8_t* attributes(const NLPE_Context* c) {
  return c && c->charVectors ? c->charVectors + 2 * 256 : nullptr;
}

// Stands in where there is nothing to say: the voice's pause index, or 0 without a phoneme table,
// raised by the pause flag.
std::uint16_t pausePlaceholder(const NLPE_Context* c) {
  return static_cast<std::uint16_t>((c && c->phonemes ? c->phonemes->pauseIndex : 0) + NLPE_CODE_PAUSE_FLAG);
}

// The entry's codes when the key has one of the given nature.
std::uint16_t* lookUp(X_FIFO* arena, NLPE_Context* c, const char* key, std::uint8_t nature, std::uint8_t* natureOut) {
  DICTM_DICO* d = nullptr;
  // Nature 0: any entry of the key.
  const std::int32_t i = nature ? getWordFromDicoWithNature(c, key, &d, nature) : getWordFromDico(c, key, &d);
  if (i < 0) return nullptr;
  std::uint16_t* codes = retrieveCodedTrans(arena, c, d, i, natureOut);
  if (nature && natureOut) *natureOut = nature;
  return codes;
}

// The entry's raw bytes (a literal entry without its leading marker); empty without entry.
std::string rawEntry(NLPE_Context* c, const char* key, std::uint8_t nature, bool* found) {
  *found = false;
  DICTM_DICO* d = nullptr;
  const std::int32_t i = getWordFromDicoWithNature(c, key, &d, nature);
  if (i < 0) return {};
  std::uint8_t trans[1024];
  std::int32_t np = 0, na = 0;
  // One byte is held back for the closing 0, and the length is clamped again before it is used as
  // an index.
  const std::int32_t n = getAltTransFromDicoEx(d, i, 0, &np, &na, sizeof trans - 1, trans, nullptr);
  if (n < 0) return {};
  trans[std::min<std::int32_t>(n, sizeof trans - 1)] = 0;
  *found = true;
  const char* text = reinterpret_cast<const char*>(trans[0] == 0xFF ? trans + 1 : trans);
  return text;
}

NLPE_Word* appendWord(NLPE_Context* c, DLSTTS* s, std::uint8_t type, const std::uint16_t* codes, const char* text) {
  // Inserts behind the current word, or behind the header while the list is still empty. An input
  // position on the header means there is no input word to attach to. The current word moves only
  // after success, so a failed insertion leaves the next one in the right place.
  NLPE_Word* after = s->wordCurrent ? s->wordCurrent : s->wordHeader;
  NLPE_WordIn* wi = s->wordInCurrent != s->wordInHeader ? s->wordInCurrent : nullptr;
  NLPE_Word* w = Insert_NewWordEx(c, c->layerArena, after, nullptr, nullptr, wi, 0, 0, type, 0, codes, text);
  if (w) s->wordCurrent = w;
  return w;
}

bool beginsWithSeparator(const std::uint16_t* codes) {
  // A match on the first code also shows that it is not the closing 0, so the second one may be
  // read.
  return codes && (codes[0] & 0xFF) == kSeparatorMark && codes[1] && (codes[1] & 0xFF) == 1;
}

std::string declinedKey(const char* ordinal, const char* cardinal, int declension, const char* suffix,
                        const std::string& tail) {
  // Declensions up to SAYS_DECL_ORDINAL use the ordinal prefix, higher ones the cardinal. The
  // suffix follows the prefix directly, then "#" and the tail.
  return std::string(declension <= SAYS_DECL_ORDINAL ? ordinal : cardinal) + suffix + "#" + tail;
}

// The declined key when the code has a suffix and the key an entry, else the plain one.
int declinedOrPlain(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, int declension, const char* ordinal,
                    const char* cardinal, const std::string& tail, const std::string& plain) {
  // Holds the 9 characters FindDeclFromDico may write and the closing 0.
  char suffix[10];
  if (declension > 0 && FindDeclFromDico(c, static_cast<char>(declension), suffix) == 0) {
    const int r =
        creatNumItem(arena, c, s, declinedKey(ordinal, cardinal, declension, suffix, tail).c_str(), SAYS_NATURE_NUMBER);
    // Only 0, a key without entry, leads on to the plain form. A failure is returned at once, so
    // no word is added after it.
    if (r != 0) return r;
  }
  return creatNumItem(arena, c, s, plain.c_str(), SAYS_NATURE_NUMBER);
}

std::uint16_t* copyCodes(X_FIFO* arena, const std::vector<std::uint16_t>& codes) {
  auto* out = static_cast<std::uint16_t*>(X_FIFO_malloc(arena, static_cast<std::uint32_t>((codes.size() + 1) * 2)));
  if (!out) return nullptr;
  std::copy(codes.begin(), codes.end(), out);
  out[codes.size()] = 0;
  return out;
}

}  // namespace

// Makes the two characters that number keys end in: "7" gives "07", an empty or null text "00",
// and "123" is cut to "12". out needs room for 3 bytes.
void format2Digits(const char* in, char* out) {
  const std::size_t n = in ? std::strlen(in) : 0;
  if (n == 1) {
    out[0] = '0';
    out[1] = in[0];
  } else {
    out[0] = n > 0 ? in[0] : '0';
    out[1] = n > 1 ? in[1] : '0';
  }
  out[2] = 0;
}

// Accepts upper-case numerals up to XXX as whole strings: "XIV" is found at index 13 and gives
// "14". Anything else is treated as plain digits by format2Digits.
void format2DigitsRoman(const char* in, char* out) {
  static const char* const kNumerals[] = {"I",    "II",    "III",   "IV",     "V",    "VI",   "VII",   "VIII",
                                          "IX",   "X",     "XI",    "XII",    "XIII", "XIV",  "XV",    "XVI",
                                          "XVII", "XVIII", "XIX",   "XX",     "XXI",  "XXII", "XXIII", "XXIV",
                                          "XXV",  "XXVI",  "XXVII", "XXVIII", "XXIX", "XXX"};
  for (int i = 0; in && i < 30; ++i) {
    if (std::strcmp(in, kNumerals[i]) == 0) {
      out[0] = static_cast<char>('0' + (i + 1) / 10);
      out[1] = static_cast<char>('0' + (i + 1) % 10);
      out[2] = 0;
      return;
    }
  }
  format2Digits(in, out);
}

// Compacts the text in place, keeping the characters the table marks as digits. The write position
// never overtakes the read position, so no copy is needed.
std::int32_t sayNumPrepare(char* text, const std::uint8_t* table) {
  if (!text) return 0;
  std::int32_t n = 0;
  for (const char* p = text; *p; ++p) {
    if (BB_isAttribute(SAYS_ATTR_DIGIT, table, static_cast<std::uint8_t>(*p))) text[n++] = *p;
  }
  text[n] = 0;
  return n;
}

// Puts the last digit first, so that index i is the place of 10 to the power i: "1998" becomes
// "8991". Only the first 12 characters are taken, so out needs 13 bytes.
std::int32_t sayNumRevert(const char* text, char* out) {
  const auto n = static_cast<std::int32_t>(std::min<std::size_t>(text ? std::strlen(text) : 0, 12));
  for (std::int32_t i = 0; i < n; ++i) out[i] = text[n - 1 - i];
  out[n] = 0;
  return n;
}

// Reads a range of places from a text reversed by sayNumRevert, highest place first. For "8991",
// places 3 to 2 give 19 and places 1 to 0 give 98. Places past the end are left out, and a
// character that is no digit counts as 0.
std::int64_t digits(const char* reversed, std::int32_t last, std::int32_t first) {
  std::int64_t v = 0;
  const auto n = static_cast<std::int32_t>(reversed ? std::strlen(reversed) : 0);
  for (std::int32_t i = std::min(last, n - 1); i >= first && i >= 0; --i) {
    const char d = reversed[i];
    v = v * 10 + (d >= '0' && d <= '9' ? d - '0' : 0);
  }
  return v;
}

// size is the whole key buffer including the closing 0. A longer result is cut to fit, and at most
// two characters of `two` are used.
void dicoAppend(char* key, std::int32_t size, const char* prefix, const char* two) {
  if (!key || size <= 0) return;
  std::string k = key;
  k += prefix ? prefix : "";
  if (two) k.append(two, std::min<std::size_t>(std::strlen(two), 2));
  const std::size_t n = std::min(k.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(key, k.data(), n);
  key[n] = 0;
}

// Returns the number of words added, so callers can sum the results: 1, or 0 when the key has no
// codes. The key itself becomes the word's text.
int creatNumItem(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* key, std::uint8_t nature) {
  if (!c || !s || !key) return -1;
  std::uint8_t entryNature = nature;
  std::uint16_t* codes = lookUp(arena, c, key, nature, &entryNature);
  if (!codes) return 0;
  return appendWord(c, s, entryNature, codes, key) ? 1 : -1;
}

int creatNumMultiWordItem(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* key, std::uint8_t nature) {
  if (!c || !s || !key) return -1;
  std::uint8_t entryNature = nature;
  std::uint16_t* codes = lookUp(arena, c, key, nature, &entryNature);
  if (!codes) return 0;
  // Codes that open with a set mark go to Words_Extended_Multi, which needs an input word; without
  // one they are added as a single word. The return says that something was added, not how many
  // words it became.
  if (!beginsWithSeparator(codes) || s->wordInCurrent == s->wordInHeader) {
    return appendWord(c, s, entryNature, codes, key) ? 1 : -1;
  }
  return Words_Extended_Multi(c, s, s->wordInCurrent, codes, 100) < 0 ? -1 : 1;
}

// Forms 2 to 5 choose the prefix, and others add nothing. Form 4 with "7" looks up
// "P#NU#CHIFFFP#07".
int subNumOrd(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, int form, const char* two) {
  static const char* const kPrefixes[] = {"P#NU#CHIFF#", "P#NU#CHIFFMP#", "P#NU#CHIFFFP#", "P#NU#CHIFFFR#"};
  if (form < 2 || form > 5) return 0;
  char digitsText[3];
  format2Digits(two, digitsText);
  return creatNumItem(arena, c, s, (std::string(kPrefixes[form - 2]) + digitsText).c_str(), SAYS_NATURE_NUMBER);
}

int creatTensOrdi(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, int declension, const char* text, std::int32_t tens,
                  std::int32_t units) {
  if (!text) return 0;
  const auto n = static_cast<std::int32_t>(std::strlen(text));
  // The positions index the text as given, so with reversed digits units is 0 and tens is 1:
  // "8991" gives "98". A position outside the text counts as '0', which lets a single digit
  // through.
  const char two[3] = {tens >= 0 && tens < n ? text[tens] : '0', units >= 0 && units < n ? text[units] : '0', 0};
  // The plural has its own prefix and no fallback to the ordinal key.
  if (declension == SAYS_DECL_PLURAL) {
    return creatNumItem(arena, c, s, (std::string("P#NU#CHIFFMP#") + two).c_str(), SAYS_NATURE_NUMBER);
  }
  return declinedOrPlain(arena, c, s, declension, "P#NU#CHIFFORDI", "P#NU#CHIF", two,
                         std::string("P#NU#CHIFFORDI#") + two);
}

// Hundreds are keyed by a single digit, not by two as the tens are.
int creatHunOrdi(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, int declension, char digit) {
  const std::string d(1, digit);
  return declinedOrPlain(arena, c, s, declension, "P#NU#HUNORDI", "P#NU#HUNDRED", d, "P#NU#HUNORDI#" + d);
}

int creatThouOrdi(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, int declension) {
  // The declined forms end in "#THOUSAND" after the suffix.
  return declinedOrPlain(arena, c, s, declension, "P#NU#BILLORDI", "P#NU#BILLION", "THOUSAND",
                         "P#NU#BILLORDI#THOUSAND");
}

// Shares its prefixes with creatThouOrdi; only the tail tells thousand from million.
int creatBillOrdi(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, int declension) {
  return declinedOrPlain(arena, c, s, declension, "P#NU#BILLORDI", "P#NU#BILLION", "MILLION", "P#NU#BILLORDI#MILLION");
}

// Adds day, month and year in that order and skips a part that is null or empty. A key without
// entry adds no word and the rest goes on, while a failure ends the call with the words added so
// far still in the list.
int CreateDateNumItems(NLPE_Context* c, DLSTTS* s, const char* day, const char* month, const char* year) {
  if (!c || !s) return -1;
  X_FIFO* arena = c->layerArena;
  int words = 0;
  auto add = [&](int r) {
    if (r < 0) return false;
    words += r;
    return true;
  };
  char two[3];
  if (day && *day) {
    // A day may be a range: "3-5" becomes the keys for 03, the hyphen and 05.
    const char* hyphen = std::strchr(day, '-');
    const std::string first = hyphen ? std::string(day, static_cast<std::size_t>(hyphen - day)) : std::string(day);
    format2Digits(first.c_str(), two);
    if (!add(creatNumItem(arena, c, s, (std::string("P#DA#DAY#") + two).c_str(), 0))) return -1;
    if (hyphen) {
      if (!add(creatNumItem(arena, c, s, "P#DA#HYPHENDAY", 0))) return -1;
      format2Digits(hyphen + 1, two);
      if (!add(creatNumItem(arena, c, s, (std::string("P#DA#DAY#") + two).c_str(), 0))) return -1;
    }
  }
  if (month && *month) {
    // Months may be written as Roman numerals: "IV" gives the key "P#DA#04".
    format2DigitsRoman(month, two);
    if (!add(creatNumItem(arena, c, s, (std::string("P#DA#") + two).c_str(), 0))) return -1;
  }
  if (year && *year) {
    // The year by two-digit groups from its end: 1998 is "19" "98", 998 "9" "98".
    const std::string y = year;
    for (std::size_t at = 0; at < y.size();) {
      // An odd number of digits gives up one at the front, so the remaining groups are full pairs.
      // The lone digit is padded, so 998 looks up 09 and then 98.
      const std::size_t take = at == 0 && y.size() % 2 ? 1 : 2;
      format2Digits(y.substr(at, take).c_str(), two);
      if (!add(creatNumItem(arena, c, s, (std::string("P#NU#CHIFF#") + two).c_str(), SAYS_NATURE_NUMBER))) {
        return -1;
      }
      at += take;
    }
  }
  return words;
}

// The code becomes the last character of the key. suffix needs 10 bytes and is written only on
// success.
int FindDeclFromDico(NLPE_Context* c, char code, char* suffix) {
  if (!c || !suffix) return -1;
  const std::string key = std::string("P#NU#DECL#SAYNUM#") + code;
  bool found = false;
  const std::string entry = rawEntry(c, key.c_str(), SAYS_NATURE_CASE, &found);
  if (!found || entry.empty()) return -1;
  // The suffix follows the entry's first byte.
  const std::string text = entry.substr(1, 9);
  std::memcpy(suffix, text.c_str(), text.size() + 1);
  return 0;
}

// The case is the first byte of the entry, the one FindDeclFromDico passes over. caseOut is left
// alone when the word has no such entry.
int FindCasFromDico(NLPE_Context* c, const char* word, std::uint8_t* caseOut) {
  if (!c || !word || !caseOut) return 0;
  bool found = false;
  const std::string entry = rawEntry(c, word, SAYS_NATURE_CASE, &found);
  if (!found || entry.empty()) return 0;
  *caseOut = static_cast<std::uint8_t>(entry[0]);
  return 1;
}

// Classes: 0 vowel, 1 other letter, 2 punctuation, 3 digit, 10 none of these. If the voice brings
// any list, the lists replace the built-in classes entirely, and their order gives the number.
// Digits are decided before either.
int sayNature(NLPE_Context* c, std::uint8_t ch) {
  if (std::isdigit(ch)) return 3;
  if (c && (c->natureLists[0] || c->natureLists[1] || c->natureLists[2])) {
    for (int k = 0; k < 3; ++k) {
      const auto* list = reinterpret_cast<const char*>(c->natureLists[k]);
      // strchr would find the closing 0 of the list for a character of 0, hence the test of ch.
      if (list && ch && std::strchr(list, ch)) return k;
    }
    return 10;
  }
  if (ch && std::strchr("aeiouyAEIOUY", ch)) return 0;
  if (std::isalpha(ch)) return 1;
  if (std::ispunct(ch)) return 2;
  return 10;
}

// Joins the codes of all letters into one list, for use as a single word. Characters without the
// letter attribute or without an entry are passed over, and the total stops at SAYS_MAX_SPELLED.
std::uint16_t* spellText(X_FIFO* arena, NLPE_Context* c, const char* text) {
  std::vector<std::uint16_t> codes;
  const std::uint8_t* table = attributes(c);
  for (const char* p = text ? text : ""; *p && codes.size() < SAYS_MAX_SPELLED; ++p) {
    if (!BB_isAttribute(SAYS_ATTR_LETTER, table, static_cast<std::uint8_t>(*p))) continue;
    const char letter[2] = {*p, 0};
    std::uint16_t* spelled = lookUp(c->workArena, c, letter, SAYS_NATURE_LETTER, nullptr);
    if (!spelled) continue;
    for (const std::uint16_t* q = spelled; *q && codes.size() < SAYS_MAX_SPELLED; ++q) codes.push_back(*q);
    X_FIFO_free(c->workArena, spelled);
  }
  // A text that yields nothing becomes one pause, so the caller gets a list that is not empty.
  if (codes.empty()) codes.push_back(pausePlaceholder(c));
  return copyCodes(arena, codes);
}

std::uint16_t* spellWord(X_FIFO* arena, NLPE_Context* c, NLPE_Word* word) {
  if (!c) return nullptr;
  return spellText(arena, c, word ? word->text : nullptr);
}

// percentage is the share of characters that are not vowels. Longer texts at or below the limit
// are first tried as a word, everything else is spelled. With the default limit of 80, five
// characters with one vowel (80) are tried, while six with one vowel (83) are spelled.
std::uint16_t* SayLetters(X_FIFO* arena, const char* text, std::int32_t percentage, NLPE_Context* c) {
  if (!c || !text) return nullptr;
  const std::int32_t limit = c->prosody ? c->prosody->s33 : 80;
  if (std::strlen(text) > 3 && percentage <= limit) {
    std::uint16_t* codes = nullptr;
    std::uint8_t nature = 0;
    const int r = getCodedTransFromDicoOrRules(arena, c, text, &nature, &codes, nullptr);
    if (r == 1 && codes) return codes;
    // A result of 1 is taken as it is, whereas a result of 0 must also look pronounceable by its
    // phonemes. What fails is freed, and the text is spelled instead.
    if (r == 0 && codes && codes[0] && CheckPhonetSpelling(c, codes) == 1) return codes;
    if (codes) X_FIFO_free(arena, codes);
  }
  return spellText(arena, c, text);
}

int saySpellLetter(DLSTTS* s, NLPE_Context* c, char letter, bool pause) {
  if (!c || !s) return -1;
  // The pause becomes a word of its own ahead of the letter and is not counted in the return
  // value.
  if (pause) {
    const std::vector<std::uint16_t> code{pausePlaceholder(c)};
    std::uint16_t* p = copyCodes(c->layerArena, code);
    if (!p || !appendWord(c, s, 44, p, "~")) return -1;
  }
  const char text[2] = {letter, 0};
  std::uint16_t* codes = lookUp(c->layerArena, c, text, SAYS_NATURE_LETTER, nullptr);
  if (!codes) return 0;
  return appendWord(c, s, SAYS_TYPE_LETTER, codes, text) ? 1 : -1;
}

// Adds one word per letter, unlike spellText, which joins them all into one. Letters without an
// entry add nothing to the count.
int SpellWordFIFO(DLSTTS* s, NLPE_Context* c, const char* text) {
  int words = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (!BB_isAttribute(SAYS_ATTR_LETTER, attributes(c), static_cast<std::uint8_t>(*p))) continue;
    const int r = saySpellLetter(s, c, *p, false);
    if (r < 0) return -1;
    words += r;
  }
  return words;
}

int SpellOrPhonetize(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!c || !s || !wi || !wi->text) return -1;
  const char* token = wi->text;
  while (*token == ' ') ++token;
  if (!*token) return 0;
  std::int32_t letters = 0, vowels = 0, characters = 0;
  for (const char* p = token; *p; ++p, ++characters) {
    const int nature = sayNature(c, static_cast<std::uint8_t>(*p));
    if (nature == 0 || nature == 1) ++letters;
    if (nature == 0) ++vowels;
  }
  NLPE_WordIn* savedWordIn = s->wordInCurrent;
  // appendWord attaches new words to the current input word, so wi takes that place for the rest
  // of the call. No path may return before the old value is put back at the end.
  s->wordInCurrent = wi;
  std::uint16_t* codes = nullptr;
  // For these two language ids one word of two letters is looked up in spite of the minimum of
  // three.
  const bool shortWord = (c->languageId == 0x3F56 && std::strcmp(token, "ru") == 0) ||
                         (c->languageId == 0x4D56 && std::strcmp(token, "in") == 0);
  if (letters >= 3 || shortWord) codes = lookUp(c->layerArena, c, token, SAYS_NATURE_WORD, nullptr);
  if (!codes) {
    // The share of characters that are not vowels: a token of consonants or symbols is spelled.
    const std::int32_t percentage = characters ? 100 * (characters - vowels) / characters : 100;
    codes = SayLetters(c->layerArena, token, percentage, c);
  }
  int words = -1;
  if (codes && beginsWithSeparator(codes)) {
    const std::uint8_t before = wi->wordCount;
    // The number of words made is read from the growth of the input word's own count, since
    // Words_Extended_Multi is only checked for failure here.
    words = Words_Extended_Multi(c, s, wi, codes, 100) < 0 ? -1 : wi->wordCount - before;
  } else if (codes) {
    words = appendWord(c, s, 0, codes, token) ? 1 : -1;
  }
  s->wordInCurrent = savedWordIn;
  return words;
}

// Translates symbols separated by spaces into codes. With alternatives, "%2a" means symbol "a" of
// set 2 and is written as the mark, 2 and the code, while set 0 gives just the code. An unknown
// symbol or set fails the whole text. out needs room for max codes and the closing 0.
std::int32_t strToCodedPhoStrPrx(const char* const* const* sets, std::int32_t setCount, const char* text,
                                 std::uint16_t* out, std::int32_t max, bool alternatives) {
  if (!sets || setCount < 1 || !text || !out || max < 1) return -1;
  std::int32_t n = 0;
  std::string all = text;
  std::size_t at = 0;
  while ((at = all.find_first_not_of(' ', at)) != std::string::npos) {
    const std::size_t end = std::min(all.find(' ', at), all.size());
    std::string piece = all.substr(at, end - at);
    at = end;
    int set = 0;
    if (alternatives && piece.size() > 2 && piece[0] == '%' && std::isdigit(static_cast<std::uint8_t>(piece[1]))) {
      set = piece[1] - '0';
      piece = piece.substr(2);
    }
    if (set >= setCount || !sets[set]) return -1;
    std::vector<char> symbol(piece.begin(), piece.end());
    symbol.push_back(0);
    const std::uint16_t code = getTransCode(symbol.data(), sets[set]);
    if (code == PHOCODE_ABSENT) return -1;
    if (set > 0) {
      // A group is written whole or not at all, so a full buffer never ends in half a group.
      if (n + 3 > max) break;
      out[n++] = kSeparatorMark;
      out[n++] = static_cast<std::uint16_t>(set);
      out[n++] = code;
    } else {
      if (n + 1 > max) break;
      out[n++] = code;
    }
  }
  out[n] = 0;
  return n;
}

char* mkWordinExtractSubOnStack(NLPE_Context* c, X_FIFO* arena, std::uint8_t** layers, std::int32_t first,
                                std::int32_t length) {
  if (!c || !arena || !layers || !layers[1] || first < 0 || length < 0) return nullptr;
  const char* chunk = reinterpret_cast<const char*>(layers[1]);
  // The copy's leading byte is 0: the characters start at position 1.
  const auto available = static_cast<std::int32_t>(1 + std::strlen(chunk + 1));
  if (first > available) return nullptr;
  // With "hello" behind the leading byte, available is 6: first 4 and length 10 are cut to 2
  // characters, "lo". A start of exactly 6 gives an empty string.
  const std::int32_t n = std::min(length, available - first);
  auto* out = static_cast<char*>(X_FIFO_malloc(arena, static_cast<std::uint32_t>(n + 1)));
  if (!out) return nullptr;
  std::memcpy(out, chunk + first, static_cast<std::size_t>(n));
  out[n] = 0;
  return out;
}

}  // namespace speech
