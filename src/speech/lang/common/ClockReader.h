#pragma once
// The reader of a time of day or a range of two ("10:15", "10-12:30", "10:15:30-12"): noon and midnight
// for a lone time on the hour, the start's hour, each end's own minutes and seconds, the hyphen and the
// end's hour. How an hour, minutes and seconds sound is the module's.
#include <cstdint>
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

// The frame for a module whose time pieces lie otherwise: the leading word, noon or midnight for a lone
// full hour, the hour, the minutes and seconds after each end's own hour or once after the last hour, and
// the day mark, each key and step given by the module.
struct ClockFrame {
  std::string leadKey;  // said first; none when empty
  bool hour = false;    // the time has its hour, said by hourKey
  std::string hourKey;
  std::int64_t hourValue = 0;
  bool lone = false;                  // a full hour without a range's end: noon or midnight may stand for the time
  bool noon = true;                   // noon may (no word with the time asks otherwise)
  bool apart = false;                 // each end says its own minutes and seconds after its own hour
  std::string endHourKey;             // the range's end hour after "P#HR#HYPHEN"; none when empty
  std::function<void(bool end)> own;  // the start's (false) or the end's (true) minutes and seconds
  std::function<void()> rest;         // the time's minutes and seconds said once, after the last hour
  std::string markKey;                // the day mark last; none when empty
};

// Says the time by the frame; true when noon or midnight stood for it, nothing else being said then.
bool sayClockFrame(NLPE_Context* context, DLSTTS* dlstts, const ClockFrame& clock);

// The day mark written with a time: "P#HR#" + "am" and/or "pm"; empty without one.
std::string dayMarkKey(bool am, bool pm);

// The minutes of a time: "P#HR#HM" when the link's value is not zero, else "P#HR#HM0", then the minutes'
// "P#TI#MIN" key (of the given nature) and "P#HR#MINUTES".
void sayClockMinutes(NLPE_Context* context, DLSTTS* dlstts, std::int64_t linkValue, const std::string& minutes,
                     std::uint8_t nature);

}  // namespace speech::lang
