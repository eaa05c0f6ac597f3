/*
 * Small steps that readers combine to build keys and say them: text is mapped or padded into the
 * spelling a key uses, then said through the voice. The text helpers work on copies and leave
 * their input alone, while the saying helpers add words through the context and DLSTTS they are
 * given. Date items and fractions are assembled here from pieces the caller has already cut.
 */
#include "lang/common/Frames.h"

#include <cstring>
#include <optional>

#include "core/support/BBANSI.h"
#include "lang/common/KeyReader.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech::lang {

void pauseItem(NLPE_Context* c, DLSTTS* s) { saySpellLetter(s, c, 0, true); }

void spellZero(NLPE_Context* c, DLSTTS* s) { saySpellLetter(s, c, '0', false); }

std::string caseMapped(const NLPE_Context* c, const std::string& text) {
  std::string out = text;
  if (c && c->charVectors && !out.empty()) BB_convertZstring(c->charVectors, out.data());
  return out;
}

std::string translatedKeeping(const NLPE_Context* c, const std::string& text) {
  std::string out = text;
  if (c && c->charVectors) {
    for (char& ch : out) {
      // The unsigned cast keeps the index in range for characters above 127, which are negative
      // where char is signed.
      const std::uint8_t m = c->charVectors[static_cast<std::uint8_t>(ch)];
      if (m) ch = static_cast<char>(m);
    }
  }
  return out;
}

std::string currencyWord(const NLPE_Context* c, const std::string& currency, bool minorUnit) {
  // "L", "S" and "W" keep their case only as main units; as minor units they go through the case
  // table, and "DM" is kept in both.
  const bool keep = minorUnit ? currency == "DM" : among(currency, {"DM", "L", "S", "W"});
  return keep ? currency : caseMapped(c, currency);
}

std::string two(const std::string& text) {
  char out[3];
  format2Digits(text.c_str(), out);
  return out;
}

char following(const NLPE_WordIn* wi) {
  const NLPE_WordIn* next = wi ? wi->next : nullptr;
  // An empty next text gives '_' too, so the result is never a null character.
  return next && next->text && next->text[0] ? next->text[0] : '_';
}

NLPE_Word* lastWord(DLSTTS* s) {
  NLPE_Word* w = s ? s->wordCurrent : nullptr;
  // The header only marks the start of the word list, so a cursor resting on it means there is no
  // word yet.
  return w && w != s->wordHeader && w->text && w->text[0] ? w : nullptr;
}

bool equalsNoCase(const std::string& a, const char* b) { return BBANSI_stricmp(a.c_str(), b) == 0; }

bool among(const std::string& text, std::initializer_list<const char*> values) {
  for (const char* v : values) {
    if (text == v) return true;
  }
  return false;
}

void sayDigits(NLPE_Context* c, DLSTTS* s, const std::string& digitText) {
  for (char d : digitText) {
    if (d == '0') {
      say(c, s, "P#NU#ZERO");
    } else {
      // Whatever is not '0' is appended to the key unchecked, so the caller passes digits only:
      // "305" asks for "#03", the zero key, then "#05".
      say(c, s, std::string("P#NU#CHIFF2PL#0") + d);
    }
  }
}

bool fractionByKey(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, const Piece& numerator, const Piece& denominator) {
  const NLPE_WordIn* before = wi->previous && wi->previous != s->wordInHeader ? wi->previous : nullptr;
  // The comma is said before the fraction's key is tried, so a reader that gets false must not say
  // it again.
  if (before && before->firstWord && before->type == 10) say(c, s, "P#CU#COMA");
  return say(c, s, "P#FR#" + numerator.text + "/" + denominator.text);
}

void dateItems(NLPE_Context* c, DLSTTS* s, const char* order, const std::string& day, const std::string& weekday,
               const std::string& secondDay, const std::string& w3, const std::string& w4, const std::string& w5) {
  // Order "102" gives weekday, day, then the hyphen word and second day. Only days are padded;
  // weekday and names enter the key as given, so the caller sets their case. A null order says
  // nothing.
  for (const char* o = order; o && *o; ++o) {
    switch (*o) {
      case '0':
        if (!day.empty()) say(c, s, "P#DA#DAY#" + two(day));
        break;
      case '1':
        if (!weekday.empty()) say(c, s, "P#DA#" + weekday);
        break;
      case '2':
        if (!secondDay.empty()) {
          say(c, s, "P#DA#HYPHENDAY");
          say(c, s, "P#DA#DAY#" + two(secondDay));
        }
        break;
      case '3':
      case '4':
      case '5': {
        const std::string& w = *o == '3' ? w3 : *o == '4' ? w4 : w5;
        if (!w.empty()) say(c, s, "P#DA#" + w);
        break;
      }
      default: break;
    }
  }
}

}  // namespace speech::lang
