/*
 * Shows import settings as table rows with a switch each, and saves a change at once. The switch's
 * tag carries its row, which is how switchChanged knows the setting it belongs to. A change goes
 * first to the global variable and then to the settings record with key 1. The controller keeps no
 * copy, so a cell built later takes its state from the global.
 */
#include "transfer/ImportSettingsVC.h"

#include "foundation/Analytics.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ns/Format.h"
#include "storage/ActivityType.h"
#include "storage/SQLStatement.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"

namespace kelvo {

namespace {

// The rides filed under the user's name are called by the edition's own word for them.
std::string competitorMeLabel() {
  // The lookup can come back null, and then the label without an edition's own word is used.
  auto type = ActivityType::activityTypeWithID(ActivityType::appActivityTypeID());
  return type ? type->activityTypeLocStrWithFormat("SettingsImportCompetitorMeFor%@")
              : LocStr("SettingsImportCompetitorMe");
}

}  // namespace

ImportSettingsVC::ImportSettingsVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("TabSettings"));
  navigationItem()->setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemDone, this, [this](ns::Object*) { done(); }));
}

void ImportSettingsVC::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
}

void ImportSettingsVC::viewDidAppear(bool animated) {
  ui::TableViewController::viewDidAppear(animated);
  Analytics::logEvent("vdaImportSettingsVC");
}

void ImportSettingsVC::done() {
  // Dismissal may release the last owner of this controller while its button's handler is still
  // running, so a reference is held past it.
  KeepAliveUntilNextPass(weak_from_this().lock());
  dismissModalViewControllerAnimated(true);
}

std::shared_ptr<ui::TableViewCell> ImportSettingsVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                     const ui::IndexPath& indexPath) {
  // Section and row are part of the identifier, so a cell is reused only for its own place.
  const std::string reuse = ns::format("ImportSettingsVC %d %d", indexPath.section, indexPath.row);
  auto cell = table->dequeueReusableCellWithIdentifier(reuse);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, reuse);
  cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
  cell->textLabel()->setText(indexPath.row == 0 ? competitorMeLabel() : LocStr("SettingsGPXImportUseLocalTimeZone"));
  cell->textLabel()->setNumberOfLines(3);
  cell->textLabel()->setFont(gfx::Font::systemFontOfSize(16));
  // A reused cell gets a new switch too, which replaces the old one and shows the global's present
  // value.
  auto control = std::make_shared<ui::Switch>();
  control->setTag(indexPath.row);
  control->setOn(indexPath.row == 0 ? gImportCompetitorMe : gGPXImportUseLocalTimeZone);
  control->addTarget_action_forControlEvents(
      this, [this](ns::Object* sender) { switchChanged(dynamic_cast<ui::Switch*>(sender)); },
      ui::kControlEventValueChanged);
  cell->setAccessoryView(control);
  return cell;
}

// The handler passes null when the sender is not a switch, and nothing changes then.
void ImportSettingsVC::switchChanged(ui::Switch* control) {
  if (!control) return;
  const bool on = control->isOn();
  // A column name cannot be a bound parameter in SQL, so each setting has its own statement and
  // only the value is bound.
  const char* sql;
  if (control->tag() == 0) {
    gImportCompetitorMe = on;
    sql = "UPDATE settings SET importCompetitorMe=? WHERE key=1";
  } else {
    gGPXImportUseLocalTimeZone = on;
    sql = "UPDATE settings SET gpxImportUseLocalTimeZone=? WHERE key=1";
  }
  SQLStatement stmt(sql);
  stmt.bindBOOL(on);
  stmt.step();
}

}  // namespace kelvo
