/*
 * Draws the auto-send settings as a table of seven sections and writes each change straight to
 * Dailymile, keeping no copy of its own. The section number ties it together: it indexes
 * kSections, is the tag of the switches in sections 0 to 3 and is the send type handed to the item
 * editors. Intervals are picked in a pushed chooser, which calls back here as its delegate, and
 * item lists in pushed editors.
 */
#include "social/dailymile/DailymileSendVC.h"

#include "foundation/Analytics.h"
#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "messaging/AutoMessage.h"
#include "social/dailymile/Dailymile.h"
#include "social/dailymile/DailymileItemsVC.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/TableViewCell.h"

namespace kelvo {

namespace {

// Row counts of the choosers. A stored interval is a row index, so it runs from 0 to 9 for time
// and from 0 to 11 for distance.
constexpr int kTimeIntervalRows = 10;
constexpr int kDistanceIntervalRows = 12;
constexpr std::int32_t kResetSection = 6;

// Per send type (the section): its first row's key and its title and message rows' keys.
struct SectionKeys {
  const char* event;
  const char* title;
  const char* message;
};
// Indexed by section without a bounds check, so the order must follow the sections and the reset
// section has to be dealt with before any lookup.
constexpr SectionKeys kSections[6] = {
    {"AutoMessageOnStart", "DailymileSendOnStartTitle", "DailymileSendOnStartMessage"},
    {"AutoMessageOnStop", "DailymileSendOnStopTitle", "DailymileSendOnStopMessage"},
    {"AutoMessageOnContinue", "DailymileSendOnContinueTitle", "DailymileSendOnContinueMessage"},
    {"AutoMessageOnDone", "DailymileSendOnDoneTitle", "DailymileSendOnDoneMessage"},
    {"AutoMessageAtTimeInterval", "DailymileSendAtTimeIntervalTitle", "DailymileSendAtTimeIntervalMessage"},
    {"AutoMessageAtDistanceInterval", "DailymileSendAtDistanceIntervalTitle", "DailymileSendAtDistanceIntervalMessage"},
};

// Reads the setting behind a switch's tag. Any tag outside 0 to 3 falls to the prompt, whose own
// tag is 8.
bool sendFlag(int tag) {
  switch (tag) {
    case 0: return Dailymile::sendOnStart();
    case 1: return Dailymile::sendOnStop();
    case 2: return Dailymile::sendOnContinue();
    case 3: return Dailymile::sendOnDone();
    default: return Dailymile::promptOnDone();
  }
}

}  // namespace

DailymileSendVC::DailymileSendVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("DailymileSend"));
}

// The alert and the choosers may outlive this screen and have it as their delegate, so the link is
// cut here. The choosers are held weakly, and one already gone is skipped.
DailymileSendVC::~DailymileSendVC() {
  if (resetAlert_) resetAlert_->setDelegate(nullptr);
  for (auto* weak : {&chooseVCAtTimeInterval_, &chooseVCAtDistanceInterval_})
    if (auto chooser = weak->lock()) chooser->setDelegate(nullptr);
}

// A chooser's pick is only stored, so this reload is what makes the new interval show when the
// user comes back.
void DailymileSendVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  tableView()->reloadData();
}

void DailymileSendVC::viewDidAppear(bool) { Analytics::logEvent("vdaDailymileSendVC"); }

// The three common rows are the switch or interval, the title and the message; section 3 has a
// fourth for the prompt.
std::int32_t DailymileSendVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  if (section == kResetSection) return 1;
  return section == 3 ? 4 : 3;
}

// The writing side of sendFlag, with the same tags. An unknown tag changes nothing and skips the
// reload.
void DailymileSendVC::switchChanged(int tag, bool on) {
  switch (tag) {
    case 0: Dailymile::setSendOnStart(on); break;
    case 1: Dailymile::setSendOnStop(on); break;
    case 2: Dailymile::setSendOnContinue(on); break;
    case 3: Dailymile::setSendOnDone(on); break;
    case kTagPromptOnDone: Dailymile::setPromptOnDone(on); break;
    default: return;
  }
  tableView()->reloadData();
}

std::shared_ptr<ui::TableViewCell> DailymileSendVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                    const ui::IndexPath& path) {
  const bool intervalRow = path.row == 0 && (path.section == 4 || path.section == 5);
  // A new cell is made each time, so no switch or style of another row has to be undone. The
  // identifier names the place, as "DailymileSendVC 3 3" for the prompt.
  auto cell = std::make_shared<ui::TableViewCell>(
      intervalRow ? ui::kTableViewCellStyleValue1 : ui::kTableViewCellStyleDefault,
      "DailymileSendVC " + std::to_string(path.section) + " " + std::to_string(path.row));
  // An interval's title wraps rather than cut its value.
  if (intervalRow) cell->textLabel()->setNumberOfLines(0);
  if (path.section == kResetSection) {
    cell->textLabel()->setText(LocStr("DailymileResetAutoSendSettings"));
    cell->textLabel()->setTextAlignment(gfx::kTextAlignmentCenter);
    return cell;
  }
  const SectionKeys& keys = kSections[path.section];
  const bool promptRow = path.section == 3 && path.row == 3;
  if ((path.row == 0 && path.section < 4) || promptRow) {
    // The prompt shares section 3 with the on-done switch, so the section number cannot serve as
    // its tag.
    const int tag = promptRow ? kTagPromptOnDone : path.section;
    cell->textLabel()->setText(LocStr(promptRow ? "AutoMessagePromptOnDone" : keys.event));
    ShrinkRowTitleToFit(*cell->textLabel());
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    auto sw = std::make_shared<ui::Switch>();
    sw->setTag(tag);
    sw->setOn(sendFlag(tag));
    // The action keeps a plain pointer, as a shared one inside the switch's own action would keep
    // the switch alive through itself.
    ui::Switch* raw = sw.get();
    sw->addTarget_action_forControlEvents(
        this, [this, raw, tag](ns::Object*) { switchChanged(tag, raw->isOn()); }, ui::kControlEventValueChanged);
    cell->setAccessoryView(sw);
    return cell;
  }
  if (intervalRow) {
    cell->textLabel()->setText(LocStr(keys.event));
    cell->detailTextLabel()->setText(
        path.section == 4 ? AutoMessage::timeIntervalNameForRow(Dailymile::sendAtTimeInterval())
                          : AutoMessage::distanceIntervalNameForRow(Dailymile::sendAtDistanceInterval()));
  } else {
    cell->textLabel()->setText(LocStr(path.row == 1 ? keys.title : keys.message));
    ShrinkRowTitleToFit(*cell->textLabel());
  }
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  return cell;
}

std::optional<ui::IndexPath> DailymileSendVC::tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                                 const ui::IndexPath& path) {
  // Refusing the selection here keeps switch rows out of the method below, so row 0 gets there
  // only from the two interval sections and the reset.
  const bool switchRow = (path.row == 0 && path.section < 4) || (path.section == 3 && path.row == 3);
  if (switchRow) return std::nullopt;
  return path;
}

void DailymileSendVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  if (path.section == kResetSection) {
    if (resetAlert_) resetAlert_->setDelegate(nullptr);
    resetAlert_ = std::make_shared<ui::AlertView>(LocStr("Sure"), LocStr("DailymileResetAutoSendSettingsMessage"), this,
                                                  std::optional<std::string>(LocStr("Cancel")),
                                                  std::vector<std::string>{LocStr("OK")});
    resetAlert_->show();
    return;
  }
  auto* nav = navigationController();
  if (!nav) return;
  if (path.row == 0) {
    const bool time = path.section == 4;
    // The weak pointer is set before the push, because the row callbacks below recognise the time
    // chooser by it and take any other for the distance one.
    auto chooser = std::make_shared<ChooseVC>(
        this, LocStr(time ? "AutoMessageTimeInterval" : "AutoMessageDistanceInterval"), true);
    (time ? chooseVCAtTimeInterval_ : chooseVCAtDistanceInterval_) = chooser;
    nav->pushViewController_animated(chooser, true);
    return;
  }
  // The editor is titled with the row's label, or with an empty text when the table returns no
  // cell.
  const std::string title =
      table->cellForRowAtIndexPath(path) ? table->cellForRowAtIndexPath(path)->textLabel()->text() : std::string();
  if (path.row == 1)
    nav->pushViewController_animated(std::make_shared<DailymileTitleItemsVC>(path.section, title), true);
  else
    nav->pushViewController_animated(std::make_shared<DailymileMessageItemsVC>(path.section, title), true);
}

int DailymileSendVC::chooseVCNumberOfRows(ChooseVC* chooser) {
  return chooser == chooseVCAtTimeInterval_.lock().get() ? kTimeIntervalRows : kDistanceIntervalRows;
}

// The row and the stored interval are the same number: with 3 stored, only row 3 is marked.
bool DailymileSendVC::chooseVC_selectionForRow(ChooseVC* chooser, int row) {
  return row == (chooser == chooseVCAtTimeInterval_.lock().get() ? Dailymile::sendAtTimeInterval()
                                                                 : Dailymile::sendAtDistanceInterval());
}

void DailymileSendVC::chooseVC_setSelectionForRow(ChooseVC* chooser, int row) {
  if (chooser == chooseVCAtTimeInterval_.lock().get())
    Dailymile::setSendAtTimeInterval(row);
  else
    Dailymile::setSendAtDistanceInterval(row);
}

std::optional<std::string> DailymileSendVC::chooseVC_nameForRow(ChooseVC* chooser, int row) {
  return chooser == chooseVCAtTimeInterval_.lock().get() ? AutoMessage::timeIntervalNameForRow(row)
                                                         : AutoMessage::distanceIntervalNameForRow(row);
}

// Only the current alert counts, and as its buttons are Cancel and OK, anything but Cancel resets.
// The reload then shows the values as they stand after the reset.
void DailymileSendVC::alertView_clickedButtonAtIndex(ui::AlertView* alert, std::int32_t buttonIndex) {
  if (alert != resetAlert_.get()) return;
  if (buttonIndex != alert->cancelButtonIndex()) {
    Dailymile::resetAutoSendSettings();
    tableView()->reloadData();
  }
}

}  // namespace kelvo
