/*
 * Picks one route for a run, the app or the default, and manages the list while in editing mode.
 * The shared state is routeID_: viewWillAppear settles it, configureCell puts the checkmark on the
 * row that matches it, and a tap overwrites it before writing it out and closing. Table rows run
 * one ahead of Route::routes(), because row 0 is not a stored route. Deletion starts in the commit
 * handler and either finishes there or waits for the alert's answer, with routeIDToDelete_
 * carrying the id across. editingMode_ must be true around both calls of setEditing_animated, on
 * entry and on exit.
 */
#include "history/SelectRouteVC.h"

#include "foundation/Analytics.h"
#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Font.h"
#include "history/RouteVC.h"
#include "recording/Model.h"
#include "storage/Activity.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "ui/NavigationController.h"

namespace kelvo {

SelectRouteVC::SelectRouteVC(std::int32_t runID, std::int32_t routeID, bool setSelectedRoute, bool setRouteForRun,
                             bool setDefaultRoute)
    : ui::TableViewController(ui::kTableViewStylePlain),
      runID_(runID),
      routeID_(routeID),
      setSelectedRoute_(setSelectedRoute),
      setRouteForRun_(setRouteForRun),
      setDefaultRoute_(setDefaultRoute) {
  setTitle(LocStr("SelectRoute"));
  // The four buttons are built once and kept, so layoutButtons can swap them in and out. Their
  // callbacks capture a plain this: the screen owns the buttons, and a shared pointer back would
  // keep both alive.
  selectButton_ = std::make_shared<ui::BarButtonItem>(LocStr("Select"), ui::kBarButtonItemStyleBordered, this,
                                                      [this](ns::Object*) { select(); });
  cancelButton_ =
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemCancel, this, [this](ns::Object*) { cancel(); });
  addEditButton_ = std::make_shared<ui::BarButtonItem>(LocStr("AddEdit"), ui::kBarButtonItemStyleBordered, this,
                                                       [this](ns::Object*) { addEdit(); });
  doneButton_ =
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemDone, this, [this](ns::Object*) { done(); });
}

// The alert has this screen as its delegate and could be held elsewhere while it shows, so the
// link is cut before the screen goes.
SelectRouteVC::~SelectRouteVC() {
  if (deleteAlert_) deleteAlert_->setDelegate(nullptr);
}

// True when this screen is the bottom of its navigation stack, false without a navigation
// controller. It decides between dismissing and popping, and whether the left button is ours to
// set.
bool SelectRouteVC::isNavigationRoot() const {
  auto* nav = navigationController();
  return nav && !nav->viewControllers().empty() && nav->viewControllers().front().get() == this;
}

// With route ids 7, 3, 9, route 3 has index 1 and gives row 2. An unknown id gives 0, which is
// also the new-route row, so a caller that deletes must treat 0 as not found.
std::int32_t SelectRouteVC::rowForRouteID(std::int32_t routeID) {
  const auto& routes = Route::routes();
  for (std::size_t i = 0; i < routes.size(); ++i)
    if (routes[i]->routeID() == routeID) return static_cast<std::int32_t>(i) + 1;
  return 0;
}

void SelectRouteVC::viewWillAppear(bool) {
  tableView()->setDelegate(this);
  tableView()->setDataSource(this);
  // Needed because in editing mode a tap opens the route's settings or the add screen.
  tableView()->setAllowsSelectionDuringEditing(true);
  if (addRouteVC_) {
    // Only a route the add screen saved is adopted: after its Cancel the
    // selected route may be any route, and the run must stay where it was.
    const std::int32_t madeRouteID = addRouteVC_->routeID();
    // Dropped after its id is read, so that the next appearance takes the ordinary branches below.
    addRouteVC_.reset();
    if (madeRouteID > 0) {
      routeID_ = Route::selectedRouteID();
      if (routeID_ >= 0 && setRouteForRun_ && runID_ > 0) Run::setRoute_forRun(routeID_, runID_);
    }
  } else if (runID_ > 0) {
    // The run's stored route wins over the id given to the constructor, and is read again at each
    // ordinary appearance.
    routeID_ = Run::getRouteForRun(runID_);
  } else if (routeID_ < 0) {
    // Only a negative id is replaced; an explicit 0 stands as the new-route choice.
    routeID_ = Route::selectedRouteID();
  }
  // This order matters: layoutButtons puts in Select, then updateRouteCountChanged may replace it
  // with Cancel when there are no routes.
  layoutButtons();
  updateRouteCountChanged();
  tableView()->reloadData();
}

void SelectRouteVC::viewDidAppear(bool) {
  Analytics::logEvent("vdaSelectRouteVC");
  // Nothing is scrolled for route 0, whose row is at the top. A positive id no longer in the list
  // maps to row 0 and scrolls there.
  if (routeID_ > 0 && tableView()->numberOfRowsInSection(0) > 0) {
    tableView()->scrollToRowAtIndexPath_atScrollPosition_animated(ui::IndexPath{0, rowForRouteID(routeID_)},
                                                                  ui::kTableViewScrollPositionMiddle, true);
  }
}

void SelectRouteVC::close() {
  auto* nav = navigationController();
  if (!nav) return;
  // Leaving can release the last owner of this screen while its own button or row callback is
  // still running, so a reference is handed over first.
  KeepAliveUntilNextPass(weak_from_this().lock());
  if (isNavigationRoot())
    dismissModalViewControllerAnimated(true);
  else
    nav->popViewControllerAnimated(true);
}

// Both buttons just close: a tapped row has already been written, so Select has nothing left to
// store and Cancel undoes nothing.
void SelectRouteVC::select() { close(); }
void SelectRouteVC::cancel() { close(); }

void SelectRouteVC::addEdit() {
  // Set before the call below, which skips the table's switch to editing while this is false.
  editingMode_ = true;
  setEditing_animated(true, true);
  layoutButtons();
}

void SelectRouteVC::done() {
  setEditing_animated(false, true);
  // Cleared only after the call above, for the same reason. The button refresh comes last because
  // deletions made while editing left it out.
  editingMode_ = false;
  layoutButtons();
  updateRouteCountChanged();
}

void SelectRouteVC::layoutButtons() {
  navigationItem()->setRightBarButtonItem_animated(isEditing() ? doneButton_ : addEditButton_, true);
  if (isNavigationRoot()) {
    // A null left button leaves Done as the way out of editing. When the screen was pushed, the
    // left side keeps its back button.
    navigationItem()->setLeftBarButtonItem_animated(isEditing() ? nullptr : selectButton_, true);
    navigationController()->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  }
}

void SelectRouteVC::updateRouteCountChanged() {
  // While editing the left side stays empty, so the choice between Cancel and Select waits for
  // done().
  if (!isNavigationRoot() || isEditing()) return;
  navigationItem()->setLeftBarButtonItem_animated(Route::count() == 0 ? cancelButton_ : selectButton_, true);
}

void SelectRouteVC::setEditing_animated(bool editing, bool animated) {
  navigationItem()->setHidesBackButton_animated(editing, animated);
  // Outside the add and edit mode only the back button changes; the base class is not called, so
  // isEditing() keeps its value.
  if (!editingMode_) return;
  // Row 0 turns from the new-route choice into the add row and back.
  auto table = tableView();
  // Removing and inserting row 0 in one batch leaves the row count unchanged. The base call comes
  // first, so the rebuilt cell sees the new isEditing().
  table->beginUpdates();
  ui::TableViewController::setEditing_animated(editing, animated);
  const std::vector<ui::IndexPath> row0{ui::IndexPath{0, 0}};
  table->deleteRowsAtIndexPaths_withRowAnimation(row0, ui::kTableViewRowAnimationTop);
  table->insertRowsAtIndexPaths_withRowAnimation(row0, ui::kTableViewRowAnimationTop);
  table->endUpdates();
}

// Three routes give four rows; with no routes the new-route row remains.
std::int32_t SelectRouteVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) { return Route::count() + 1; }

// Sets text, font and both accessories for either kind of row, since a reused cell may still carry
// those of another row.
void SelectRouteVC::configureCell(ui::TableViewCell* cell, std::int32_t row) const {
  static const gfx::Font kNewRouteFont = gfx::Font::fontWithName_size("Helvetica-BoldOblique", 16);
  static const gfx::Font kRouteFont = gfx::Font::boldSystemFontOfSize(16);
  bool checked = false;
  if (row == 0) {
    cell->textLabel()->setText(LocStr(isEditing() ? "SelectRouteAddNewRoute" : "SelectRouteNewRoute"));
    cell->textLabel()->setFont(kNewRouteFont);
    checked = !isEditing() && routeID_ == 0;
  } else {
    const auto& routes = Route::routes();
    const std::size_t index = static_cast<std::size_t>(row - 1);
    // A row past the end of the list gets -1. The test for routeID >= 0 below keeps it unchecked
    // even when routeID_ is -1 too.
    const std::int32_t routeID = index < routes.size() ? routes[index]->routeID() : -1;
    cell->textLabel()->setText(Route::nameForRouteID(routeID).value_or(""));
    cell->textLabel()->setFont(kRouteFont);
    checked = routeID >= 0 && routeID == routeID_;
  }
  cell->setAccessoryType(checked ? ui::kTableViewCellAccessoryCheckmark : ui::kTableViewCellAccessoryNone);
  cell->setEditingAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
}

std::shared_ptr<ui::TableViewCell> SelectRouteVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                  const ui::IndexPath& indexPath) {
  static const std::string kCellID = "SelectRouteCell";
  auto cell = table->dequeueReusableCellWithIdentifier(kCellID);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, kCellID);
  configureCell(cell.get(), indexPath.row);
  return cell;
}

// Redraws one row in place; a row with no cell at the moment is configured when the table next
// asks for it.
void SelectRouteVC::reconfigureRow(std::int32_t row) {
  if (ui::TableViewCell* cell = tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row})) configureCell(cell, row);
}

std::optional<ui::TableViewCellEditingStyle> SelectRouteVC::tableView_editingStyleForRowAtIndexPath(
    ui::TableView* table, const ui::IndexPath& indexPath) {
  // Outside editing row 0 gets the delete style as well, and the commit handler answers it with
  // the cannot-delete alert.
  if (indexPath.row == 0 && table && table->isEditing()) return ui::kTableViewCellEditingStyleInsert;
  return ui::kTableViewCellEditingStyleDelete;
}

void SelectRouteVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  table->deselectRowAtIndexPath_animated(indexPath, true);
  const std::int32_t row = indexPath.row;
  const auto& routes = Route::routes();
  // The row may equal the number of routes because of the extra first row: three routes allow rows
  // 0 to 3.
  if (row < 0 || row > static_cast<std::int32_t>(routes.size())) return;
  const std::int32_t rowRouteID = row == 0 ? 0 : routes[static_cast<std::size_t>(row - 1)]->routeID();
  if (isEditing()) {
    auto* nav = navigationController();
    if (!nav) return;
    if (row == 0) {
      editingRouteID_ = -2;
      // Kept in a member so that viewWillAppear can tell a return from adding and read the new id.
      // The settings screen for an existing route reports nothing back and is not kept.
      addRouteVC_ = std::make_shared<RouteVC>(-2, -1, true, false);
      nav->pushViewController_animated(addRouteVC_, true);
    } else {
      editingRouteID_ = rowRouteID;
      nav->pushViewController_animated(std::make_shared<RouteVC>(rowRouteID, -1, false, false), true);
    }
    return;
  }
  // Taken before routeID_ changes. With ids 7, 3, 9 and route 9 checked, a tap on row 2 gives old
  // row 3, sets routeID_ to 3 and redraws rows 2 and 3.
  const std::int32_t oldRow = routeID_ == 0 ? 0 : rowForRouteID(routeID_);
  routeID_ = rowRouteID;
  reconfigureRow(row);
  if (oldRow != row) reconfigureRow(oldRow);
  // The three flags are independent, so one tap may write to several places or to none.
  if (setSelectedRoute_) Route::setSelectedRouteID_setSelectedActivity(routeID_, true);
  if (setRouteForRun_ && routeID_ >= 0 && runID_ > 0) Run::setRoute_forRun(routeID_, runID_);
  if (setDefaultRoute_) Route::setDefaultRouteID(routeID_);
  select();
}

// Deletes at once when Route::canDeleteRouteID agrees, asks first when it does not, and refuses
// for row 0, the route of the run being edited and the route of the live ride. A refusal reloads
// the table to restore the row.
void SelectRouteVC::tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView* table,
                                                                   ui::TableViewCellEditingStyle style,
                                                                   const ui::IndexPath& indexPath) {
  if (style == ui::kTableViewCellEditingStyleInsert) {
    if (indexPath.row == 0) tableView_didSelectRowAtIndexPath(table, indexPath);
    return;
  }
  if (style != ui::kTableViewCellEditingStyleDelete) return;
  const auto& routes = Route::routes();
  if (indexPath.row <= 0 || indexPath.row > static_cast<std::int32_t>(routes.size())) {
    Route::cannotDeleteRouteAlert();
    table->reloadData();
    return;
  }
  routeIDToDelete_ = routes[static_cast<std::size_t>(indexPath.row - 1)]->routeID();
  // The ride being recorded would go with its route, and deleting a run
  // does not end the recording: its route stays.
  const std::int32_t liveRunID = Model::getCurrentLiveRunID();
  const bool holdsLiveRide = liveRunID > 0 && Run::getRouteForRun(liveRunID) == routeIDToDelete_;
  if ((setRouteForRun_ && runID_ > 0 && routeIDToDelete_ == routeID_) || holdsLiveRide) {
    Route::cannotDeleteRouteAlert();
    table->reloadData();
    return;
  }
  if (Route::canDeleteRouteID(routeIDToDelete_)) {
    Route::deleteRouteID(routeIDToDelete_);
    // The route goes before its row, because the table's row count comes from Route::count() and
    // must already be one lower.
    table->deleteRowsAtIndexPaths_withRowAnimation({indexPath}, ui::kTableViewRowAnimationFade);
    if (!editingMode_) updateRouteCountChanged();
    return;
  }
  const auto activity = Route::activityForRouteID(routeIDToDelete_);
  const std::string message = activity ? activity->activityLocStrWithFormat("RouteDeleteWarning%@") : "";
  // An earlier alert is detached, so its answer cannot be applied to the id just stored.
  if (deleteAlert_) deleteAlert_->setDelegate(nullptr);
  deleteAlert_ =
      std::make_shared<ui::AlertView>(LocStr("Sure"), message, this, std::optional<std::string>(LocStr("Cancel")),
                                      std::vector<std::string>{LocStr("OK")});
  deleteAlert_->show();
}

void SelectRouteVC::alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) {
  if (alertView != deleteAlert_.get()) return;
  const std::int32_t routeID = routeIDToDelete_;
  // Cleared before acting, so that one answer uses up the pending deletion.
  routeIDToDelete_ = -2;
  // Cancel is button 0 and OK is button 1; any answer but OK only restores the table.
  if (buttonIndex != 1) {
    tableView()->reloadData();
    return;
  }
  // The row is looked up again from the id, since the list may have changed while the alert was
  // open. Row 0 means the route is gone and the table just reloads.
  const std::int32_t row = rowForRouteID(routeID);
  if (row == 0) {
    tableView()->reloadData();
    return;
  }
  Route::deleteRouteID(routeID);
  tableView()->deleteRowsAtIndexPaths_withRowAnimation({ui::IndexPath{0, row}}, ui::kTableViewRowAnimationFade);
  if (!editingMode_) updateRouteCountChanged();
}

}  // namespace kelvo
