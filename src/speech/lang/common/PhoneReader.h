#pragma once
// The telephone reader of every module: the word before the number, the number's runs of digits each
// closed by any other character (a "+" says its own key, after a pause when a word came before), the
// word after and the extension. How a run, the pause and the extension sound is the module's table.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "lang/common/Piece.h"

namespace speech {

struct NLPE_Context;
struct DLSTTS;
struct NLPE_WordIn;

namespace lang {

// A closed run of digits of the number.
struct PhoneGroup {
  std::string digits;
  std::size_t end = 0;     // the position in the number just past the run
  bool afterPlus = false;  // a "+" came since the run before: a country code
};

struct PhoneParts {
  Piece prefix, number, suffix, extension;
};
// The parts at entries 0, step, 2 step and 3 step of the token's match list; without recorded pieces
// the whole token is the first.
PhoneParts phoneParts(NLPE_Context* context, const NLPE_WordIn* token, int step);

struct PhoneRules {
  // The word before and the word after as their "P#TEL#" key takes them; the text as it is without one.
  std::function<std::string(const std::string&)> prefixWord, suffixWord;
  // A digit of the number; an ASCII digit without one.
  std::function<bool(char)> digit;
  std::function<void()> pause;  // the pause item without one
  // A run of digits: true when said; a run it refuses is said after a pause as a number.
  std::function<bool(const PhoneGroup&)> group;
  std::function<void(const std::string& digits)> number;
  // The extension's text, said after a pause; its digits one by one without one.
  std::function<void(const std::string&)> extension;
  std::uint8_t nature = 0;  // of the "P#TEL#" words
  // The pause before "+" only when the voice had the word before, not merely when the token had one.
  bool plusPauseAfterSaidPrefix = false;
};

// The parts at entries 0 to 3, or, for a token without recorded pieces, its text alone as the number.
PhoneParts phonePartsOrNumber(NLPE_Context* context, const NLPE_WordIn* token);
// Rules with the words through the voice's translation table, its digits and the pause word.
PhoneRules translatedPhoneRules(NLPE_Context* context, DLSTTS* dlstts);

// Says the parts by the rules; returns 0 (said).
int readTelephone(NLPE_Context* context, DLSTTS* dlstts, const PhoneParts& parts, const PhoneRules& rules);

// Rules with the words before and after through the voice's case table, each run to `group`, and the
// extension's ASCII digits one by one to `digit`.
PhoneRules caseMappedPhoneRules(NLPE_Context* context, std::function<bool(const PhoneGroup&)> group,
                                std::function<void(char)> digit);

// A run after a pause: one of up to `longestNumber` digits as a number (`number`) after its leading
// zeros, a longer one digit by digit; a zero as "P#NU#ZERO", another digit as `digitKey` + "0" + the digit
// (number words both). True (said).
bool sayRunAsNumber(NLPE_Context* context, DLSTTS* dlstts, const std::string& digits, std::size_t longestNumber,
                    const std::string& digitKey, const std::function<void(const std::string&)>& number);

}  // namespace lang
}  // namespace speech
