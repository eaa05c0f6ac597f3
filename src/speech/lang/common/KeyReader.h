#pragma once
// What the number, time and date readers built as one object share (KeyReader: words made from keys
// and spelled letters, counted), and the small helpers around it: two-digit forms, time fields,
// fractions, the pause word.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/support/BBANSI.h"
#include "lang/common/Piece.h"
#include "lang/common/SayKey.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech::lang {

// Through the voice's translation table.
inline std::string lowered(const NLPE_Context* c, const std::string& text) {
  std::string out = text;
  if (c && c->charVectors && !out.empty()) BB_convertZstring(c->charVectors, out.data());
  return out;
}

inline std::string format2(const std::string& text) {
  char out[3];
  format2Digits(text.c_str(), out);
  return out;
}

inline bool oneOf(const std::string& text, std::initializer_list<const char*> set) {
  for (const char* x : set) {
    if (text == x) return true;
  }
  return false;
}

// The value of the text's ASCII digits, as far as it stays within a few hundred thousand.
inline int intOf(const std::string& text) {
  int v = 0;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') v = v * 10 + (ch - '0');
    if (v > 100000) break;
  }
  return v;
}

// The key with "sing" appended first when asked, then the plain key.
inline int makeSingular(NLPE_Context* c, DLSTTS* s, const std::string& key, bool singular, std::uint8_t nature) {
  if (singular && make(c, s, key + "sing", nature) > 0) return 1;
  return make(c, s, key, nature);
}

// A word with the pause transcription after the word cursor.
inline void pauseWord(NLPE_Context* c, DLSTTS* s) {
  std::uint16_t pause[2];
  pauseTranscription_gen(c, pause);
  NLPE_Word* after = s->wordCurrent ? s->wordCurrent : s->wordHeader;
  NLPE_WordIn* wi = s->wordInCurrent != s->wordInHeader ? s->wordInCurrent : nullptr;
  NLPE_Word* w = Insert_NewWordEx(c, c->layerArena, after, nullptr, nullptr, wi, 0, 0, SAYS_TYPE_LETTER, 0, pause, "~");
  if (w) s->wordCurrent = w;
}

// The given token, else the one at the word-in cursor.
inline NLPE_WordIn* tokenOf(DLSTTS* s, NLPE_WordIn* wi) {
  if (wi) return wi;
  return s && s->wordInCurrent != s->wordInHeader ? s->wordInCurrent : nullptr;
}

inline char firstOfNext(const NLPE_WordIn* wi) {
  const NLPE_WordIn* next = wi ? wi->next : nullptr;
  return next && next->text ? next->text[0] : 0;
}

// The token a reader works on (the given one, else the one at the word-in cursor), or null when it cannot:
// no token, no text, or no chunk to cut its pieces from.
inline NLPE_WordIn* readyToken(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  wi = tokenOf(s, wi);
  return s && c && wi && wi->text && c->layers ? wi : nullptr;
}

// A says routine's frame: a reader of the token (the given one, else the one at the word-in cursor) runs
// its step; 1 when there is no token it can read.
template <class Reader>
int readToken(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token, int (Reader::*step)()) {
  NLPE_WordIn* wi = readyToken(s, c, token);
  if (!wi) return 1;
  Reader r{c, s, wi};
  return (r.*step)();
}

// A field of a time: its digits as two, and their value.
struct TimeField {
  bool present = false;
  std::string text;  // two digits
  std::int64_t value = 0;
};

inline TimeField timeField(const NLPE_Context* c, const Piece& p) {
  TimeField f;
  if (!p.present) return f;
  const std::string d = digitsOnly(c, p.text);
  f = {true, format2(d), valueOf(d)};
  return f;
}

struct FractionText {
  std::string numerator, denominator;  // digits only; either may be empty
};

// The fraction's numerator and denominator: sub-match entries 0 and 1, or the text either side of "/".
inline FractionText fractionOf(NLPE_Context* c, const NLPE_WordIn* wi) {
  FractionText f;
  if (wi->match) {
    f.numerator = pieceAt(c, wi, 0).text;
    f.denominator = pieceAt(c, wi, 1).text;
  } else if (const char* slash = std::strchr(wi->text, '/')) {
    f.numerator = std::string(wi->text, static_cast<std::size_t>(slash - wi->text));
    f.denominator = slash + 1;
  }
  f.numerator = digitsOnly(c, f.numerator);
  f.denominator = digitsOnly(c, f.denominator);
  return f;
}

// The token before was a number that made words: the fraction is the rest of a mixed number.
inline bool afterWholeNumber(const DLSTTS* s, const NLPE_WordIn* wi) {
  const NLPE_WordIn* previous = wi->previous;
  return previous && previous != s->wordInHeader && previous->wordCount && previous->type == 10;
}

// Tens and units of a reversed digit string, "0" where it has no such digit.
inline std::string tuOf(const char* rev, int tens, int units) {
  const auto n = static_cast<int>(std::strlen(rev));
  const char out[3] = {tens < n ? rev[tens] : '0', units < n ? rev[units] : '0', 0};
  return out;
}

inline bool contains(const std::uint8_t* list, char ch) {
  return list && ch && std::strchr(reinterpret_cast<const char*>(list), ch);
}

// What the number, time and date readers built as one object share: words made from "P#" keys and
// spelled letters, counted as they are made.
struct KeyReader {
  NLPE_Context* c;
  DLSTTS* s;
  NLPE_WordIn* wi;
  int made = 0;

  bool count(int result) {
    made += result > 0;
    return result > 0;
  }
  bool say(const std::string& key, std::uint8_t nature) { return count(make(c, s, key, nature)); }
  // The first key the voice has.
  bool sayFirst(std::initializer_list<std::string> keys, std::uint8_t nature) {
    return count(lang::sayFirst(c, s, keys, nature) ? 1 : 0);
  }
  // say for the shared readers, counting what they make.
  KeySayer sayer() {
    return [this](const std::string& key, std::uint8_t nature) { return say(key, nature) ? 1 : 0; };
  }
  void spell(char ch) { count(saySpellLetter(s, c, ch, false)); }
  // Digit by digit: "0" as "P#NU#ZERO", the others as their number word; other characters are skipped.
  void sayDigitsAlone(const std::string& text, std::uint8_t nature) {
    for (char ch : text) {
      if (ch == '0') {
        say("P#NU#ZERO", nature);
      } else if (ch >= '1' && ch <= '9') {
        say(std::string("P#NU#CHIFF2PL#0") + ch, nature);
      }
    }
  }
  void pause() { saySpellLetter(s, c, 0, true); }
  // The text as the number readers take it, through the voice's number preparation.
  std::string digitsOnly(const std::string& t) const { return lang::digitsOnly(c, t); }
  const char* nextText() const { return wi->next && wi->next->text ? wi->next->text : nullptr; }
  char nextFirst() const {
    const char* t = nextText();
    return t ? t[0] : 0;
  }
};

}  // namespace speech::lang
