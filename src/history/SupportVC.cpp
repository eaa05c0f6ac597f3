/*
 * Shows the Support tab as a table of buttons, switches, number fields and one slider, each row
 * known by a tag made of its section and row. The tag ties everything together: it selects the
 * label and the kind of control, travels on switches and fields, and decides what a tap or an edit
 * does. An edit sets the process-wide variable, then its column in the support row with key 1,
 * then tells the recorder where that matters. Long database work runs behind an activity alert
 * after a short delay. Fields pass the keyboard to their partner, steered by keyboard_ and the
 * fields_ map.
 */
#include "history/SupportVC.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "announcements/TXVoice.h"
#include "foundation/Analytics.h"
#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/SupportKey.h"
#include "foundation/ui/ActivityIndicatorAlertView.h"
#include "history/ActivityTypesVC.h"
#include "history/SupportModeBackgroundVC.h"
#include "ns/Format.h"
#include "recording/Model.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "storage/SettingsRows.h"
#include "transfer/ImportTabVC.h"
#include "ui/NavigationBar.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace kelvo {
namespace {

constexpr double kDelay = 0.5;

// A row's tag: its section and row.
constexpr std::int32_t tagOf(std::int32_t section, std::int32_t row) { return section * 100 + row; }

// A tag encodes a place in the table, for example section 2, row 3 is 203, so moving a row here
// moves it on screen. Rows in a section must run from 0 without gaps and agree with
// kRowsInSection.
enum Tag : std::int32_t {
  kImport = tagOf(0, 0),
  kActivityTypes = tagOf(0, 1),
  kDeleteVoices = tagOf(0, 2),
  kShowRunID = tagOf(1, 0),
  kDebugMode = tagOf(1, 1),
  kUploadKMLFile = tagOf(1, 2),
  kViewApplog = tagOf(1, 3),
  kDemo = tagOf(2, 0),
  kDemoRunID = tagOf(2, 1),
  kDemoTimeRatio = tagOf(2, 2),
  kDemoProgress = tagOf(2, 3),
  kFauxLocation = tagOf(3, 0),
  kFauxLocationRunID = tagOf(3, 1),
  kFauxLocationTimeRatio = tagOf(3, 2),
  kLocationRecords = tagOf(4, 0),
  kDeleteLocationRecords = tagOf(4, 1),
  kCompactDatabase = tagOf(5, 0),
};

// One count for each section, matching the rows in Tag: 17 in all. A count too high would show a
// row with an empty label.
constexpr std::int32_t kRowsInSection[] = {3, 4, 4, 3, 2, 1};

constexpr const char* supportSectionTitles[] = {"SupportLabs",
                                                "SupportGeneralSection",
                                                "SupportDemoSection",
                                                "SupportFauxLocationSection",
                                                "SupportLocationRecordsSection",
                                                "SupportDatabase"};

// Gives the key that LocStr looks up, not the text itself. The keys of the run ID rows are used
// only when labelText finds no activity type.
const char* labelOf(std::int32_t tag) {
  switch (tag) {
    case kImport: return "Import";
    case kActivityTypes: return "ATVCTitle";
    case kDeleteVoices: return "DeleteVoices";
    case kShowRunID: return "SupportShowRunID";
    case kDebugMode: return "SupportDebugMode";
    case kUploadKMLFile: return "SupportUploadKMLFile";
    case kViewApplog: return "SupportViewApplogButton";
    case kDemo: return "SupportDemoEnable";
    case kDemoRunID: return "SupportDemoRunID";
    case kDemoTimeRatio: return "SupportDemoTimeRatio";
    case kDemoProgress: return "SupportDemoProgress";
    case kFauxLocation: return "SupportFauxLocationEnable";
    case kFauxLocationRunID: return "SupportFauxLocationRunID";
    case kFauxLocationTimeRatio: return "SupportFauxLocationTimeRatio";
    case kLocationRecords: return "SupportLocationRecords";
    case kDeleteLocationRecords: return "SupportDeleteLocationRecords";
    case kCompactDatabase: return "SupportCompactDatabase";
    default: return "";
  }
}

// The row's label; the rows about rides say the edition's own word for them.
std::string labelText(std::int32_t tag) {
  // Without a type for the edition, the plain label is used. The two run ID fields share one
  // format, as their section titles tell them apart.
  const auto type = ActivityType::activityTypeWithID(ActivityType::appActivityTypeID());
  if (type && tag == kShowRunID) return type->activityTypeLocStrWithFormat("SupportShowRunIDFor%@");
  if (type && (tag == kDemoRunID || tag == kFauxLocationRunID))
    return type->activityTypeLocStrWithFormat("SupportRunIDFor%@");
  return LocStr(labelOf(tag));
}

// Together with isSwitch and isField this decides how a cell is built; a tag in none of them,
// other than the slider's, gets a label alone. Import and activity types are handled before these
// tests.
bool isButton(std::int32_t tag) {
  return tag == kDeleteVoices || tag == kUploadKMLFile || tag == kViewApplog || tag == kDeleteLocationRecords ||
         tag == kCompactDatabase;
}

bool isSwitch(std::int32_t tag) {
  return tag == kShowRunID || tag == kDebugMode || tag == kDemo || tag == kFauxLocation || tag == kLocationRecords;
}

bool isField(std::int32_t tag) {
  return tag == kDemoRunID || tag == kDemoTimeRatio || tag == kFauxLocationRunID || tag == kFauxLocationTimeRatio;
}

// Links each run ID field with the time ratio field of its section, both ways. The default stands
// for kFauxLocationTimeRatio, so only the four field tags may be passed.
std::int32_t pairOf(std::int32_t tag) {
  switch (tag) {
    case kDemoRunID: return kDemoTimeRatio;
    case kDemoTimeRatio: return kDemoRunID;
    case kFauxLocationRunID: return kFauxLocationTimeRatio;
    default: return kFauxLocationRunID;
  }
}

// The leading number of typed text, as the platform's string values read it: 0
// when there is none; an integer out of range is clamped.
std::int32_t intValueOf(const std::string& text) {
  // strtol sets errno on failure but does not clear it, so an old ERANGE would be mistaken for
  // this call's.
  errno = 0;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  // Where long is wider than int, 3000000000 parses without error and the comparison clamps it to
  // 2147483647; where it is not, ERANGE reports the overflow. Text such as 12abc gives 12.
  if (v > INT_MAX || (errno == ERANGE && v > 0)) return INT_MAX;
  if (v < INT_MIN || (errno == ERANGE && v < 0)) return INT_MIN;
  return static_cast<std::int32_t>(v);
}

// A typed time ratio, when the row can keep it: the row holds single precision, so a number past its
// range (or too small to be told from 0) would come back as infinity or 0, and not a number at all
// would be kept as 0. Text without a number is 0, as the field's placeholder says.
std::optional<double> timeRatioOf(const std::string& text) {
  errno = 0;
  const double v = std::strtod(text.c_str(), nullptr);
  // Two limits apply: 1e999 overflows a double and sets ERANGE, while 1e39 is a valid double but
  // lies beyond single precision, whose largest value is about 3.4e38.
  if (errno == ERANGE || !SettingsRows::singlePrecisionHolds(v)) return std::nullopt;
  return v;
}

// The field shows the kept ratio again; nothing is stored.
void refuseTimeRatio(ui::TextField* field, double inUse) {
  // Logged before the field is rewritten, since the message quotes the text that was typed.
  applog("SupportVC textFieldDidEndEditing", "time ratio \"%@\" refused: not a number single precision can hold",
         field->text());
  field->setText(ns::format("%.2f", inUse));
}

// The identifier contains the tag, so each row has its own. Selection is off here, and button rows
// turn it on again.
std::shared_ptr<ui::TableViewCell> plainCell(std::int32_t tag) {
  auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, ns::format("SupportVC %d", tag));
  cell->textLabel()->setFont(gfx::Font::boldSystemFontOfSize(16));
  cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
  return cell;
}

}  // namespace

SupportVC::SupportVC() : ui::TableViewController(ui::kTableViewStyleGrouped) { setTitle(LocStr("TabSupport")); }

SupportVC::~SupportVC() {
  // The alert and the fields are shared with the views that show them and may outlast this
  // controller; a delegate left set would be called after it is gone.
  if (deleteVoicesAlert_) deleteVoicesAlert_->setDelegate(nullptr);
  for (auto& [tag, field] : fields_) field->setDelegate(nullptr);
}

// Expects a statement with exactly one parameter, which must be bound before step runs the update.
void SupportVC::setSupportOptionWithSQL_withInt(const char* sql, std::int32_t value) {
  SQLStatement stmt(sql);
  stmt.bindInt(value);
  stmt.step();
}

// Takes a float because the column keeps single precision; callers narrow the double themselves,
// so the process-wide variable can hold more digits than the row.
void SupportVC::setSupportOptionWithSQL_withDouble(const char* sql, float value) {
  SQLStatement stmt(sql);
  stmt.bindDouble(value);
  stmt.step();
}

// Returns the first column of the first row, so the query should select a single integer column.
std::int32_t SupportVC::getSupportOptionWithSQL(const char* sql) {
  SQLStatement stmt(sql);
  stmt.step();
  return stmt.columnInt();
}

void SupportVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  // Progress may have moved while the tab was hidden. The slider is null until its cell has been
  // built.
  if (demoProgressSlider_) demoProgressSlider_->setValue(Model::demoProgress());
}

void SupportVC::viewDidAppear(bool) { Analytics::logEvent("vdaSupportVC"); }

void SupportVC::viewWillDisappear(bool) {
  // Cleared before the fields resign: resigning ends editing, and with the flag still set
  // textFieldDidEndEditing would hand the keyboard to the paired field on a screen that is
  // leaving. The typed value is still stored.
  keyboard_ = false;
  for (auto& [tag, field] : fields_) field->resignFirstResponder();
}

// Below level 2 only the first section appears, with import, activity types and voices.
std::optional<std::int32_t> SupportVC::numberOfSectionsInTableView(ui::TableView*) { return SupportEnabled(2) ? 6 : 1; }

std::int32_t SupportVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  return section >= 0 && section < 6 ? kRowsInSection[section] : 0;
}

std::optional<std::string> SupportVC::tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) {
  if (section < 0 || section >= 6) return std::nullopt;
  return LocStr(supportSectionTitles[section]);
}

std::optional<std::string> SupportVC::tableView_titleForFooterInSection(ui::TableView*, std::int32_t section) {
  if (section != 5) return std::nullopt;
  // Counts in millions, not in powers of 1024: a size of 12345678 reads 12.346.
  return ns::format(LocStr("%.3f Mb").c_str(), static_cast<double>(SQLStatement::databaseSize()) / 1000000.0);
}

std::optional<float> SupportVC::tableView_heightForFooterInSection(ui::TableView*, std::int32_t section) {
  return section == 5 ? 30.0f : 0.0f;
}

std::shared_ptr<ui::TableViewCell> SupportVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                              const ui::IndexPath& path) {
  const std::int32_t tag = tagOf(path.section, path.row);
  // These two rows open further screens, so they get an arrow and the value style instead of the
  // plain cell.
  if (tag == kImport || tag == kActivityTypes) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleValue1, "SupportVC disclosure");
    cell->textLabel()->setText(LocStr(labelOf(tag)));
    cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
    return cell;
  }
  auto cell = plainCell(tag);
  cell->textLabel()->setText(labelText(tag));
  if (isButton(tag)) {
    cell->textLabel()->setTextAlignment(gfx::kTextAlignmentCenter);
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleBlue);
  } else if (isSwitch(tag)) {
    auto sw = std::make_shared<ui::Switch>();
    sw->setTag(tag);
    // The first two switches show the process-wide variable, the others read their column. The
    // default is kLocationRecords, the one tag of isSwitch left over.
    switch (tag) {
      case kShowRunID: sw->setOn(gShowRunID); break;
      case kDebugMode: sw->setOn(gDebugMode); break;
      case kDemo: sw->setOn(getSupportOptionWithSQL("SELECT demo FROM support WHERE key=1") != 0); break;
      case kFauxLocation:
        sw->setOn(getSupportOptionWithSQL("SELECT fauxLocation FROM support WHERE key=1") != 0);
        break;
      default: sw->setOn(getSupportOptionWithSQL("SELECT locationRecords FROM support WHERE key=1") != 0); break;
    }
    // The handler belongs to the switch, so capturing the shared pointer would make the switch own
    // itself and never be freed. The slider below does the same.
    ui::Switch* raw = sw.get();
    sw->addTarget_action_forControlEvents(
        this, [this, raw](ns::Object*) { switchChanged(raw); }, ui::kControlEventValueChanged);
    cell->setAccessoryView(sw);
  } else if (isField(tag)) {
    cell->contentView()->addSubview(textFieldControlWithTag(tag));
  } else if (tag == kDemoProgress) {
    // A rebuilt cell brings a new slider, and the member must point to that one for viewWillAppear
    // to refresh what is on screen.
    demoProgressSlider_ = std::make_shared<ui::Slider>(gfx::RectMake(90, 10, 200, 20));
    // Reports once, when the thumb is released, rather than at each step of a drag.
    demoProgressSlider_->setContinuous(false);
    demoProgressSlider_->setValue(Model::demoProgress());
    ui::Slider* raw = demoProgressSlider_.get();
    demoProgressSlider_->addTarget_action_forControlEvents(
        this, [this, raw](ns::Object*) { sliderValueChanged(raw); }, ui::kControlEventValueChanged);
    cell->contentView()->addSubview(demoProgressSlider_);
  }
  return cell;
}

std::shared_ptr<ui::TextField> SupportVC::textFieldControlWithTag(std::int32_t tag) {
  auto field = std::make_shared<ui::TextField>(gfx::RectMake(170, 7, 120, 30));
  field->setBorderStyle(ui::kTextBorderStyleRoundedRect);
  field->setTextColor(gfx::Color::blackColor());
  field->setFont(gfx::Font::systemFontOfSize(17));
  field->setBackgroundColor(gfx::Color::whiteColor());
  field->setAutocorrectionType(ui::kTextAutocorrectionTypeNo);
  field->setTextAlignment(gfx::kTextAlignmentRight);
  field->setPlaceholder("0");
  field->setKeyboardType(ui::kKeyboardTypeNumbersAndPunctuation);
  field->setReturnKeyType(ui::kReturnKeyDone);
  field->setClearButtonMode(ui::kTextFieldViewModeWhileEditing);
  field->setTag(tag);
  // The text is filled in before the delegate is set further down, so building a field cannot look
  // like an edit. The default is kFauxLocationTimeRatio.
  switch (tag) {
    case kDemoRunID:
      field->setText(ns::format("%d", getSupportOptionWithSQL("SELECT demoRunID FROM support WHERE key=1")));
      break;
    case kFauxLocationRunID:
      field->setText(ns::format("%d", getSupportOptionWithSQL("SELECT fauxLocationRunID FROM support WHERE key=1")));
      break;
    case kDemoTimeRatio: field->setText(ns::format("%.2f", SettingsRows::demoTimeRatio("SupportVC textField"))); break;
    default: field->setText(ns::format("%.2f", SettingsRows::fauxLocationTimeRatio("SupportVC textField"))); break;
  }
  field->setDelegate(this);
  // A reloaded table makes a new field; the one it replaces no longer reports.
  if (auto old = fields_.find(tag); old != fields_.end() && old->second != field) {
    // The delegate goes first, because resigning ends editing and would otherwise store the old
    // field's text. Whatever was being typed there is dropped.
    old->second->setDelegate(nullptr);
    old->second->resignFirstResponder();
  }
  fields_[tag] = field;
  return field;
}

void SupportVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  const std::int32_t tag = tagOf(path.section, path.row);
  switch (tag) {
    case kImport:
      if (auto* nav = navigationController()) nav->pushViewController_animated(std::make_shared<ImportTabVC>(), true);
      break;
    case kActivityTypes:
      if (auto* nav = navigationController())
        nav->pushViewController_animated(std::make_shared<ActivityTypesVC>(), true);
      break;
    case kDeleteVoices:
      table->deselectRowAtIndexPath_animated(path, true);
      // An earlier alert may still be up; once detached, its answer no longer reaches this
      // controller.
      if (deleteVoicesAlert_) deleteVoicesAlert_->setDelegate(nullptr);
      // No is the cancel button, index 0, and Yes is index 1, the value the click handler tests.
      deleteVoicesAlert_ = std::make_shared<ui::AlertView>(LocStr("Sure"), "", this, LocStr("No"),
                                                           std::vector<std::string>{LocStr("Yes")});
      deleteVoicesAlert_->show();
      break;
    case kUploadKMLFile:
      table->deselectRowAtIndexPath_animated(path, true);
      uploadKMLFile();
      break;
    case kViewApplog:
      table->deselectRowAtIndexPath_animated(path, true);
      viewApplog();
      break;
    case kDeleteLocationRecords:
    case kCompactDatabase:
      table->deselectRowAtIndexPath_animated(path, true);
      // The tag supplies both the alert's title and the kind of work, so the two always agree.
      startDatabaseWork(tag == kCompactDatabase ? "SupportVacuum" : "SupportDeletingLocationRecords",
                        tag == kDeleteLocationRecords);
      break;
    default: break;
  }
}

// Each case follows the same order: variable, column, side effect. The recorder calls come last so
// that they run with both already changed. A bool binds as 0 or 1.
void SupportVC::switchChanged(ui::Switch* sender) {
  const bool on = sender->isOn();
  switch (sender->tag()) {
    case kShowRunID:
      gShowRunID = on;
      setSupportOptionWithSQL_withInt("UPDATE support SET showRunID=? WHERE key=1", on);
      break;
    case kDebugMode:
      gDebugMode = on;
      setSupportOptionWithSQL_withInt("UPDATE support SET debugMode=? WHERE key=1", on);
      break;
    case kDemo:
      gDemoEnabled = on;
      setSupportOptionWithSQL_withInt("UPDATE support SET demo=? WHERE key=1", on);
      // Only a done ride is affected: the recorder goes back to ready.
      if (on && Model::getRunState() != 0) Model::reset();
      break;
    case kFauxLocation:
      gFauxLMEnabled = on;
      setSupportOptionWithSQL_withInt("UPDATE support SET fauxLocation=? WHERE key=1", on);
      Model::loadLocationManager();
      break;
    case kLocationRecords:
      gLocationRecordsEnabled = on;
      setSupportOptionWithSQL_withInt("UPDATE support SET locationRecords=? WHERE key=1", on);
      break;
    default: break;
  }
}

void SupportVC::sliderValueChanged(ui::Slider* sender) { Model::setDemoProgress(sender->value()); }

void SupportVC::textFieldDidBeginEditing(ui::TextField* field) {
  const std::int32_t tag = field->tag();
  // Takes the tag apart again: 202 is section 2, row 2. The row is centred to keep it clear of the
  // keyboard.
  tableView()->scrollToRowAtIndexPath_atScrollPosition_animated(ui::IndexPath{tag / 100, tag % 100},
                                                                ui::kTableViewScrollPositionMiddle, true);
  // From here on, an ending that does not first clear the flag moves the keyboard to the paired
  // field.
  keyboard_ = true;
}

std::optional<bool> SupportVC::textFieldShouldReturn(ui::TextField* field) {
  // Must come before resigning, which leads to textFieldDidEndEditing: with the flag down, that
  // method stores the value and lets the keyboard go.
  keyboard_ = false;
  field->resignFirstResponder();
  return true;
}

// Stores the edit whichever way it ended, by Return, by a tap on another field or by leaving the
// tab, and then decides where the keyboard goes.
void SupportVC::textFieldDidEndEditing(ui::TextField* field) {
  const std::string& text = field->text();
  switch (field->tag()) {
    case kDemoRunID:
      // The clamped number goes to both the variable and the row, while the field keeps showing
      // the text as typed.
      gDemoRunID = intValueOf(text);
      setSupportOptionWithSQL_withInt("UPDATE support SET demoRunID=? WHERE key=1", gDemoRunID);
      break;
    case kDemoTimeRatio:
      // A refused ratio changes neither the variable nor the row, but the keyboard handling below
      // still applies to it.
      if (const auto ratio = timeRatioOf(text)) {
        gDemoTimeRatio = *ratio;
        setSupportOptionWithSQL_withDouble("UPDATE support SET demoTimeRatio=? WHERE key=1",
                                           static_cast<float>(gDemoTimeRatio));
      } else {
        refuseTimeRatio(field, SettingsRows::demoTimeRatio("SupportVC textFieldDidEndEditing"));
      }
      break;
    case kFauxLocationRunID:
      gFauxLMRunID = intValueOf(text);
      setSupportOptionWithSQL_withInt("UPDATE support SET fauxLocationRunID=? WHERE key=1", gFauxLMRunID);
      // The variable and the row already hold the new run here, so the location manager is loaded
      // after the change, not before.
      Model::loadLocationManager();
      break;
    case kFauxLocationTimeRatio:
      if (const auto ratio = timeRatioOf(text)) {
        gFauxLMTimeRatio = *ratio;
        setSupportOptionWithSQL_withDouble("UPDATE support SET fauxLocationTimeRatio=? WHERE key=1",
                                           static_cast<float>(gFauxLMTimeRatio));
        Model::loadLocationManager();
      } else {
        refuseTimeRatio(field, SettingsRows::fauxLocationTimeRatio("SupportVC textFieldDidEndEditing"));
      }
      break;
    default: return;
  }
  field->resignFirstResponder();
  if (!keyboard_) return;
  // Editing ended other than by Return: the keyboard stays, on the field's pair.
  keyboard_ = false;
  // Becoming first responder starts an edit, and textFieldDidBeginEditing raises the flag again,
  // so it has to be lowered beforehand. Ending 201 moves to 202 and the reverse. A partner whose
  // cell has not been built yet is absent from fields_, and nothing is focused.
  if (auto pair = fields_.find(pairOf(field->tag())); pair != fields_.end()) pair->second->becomeFirstResponder();
}

void SupportVC::alertView_clickedButtonAtIndex(ui::AlertView* alert, std::int32_t buttonIndex) {
  // Only the alert asked last counts. Either answer releases it, while index 1 alone deletes the
  // voices.
  if (alert != deleteVoicesAlert_.get()) return;
  if (buttonIndex == 1) TXVoice::deleteVoices();
  deleteVoicesAlert_.reset();
}

void SupportVC::uploadKMLFile() {
  std::string message;
  const std::int32_t runID = Model::getCurrentRunID();
  // −1 means there is no current run. The message then comes from the activity of the chosen
  // route, and is empty when that route has none.
  if (runID == -1) {
    auto activity = Route::activityForRouteID(Model::getRunRouteID());
    message = activity ? activity->activityLocStrWithFormat("SupportUploadKMLFileMessageNo%@") : std::string();
  } else {
    Run::uploadKMLFileForRun(runID);
    auto type = Run::activityTypeForRun(runID);
    message = type ? type->activityTypeLocStrWithFormat("SupportUploadKMLFileMessageOKFor%@")
                   : LocStr("SupportUploadKMLFileMessageOK");
  }
  auto alert = std::make_shared<ui::AlertView>(LocStr("SupportUploadKMLFileTitle"), message, nullptr, LocStr("OK"),
                                               std::vector<std::string>{});
  alert->show();
}

void SupportVC::viewApplog() {
  auto applog = std::make_shared<ApplogVC>();
  applog->navigationItem()->setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemDone, this, [this](ns::Object*) { done(); }));
  presentModalViewController_animated(std::make_shared<ui::NavigationController>(applog), true);
}

void SupportVC::done() { dismissModalViewControllerAnimated(true); }

void SupportVC::startDatabaseWork(const char* title, bool deleteRecords) {
  // Keeps the device from sleeping during the work. Both work methods switch the timer on again as
  // their last step, and a further kind of work would have to do so too.
  AppShell::idleTimerDisable();
  // Has no buttons, so it stays up until the work method dismisses it. The delayed call holds a
  // reference to it for that purpose.
  auto alert = ActivityIndicatorAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
      LocStr(title), "", nullptr, std::nullopt, {});
  if (alert) alert->show();
  // The alert is drawn before the main thread is busy.
  perform_.after(kDelay, "databaseWork", [this, alert, deleteRecords] {
    if (deleteRecords)
      deleteLocationRecords(alert);
    else
      compactDatabase(alert);
  });
}

// Holds up the caller until the vacuum is done, then takes the alert down. The later reload draws
// the footer again with the new database size.
void SupportVC::compactDatabase(const std::shared_ptr<ActivityIndicatorAlertView>& alert) {
  SQLStatement::vacuum();
  if (alert) alert->dismissWithClickedButtonIndex_animated(0, true);
  perform_.after(kDelay, "reloadData", [this] { tableView()->reloadData(); });
  AppShell::idleTimerEnable();
}

// Has the same course as compactDatabase, with the deletion in place of the vacuum; the delay
// again puts the reload after the alert's dismissal has begun.
void SupportVC::deleteLocationRecords(const std::shared_ptr<ActivityIndicatorAlertView>& alert) {
  Run::deleteLocationRecords();
  if (alert) alert->dismissWithClickedButtonIndex_animated(0, true);
  perform_.after(kDelay, "reloadData", [this] { tableView()->reloadData(); });
  AppShell::idleTimerEnable();
}

SupportNC::SupportNC() : ui::NavigationController(std::make_shared<SupportVC>()) {}

}  // namespace kelvo
