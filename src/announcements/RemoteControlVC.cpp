/*
 * Runs a two-section settings table: a switch written to the settings table as soon as it changes,
 * and three mutually exclusive rows whose choice is read and stored through Announcements. Cells
 * are built afresh from gRemoteControlEnabled and Announcements::remoteControl() whenever the
 * table asks, so a reload is enough to show the current values. A row number in the second section
 * is also the stored mode, which ties together the title array, the row count and the checkmark
 * test.
 */
#include "announcements/RemoteControlVC.h"

#include "announcements/Announcements.h"
#include "foundation/Analytics.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "ns/Format.h"
#include "storage/SQLStatement.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace kelvo {

namespace {

// Indexed by row, and the row is the value given to Announcements::setRemoteControl, so reordering
// the titles would change what an already stored value shows.
constexpr const char* kOnDemandTitles[] = {"RemoteOff", "RemoteOnMusicPause", "RemoteOnEveryClick"};

}  // namespace

RemoteControlVC::RemoteControlVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("TabRemoteControl"));
}

void RemoteControlVC::switchChanged(ui::Switch* sender) {
  gRemoteControlEnabled = sender->isOn();
  SQLStatement stmt("UPDATE settings SET remoteControl=? WHERE key=1");
  stmt.bindBOOL(gRemoteControlEnabled);
  stmt.step();
}

std::int32_t RemoteControlVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  return section == 0 ? 1 : section == 1 ? 3 : 0;
}

std::optional<std::string> RemoteControlVC::tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) {
  if (section == 0) return LocStr("RemoteHeaderSetting");
  if (section == 1) return LocStr("RemoteHeaderOnDemand");
  return std::nullopt;
}

std::optional<std::string> RemoteControlVC::tableView_titleForFooterInSection(ui::TableView*, std::int32_t section) {
  if (section == 1) return LocStr("RemoteHelp");
  return std::nullopt;
}

std::shared_ptr<ui::TableViewCell> RemoteControlVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                    const ui::IndexPath& path) {
  // The subtitle style goes to the two rows that fill the detail label: the switch row and row 2
  // of the second section.
  const bool subtitle = path.section == 0 || path.row == 2;
  auto cell =
      std::make_shared<ui::TableViewCell>(subtitle ? ui::kTableViewCellStyleSubtitle : ui::kTableViewCellStyleDefault,
                                          ns::format("RemoteCell_%d_%d", path.section, path.row));
  cell->textLabel()->setFont(gfx::Font::boldSystemFontOfSize(18));
  if (path.section == 0) {
    cell->textLabel()->setText(LocStr("RemoteSettingStopStart"));
    cell->detailTextLabel()->setText(LocStr("RemoteSettingStartStopDetail"));
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    // Made once and kept over reloads, so the action is registered a single time. The handler
    // captures the raw pointer, because a shared_ptr held by the switch's own handler would keep
    // the switch alive for good.
    if (!switchStopStart_) {
      switchStopStart_ = std::make_shared<ui::Switch>();
      ui::Switch* raw = switchStopStart_.get();
      switchStopStart_->addTarget_action_forControlEvents(
          this, [this, raw](ns::Object*) { switchChanged(raw); }, ui::kControlEventValueChanged);
    }
    switchStopStart_->setOn(gRemoteControlEnabled);
    cell->setAccessoryView(switchStopStart_);
    return cell;
  }
  // Guards the index into kOnDemandTitles, which has three entries.
  if (path.row < 0 || path.row > 2) return cell;
  cell->textLabel()->setText(LocStr(kOnDemandTitles[path.row]));
  if (path.row == 2) cell->detailTextLabel()->setText(LocStr("RemoteOnEveryClickDetail"));
  if (path.row == Announcements::remoteControl()) cell->setAccessoryType(ui::kTableViewCellAccessoryCheckmark);
  return cell;
}

std::optional<ui::IndexPath> RemoteControlVC::tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                                 const ui::IndexPath& path) {
  if (path.section == 0) return std::nullopt;
  return path;
}

void RemoteControlVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  if (path.section != 1) return;
  const std::int32_t before = Announcements::remoteControl();
  Announcements::setRemoteControl(path.row);
  // Only rows whose checkmark changes are reloaded: going from mode 0 to 2 reloads rows 2 and 0.
  // The old mode has to be read before it is overwritten, and tapping the current row lists it
  // just once.
  std::vector<ui::IndexPath> rows{path};
  if (before >= 0 && before <= 2 && before != path.row) rows.push_back(ui::IndexPath{1, before});
  table->reloadRowsAtIndexPaths_withRowAnimation(rows, ui::kTableViewRowAnimationNone);
  table->deselectRowAtIndexPath_animated(path, true);
}

void RemoteControlVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  tableView()->reloadData();
}

void RemoteControlVC::viewDidAppear(bool) { Analytics::logEvent("vdaRemoteControlVC"); }

RemoteControlNC::RemoteControlNC() : ui::NavigationController(std::make_shared<RemoteControlVC>()) {}

}  // namespace kelvo
