#pragma once
// The Calendar tab: its container CalendarNC, the month screen CalendarVC and
// the span screens CalendarSpanVC (1 to 5) stacked below it. Empty screens for
// now; the calendar comes with its subsystem.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace kelvo {

struct CalendarRunDetail;

class CalendarVC : public ui::ViewController {
  KELVO_CLASS(CalendarVC, ui::ViewController)
 public:
  // The best-ranked disposition among a day's runs (5, none, for no runs).
  static std::int32_t bestSpecialKey(const std::vector<std::shared_ptr<CalendarRunDetail>>& items);
  // The day icon of a disposition code: "best.png" ... "none.png".
  static std::string iconNameForSpecialKey(std::int32_t specialKey);

  // Shows today's month.
  void selectToday();
  // How often selectToday ran (the launch and the tab bar's re-tap use it).
  std::int32_t selectTodayCount() const { return selectTodayCount_; }

 private:
  std::int32_t selectTodayCount_ = 0;
};

class CalendarSpanVC : public ui::ViewController {
  KELVO_CLASS(CalendarSpanVC, ui::ViewController)
 public:
  explicit CalendarSpanVC(std::int32_t span) : span_(span) {}
  std::int32_t span() const { return span_; }
  // The screen pushed above this one.
  const std::shared_ptr<ui::ViewController>& nextController() const { return nextController_; }
  void setNextController(std::shared_ptr<ui::ViewController> next) { nextController_ = std::move(next); }

 private:
  std::int32_t span_;
  std::shared_ptr<ui::ViewController> nextController_;
};

// Its stack is built by the tab bar.
class CalendarNC : public ui::NavigationController {
  KELVO_CLASS(CalendarNC, ui::NavigationController)
};

}  // namespace kelvo
