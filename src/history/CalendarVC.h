#pragma once
// The Calendar tab: its container CalendarNC, the month screen CalendarVC and
// the span screens CalendarSpanVC (1 to 5) stacked below it. The month screen
// hosts the month widget with a tile per day that carries the day's runs, and a
// table of the current day's runs below it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/KLCalendarView.h"
#include "ui/AlertView.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewController.h"
#include "ui/ViewController.h"

namespace kelvo {

struct CalendarRunDetail;
class CalendarRunArray;

// A day tile that also carries the day's runs.
class CalendarRunTile : public KLTile {
  KELVO_CLASS(CalendarRunTile, KLTile)
 public:
  bool checkmarked() const { return checkmarked_; }
  void setCheckmarked(bool on) { checkmarked_ = on; }
  std::vector<std::shared_ptr<CalendarRunDetail>>& items() { return items_; }
  void drawRect(gfx::Context& context) override;
  void inspectProperties(std::vector<std::string>& out) const override;

 private:
  bool checkmarked_ = false;
  std::vector<std::shared_ptr<CalendarRunDetail>> items_;
};

class CalendarVC : public ui::ViewController,
                   public KLCalendarViewDelegate,
                   public ui::TableViewDataSource,
                   public ui::TableViewDelegate,
                   public ui::AlertViewDelegate {
  KELVO_CLASS(CalendarVC, ui::ViewController)
 public:
  CalendarVC();
  ~CalendarVC() override;

  // The best-ranked disposition among a day's runs (5, none, for no runs).
  static std::int32_t bestSpecialKey(const std::vector<std::shared_ptr<CalendarRunDetail>>& items);
  // The day icon of a disposition code: "best.png" ... "none.png".
  static std::string iconNameForSpecialKey(std::int32_t specialKey);

  // Shows today's month with today current.
  void selectToday();
  // How often selectToday ran (the launch and the tab bar's re-tap use it).
  std::int32_t selectTodayCount() const { return selectTodayCount_; }

  const std::shared_ptr<KLCalendarView>& calendarView() const { return calendarView_; }
  CalendarRunTile* currentTile() const { return currentTile_.get(); }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<CalendarRunArray>& runArray() const { return runArray_; }
  // The day to show when next shown; the summary screens share the object.
  const std::shared_ptr<ns::DateComponents>& currentDateComponents() const { return currentDateComponents_; }
  void setCurrentDateComponents(const std::optional<ns::DateComponents>& c) {
    currentDateComponents_ = c ? std::make_shared<ns::DateComponents>(*c) : nullptr;
  }
  // The date the add form was last asked to start on (midnight of the current day;
  // none without a current day, when the form starts now). The form is presented modally.
  const std::optional<ns::Date>& addRunDate() const { return addRunDate_; }
  void addRun();

  // The zoom operations; no control of the screen calls them. Forward makes the
  // tile current and zooms the grid in on it at its full height; backward
  // releases it, refills the grid and zooms out (the button's action acts only
  // while zoomed in); a pan moves the current day to a tile not later than today.
  void forwardTransitionToShowFrontOfTile(KLTile* tile);
  void backwardTransitionFromShowingFrontOfTile();
  void zoomOutButtonTapped();
  void panFromCurrentTileToTile(KLTile* tile);

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // KLCalendarViewDelegate
  void didChangeMonths() override;
  std::shared_ptr<KLTile> calendarView_createTileForDate(KLCalendarView* view,
                                                         const std::shared_ptr<KLDate>& date) override;
  void calendarView_tappedTile(KLCalendarView* view, KLTile* tile) override;

  // The day's run table
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<bool> tableView_canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override { return true; }
  std::optional<ui::TableViewCellEditingStyle> tableView_editingStyleForRowAtIndexPath(ui::TableView*,
                                                                                       const ui::IndexPath&) override {
    return ui::kTableViewCellEditingStyleDelete;
  }
  void tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView*, ui::TableViewCellEditingStyle,
                                                      const ui::IndexPath&) override;
  void alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) override;

 private:
  void loadIcons();
  void assignRuns();
  void makeCurrentTile(const std::shared_ptr<CalendarRunTile>& tile);
  void relinquishCurrentTile(const std::shared_ptr<CalendarRunTile>& tile);
  void restoreOriginalClipSize();
  std::shared_ptr<CalendarRunTile> runTileFor(const KLTile* tile) const;
  void appear();
  std::optional<std::string> notesForIndexPath(const ui::IndexPath& indexPath) const;
  std::vector<std::shared_ptr<CalendarRunTile>> runTiles() const;

  std::shared_ptr<ui::View> container_;
  std::shared_ptr<KLCalendarView> calendarView_;
  std::shared_ptr<CalendarRunTile> currentTile_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::ImageView> edge_;
  std::map<std::int32_t, std::shared_ptr<gfx::Image>> icons_;
  std::shared_ptr<ns::DateComponents> currentDateComponents_;
  std::shared_ptr<CalendarRunArray> runArray_;
  std::shared_ptr<ui::ViewController> routesRunVC_;
  std::optional<ui::IndexPath> selectedIndexPath_;
  std::optional<ns::Date> addRunDate_;
  std::shared_ptr<ui::NavigationController> addRunNC_;
  std::int32_t runIDToDelete_ = 0;
  std::int32_t selectTodayCount_ = 0;
};

// A summary screen: per period (1 days, 2 weeks, 3 months, 4 years, 5 all)
// one row per activity with the counts, totals and averages.
class CalendarSpanVC : public ui::TableViewController {
  KELVO_CLASS(CalendarSpanVC, ui::TableViewController)
 public:
  explicit CalendarSpanVC(std::int32_t span);
  std::int32_t span() const { return span_; }
  // The screen pushed above this one.
  const std::shared_ptr<ui::ViewController>& nextController() const { return nextController_; }
  void setNextController(std::shared_ptr<ui::ViewController> next) { nextController_ = std::move(next); }
  const std::shared_ptr<ns::DateComponents>& currentDateComponents() const { return currentDateComponents_; }
  const std::shared_ptr<CalendarRunArray>& runSpans() const { return runSpans_; }

  // The caption and value texts of a row, and its line count (13 with calories, else 11).
  struct RowTexts {
    std::string captions, values;
    int lines = 0;
  };
  static RowTexts rowTexts(const CalendarRunDetail& entry);
  // The row as drawn with a value column `width` wide: each caption followed by a blank line for every
  // further line its value wraps onto, the name cut where it would take more than three; `lines` counts
  // the drawn lines.
  static RowTexts rowTextsInColumn(const CalendarRunDetail& entry, float width);
  // The largest width and height of the keys' texts in the system font of 14.
  static gfx::Size labelSizeWithLabelStrings(const std::vector<std::string>& keys);
  void summarizeActivities();

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::optional<std::string> tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

 private:
  void loadRunSpans();
  gfx::Size labelSizeFor(bool cals, bool speed) const;

  std::int32_t span_;
  std::shared_ptr<ui::ViewController> nextController_;
  std::shared_ptr<ns::DateComponents> currentDateComponents_;
  std::shared_ptr<CalendarRunArray> runSpans_;
  // Measured when a row first needs them: the span screens are all built at launch, most never shown.
  mutable bool labelSizesMeasured_ = false;
  mutable gfx::Size labelSizeCalsSpeed_, labelSizeCalsPace_, labelSizeNoCalsSpeed_, labelSizeNoCalsPace_;
};

// Its stack is built by the tab bar.
class CalendarNC : public ui::NavigationController {
  KELVO_CLASS(CalendarNC, ui::NavigationController)
 public:
  // Never back to the "all" summary at the root: neither the tab bar nor a
  // reorder of the tabs pops this stack.
  std::vector<std::shared_ptr<ui::ViewController>> popToRootViewControllerAnimated(bool) override { return {}; }
};

}  // namespace kelvo
