/*
 * Lets the user pick the activity of a run, the default activity or those counted in summaries,
 * and edit the list behind it. Both screens work on the shared list in Activity, and the picker
 * finds an activity by its position in that list. In editing mode an add row sits at row 0 and
 * shifts each activity down by one, so rows and list positions are converted both ways. The picker
 * pushes the editor, which writes through Activity; the picker reads its current activity and its
 * rows again when it next appears. Both screens leave through one helper.
 */
#include "history/SelectActivityVC.h"

#include <sqlite3.h>

#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Font.h"
#include "ns/NotificationCenter.h"
#include "ns/StringEncoding.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"

namespace kelvo {
namespace {

// Leaves a screen in the way it was shown: the first screen of a navigation stack has nothing
// below it to pop to, so its modal presentation is dismissed, while a later one is popped. The
// strong reference is taken first because leaving can drop the last owner of vc while one of its
// own methods is still running.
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

// The button handlers capture a plain this. The screen owns the buttons, so a shared pointer in
// them would form a cycle and keep the screen alive.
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

// Starts from run -1, so no run is read or moved. The Save button is made here because its handler
// needs the finished object, and it captures the raw pointer so that the screen does not own
// itself through its button.
std::shared_ptr<SelectActivityVC> SelectActivityVC::initForSummary() {
  auto vc = std::make_shared<SelectActivityVC>(-1, false, false);
  vc->summarize_ = true;
  vc->selectButton_.reset();
  vc->saveButton_ = std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemSave, vc.get(),
                                                        [p = vc.get()](ns::Object*) { p->save(); });
  vc->setTitle(LocStr("SummarizeActivities"));
  return vc;
}

// The warning may still be showing and held elsewhere, so it must not keep a pointer to this
// screen.
SelectActivityVC::~SelectActivityVC() {
  if (deleteWarning_) deleteWarning_->setDelegate(nullptr);
}

bool SelectActivityVC::isNavigationRoot() const {
  auto* nav = navigationController();
  return nav && !nav->viewControllers().empty() && nav->viewControllers().front().get() == this;
}

// The inverse of indexForRow: the activity at list position 2 is in row 2 normally and in row 3
// while editing. An ID that is not in the list gives -1, which callers must check before using it
// as a row.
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
  // Without a run the mark goes to the selected activity, so one just added in the editor, which
  // selects it, is marked on return. With a run it goes to the run's own activity, and a run that
  // is not found gives -1, which marks no row.
  if (runID_ <= 0) {
    activityID_ = Activity::selectedActivityID();
  } else {
    SQLStatement stmt("SELECT activityID FROM run WHERE runID=?");
    stmt.bindInt(runID_);
    activityID_ = stmt.step() == SQLITE_ROW ? stmt.columnInt() : -1;
    stmt.reset();
  }
  tableView()->reloadData();
}

void SelectActivityVC::viewDidAppear(bool) {
  Analytics::logEvent("vdaSelectActivityVC");
  // An empty table has no row 0, so scrolling to it would be out of range.
  if (tableView()->numberOfRowsInSection(0) == 0) return;
  // For an activity at list position 4 this gives row 4, or 5 while editing. With no current
  // activity, or one that is no longer in the list, the table scrolls to the top.
  const std::int32_t row = activityID_ > 0 ? rowForActivityID(activityID_) : 0;
  tableView()->scrollToRowAtIndexPath_atScrollPosition_animated(ui::IndexPath{0, row < 0 ? 0 : row},
                                                                ui::kTableViewScrollPositionMiddle, false);
}

void SelectActivityVC::select() { closeScreen(this); }

void SelectActivityVC::addEdit() {
  // The mode must change before the table update: the row count is taken from it, and with 4
  // activities the table has to report 5 rows once the add row is inserted.
  editingMode_ = true;
  setEditing_animated(true, true);
  layoutButtons();
}

void SelectActivityVC::done() {
  // The rows follow the mode: it goes off before the add row is taken away.
  editingMode_ = false;
  setEditing_animated(false, true);
  layoutButtons();
}

// Runs on each appearance and after each mode change. In summaries mode the editing button is on
// the left and Save on the right. Otherwise the editing button is on the right, and the left side
// is set only for a root screen, since a pushed one has its back button there. A null button
// clears its side, so that while editing Done is the way out.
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

// Inserts or deletes row 0 to match the new state. editingMode_ must already hold that state, and
// each call must be a real change, because the row is added or removed without a check of the
// previous state.
void SelectActivityVC::setEditing_animated(bool editing, bool animated) {
  navigationItem()->setHidesBackButton_animated(editing, animated);
  auto table = tableView();
  // The switch to editing and the row change are grouped so that they animate together, and the
  // row count is compared with the change at endUpdates.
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

// Fills a new, reused or visible cell. Each branch sets text, font and accessory, because a reused
// cell still carries those of its former row, such as the add row's slanted font or a check mark.
void SelectActivityVC::configureCell(ui::TableViewCell* cell, std::int32_t row) const {
  static const gfx::Font kAddFont = gfx::Font::fontWithName_size("Helvetica-BoldOblique", 16);
  static const gfx::Font kNameFont = gfx::Font::boldSystemFontOfSize(16);
  const std::int32_t index = indexForRow(row);
  const auto& activities = Activity::activities();
  // While editing, row 0 gives index -1 and so becomes the add row. The upper bound keeps a row
  // beyond the list from reading past its end.
  if (index < 0 || index >= static_cast<std::int32_t>(activities.size())) {
    cell->textLabel()->setText(LocStr("SelectActivityAddNewActivity"));
    cell->textLabel()->setFont(kAddFont);
    cell->setAccessoryType(ui::kTableViewCellAccessoryNone);
    return;
  }
  const auto& activity = activities[static_cast<std::size_t>(index)];
  cell->textLabel()->setText(activity->name());
  cell->textLabel()->setFont(kNameFont);
  // Summaries can have many rows checked, one flag per activity; the picker checks the one row
  // whose ID is the current one.
  const bool checked = summarize_ ? activity->inSummaries() : activity->activityID() == activityID_;
  cell->setAccessoryType(checked ? ui::kTableViewCellAccessoryCheckmark : ui::kTableViewCellAccessoryNone);
}

std::shared_ptr<ui::TableViewCell> SelectActivityVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                     const ui::IndexPath& indexPath) {
  static const std::string kCellID = "SelectActivityCell";
  auto cell = table->dequeueReusableCellWithIdentifier(kCellID);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, kCellID);
    // Set once at creation, as it is the same for all rows; what differs by row is left to
    // configureCell.
    cell->setEditingAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  }
  configureCell(cell.get(), indexPath.row);
  return cell;
}

// Redraws one row without reloading the table. A negative row comes from an activity that is not
// in the list, and a null cell from a row that is not on screen, which is configured when it
// scrolls into view.
void SelectActivityVC::reconfigureRow(std::int32_t row) {
  if (row < 0) return;
  if (ui::TableViewCell* cell = tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row})) configureCell(cell, row);
}

// Row 0 is the add row in editing mode alone; outside it, row 0 is an ordinary activity and gets
// the delete style like the others.
std::optional<ui::TableViewCellEditingStyle> SelectActivityVC::tableView_editingStyleForRowAtIndexPath(
    ui::TableView*, const ui::IndexPath& indexPath) {
  if (editingMode_ && indexPath.row == 0) return ui::kTableViewCellEditingStyleInsert;
  return ui::kTableViewCellEditingStyleDelete;
}

// A tap has three meanings: in editing mode it opens the editor, in summaries mode it flips the
// flag and stays, and otherwise it chooses the activity and closes the screen. Editing is tested
// first, so it also takes precedence in summaries mode.
void SelectActivityVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  table->deselectRowAtIndexPath_animated(indexPath, true);
  const auto& activities = Activity::activities();
  const std::int32_t index = indexForRow(indexPath.row);
  if (editingMode_) {
    auto* nav = navigationController();
    if (!nav || index >= static_cast<std::int32_t>(activities.size())) return;
    // The add row has index -1 and passes on -1, which the editor takes as a new activity.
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
  // The old row has to be looked up before activityID_ is overwritten, or its check mark could not
  // be found and removed.
  const std::int32_t oldRow = rowForActivityID(activityID_);
  activityID_ = activity->activityID();
  // configureCell compares with activityID_, so both rows are redrawn after the change: moving
  // from row 3 to row 1 checks row 1 and then clears row 3. The same row tapped again is drawn
  // once.
  reconfigureRow(indexPath.row);
  if (oldRow != indexPath.row) reconfigureRow(oldRow);
  if (setSelected_) Activity::setSelectedActivityID(activityID_);
  if (runID_ > 0) {
    // The run is changed before the notification is posted, so that an observer reading the run
    // finds its new activity.
    Run::setActivityID_forRun(activityID_, runID_);
    ns::NotificationCenter::defaultCenter().post(kRunActivityChangedNotification, ns::Value(runID_));
  }
  select();
}

void SelectActivityVC::tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView* table,
                                                                      ui::TableViewCellEditingStyle style,
                                                                      const ui::IndexPath& indexPath) {
  if (style == ui::kTableViewCellEditingStyleInsert) {
    // The add row's insert control does the same as a tap on the row. No row is inserted here; the
    // new activity comes from the editor.
    if (editingMode_ && indexPath.row == 0) tableView_didSelectRowAtIndexPath(table, indexPath);
    return;
  }
  if (style != ui::kTableViewCellEditingStyleDelete) return;
  const auto& activities = Activity::activities();
  const std::int32_t index = indexForRow(indexPath.row);
  if (index < 0 || index >= static_cast<std::int32_t>(activities.size())) return;
  // The ID is copied out before the deletion, which changes the list that the index refers to.
  const std::int32_t activityID = activities[static_cast<std::size_t>(index)]->activityID();
  if (!Activity::canDeleteActivityID(activityID)) {
    // A former warning is detached before it is replaced, so that its dismissal does not call back
    // here.
    if (deleteWarning_) deleteWarning_->setDelegate(nullptr);
    deleteWarning_ = std::make_shared<ui::AlertView>(
        LocStr("SelectActivityDeleteWarningTitle"), LocStr("SelectActivityDeleteWarningMessage"), this,
        std::optional<std::string>(LocStr("OK")), std::vector<std::string>{});
    deleteWarning_->show();
    return;
  }
  // The activity goes first and its row second, because the table expects the row count to have
  // dropped by one when a row is deleted. If the deletion fails the count is unchanged, so the
  // rows are reloaded instead.
  if (Activity::deleteActivityID(activityID))
    table->deleteRowsAtIndexPaths_withRowAnimation({indexPath}, ui::kTableViewRowAnimationFade);
  else
    table->reloadData();
}

// Reacts to the current warning alone. The activity was kept, so the reload draws its row again as
// an ordinary one.
void SelectActivityVC::alertView_didDismissWithButtonIndex(ui::AlertView* alertView, std::int32_t) {
  if (alertView != deleteWarning_.get()) return;
  deleteWarning_.reset();
  tableView()->reloadData();
}

namespace {

// The position in this table is the editor's row number, which saeRow_ and the switch's tag also
// use, so a new or moved row must be changed in all those places.
constexpr const char* saeStringTitle[5] = {"SAEName", "SAEType", "SAESpeedPace", "SAEDistanceIn", "SAEFilterLocations"};
// Indexed by speedBased_: 0 is pace and 1 is speed. The short names appear in the editor's row,
// the long ones in the chooser.
constexpr const char* saeStringSpeedPace[2] = {"SAEPace", "SAESpeed"};
constexpr const char* saeStringSpeedPaceLong[2] = {"SAEPaceLong", "SAESpeedLong"};
// Indexed by the raw distance measure that is stored with an activity, so reordering these entries
// would change what stored values mean.
constexpr const char* saeStringDistanceIn[4] = {"SAEAppSetting", "SettingsMiles", "SettingsKilometers",
                                                "SettingsNauticalMiles"};

}  // namespace

SelectActivityEditVC::SelectActivityEditVC(std::int32_t activityID)
    : ui::TableViewController(ui::kTableViewStyleGrouped), activityID_(activityID) {
  setTitle(LocStr(activityID < 0 ? "SelectActivityAdd" : "SelectActivityEdit"));
  // A new activity starts with the settings of the selected one but with an empty name, which
  // keeps Save disabled until a name is given. If no source is found, the members keep their
  // initial values.
  const auto source = activityID < 0 ? Activity::selectedActivity() : Activity::activityWithID(activityID);
  if (source) {
    if (activityID >= 0) activityName_ = source->name();
    activityTypeID_ = source->activityTypeID();
    speedBased_ = source->speedBased();
    distanceMeasure_ = source->distanceMeasureRaw();
    filterLocations_ = source->filterLocations();
  }
  cancelButton_ =
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemCancel, this, [this](ns::Object*) { cancel(); });
  saveButton_ =
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemSave, this, [this](ns::Object*) { save(); });
  navigationItem()->setLeftBarButtonItem(cancelButton_);
  navigationItem()->setRightBarButtonItem(saveButton_);
}

// The pushed screens and the alert are shared objects that may outlive the editor, so their
// delegate pointers are cleared.
SelectActivityEditVC::~SelectActivityEditVC() {
  if (chooseVC_) chooseVC_->setDelegate(nullptr);
  if (editTextVC_) editTextVC_->setDelegate(nullptr);
  if (nameExistsAlert_) nameExistsAlert_->setDelegate(nullptr);
}

void SelectActivityEditVC::viewWillAppear(bool) {
  // The name may have been changed on the text screen since the last appearance, so the button and
  // the rows are brought up to date here.
  saveButton_->setEnabled(!activityName_.empty());
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  tableView()->reloadData();
}

void SelectActivityEditVC::viewDidAppear(bool) { Analytics::logEvent("vdaSelectActivityEditVC"); }

std::shared_ptr<ui::TableViewCell> SelectActivityEditVC::tableView_cellForRowAtIndexPath(
    ui::TableView* table, const ui::IndexPath& indexPath) {
  // A row outside 0 to 4 is treated as row 0, which keeps the title lookup within its table.
  const int row = indexPath.row >= 0 && indexPath.row < 5 ? indexPath.row : 0;
  // The switch row has its own reuse identifier, so that a cell carrying a switch is not reused
  // for a row that shows text.
  const std::string identifier = row == 4 ? "SelectActivityEditCellSwitch" : "SelectActivityEditCell";
  auto cell = table->dequeueReusableCellWithIdentifier(identifier);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleValue1, identifier);
  cell->textLabel()->setText(LocStr(saeStringTitle[row]));
  ui::Label* detail = cell->detailTextLabel();
  // The font is reset for each use, since the cell may last have shown the italic placeholder for
  // an empty name.
  detail->setFont(gfx::Font::systemFontOfSize(gfx::Font::labelFontSize()));
  cell->setAccessoryType(row == 4 ? ui::kTableViewCellAccessoryNone : ui::kTableViewCellAccessoryDisclosureIndicator);
  cell->setSelectionStyle(row == 4 ? ui::kTableViewCellSelectionStyleNone : ui::kTableViewCellSelectionStyleBlue);
  switch (row) {
    case 0:
      if (activityName_.empty()) {
        detail->setFont(gfx::Font::italicSystemFontOfSize(gfx::Font::labelFontSize()));
        detail->setText(LocStr("SAEUntitled"));
      } else {
        detail->setText(activityName_);
      }
      break;
    case 1: {
      const auto& types = ActivityType::activityTypes();
      // Stays empty when no known type has the current ID.
      std::string text;
      for (const auto& type : types)
        if (type->activityTypeID() == activityTypeID_)
          text = type->activityTypeLocStrWithFormat("ActivityTypeNameFor%@");
      detail->setText(text);
      break;
    }
    case 2: detail->setText(LocStr(saeStringSpeedPace[speedBased_ ? 1 : 0])); break;
    case 3:
      detail->setText(
          LocStr(saeStringDistanceIn[distanceMeasure_ >= 0 && distanceMeasure_ < 4 ? distanceMeasure_ : 0]));
      break;
    default: {
      detail->setText("");
      // A fresh switch is made each time the cell is filled and takes its state from
      // filterLocations_, so a reload shows the value being edited.
      auto toggle = std::make_shared<ui::Switch>();
      toggle->setTag(4);
      toggle->setOn(filterLocations_);
      toggle->addTarget_action_forControlEvents(
          this, [this](ns::Object* sender) { switchChanged(sender); }, ui::kControlEventValueChanged);
      cell->setAccessoryView(toggle);
      break;
    }
  }
  return cell;
}

// Refuses selection of the switch row, where a change comes through the switch itself.
std::optional<ui::IndexPath> SelectActivityEditVC::tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                                      const ui::IndexPath& indexPath) {
  if (indexPath.row == 4) return std::nullopt;
  return indexPath;
}

void SelectActivityEditVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  table->deselectRowAtIndexPath_animated(indexPath, true);
  auto* nav = navigationController();
  if (!nav || indexPath.row < 0 || indexPath.row > 3) return;
  // One delegate serves the choosers for type, speed or pace, and distance, and its callbacks tell
  // them apart by saeRow_. It must therefore be set before a chooser is created.
  saeRow_ = indexPath.row;
  if (saeRow_ == 0) {
    if (editTextVC_) editTextVC_->setDelegate(nullptr);
    editTextVC_ = std::make_shared<EditTextVC>(this, LocStr("SAEName"));
    nav->pushViewController_animated(editTextVC_, true);
    return;
  }
  // A chooser opened earlier is detached, as its late choice would be applied to the row that
  // saeRow_ now names.
  if (chooseVC_) chooseVC_->setDelegate(nullptr);
  chooseVC_ = std::make_shared<ChooseVC>(this, LocStr(saeStringTitle[saeRow_]), true);
  nav->pushViewController_animated(chooseVC_, true);
}

void SelectActivityEditVC::switchChanged(ns::Object* sender) {
  auto* toggle = dynamic_cast<ui::Switch*>(sender);
  if (!toggle || toggle->tag() != 4) return;
  filterLocations_ = toggle->isOn();
  storeIfExisting();
}

// Does nothing for a new activity, whose values wait for Save. For an existing one all values are
// written together, so a name edited earlier but not yet saved is stored along with the next
// choice or switch change.
void SelectActivityEditVC::storeIfExisting() {
  if (activityID_ < 0) return;
  Activity::updateActivityWithActivityID_activityTypeID_name_speedBased_distanceMeasure_filterLocations(
      activityID_, activityTypeID_, activityName_, speedBased_, distanceMeasure_, filterLocations_);
}

// Compares without regard to case: "running" is refused if another activity is called "Running".
// The activity's own entry is skipped, so keeping its name or changing just its case is accepted.
// A refusal shows an alert, which needs no delegate because nothing follows its dismissal.
bool SelectActivityEditVC::checkName(const std::string& name) {
  for (const auto& activity : Activity::activities()) {
    if (ns::caseInsensitiveCompare(activity->name(), name) == 0 && activity->activityID() != activityID_) {
      if (nameExistsAlert_) nameExistsAlert_->setDelegate(nullptr);
      nameExistsAlert_ =
          std::make_shared<ui::AlertView>(LocStr("SAENameExistsTitle"), LocStr("SAENameExistsMessage"), nullptr,
                                          std::optional<std::string>(LocStr("OK")), std::vector<std::string>{});
      nameExistsAlert_->show();
      return false;
    }
  }
  return true;
}

// The counts must match the bounds in the other chooser callbacks: one row per known type, two for
// pace and speed, four for distance.
int SelectActivityEditVC::chooseVCNumberOfRows(ChooseVC*) {
  switch (saeRow_) {
    case 1: return static_cast<int>(ActivityType::activityTypes().size());
    case 2: return 2;
    case 3: return 4;
    default: applog("SelectActivityEdit numberOfRows out of bounds", "row is %d", saeRow_); return 0;
  }
}

// Falls through to the log and an empty name when the row does not fit the list chosen by saeRow_.
std::optional<std::string> SelectActivityEditVC::chooseVC_nameForRow(ChooseVC*, int row) {
  const auto& types = ActivityType::activityTypes();
  if (saeRow_ == 1 && row >= 0 && row < static_cast<int>(types.size()))
    return types[static_cast<std::size_t>(row)]->activityTypeLocStrWithFormat("ActivityTypeNameFor%@");
  if (saeRow_ == 2 && row >= 0 && row < 2) return LocStr(saeStringSpeedPaceLong[row]);
  if (saeRow_ == 3 && row >= 0 && row < 4) return LocStr(saeStringDistanceIn[row]);
  applog("SelectActivityEdit nameForRows out of bounds", "row is %d", saeRow_);
  return std::string();
}

bool SelectActivityEditVC::chooseVC_selectionForRow(ChooseVC*, int row) {
  const auto& types = ActivityType::activityTypes();
  if (saeRow_ == 1)
    return row >= 0 && row < static_cast<int>(types.size()) &&
           types[static_cast<std::size_t>(row)]->activityTypeID() == activityTypeID_;
  // Row 1 is speed, so with speedBased_ true row 1 is marked and row 0 is not.
  if (saeRow_ == 2) return row == (speedBased_ ? 1 : 0);
  if (saeRow_ == 3) return row == distanceMeasure_;
  return false;
}

// Takes the choice into the member that saeRow_ stands for. A row that does not fit returns before
// the store, so nothing is written for it.
void SelectActivityEditVC::chooseVC_setSelectionForRow(ChooseVC*, int row) {
  const auto& types = ActivityType::activityTypes();
  if (saeRow_ == 1 && row >= 0 && row < static_cast<int>(types.size()))
    activityTypeID_ = types[static_cast<std::size_t>(row)]->activityTypeID();
  else if (saeRow_ == 2 && (row == 0 || row == 1))
    speedBased_ = row == 1;
  else if (saeRow_ == 3 && row >= 0 && row < 4)
    distanceMeasure_ = row;
  else
    return;
  storeIfExisting();
}

void SelectActivityEditVC::save() {
  if (activityID_ < 0) {
    const std::int32_t added = Activity::addActivityWithActivityTypeID_name_speedBased_distanceMeasure_filterLocations(
        activityTypeID_, activityName_, speedBased_, distanceMeasure_, filterLocations_);
    // The new activity becomes the selected one, so a picker without a run marks it when it
    // appears again.
    Activity::setSelectedActivityID(added);
  } else {
    storeIfExisting();
    // The name is read back so that the member holds what is now stored under this ID.
    if (const auto stored = Activity::activityWithID(activityID_)) activityName_ = stored->name();
  }
  close();
}

// Leaves without storing. Choices and switch changes on an existing activity were written when
// they were made and stay; a name edited after the last such write is dropped, as are all values
// of a new activity.
void SelectActivityEditVC::cancel() { close(); }

void SelectActivityEditVC::close() { closeScreen(this); }

}  // namespace kelvo
