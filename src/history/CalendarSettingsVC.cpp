/*
 * Shows the calendar settings as a table whose rows read and write CalendarSettings directly, so
 * the screen keeps no copy of them, and sets up the two item editors. The bulk actions run as a
 * chain: startAllNow() collects the ride numbers and asks, the alert callback schedules
 * processAllNow1(), which shows the progress alert, and processAllNow2() handles a batch and
 * reschedules itself until the list is empty. The ride list, the starting count, the direction and
 * the progress alert are members because they carry the state between those steps. endProgress()
 * closes both a finished and a cancelled action.
 */
#include "history/CalendarSettingsVC.h"

#include <sqlite3.h>

#include "ek/EventStore.h"
#include "foundation/Analytics.h"
#include "foundation/AppShell.h"
#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "history/CalendarSettings.h"
#include "ns/Format.h"
#include "storage/ActivityType.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace kelvo {
namespace {

// The values are the row numbers of section 0, and the two switch rows also use theirs as the
// switch's tag, so reordering them moves the rows on screen.
enum Row { kSyncOnDone = 0, kCalendar, kTitleItems, kNoteItems, kAllDay };

// Rides written or removed per run-loop step, so the progress is drawn and Cancel works between steps.
constexpr std::size_t kRunsPerStep = 5;
// Seconds between "OK" and the first step.
constexpr double kStartDelay = 2.0;
// The automatic message transports of the event's title and notes, and the type of a done ride.
constexpr std::int32_t kTransportCalendarTitle = 3, kTransportCalendarNote = 4, kTypeDone = 3;

// Builds the editor's setup for the title (true) or the note (false). The two differ in transport,
// texts, offered items, the settings they read and write, and the height fraction.
AutoMessageItemsVCConfig itemsConfig(bool title) {
  AutoMessageItemsVCConfig c;
  c.transport = title ? kTransportCalendarTitle : kTransportCalendarNote;
  c.autoMessageType = kTypeDone;
  c.title = LocStr(title ? "CalendarSettingsTitleItems" : "CalendarSettingsNoteItems");
  c.sampleTitleKey = title ? "CalendarSettingsSampleTitle" : "CalendarSettingsSampleNote";
  c.analyticsName = "CalendarItemsVC";
  namespace item = autoMessageItem;
  // The note offers the same items as the title plus GPXLink and Notes. An item added for both has
  // to go into both lists.
  c.offeredItems = title ? std::vector<std::int32_t>{item::Activity,
                                                     item::RouteName,
                                                     item::RunTime,
                                                     item::Distance,
                                                     item::RemainingDistance,
                                                     item::SpeedPace,
                                                     item::AverageSpeedPace,
                                                     item::MapLink,
                                                     item::FromAnyBMWTime,
                                                     item::FromAnyBMWDistance,
                                                     item::FromCompetitorsTime,
                                                     item::FromCompetitorsDistance,
                                                     item::Calories,
                                                     item::Elevation,
                                                     item::StoppedTime,
                                                     item::Ascent,
                                                     item::Descent,
                                                     item::RemainingTime,
                                                     item::FastestSpeedPace,
                                                     item::SplitSpeedPace}
                         : std::vector<std::int32_t>{item::Activity,
                                                     item::RouteName,
                                                     item::RunTime,
                                                     item::Distance,
                                                     item::RemainingDistance,
                                                     item::SpeedPace,
                                                     item::AverageSpeedPace,
                                                     item::MapLink,
                                                     item::FromAnyBMWTime,
                                                     item::FromAnyBMWDistance,
                                                     item::FromCompetitorsTime,
                                                     item::FromCompetitorsDistance,
                                                     item::Calories,
                                                     item::Elevation,
                                                     item::StoppedTime,
                                                     item::Ascent,
                                                     item::Descent,
                                                     item::RemainingTime,
                                                     item::FastestSpeedPace,
                                                     item::GPXLink,
                                                     item::SplitSpeedPace,
                                                     item::Notes};
  // The callbacks go to the settings each time they are called, so the editor works on the stored
  // list and not on a copy taken when the screen was built.
  if (title) {
    c.itemList = [] { return CalendarSettings::titleItems(); };
    c.setItemList = [](const std::string& items) { CalendarSettings::setTitleItems(items); };
  } else {
    c.itemList = [] { return CalendarSettings::noteItems(); };
    c.setItemList = [](const std::string& items) { CalendarSettings::setNoteItems(items); };
  }
  c.upperHeightFraction = title ? 0.25f : 0.5f;
  return c;
}

// The rides the screen adds and removes are named with the edition's own word for them.
std::shared_ptr<ActivityType> editionType() {
  return ActivityType::activityTypeWithID(ActivityType::appActivityTypeID());
}

// Used for the two button rows and again as the progress alert's title. Empty when the edition's
// activity type is not found.
std::string bulkActionTitle(bool syncAll) {
  const auto type = editionType();
  if (!type) return "";
  return syncAll ? type->activityTypeLocStrWithFormat("CalendarSettingsSyncAllNowFor%@")
                 : type->activityTypeLocStrWithFormat("CalendarSettingsRemoveAllNowFor%@");
}

}  // namespace

CalendarTitleItemsVC::CalendarTitleItemsVC() : AutoMessageItemsVC(itemsConfig(true)) {}
CalendarNoteItemsVC::CalendarNoteItemsVC() : AutoMessageItemsVC(itemsConfig(false)) {}

// ---------------------------------------------------------------------------------------------------------
// Calendar sync screen

CalendarSettingsVC::CalendarSettingsVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("CalendarSettings"));
}

// The chooser and the alerts are shared and may outlive this screen, so their delegate pointers to
// it are cleared first. A progress alert still present means that beginProgress() turned the idle
// timer off, so it is turned on again here; the alert goes without animation.
CalendarSettingsVC::~CalendarSettingsVC() {
  if (chooseVCCalendar_) chooseVCCalendar_->setDelegate(nullptr);
  if (areYouSureAlert_) areYouSureAlert_->setDelegate(nullptr);
  if (progressAlert_) {
    progressAlert_->setDelegate(nullptr);
    progressAlert_->dismissWithClickedButtonIndex_animated(0, false);
    AppShell::idleTimerEnable();
  }
}

void CalendarSettingsVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  // Coming back from the chooser or an item editor lands here, and the reload makes the rows read
  // the settings again.
  tableView()->reloadData();
}

void CalendarSettingsVC::viewDidAppear(bool) { Analytics::logEvent("vdaCalendarSettingsVC"); }

std::int32_t CalendarSettingsVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  // Five rows match the Row values; the two rows of section 1 are sync all (row 0) and remove all
  // (row 1).
  return section == 0 ? 5 : section == 1 ? 2 : 0;
}

std::shared_ptr<ui::TableViewCell> CalendarSettingsVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                       const ui::IndexPath& path) {
  // Each row has its own identifier, for example "CalendarSettingsVC 0 1" for the calendar row, so
  // a reused cell already has the right style and accessory for its row.
  const std::string identifier = ns::format("CalendarSettingsVC %d %d", path.section, path.row);
  auto cell = table->dequeueReusableCellWithIdentifier(identifier);
  if (!cell)
    cell = std::make_shared<ui::TableViewCell>(
        path.section == 0 && path.row == kCalendar ? ui::kTableViewCellStyleValue1 : ui::kTableViewCellStyleDefault,
        identifier);
  if (path.section == 1) {
    cell->textLabel()->setText(bulkActionTitle(path.row == 0));
    cell->textLabel()->setTextAlignment(gfx::kTextAlignmentCenter);
    return cell;
  }
  switch (path.row) {
    case kSyncOnDone:
    case kAllDay: {
      const auto type = editionType();
      cell->textLabel()->setText(path.row == kAllDay ? LocStr("CalendarSettingsAllDay")
                                 : type ? type->activityTypeLocStrWithFormat("CalendarSettingsSyncOnDoneFor%@")
                                        : std::string());
      ShrinkRowTitleToFit(*cell->textLabel());
      // A fresh switch replaces the accessory on each request, so a reused cell shows the stored
      // value and acts on the current switch.
      auto sw = std::make_shared<ui::Switch>();
      sw->setTag(path.row);
      sw->setOn(path.row == kSyncOnDone ? CalendarSettings::syncEnabled() : CalendarSettings::allDayEnabled());
      // The action captures the raw pointer because a shared one would make the switch own itself
      // through its own action and never be freed.
      ui::Switch* raw = sw.get();
      sw->addTarget_action_forControlEvents(
          this, [this, raw](ns::Object*) { switchChanged(raw); }, ui::kControlEventValueChanged);
      cell->setAccessoryView(sw);
      cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
      break;
    }
    case kCalendar:
      cell->textLabel()->setText(LocStr("TabCalendar"));
      // With no stored calendar, or one that can no longer be found, this shows the default
      // calendar's name.
      cell->detailTextLabel()->setText(CalendarSettings::displayNameForCalendar(CalendarSettings::calendar()));
      cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
      break;
    default:
      cell->textLabel()->setText(
          LocStr(path.row == kTitleItems ? "CalendarSettingsTitleItems" : "CalendarSettingsNoteItems"));
      cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
      break;
  }
  return cell;
}

std::optional<ui::IndexPath> CalendarSettingsVC::tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                                    const ui::IndexPath& path) {
  // The switch rows refuse selection, so they change through the switch alone; other rows go on to
  // didSelect.
  if (path.section == 0 && (path.row == kSyncOnDone || path.row == kAllDay)) return std::nullopt;
  return path;
}

void CalendarSettingsVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  if (path.section == 1) {
    // Row 0 syncs and any other row of this section removes, matching the titles given to the
    // cells.
    startAllNow(path.row == 0);
    return;
  }
  if (auto vc = openForIndexPath(path))
    if (auto* nav = navigationController()) nav->pushViewController_animated(vc, true);
}

// Creates the screen without pushing it, so the caller decides how to show it. Switch rows and
// section 1 give null.
std::shared_ptr<ui::ViewController> CalendarSettingsVC::openForIndexPath(const ui::IndexPath& path) {
  if (path.section != 0) return nullptr;
  switch (path.row) {
    case kCalendar:
      // An earlier chooser may still be alive elsewhere; it is detached before its pointer is
      // replaced, so it can no longer call this screen.
      if (chooseVCCalendar_) chooseVCCalendar_->setDelegate(nullptr);
      chooseVCCalendar_ = std::make_shared<ChooseVC>(this, LocStr("TabCalendar"), true);
      return chooseVCCalendar_;
    case kTitleItems: return std::make_shared<CalendarTitleItemsVC>();
    case kNoteItems: return std::make_shared<CalendarNoteItemsVC>();
    default: return nullptr;
  }
}

void CalendarSettingsVC::switchChanged(ui::Switch* sender) {
  // The tag is the row number set when the cell was built and tells which setting the switch
  // belongs to.
  if (sender->tag() == kSyncOnDone)
    CalendarSettings::setSyncEnabled(sender->isOn());
  else if (sender->tag() == kAllDay)
    CalendarSettings::setAllDayEnabled(sender->isOn());
}

// The chooser's row 0 stands for the default calendar and row n for the writable calendar at n -
// 1. Three writable calendars give four rows, and row 3 is calendars[2]. The callbacks below share
// this mapping and ignore a chooser other than the current one.
int CalendarSettingsVC::chooseVCNumberOfRows(ChooseVC* chooser) {
  if (!chooser || chooser != chooseVCCalendar_.get()) return 0;
  return static_cast<int>(CalendarSettings::calendars().size()) + 1;
}

std::optional<std::string> CalendarSettingsVC::chooseVC_nameForRow(ChooseVC* chooser, int row) {
  if (!chooser || chooser != chooseVCCalendar_.get()) return std::nullopt;
  if (row == 0) return CalendarSettings::displayNameForCalendar(nullptr);
  const auto calendars = CalendarSettings::calendars();
  // The list is fetched anew on each call and may have shrunk since the rows were counted, so the
  // row is checked again. A row equal to the size is valid because row 0 is not in the list.
  if (row < 0 || static_cast<std::size_t>(row) > calendars.size()) return std::nullopt;
  return CalendarSettings::displayNameForCalendar(calendars[static_cast<std::size_t>(row - 1)]);
}

bool CalendarSettingsVC::chooseVC_selectionForRow(ChooseVC* chooser, int row) {
  if (!chooser || chooser != chooseVCCalendar_.get()) return false;
  const auto stored = CalendarSettings::calendar();
  // The default row is ticked both when nothing is stored and when the stored calendar is gone
  // from the device.
  if (row == 0) return !stored;
  const auto calendars = CalendarSettings::calendars();
  if (!stored || row < 0 || static_cast<std::size_t>(row) > calendars.size()) return false;
  const auto& c = calendars[static_cast<std::size_t>(row - 1)];
  // Compared by title and type, the pair the setting stores, and not by pointer, since the two
  // objects come from separate fetches.
  return c->title() == stored->title() && c->type() == stored->type();
}

void CalendarSettingsVC::chooseVC_setSelectionForRow(ChooseVC* chooser, int row) {
  if (!chooser || chooser != chooseVCCalendar_.get()) return;
  const auto calendars = CalendarSettings::calendars();
  // Choosing the default stores no calendar at all, so the default is looked up when needed and
  // follows a later change on the device. A row past the end changes nothing.
  if (row == 0)
    CalendarSettings::setCalendar(nullptr);
  else if (row > 0 && static_cast<std::size_t>(row) <= calendars.size())
    CalendarSettings::setCalendar(calendars[static_cast<std::size_t>(row - 1)]);
  tableView()->reloadData();
}

// ---------------------------------------------------------------------------------------------------------
// Sync-all and remove-all

void CalendarSettingsVC::startAllNow(bool syncAllNow) {
  // A second start while one runs, or waits out its 2 s after "OK", would hand the same rides out
  // twice and leave a second progress alert behind.
  if (progressAlert_ || perform_.isPending("processAllNow1")) return;
  // Kept as a member because the steps and the progress title need it long after this call
  // returns.
  syncAllNow_ = syncAllNow;
  std::deque<std::int32_t> ids;
  {
    // The numbers are all read before any ride is handled, and the inner block ends the statement
    // first, so no query stays open while the steps work. Rides finished after this point are not
    // part of the action.
    SQLStatement stmt("SELECT runID FROM run WHERE competitorID=0 AND pathOnly=0 ORDER BY runID DESC");
    while (stmt.step() == SQLITE_ROW) ids.push_back(stmt.columnInt());
  }
  // The count stays fixed as the base of the progress while the list shrinks. It is at least 1
  // once past the check below, which keeps the later division from dividing by zero.
  runCount_ = static_cast<std::int32_t>(ids.size());
  runIDArray_ = std::move(ids);
  if (runCount_ < 1) {
    runIDArray_.reset();
    return;
  }
  const auto type = editionType();
  // Only the sync question names the ride count and the target calendar; the removal question
  // takes neither.
  const std::string message =
      !type ? std::string()
      : syncAllNow_
          ? ns::format(type->activityTypeLocStrWithFormat("CalendarSettingsSyncAllNowMessageFor%@Fmt").c_str(),
                       runCount_, CalendarSettings::displayNameForCalendar(CalendarSettings::calendar()))
          : type->activityTypeLocStrWithFormat("CalendarSettingsRemoveAllNowMessageFor%@");
  // A question still open from an earlier call is detached, so its answer cannot start or drop the
  // list just collected.
  if (areYouSureAlert_) areYouSureAlert_->setDelegate(nullptr);
  areYouSureAlert_ = std::make_shared<ui::AlertView>(LocStr("Sure"), message, this, LocStr("Cancel"),
                                                     std::vector<std::string>{LocStr("OK")});
  areYouSureAlert_->show();
}

void CalendarSettingsVC::alertView_clickedButtonAtIndex(ui::AlertView* alert, std::int32_t buttonIndex) {
  if (alert == areYouSureAlert_.get()) {
    // Index 1 is "OK" and index 0 "Cancel". The list is kept through the delay after "OK"; any
    // other answer drops it.
    if (buttonIndex == 1)
      perform_.after(kStartDelay, "processAllNow1", [this] { processAllNow1(); });
    else
      runIDArray_.reset();
    areYouSureAlert_.reset();
  } else if (progressAlert_ && alert == progressAlert_.get()) {
    // The progress alert has only a Cancel button, so a click on it ends the action. Rides already
    // handled stay as they are.
    endProgress();
  }
}

void CalendarSettingsVC::beginProgress() {
  progressAlert_ = ProgressAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
      bulkActionTitle(syncAllNow_), "", this, LocStr("Cancel"), {});
  if (progressAlert_) progressAlert_->show();
  // The device must not go to sleep in the middle of a long action; endProgress() or the
  // destructor turns the timer on again.
  AppShell::idleTimerDisable();
}

void CalendarSettingsVC::processAllNow1() {
  beginProgress();
  // The first batch is queued and not run here, so the run loop gets a turn to draw the alert.
  perform_.after(0, "processAllNow2", [this] { processAllNow2(); });
}

// Handles up to kRunsPerStep rides, updates the bar and queues itself again while rides remain.
// With 12 rides the steps take 5, 5 and 2, and the bar goes to 5/12, 10/12 and 1 before
// endProgress() runs.
void CalendarSettingsVC::processAllNow2() {
  // Cancel drops the list but may leave a queued step behind; that step ends here.
  if (!runIDArray_) return;
  for (std::size_t n = 0; n < kRunsPerStep && !runIDArray_->empty(); ++n) {
    const std::int32_t runID = runIDArray_->front();
    // The ride leaves the list before it is handled, so each is tried once and a failure does not
    // hold up the rest.
    runIDArray_->pop_front();
    if (syncAllNow_)
      Run::setCalendarEventForRun_alertOnSuccess_alertOnFailure(runID, false, false);
    else
      Run::deleteCalendarEventForRun(runID);
  }
  const auto remaining = static_cast<float>(runIDArray_->size());
  if (progressAlert_)
    progressAlert_->setProgress((static_cast<float>(runCount_) - remaining) / static_cast<float>(runCount_));
  if (!runIDArray_->empty())
    perform_.after(0, "processAllNow2", [this] { processAllNow2(); });
  else
    endProgress();
}

// Reached from the last step and from Cancel. Clearing the list stops a step that is still queued,
// and clearing the alert lets startAllNow() run again.
void CalendarSettingsVC::endProgress() {
  AppShell::idleTimerEnable();
  // The alert is moved to a local first, so the member is already empty while the alert is being
  // dismissed.
  auto alert = std::move(progressAlert_);
  progressAlert_.reset();
  runIDArray_.reset();
  if (alert) {
    // Without a delegate the dismissal, which reports button 0, cannot come back as a Cancel and
    // end the action a second time.
    alert->setDelegate(nullptr);
    alert->dismissWithClickedButtonIndex_animated(0, true);
  }
}

}  // namespace kelvo
