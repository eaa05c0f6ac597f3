#pragma once
// What the time readers of the modules share beyond the pieces of a time: the one key of a time's
// morning and afternoon marks.
#include <string>

namespace speech::lang {

// "P#HR#" + the afternoon's part of the day + "am" and/or "pm". The part is "night#" for hours 8 to 12,
// else "afternoon#"; when a range's end hour decides (endHour >= 0), one outside 1 to 12 is "spell#".
// Empty without a mark.
std::string dayPartKey(bool morning, bool afternoon, int hour, int endHour);

}  // namespace speech::lang
