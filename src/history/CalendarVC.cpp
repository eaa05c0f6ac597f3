#include "history/CalendarVC.h"

#include "history/CalendarRunArray.h"
#include "storage/Route.h"

namespace kelvo {

std::int32_t CalendarVC::bestSpecialKey(const std::vector<std::shared_ptr<CalendarRunDetail>>& items) {
  std::int32_t best = 5;
  for (const auto& item : items) {
    if (Route::orderForSpecialRunDisposition(item->specialKey) > Route::orderForSpecialRunDisposition(best))
      best = item->specialKey;
  }
  return best;
}

std::string CalendarVC::iconNameForSpecialKey(std::int32_t specialKey) {
  switch (specialKey) {
    case 0:
      return "best.png";
    case 1:
      return "median.png";
    case 2:
      return "worst.png";
    case 3:
      return "better.png";
    case 4:
      return "worse.png";
    default:
      return "none.png";
  }
}

void CalendarVC::selectToday() { ++selectTodayCount_; }

}  // namespace kelvo
