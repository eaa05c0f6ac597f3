// US English numbers: the number reader, decimals, fractions, number tokens with their money and unit
// words, and house numbers and years met in running text.
#include <cstring>
#include <string>

#include "core/support/BBANSI.h"
#include "lang/common/MoneyReader.h"
#include "lang/common/Piece.h"
#include "lang/common/SayKey.h"
#include "lang/nlpe_enu/nlpe_enu.h"
#include "lang/nlpe_enu/says_enu.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

namespace enu {

Piece pieceOf(NLPE_Context* c, const NLPE_WordIn* wi, int entry, bool second) {
  return lang::pieceAt(c, wi, entry, second, lang::Unmatched::WholeChunk);
}

int say(NLPE_Context* c, DLSTTS* s, const std::string& key, std::uint8_t nature) {
  return lang::make(c, s, key, nature);
}

int sayOr(NLPE_Context* c, DLSTTS* s, const std::string& key, const std::string& fallback, std::uint8_t nature) {
  return lang::makeFirst(c, s, {key, fallback}, nature);
}

// Without a table the text comes back unchanged, so keys built from it keep the capitals of the
// input.
std::string lowered(const NLPE_Context* c, std::string text) {
  if (!c || !c->charVectors) return text;
  for (char& ch : text) {
    const std::uint8_t m = c->charVectors[static_cast<std::uint8_t>(ch)];
    // An entry of 0 means the table has no lower-case form, and the character stays. Storing the 0
    // would put a terminator in the middle of a key.
    if (m) ch = static_cast<char>(m);
  }
  return text;
}

bool isDigit(const NLPE_Context* c, char ch) {
  // The attribute bytes begin at offset 512 of charVectors, behind two blocks of 256.
  const std::uint8_t* attributes = c && c->charVectors ? c->charVectors + 2 * 256 : nullptr;
  return BB_isAttribute(SAYS_ATTR_DIGIT, attributes, static_cast<std::uint8_t>(ch)) != 0;
}

std::string digitsOf(const NLPE_Context* c, const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (isDigit(c, ch)) out += ch;
  }
  return out;
}

std::string twoDigits(const std::string& text) {
  // Two characters and the terminator.
  char out[3];
  format2Digits(text.c_str(), out);
  return out;
}

}  // namespace enu

using enu::Piece;
using enu::say;
using enu::sayOr;

namespace {

constexpr std::uint8_t kNumber = SAYS_NATURE_NUMBER;
constexpr std::uint8_t kKindAmount = 9;
constexpr std::uint8_t kKindNumber = 10;
constexpr std::uint8_t kKindSpelled = 8;
constexpr std::uint8_t kKindYear = 4;
constexpr std::uint8_t kKindPunctuation = 12;

const char* const kPlain = "P#NU#CHIFF2PL#";
const char* const kAfter = "P#NU#CHIFF2PS#";
const char* const kOrdinal = "P#NU#CHIFFORDI#";

// The digits of a number, units first: digit(i) is 0 past the end.
struct Reversed {
  // Room for twelve digits, that is four groups of three, and the terminator. "1234567" is held as
  // "7654321", so a digit's index is its power of ten.
  char text[13] = {};
  explicit Reversed(const char* digits) { sayNumRevert(digits, text); }
  // The index is checked before the text, and the terminator counts as 0. The group methods can
  // therefore ask for places a short number doesn't have.
  int digit(int i) const { return i >= 0 && i < 12 && text[i] ? text[i] - '0' : 0; }
  char at(int i) const { return static_cast<char>('0' + digit(i)); }
  int hundreds(int group) const { return digit(3 * group + 2); }
  // Group 0 is the units, 1 the thousands, 2 the millions, 3 the billions. For 1234567 group 1 has
  // hundreds 2 and pair 34, and two(1) gives "34", with its leading zero kept for the two-digit
  // keys.
  int pair(int group) const { return 10 * digit(3 * group + 1) + digit(3 * group); }
  bool zero(int group) const { return hundreds(group) == 0 && pair(group) == 0; }
  std::string two(int group) const { return std::string{at(3 * group + 1), at(3 * group)}; }
  // Some digit below the group is not 0.
  bool below(int group) const {
    for (int i = 0; i < 3 * group; ++i) {
      if (digit(i)) return true;
    }
    return false;
  }
};

struct Reader {
  X_FIFO* arena;
  NLPE_Context* c;
  DLSTTS* s;
  // 0 reads a cardinal and any other value an ordinal. Mode 2 also tries the specific scale words
  // first, and the value is handed on to creatHunOrdi and subNumOrd, which get the last three
  // digits before the general ordinal key.
  int mode;

  void key(const std::string& k) { say(c, s, k, kNumber); }

  // A group's hundreds digit and two-digit value; the value takes the form after a spoken hundreds digit.
  void hundredsAndPair(const Reversed& r, int group) {
    if (r.hundreds(group)) {
      key("P#NU#HUNDRED#" + std::string(1, r.at(3 * group + 2)));
      key(kAfter + r.two(group));
    } else {
      key(kPlain + r.two(group));
    }
  }

  // An ordinal scale word with nothing below it: the specific form of mode 2 first.
  void ordinalScale(const char* specific, const char* plain) {
    if (mode == 2) {
      sayOr(c, s, specific, plain, kNumber);
    } else {
      key(plain);
    }
  }

  // Says group 3 and its scale word. In an ordinal the scale word takes the ordinal form if all
  // lower digits are 0; otherwise the ending belongs to a later group.
  void billions(const Reversed& r) {
    if (r.zero(3)) return;
    hundredsAndPair(r, 3);
    const int v = r.pair(3);
    if (mode == 0 || r.below(3)) {
      // The singular or plural word is tried when the pair is at least 1 and a millions group
      // follows. In 2,000,000,000 the millions are zero, so the general key below is used; it also
      // serves when the voice lacks the special word.
      if (v >= 1 && !r.zero(2) && say(c, s, v == 1 ? "P#NU#BILLIONS" : "P#NU#BILLIONP", kNumber) != 0) return;
      key("P#NU#BILLION#BILLION");
    } else {
      ordinalScale("P#NU#BILLIONORDI", "P#NU#BILLORDI#BILLION");
    }
  }

  void millions(const Reversed& r) {
    if (r.zero(2)) return;
    hundredsAndPair(r, 2);
    const int m = r.pair(2);
    // 3,000,000 in an ordinal mode ends here with the ordinal scale word. With 3,000,005 the
    // cardinal word is said and the method last() puts the ending on the 5.
    if (mode != 0 && !r.below(2)) {
      ordinalScale("P#NU#MILLIONORDI", "P#NU#BILLORDI#MILLION");
    } else if (m >= 1) {
      // The choice looks at the pair alone, so 1 and 101 million both ask for the singular word
      // first. A pair of 0, as in 200 million, goes straight to the general key.
      sayOr(c, s, m == 1 ? "P#NU#MILLIONS" : "P#NU#MILLIONP", "P#NU#BILLION#MILLION", kNumber);
    } else {
      key("P#NU#BILLION#MILLION");
    }
  }

  // Unlike the higher groups, this one says nothing for a pair of 00: 200,000 gives the hundred
  // word and then the scale word.
  void thousands(const Reversed& r) {
    if (r.zero(1)) return;
    const int h = r.hundreds(1), u = r.pair(1);
    if (h) key("P#NU#HUNDRED#" + std::string(1, r.at(5)));
    if (u >= 2) {
      key((h ? kAfter : kPlain) + r.two(1));
    } else if (u == 1) {
      // A pair of exactly 1 has a key of its own in place of the two-digit form, whether or not a
      // hundred stands before it.
      key("P#NU#THOUSANDS1");
    }
    // The cardinal scale word is right for every cardinal, and for an ordinal whose last three
    // digits still follow. 5000 in mode 1 takes the ordinal word, 5001 the cardinal one.
    if (!r.zero(0) || mode == 0) {
      key("P#NU#BILLION#THOUSAND");
    } else {
      ordinalScale("P#NU#THOUSANDORDI", "P#NU#BILLORDI#THOUSAND");
    }
  }

  // Says the last three digits and, in an ordinal mode, carries the ending for the whole number
  // unless a scale word already took it.
  void last(const Reversed& r, char following) {
    const int h = r.hundreds(0), e = r.pair(0);
    const bool higher = !r.zero(1) || !r.zero(2) || !r.zero(3);
    // An ordinal that ends on a full hundred: the ending goes on the hundred word, which
    // creatHunOrdi makes from the digit.
    if (h && !e && mode != 0) {
      // Inside a longer number the one is said before the hundred, as for 1100 in mode 1; a plain
      // 100 goes straight to creatHunOrdi.
      if (h == 1 && higher) key("P#NU#HUNDRED#ONE");
      creatHunOrdi(arena, c, s, mode, r.at(2));
      return;
    }
    if (h) key("P#NU#HUNDRED#" + std::string(1, r.at(2)));
    // Nothing remains for numbers such as 300 or 2000. Going on would ask for a "00" word after a
    // number that is already complete.
    if (!e) return;
    const std::string two = r.two(0);
    // subNumOrd gets the first try at the pair, and a result above 0 means the word is made. The
    // general forms below must not follow it then, or the pair would be said twice.
    if (subNumOrd(arena, c, s, mode, two.c_str()) > 0) return;
    if (mode != 0) {
      // A joining word between the hundred and the ordinal, as in 105 in mode 1.
      if (h) say(c, s, "P#HR#MS", 0);
      key(kOrdinal + two);
      return;
    }
    // Before a vowel the plain form links on. The engine keeps the voice's list without its marker.
    const auto* vowels = reinterpret_cast<const char*>(c->natureLists[0]);
    // The test on following matters: strchr finds the terminator when asked for 0, so a number
    // with no next character would pass as standing before a vowel.
    if (vowels && following && std::strchr(vowels, following)) {
      key(kPlain + two);
      return;
    }
    bool above = false;
    // Starts at index 2, the hundreds digit. 1005 is held as "5001": index 3 is 1, so "05" takes
    // the form used after a spoken part. A lone 5 or 45 takes the plain form.
    for (int i = 2; i < 12; ++i) above = above || r.digit(i);
    key((above ? kAfter : kPlain) + two);
  }
};

// A text of zeros alone becomes empty, which MoneyInteger_enu takes as no amount to name.
std::string withoutLeadingZeros(const std::string& digits) {
  const std::size_t at = digits.find_first_not_of('0');
  return at == std::string::npos ? std::string() : digits.substr(at);
}

// True for an empty text as well, so an amount without whole digits counts as having none.
bool allZeros(const std::string& digits) { return digits.find_first_not_of('0') == std::string::npos; }

// The sign's key text: lower case except the signs written in capitals on purpose.
std::string signText(const NLPE_Context* c, const std::string& sign, bool keepSingle) {
  // Keys are case-sensitive here: with keepSingle "L" stays "L", without it the key is built from
  // the lower-case letter.
  if (sign == "DM" || (keepSingle && (sign == "L" || sign == "S" || sign == "W"))) return sign;
  return enu::lowered(c, sign);
}

std::string magnitudeText(const NLPE_Context* c, const std::string& word) {
  const std::string lower = enu::lowered(c, word);
  // A magnitude "m" becomes "mt", which keeps its key apart from that of a unit "m", since both
  // are built behind "P#CU#".
  return lower == "m" ? lower + "t" : lower;
}

// "sing" first for one, else the plain key.
void singular(NLPE_Context* c, DLSTTS* s, const std::string& key, bool one) {
  // A voice without the "sing" key returns 0 and falls through to the plain one. Any other result
  // ends the method, so two words are not made for one sign.
  if (one && say(c, s, key + "sing", 0) != 0) return;
  say(c, s, key, 0);
}

long long valueOf(const std::string& digits) {
  long long v = 0;
  // Twelve digits fit easily in a long long, so a longer text can't overflow. The text must hold
  // digits alone, as digitsOf returns; a separator would be counted as a value.
  for (char ch : digits.substr(0, 12)) v = v * 10 + (ch - '0');
  return v;
}

}  // namespace

// Reads up to twelve digits. The groups run from high to low because each word is placed after the
// one before it. The result is 0 for missing arguments and otherwise 1, even if a voice lacks some
// of the words.
int sayNumtoPho_enu(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* digitsText, char following, int mode) {
  if (!digitsText || !c || !s) return 0;
  while (*digitsText == '0') ++digitsText;
  // Zero, in any length, says nothing and still returns 1. Callers that want the zero heard say it
  // themselves, as sayNum_enu does for "$0".
  if (!*digitsText) return 1;
  const Reversed r(digitsText);
  Reader reader{arena, c, s, mode};
  reader.billions(r);
  reader.millions(r);
  reader.thousands(r);
  reader.last(r, following);
  return 1;
}

// Reads the digits after the separator in one of two ways: an amount as one number, anything else
// digit by digit. The caller says the separator and the currency words.
int DecimalPart_enu(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char*, const char* decimals, const char*,
                    char* following, const char* currency, bool money, const char*, int mode) {
  if (!c || !s || !decimals) return 1;
  // A currency, even an empty one, makes an amount.
  const bool amount = currency || money;
  const char* d = decimals;
  // Zeros in front are spelt unless a currency comes without the money flag. The cents "05" of an
  // amount are thus read as five, while the "05" of 2.05 is read zero, five.
  if (*d == '0' && (!currency || money)) {
    for (; *d == '0'; ++d) saySpellLetter(s, c, '0', false);
  }
  if (amount) {
    const NLPE_WordIn* next = s->wordInCurrent ? s->wordInCurrent->next : nullptr;
    // The first character of the next word decides whether the number links on to it. '_' stands
    // in when there is no next word, and the caller gets the same character back.
    const char q = next && next->text && next->text[0] ? next->text[0] : '_';
    if (following) *following = q;
    sayNumtoPho_enu(arena, c, s, d, q, mode);
    return 1;
  }
  // The keys hold two digits, so each digit is padded: '7' asks for "P#NU#CHIFF2PL#07".
  for (; *d; ++d) say(c, s, std::string("P#NU#CHIFF2PL#0") + *d, kNumber);
  return 1;
}

int sayFraction_enu(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = token ? token : s ? s->wordInCurrent : nullptr;
  if (!s || !c || !wi) return 1;
  const Piece numerator = enu::pieceOf(c, wi, 0);
  const Piece denominator = enu::pieceOf(c, wi, 2);
  if (!numerator.present || !denominator.present) return 0;
  const NLPE_WordIn* before = wi->previous;
  // A mixed number: in "2 1/2" the word before is a number, so a separating word comes first. The
  // sentinel at the head of the list is no word and must be ruled out.
  if (before && before != s->wordInHeader && before->wordCount > 0 && before->type == kKindNumber)
    say(c, s, "P#CU#COMA", kNumber);
  // The voice may hold the whole fraction as one word, for example under "P#FR#1/2". It is built
  // from the digits only if that key yields nothing.
  if (say(c, s, "P#FR#" + numerator.text + "/" + denominator.text, 0) != 0) return 0;
  sayNumtoPho_enu(c->layerArena, c, s, numerator.text.c_str(), 0, 0);
  // The denominator is an ordinal, and the numerator picks its mode: 1/8 reads "8" in mode 1, 3/8
  // reads it in mode 5. The comparison is with the text "1", not with its value.
  if (numerator.text == "1" || sayNumtoPho_enu(c->layerArena, c, s, denominator.text.c_str(), 0, 5) <= 0) {
    sayNumtoPho_enu(c->layerArena, c, s, denominator.text.c_str(), 0, 1);
  }
  return 0;
}

namespace {

// Digits said one by one: a zero as "P#NU#ZERO", others as single-digit words.
void zero(NLPE_Context* c, DLSTTS* s) { say(c, s, "P#NU#ZERO", SAYS_NATURE_LETTER); }
void single(NLPE_Context* c, DLSTTS* s, char d, std::uint8_t nature) {
  if (d == '0') {
    zero(c, s);
  } else {
    say(c, s, std::string("P#NU#CHIFF2PL#0") + d, nature);
  }
}
void pair(NLPE_Context* c, DLSTTS* s, char a, char b) { say(c, s, std::string("P#NU#CHIFF2PL#") + a + b, kNumber); }
void oneByOne(NLPE_Context* c, DLSTTS* s, const std::string& digits, std::uint8_t nature) {
  for (char d : digits) single(c, s, d, nature);
}
// Digits spelt: each one as the voice spells it.
void spell(NLPE_Context* c, DLSTTS* s, const std::string& digits) {
  for (char d : digits) saySpellLetter(s, c, d, false);
}

// The street-word list holds the token's text between a blank and a blank or ".".
bool streetWord(const char* list, const char* text) {
  if (!list || !text || !*text) return false;
  const std::size_t n = std::strlen(text);
  // Moves on by one character after a hit inside a longer word. With the list " street st. " and
  // the text "st", the first hit is followed by 'r' and rejected, and the later one, between a
  // blank and ".", counts.
  for (const char* at = list; (at = BB_stristr(at, text)) != nullptr; ++at) {
    const char after = at[n];
    if (at > list && at[-1] == ' ' && (after == ' ' || after == '.')) return true;
  }
  return false;
}

// Takes capitals, so the caller raises the letter first. Null means the letter is no direction,
// which NumberInit_enu uses as a test.
const char* compassWord(char letter) {
  switch (letter) {
    case 'E': return "east";
    case 'S': return "south";
    case 'N': return "north";
    case 'W': return "west";
    default: return nullptr;
  }
}

char upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; }

}  // namespace

// Reads a house number by its length, in pairs where it can: 215 as 2 and 15, 1234 as 12 and 34.
// Five digits go one by one, and longer numbers are read as a whole.
int sayNumAdress(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* digitsText) {
  if (!c || !s || !digitsText) return 0;
  const std::string d = digitsText;
  constexpr std::uint8_t kLetter = SAYS_NATURE_LETTER;
  switch (d.size()) {
    case 1:
      if (d == "0") {
        // sayNumtoPho_enu would say nothing for a lone zero.
        spell(c, s, d);
        return 1;
      }
      return sayNumtoPho_enu(arena, c, s, d.c_str(), 0, 0);
    case 2:
      if (d[0] == '0') {
        oneByOne(c, s, d, kLetter);
        return 1;
      }
      return sayNumtoPho_enu(arena, c, s, d.c_str(), 0, 0);
    case 3:
      if (d[0] != '0' && d[1] != '0') {
        single(c, s, d[0], kLetter);
        pair(c, s, d[1], d[2]);
      } else if (d[0] != '0') {
        // A zero in the middle is spoken: 305 becomes three, zero, five.
        single(c, s, d[0], kNumber);
        zero(c, s);
        single(c, s, d[2], kNumber);
      } else if (d[1] != '0') {
        zero(c, s);
        pair(c, s, d[1], d[2]);
      } else {
        zero(c, s);
        zero(c, s);
        single(c, s, d[2], kNumber);
      }
      return 1;
    case 4:
      if (d[0] != '0' && d[2] != '0') {
        pair(c, s, d[0], d[1]);
        pair(c, s, d[2], d[3]);
      } else if (d[0] != '0') {
        // The zero in the tens is spoken: 1205 becomes 12, zero, 5.
        pair(c, s, d[0], d[1]);
        zero(c, s);
        single(c, s, d[3], kLetter);
      } else if (d[2] != '0') {
        // 0512 becomes zero, 5, 12.
        zero(c, s);
        single(c, s, d[1], kLetter);
        pair(c, s, d[2], d[3]);
      } else {
        // Zeros in both the first and third place, as in 0105, leave no pair to read, so the
        // digits go one by one.
        for (char ch : d) single(c, s, ch, ch == '0' ? kLetter : kNumber);
      }
      return 1;
    case 5: oneByOne(c, s, d, kLetter); return 1;
    default: return sayNumtoPho_enu(arena, c, s, d.c_str(), 0, 0);
  }
}

// Tries the readings that depend on the surrounding words, first the house number, then the year.
// 1 means the number is said and the token's type changed; 0 leaves it to sayNum_enu. Parts are
// tested as pointers, so an absent part has to be null, not an empty text.
int NumberInit_enu(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const EnuNumberParts& p) {
  NLPE_WordIn* wi = s ? s->wordInCurrent : nullptr;
  if (!c || !s || !wi || !p.integer || !*p.integer) return 0;
  const std::string d = enu::digitsOf(c, p.integer);
  if (d.empty()) return 0;
  const bool others = p.ordinal || p.currency || p.magnitude;
  const NLPE_WordIn* next = wi->next;
  const NLPE_WordIn* previous = wi->previous != s->wordInHeader ? wi->previous : nullptr;
  auto capital = [](const NLPE_WordIn* t) { return t && t->text && t->text[0] >= 'A' && t->text[0] <= 'Z'; };
  // Cheap tests come before the search through the street words: at most five digits, a next word,
  // and a capital on either side or a number after it.
  if (d.size() <= 5 && (wi->type == kKindAmount || wi->type == kKindNumber) && next &&
      (capital(next) || next->type == kKindNumber || capital(previous)) && !p.decimals && !others && c->addressList) {
    const char letter = p.unit ? upper(p.unit[0]) : 0;
    // A unit is allowed with a house number if its first letter is a direction, as in "12 N".
    // Other units end the attempt here; the year below takes no unit either.
    if (p.unit && !compassWord(letter)) return 0;
    const NLPE_WordIn* t = previous ? previous : wi;
    bool matched = false;
    // Looks at six words at most, beginning one before the number where there is one. Punctuation
    // can't match but uses up a step.
    for (int i = 0; t && i < 6 && !matched; ++i, t = t->next) {
      matched = t->type != kKindPunctuation && streetWord(c->addressList, t->text);
    }
    if (matched) {
      sayNumAdress(arena, c, s, d.c_str());
      if (p.unit) say(c, s, compassWord(letter), 0);
      wi->type = kKindSpelled;
      return 1;
    }
  }
  // 1987 or 2010 standing alone is read as a year, 3500 is not. The value 4 sets none of the
  // suffix bits that sayYear_enu tests.
  if (d.size() == 4 && (d[0] == '1' || d[0] == '2') && !p.decimals && !p.unit && !others) {
    sayYear_enu(s, c, d.c_str(), 4);
    wi->type = kKindYear;
    return 1;
  }
  return 0;
}

// Says what follows the whole part of an amount: the magnitude, a linking word for round large
// sums, then the currency. The reversed digits serve for the test of roundness, the plain ones for
// the singular.
int MoneyInteger_enu(X_FIFO*, NLPE_Context* c, DLSTTS* s, const char* integer, const char* reversed,
                     const char* decimals, const char* magnitude, const char* currency) {
  if (!c || !s) return 1;
  auto digit = [&](int i) { return reversed && i < static_cast<int>(std::strlen(reversed)) ? reversed[i] - '0' : 0; };
  auto whole = [&](int from) {
    bool above = false, below = false;
    // True if some digit at or above the place is not 0 and all lower ones are. 5,000,000 passes
    // for place 6; 5,000,001 does not.
    for (int i = 0; i < 12; ++i) (i >= from ? above : below) |= digit(i) != 0;
    return above && !below;
  };
  const bool noCents = !decimals || valueOf(decimals) == 0;
  if ((magnitude || whole(6) || whole(9)) && noCents) {
    if (magnitude) say(c, s, "P#CU#" + magnitudeText(c, magnitude), 0);
    say(c, s, "P#CU#de", 0);
  }
  // Without whole units there is no currency word here: for "$0.50" the text arrives empty and the
  // cents bring their own word.
  if (!integer || !*integer) return 1;
  // A magnitude rules out the singular, so "$1 million" takes the plain currency key although the
  // figure is 1.
  singular(c, s, "P#CU#" + signText(c, currency ? currency : "", true), valueOf(integer) == 1 && !magnitude);
  return 1;
}

int MoneyDecimalPart_enu(X_FIFO*, NLPE_Context* c, DLSTTS* s, const char*, const char*, const char* decimals,
                         const char* magnitude, const char* currency) {
  if (!c || !s) return 1;
  const std::string sign = currency ? currency : "";
  // With a magnitude the decimals are part of the figure, not cents: after "$1.5" come the
  // magnitude and then the whole currency.
  if (magnitude) {
    say(c, s, "P#CU#" + magnitudeText(c, magnitude), 0);
    say(c, s, "P#CU#" + signText(c, sign, true), 0);
    return 1;
  }
  // The "#C" ending selects the word for the smaller coin, singular for a value of 1, as in
  // "$2.01".
  singular(c, s, "P#CU#" + signText(c, sign, false) + "#C", decimals && valueOf(decimals) == 1);
  return 1;
}

// Puts a number together in speaking order: whole part, its currency or unit, separator, decimals,
// then the words that had to wait for the decimals. It works on digits alone, so grouping signs in
// the parts have no effect.
int sayNum_enu(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const EnuNumberParts& p) {
  if (!c || !s) return 0;
  const std::string integer = p.integer ? enu::digitsOf(c, p.integer) : std::string();
  std::string decimals = p.decimals ? enu::digitsOf(c, p.decimals) : std::string();
  const bool hasInteger = p.integer && !integer.empty();
  const bool hasDecimals = p.decimals && !decimals.empty();
  bool hasCurrency = p.currency != nullptr;
  std::string currency = p.currency ? p.currency : "";
  // These signs share the currency slot but mark a number, so their word comes before the figure
  // and the text is cleared to keep it from being said again.
  const bool numberSign = hasCurrency && (currency == "#" || currency == "N." || currency == "n." ||
                                          currency == "Nn." || currency == "nn.");
  if (numberSign) {
    say(c, s, "P#CU#" + currency, 0);
    currency.clear();
  }
  const bool magnitude = p.magnitude != nullptr;
  // An amount of nothing at all is still said: zero and its currency ("$0", "$0.00", "0 $").
  const bool zeroAmount = hasCurrency && !numberSign && allZeros(integer) && (!hasDecimals || allZeros(decimals));
  if (hasInteger) {
    const int mode = p.ordinal ? 1 : 0;
    // An amount of no dollars says none, but the number a number sign marks is said whatever it is ("#0").
    if (zeroAmount) {
      spell(c, s, "0");
    } else if (!hasCurrency || numberSign || integer != "0") {
      // Leading zeros are heard: "007" is spelt digit by digit, since sayNumtoPho_enu would drop
      // them.
      if (integer[0] == '0') {
        spell(c, s, integer);
      } else {
        sayNumtoPho_enu(arena, c, s, integer.c_str(), p.following, mode);
      }
    }
    // The currency follows the whole part unless a magnitude and decimals other than zero are
    // still to come. "$1.5 million" waits for MoneyDecimalPart_enu.
    if (hasCurrency && (!magnitude || !hasDecimals || valueOf(decimals) == 0)) {
      const std::string stripped = zeroAmount ? std::string("0") : withoutLeadingZeros(integer);
      char reversed[13] = {};
      sayNumRevert(stripped.c_str(), reversed);
      MoneyInteger_enu(arena, c, s, stripped.c_str(), reversed, hasDecimals ? decimals.c_str() : nullptr, p.magnitude,
                       currency.c_str());
    } else if (p.unit) {
      if (hasDecimals) {
        // The unit word follows the decimals.
      } else {
        singular(c, s, "P#CU#" + enu::lowered(c, p.unit), valueOf(integer) == 1 && !magnitude);
        return 1;
      }
    }
  }
  if (!hasDecimals) return 1;
  bool separatorWords = true;
  if (valueOf(decimals) == 0 && hasInteger) {
    // "$5.00" is complete once the dollars are said. Without a currency, "5.0" goes on and its
    // zero is spoken.
    if (hasCurrency) return 1;
  } else if (hasCurrency && !magnitude) {
    // The joining word needs dollars before it, so "$0.50" goes straight to the cents.
    if (!allZeros(integer)) say(c, s, "P#CU#COMA", 39);
    // One digit after the point means tens of cents: "$2.5" becomes "50", not 5.
    if (decimals.size() == 1) decimals += '0';
    lang::spellZerosPastCents(c, s, true, decimals);
    separatorWords = false;
  }
  if (separatorWords) {
    if (p.separator == '.') {
      // The specific word is tried first, then the general decimal word for voices without it. A
      // separator of 0 says nothing.
      if (say(c, s, "P#NU#POINT", kNumber) == 0) say(c, s, "P#DECIMAL", 39);
    } else if (p.separator == ',') {
      sayOr(c, s, "P#NU#COMA", "P#DECIMAL", 39);
    } else if (p.separator) {
      say(c, s, "P#DECIMAL", 39);
    }
  }
  // A copy, because DecimalPart_enu writes the next word's first character through the pointer.
  char following = p.following;
  DecimalPart_enu(arena, c, s, integer.c_str(), decimals.c_str(), decimals.c_str(), &following,
                  hasCurrency ? currency.c_str() : nullptr, false, p.further, 0);
  if (hasCurrency) {
    char reversed[13] = {};
    sayNumRevert(decimals.c_str(), reversed);
    MoneyDecimalPart_enu(arena, c, s, integer.c_str(), reversed, decimals.c_str(), p.magnitude, currency.c_str());
  } else if (p.unit) {
    say(c, s, "P#CU#" + enu::lowered(c, p.unit), 0);
  }
  return 1;
}

// Collects the parts of a number token, settles its separator, type and sign, and then lets
// NumberInit_enu try before sayNum_enu reads it. The parts sit at the even entries 0 to 12 of the
// kind list.
int sayNumber_enu(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = token ? token : s ? s->wordInCurrent : nullptr;
  if (!s || !c || !wi) return 1;
  Piece pieces[7];
  for (int k = 0; k < 7; ++k) pieces[k] = enu::pieceOf(c, wi, 2 * k);
  EnuNumberParts p;
  p.integer = pieces[0].c_str();
  p.decimals = pieces[1].c_str();
  p.ordinal = pieces[2].c_str();
  p.currency = pieces[3].c_str();
  p.unit = pieces[4].c_str();
  p.magnitude = pieces[5].c_str();
  p.further = pieces[6].c_str();
  // The separator: the character before the decimals, else the nearest "," or "." before them.
  if (pieces[1].present && c->layers && c->layers[1]) {
    const auto* chunk = reinterpret_cast<const char*>(c->layers[1]);
    // Searches backwards from the decimals and stops at the first hit, so in "1,234.56" the point
    // is found before the grouping comma. The search stays inside the token.
    for (std::int32_t at = pieces[1].start - 1; at >= wi->first && at >= 1; --at) {
      if (chunk[at] == ',' || chunk[at] == '.') {
        p.separator = chunk[at];
        break;
      }
    }
  }
  p.following = wi->next && wi->next->text ? wi->next->text[0] : 0;
  // Must be set before NumberInit_enu, which reads the type and may replace it.
  if (pieces[3].present) wi->type = kKindAmount;
  // The minus goes first because the words are made in speaking order.
  if (lang::minusBeforeFigure(wi->text) && (pieces[3].present || pieces[4].present)) say(c, s, "P#CU#MINUS", kNumber);
  if (!NumberInit_enu(c->layerArena, c, s, p)) sayNum_enu(c->layerArena, c, s, p);
  return 0;
}

}  // namespace speech
