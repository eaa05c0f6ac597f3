/*
 * Gathers the parts of a telephone token and says them in order: prefix, number, suffix,
 * extension. The sounds come from a PhoneRules table, which the builders here fill in part and the
 * caller completes; an unset rule mostly falls back to a default. sayRunAsNumber always returns
 * true, so it can serve as the body of a group rule.
 */
#include "lang/common/PhoneReader.h"

#include <utility>

#include "lang/common/Frames.h"
#include "lang/common/KeyReader.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/SayKey.h"

namespace speech::lang {

PhoneParts phoneParts(NLPE_Context* c, const NLPE_WordIn* wi, int step) {
  return {piece(c, wi, 0), piece(c, wi, step), piece(c, wi, 2 * step), piece(c, wi, 3 * step)};
}

PhoneParts phonePartsOrNumber(NLPE_Context* c, const NLPE_WordIn* wi) {
  PhoneParts parts;
  if (wi->match) {
    parts = {pieceAt(c, wi, 0), pieceAt(c, wi, 1), pieceAt(c, wi, 2), pieceAt(c, wi, 3)};
  } else {
    // The end stays 0 here; readTelephone uses the text alone.
    parts.number = {true, wi->text, wi->first, 0};
  }
  return parts;
}

// The group rule is left empty and readTelephone calls it without a test, so the caller must set
// it before a number with digits is read.
PhoneRules translatedPhoneRules(NLPE_Context* c, DLSTTS* s) {
  PhoneRules rules;
  rules.prefixWord = rules.suffixWord = [c](const std::string& text) { return lowered(c, text); };
  rules.digit = [c](char ch) { return isDigit(c, ch); };
  rules.pause = [c, s] { pauseWord(c, s); };
  return rules;
}

int readTelephone(NLPE_Context* c, DLSTTS* s, const PhoneParts& parts, const PhoneRules& rules) {
  const auto pause = [&] {
    if (rules.pause) {
      rules.pause();
    } else {
      pauseItem(c, s);
    }
  };
  const auto word = [](const std::function<std::string(const std::string&)>& map, const std::string& text) {
    return map ? map(text) : text;
  };
  bool prefixed = false;
  if (parts.prefix.present) {
    const bool said = say(c, s, "P#TEL#" + word(rules.prefixWord, parts.prefix.text), rules.nature);
    // By default a prefix the voice lacks still brings the pause before "+".
    prefixed = rules.plusPauseAfterSaidPrefix ? said : true;
  }
  PhoneGroup group;
  const std::string& text = parts.number.text;
  // The extra step at text.size() yields a NUL, which closes a run that ends the number. "+33 1"
  // gives "33" with end 3 and afterPlus set, then "1" with end 5.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char ch = i < text.size() ? text[i] : 0;
    if (ch && (rules.digit ? rules.digit(ch) : ch >= '0' && ch <= '9')) {
      group.digits += ch;
      continue;
    }
    if (!group.digits.empty()) {
      group.end = i;
      if (!rules.group(group) && rules.number) {
        pause();
        rules.number(group.digits);
      }
      group.digits.clear();
      group.afterPlus = false;
    }
    // This comes after the run is closed, because closing clears afterPlus; the mark thus belongs
    // to the next run.
    if (ch == '+') {
      if (prefixed) pause();
      say(c, s, "P#TEL#+", rules.nature);
      group.afterPlus = true;
    }
  }
  if (parts.suffix.present) say(c, s, "P#TEL#" + word(rules.suffixWord, parts.suffix.text), rules.nature);
  if (parts.extension.present) {
    pause();
    if (rules.extension) {
      rules.extension(parts.extension.text);
    } else {
      sayDigits(c, s, digitsOnly(c, parts.extension.text));
    }
  }
  return 0;
}

// The word rules keep the context pointer, so the context must outlive the rules.
PhoneRules caseMappedPhoneRules(NLPE_Context* c, std::function<bool(const PhoneGroup&)> group,
                                std::function<void(char)> digit) {
  PhoneRules rules;
  rules.prefixWord = rules.suffixWord = [c](const std::string& text) { return caseMapped(c, text); };
  rules.group = std::move(group);
  rules.extension = [digit = std::move(digit)](const std::string& text) {
    for (const char d : text)
      if (d >= '0' && d <= '9') digit(d);
  };
  return rules;
}

bool sayRunAsNumber(NLPE_Context* c, DLSTTS* s, const std::string& digits, std::size_t longestNumber,
                    const std::string& digitKey, const std::function<void(const std::string&)>& number) {
  pauseItem(c, s);
  const auto digit = [&](char d) { say(c, s, d == '0' ? std::string("P#NU#ZERO") : digitKey + '0' + d, kNumberWord); };
  if (digits.size() > longestNumber) {
    for (const char d : digits) digit(d);
    return true;
  }
  std::size_t z = 0;
  // With longestNumber at 3, "007" says two zeros and hands on "7"; "000" says three zeros and
  // number is not called.
  for (; z < digits.size() && digits[z] == '0'; ++z) digit('0');
  if (z < digits.size()) number(digits.substr(z));
  return true;
}

}  // namespace speech::lang
