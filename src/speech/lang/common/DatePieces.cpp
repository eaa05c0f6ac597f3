/*
 * Collects the parts of a date token into DatePieces and speaks chosen parts in an order given as
 * a string of digits. datePieces reads fixed entries of the token, twoDigitMonth normalises the
 * month's text, and sayDateItems builds the keys and passes them to a KeyReader with the natures
 * set in the rules.
 */
#include "lang/common/DatePieces.h"

#include "lang/common/KeyReader.h"
#include "nlp/nlpe/Says.h"

namespace speech::lang {

DatePieces datePieces(NLPE_Context* c, const NLPE_WordIn* wi) {
  const auto at = [&](int entry) { return pieceAt(c, wi, entry, false, Unmatched::WholeChunk); };
  DatePieces d;
  d.day = at(0);
  d.weekday = at(2);
  d.month = at(4);
  d.monthName = at(6);
  d.secondName = at(18);
  d.before = at(24);
  d.era = at(26);
  d.rangeFrom = at(12);
  d.year = at(8);
  // Year and range end each have two possible entries; the second is tried only when the first is
  // absent.
  if (!d.year.present) d.year = at(10);
  d.secondDay = pieceAt(c, wi, 0, true);
  d.secondMonth = pieceAt(c, wi, 4, true);
  d.rangeTo = at(14);
  if (!d.rangeTo.present) d.rangeTo = at(16);
  return d;
}

std::string twoDigitMonth(NLPE_Context* c, const DatePieces& d) {
  char out[3] = {};
  // The month is read as a Roman numeral only when an era is present with neither day nor weekday.
  if (d.era.present && !d.day.present && !d.weekday.present) {
    format2DigitsRoman(d.month.text.c_str(), out);
  } else {
    format2Digits(digitsOnly(c, d.month.text).c_str(), out);
  }
  return out;
}

void sayDateItems(KeyReader& r, const char* order, const Piece& day, const Piece& weekday, const Piece& secondDay,
                  const Piece* const names[3], const DateItemRules& rules) {
  const auto word = [&](const std::string& text) { return rules.word ? rules.word(text) : text; };
  const auto dayKey = [&](const Piece& p) { return "P#DA#DAY#" + format2(r.digitsOnly(p.text)); };
  // Order "140" says the weekday, then names[1], then the day. Absent pieces, null names and other
  // characters are skipped.
  for (const char* o = order; *o; ++o) {
    if (*o == '0' && day.present) r.say(dayKey(day), rules.dayNature);
    if (*o == '1' && weekday.present) r.say("P#DA#" + word(weekday.text), rules.weekdayNature);
    if (*o == '2' && secondDay.present) {
      r.say("P#DA#HYPHENDAY", 0);
      r.say(dayKey(secondDay), rules.dayNature);
    }
    if (*o >= '3' && *o <= '5') {
      const Piece* n = names[*o - '3'];
      if (!n || !n->present) continue;
      const std::string w = word(n->text);
      r.say(*o == '4' && rules.monthNameKey ? rules.monthNameKey(w) : "P#DA#" + w, rules.nameNature);
    }
  }
}

}  // namespace speech::lang
