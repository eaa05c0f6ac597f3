#include "history/CalendarVC.h"

namespace kelvo {

void CalendarVC::selectToday() { ++selectTodayCount_; }

}  // namespace kelvo
