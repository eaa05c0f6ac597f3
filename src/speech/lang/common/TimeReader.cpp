/*
 * Appends the parts of the key in a fixed order, so both marks with hour 9 and no end hour give
 * "P#HR#night#ampm".
 */
#include "lang/common/TimeReader.h"

namespace speech::lang {

std::string dayPartKey(bool morning, bool afternoon, int hour, int endHour) {
  if (!morning && !afternoon) return {};
  std::string key = "P#HR#";
  if (afternoon) {
    // End hour 0 still decides, giving "spell#"; only a negative one means no end.
    const bool end = endHour >= 0;
    const int decider = end ? endHour : hour;
    if (decider >= 8 && decider <= 12) {
      key += "night#";
    } else if (end && (decider < 1 || decider > 12)) {
      key += "spell#";
    } else {
      key += "afternoon#";
    }
  }
  if (morning) key += "am";
  if (afternoon) key += "pm";
  return key;
}

}  // namespace speech::lang
