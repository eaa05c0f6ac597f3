#pragma once
// The reader of a time of day or a range of two ("10:15", "10-12:30", "10:15:30-12"): noon and midnight
// for a lone time on the hour, the start's hour, each end's own minutes and seconds, the hyphen and the
// end's hour. How an hour, minutes and seconds sound is the module's.
#include <functional>
#include <string>

#include "lang/common/Piece.h"
#include "lang/common/Range.h"
#include "lang/common/SayKey.h"

namespace speech::lang {

// A time token's pieces: hours, minutes and seconds at entries 0 to 2, three qualifiers at 3 to 5, and a
// range's end hour and minutes, entries 0 and 1 matched again.
struct ClockPieces {
  Piece hours, minutes, seconds;
  Piece qualifiers[3];
  Piece hours2, minutes2;
  TimeEnds ends;
  bool qualified() const { return qualifiers[0].present || qualifiers[1].present || qualifiers[2].present; }
};
ClockPieces clockPieces(NLPE_Context* context, const NLPE_WordIn* token);

struct ClockRules {
  // A field's text as two digits.
  std::function<std::string(const std::string& text)> two;
  // The start's hour (two digits, and its value).
  std::function<void(const std::string& hh, long hour)> hour;
  // Minutes (absent or not) and seconds after the hour of the given value.
  std::function<void(long hour, const Piece& minutes, const Piece& seconds)> seconds;
  // An end's own minutes, two digits, said after its own hour.
  std::function<void(const std::string& minutes)> ownMinutes;
  // The minutes of a time without seconds whose ends do not read their own: the start's value and two
  // digits, and the end's minutes where the range has them.
  std::function<void(long value, const std::string& mm, const Piece& minutes2)> minutes;
};

// Says the time by the rules. True when noon or midnight said it whole: nothing more follows.
bool sayClock(NLPE_Context* context, DLSTTS* dlstts, const ClockPieces& time, const ClockRules& rules);

}  // namespace speech::lang
