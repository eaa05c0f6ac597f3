#include "history/SelectActivityVC.h"

#include "foundation/Analytics.h"
#include "foundation/Identity.h"
#include "foundation/ScreenHelpers.h"
#include "gfx/Font.h"
#include "ns/NotificationCenter.h"
#include "storage/Activity.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "ui/NavigationController.h"

namespace kelvo {
namespace {

void closeScreen(ui::ViewController* vc) {
  auto* nav = vc->navigationController();
  if (!nav) return;
  KeepAliveUntilNextPass(vc->weak_from_this().lock());
  if (!nav->viewControllers().empty() && nav->viewControllers().front().get() == vc)
    vc->dismissModalViewControllerAnimated(true);
  else
    nav->popViewControllerAnimated(true);
}

}  // namespace

SelectActivityVC::SelectActivityVC(std::int32_t runID, bool setSelected, bool editRun)
    : ui::TableViewController(ui::kTableViewStylePlain), runID_(runID), setSelected_(setSelected), editRun_(editRun) {
  setTitle(LocStr("SelectActivity"));
  selectButton_ = std::make_shared<ui::BarButtonItem>(LocStr("Select"), ui::kBarButtonItemStyleBordered, this,
                                                      [this](ns::Object*) { select(); });
  addEditButton_ = std::make_shared<ui::BarButtonItem>(LocStr("AddEdit"), ui::kBarButtonItemStyleBordered, this,
                                                       [this](ns::Object*) { addEdit(); });
  doneButton_ =
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemDone, this, [this](ns::Object*) { done(); });
}

std::shared_ptr<SelectActivityVC> SelectActivityVC::initForSummary() {
  auto vc = std::make_shared<SelectActivityVC>(-1, false, false);
  vc->summarize_ = true;
  vc->selectButton_.reset();
  vc->saveButton_ = std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemSave, vc.get(),
                                                        [p = vc.get()](ns::Object*) { p->save(); });
  vc->setTitle(LocStr("SummarizeActivities"));
  return vc;
}

SelectActivityVC::~SelectActivityVC() {
  if (deleteWarning_) deleteWarning_->setDelegate(nullptr);
}

bool SelectActivityVC::isNavigationRoot() const {
  auto* nav = navigationController();
  return nav && !nav->viewControllers().empty() && nav->viewControllers().front().get() == this;
}

std::int32_t SelectActivityVC::rowForActivityID(std::int32_t activityID) const {
  const auto& activities = Activity::activities();
  for (std::size_t i = 0; i < activities.size(); ++i)
    if (activities[i]->activityID() == activityID) return static_cast<std::int32_t>(i) + (editingMode_ ? 1 : 0);
  return -1;
}

void SelectActivityVC::viewWillAppear(bool) {
  tableView()->setDelegate(this);
  tableView()->setDataSource(this);
  tableView()->setAllowsSelectionDuringEditing(true);
  layoutButtons();
  if (runID_ <= 0) {
    activityID_ = Activity::selectedActivityID();
  } else {
    SQLStatement stmt("SELECT activityID FROM run WHERE runID=?");
    stmt.bindInt(runID_);
    activityID_ = stmt.step() == 100 ? stmt.columnInt() : -1;
    stmt.reset();
  }
  tableView()->reloadData();
}

void SelectActivityVC::viewDidAppear(bool) {
  Analytics::logEvent("vdaSelectActivityVC");
  if (tableView()->numberOfRowsInSection(0) == 0) return;
  const std::int32_t row = activityID_ > 0 ? rowForActivityID(activityID_) : 0;
  tableView()->scrollToRowAtIndexPath_atScrollPosition_animated(ui::IndexPath{0, row < 0 ? 0 : row},
                                                                ui::kTableViewScrollPositionMiddle, false);
}

void SelectActivityVC::select() { closeScreen(this); }

void SelectActivityVC::addEdit() {
  editingMode_ = true;
  setEditing_animated(true, true);
  layoutButtons();
}

void SelectActivityVC::done() {
  setEditing_animated(false, true);
  editingMode_ = false;
  layoutButtons();
}

void SelectActivityVC::layoutButtons() {
  const bool root = isNavigationRoot();
  if (summarize_) {
    navigationItem()->setLeftBarButtonItem_animated(editingMode_ ? doneButton_ : addEditButton_, true);
    navigationItem()->setRightBarButtonItem_animated(editingMode_ ? nullptr : saveButton_, true);
  } else {
    if (root) navigationItem()->setLeftBarButtonItem_animated(editingMode_ ? nullptr : selectButton_, true);
    navigationItem()->setRightBarButtonItem_animated(editingMode_ ? doneButton_ : addEditButton_, true);
  }
  if (root) navigationController()->navigationBar()->setBarStyle(ui::kBarStyleBlack);
}

void SelectActivityVC::setEditing_animated(bool editing, bool animated) {
  navigationItem()->setHidesBackButton_animated(editing, animated);
  auto table = tableView();
  table->beginUpdates();
  ui::TableViewController::setEditing_animated(editing, animated);
  const std::vector<ui::IndexPath> addRow{ui::IndexPath{0, 0}};
  if (editing)
    table->insertRowsAtIndexPaths_withRowAnimation(addRow, ui::kTableViewRowAnimationTop);
  else
    table->deleteRowsAtIndexPaths_withRowAnimation(addRow, ui::kTableViewRowAnimationTop);
  table->endUpdates();
}

std::int32_t SelectActivityVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) {
  return Activity::count() + (editingMode_ ? 1 : 0);
}

void SelectActivityVC::configureCell(ui::TableViewCell* cell, std::int32_t row) const {
  static const gfx::Font kAddFont = gfx::Font::fontWithName_size("Helvetica-BoldOblique", 16);
  static const gfx::Font kNameFont = gfx::Font::boldSystemFontOfSize(16);
  const std::int32_t index = indexForRow(row);
  const auto& activities = Activity::activities();
  if (index < 0 || index >= static_cast<std::int32_t>(activities.size())) {
    cell->textLabel()->setText(LocStr("SelectActivityAddNewActivity"));
    cell->textLabel()->setFont(kAddFont);
    cell->setAccessoryType(ui::kTableViewCellAccessoryNone);
    return;
  }
  const auto& activity = activities[static_cast<std::size_t>(index)];
  cell->textLabel()->setText(activity->name());
  cell->textLabel()->setFont(kNameFont);
  const bool checked = summarize_ ? activity->inSummaries() : activity->activityID() == activityID_;
  cell->setAccessoryType(checked ? ui::kTableViewCellAccessoryCheckmark : ui::kTableViewCellAccessoryNone);
}

std::shared_ptr<ui::TableViewCell> SelectActivityVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                     const ui::IndexPath& indexPath) {
  static const std::string kCellID = "SelectActivityCell";
  auto cell = table->dequeueReusableCellWithIdentifier(kCellID);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, kCellID);
    cell->setEditingAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  }
  configureCell(cell.get(), indexPath.row);
  return cell;
}

void SelectActivityVC::reconfigureRow(std::int32_t row) {
  if (row < 0) return;
  if (ui::TableViewCell* cell = tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row})) configureCell(cell, row);
}

std::optional<ui::TableViewCellEditingStyle> SelectActivityVC::tableView_editingStyleForRowAtIndexPath(
    ui::TableView*, const ui::IndexPath& indexPath) {
  if (editingMode_ && indexPath.row == 0) return ui::kTableViewCellEditingStyleInsert;
  return ui::kTableViewCellEditingStyleDelete;
}

void SelectActivityVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  table->deselectRowAtIndexPath_animated(indexPath, true);
  const auto& activities = Activity::activities();
  const std::int32_t index = indexForRow(indexPath.row);
  if (editingMode_) {
    auto* nav = navigationController();
    if (!nav || index >= static_cast<std::int32_t>(activities.size())) return;
    selectActivityEditVC_ = std::make_shared<SelectActivityEditVC>(
        index < 0 ? -1 : activities[static_cast<std::size_t>(index)]->activityID());
    nav->pushViewController_animated(selectActivityEditVC_, true);
    return;
  }
  if (index < 0 || index >= static_cast<std::int32_t>(activities.size())) return;
  const auto activity = activities[static_cast<std::size_t>(index)];
  if (summarize_) {
    activity->setInSummaries(!activity->inSummaries());
    reconfigureRow(indexPath.row);
    return;
  }
  const std::int32_t oldRow = rowForActivityID(activityID_);
  activityID_ = activity->activityID();
  reconfigureRow(indexPath.row);
  if (oldRow != indexPath.row) reconfigureRow(oldRow);
  if (setSelected_) Activity::setSelectedActivityID(activityID_);
  if (runID_ > 0) {
    Run::setActivityID_forRun(activityID_, runID_);
    ns::NotificationCenter::defaultCenter().post(kRunActivityChangedNotification, ns::Value(runID_));
  }
  select();
}

void SelectActivityVC::tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView* table,
                                                                      ui::TableViewCellEditingStyle style,
                                                                      const ui::IndexPath& indexPath) {
  if (style == ui::kTableViewCellEditingStyleInsert) {
    if (editingMode_ && indexPath.row == 0) tableView_didSelectRowAtIndexPath(table, indexPath);
    return;
  }
  if (style != ui::kTableViewCellEditingStyleDelete) return;
  const auto& activities = Activity::activities();
  const std::int32_t index = indexForRow(indexPath.row);
  if (index < 0 || index >= static_cast<std::int32_t>(activities.size())) return;
  const std::int32_t activityID = activities[static_cast<std::size_t>(index)]->activityID();
  if (!Activity::canDeleteActivityID(activityID)) {
    if (deleteWarning_) deleteWarning_->setDelegate(nullptr);
    deleteWarning_ = std::make_shared<ui::AlertView>(
        LocStr("SelectActivityDeleteWarningTitle"), LocStr("SelectActivityDeleteWarningMessage"), this,
        std::optional<std::string>(LocStr("OK")), std::vector<std::string>{});
    deleteWarning_->show();
    return;
  }
  if (Activity::deleteActivityID(activityID))
    table->deleteRowsAtIndexPaths_withRowAnimation({indexPath}, ui::kTableViewRowAnimationFade);
  else
    table->reloadData();
}

void SelectActivityVC::alertView_didDismissWithButtonIndex(ui::AlertView* alertView, std::int32_t) {
  if (alertView != deleteWarning_.get()) return;
  deleteWarning_.reset();
  tableView()->reloadData();
}

SelectActivityEditVC::SelectActivityEditVC(std::int32_t activityID)
    : ui::TableViewController(ui::kTableViewStyleGrouped), activityID_(activityID) {
  setTitle(LocStr(activityID < 0 ? "SelectActivityAdd" : "SelectActivityEdit"));
  navigationItem()->setLeftBarButtonItem(
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemCancel, this, [this](ns::Object*) { cancel(); }));
}

void SelectActivityEditVC::cancel() { closeScreen(this); }

}  // namespace kelvo
