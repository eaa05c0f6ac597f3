/*
 * Shows and edits the user's registration, kept in the register table's row with key 1, and sends
 * it off as an upload file. The form works on member copies: loadData fills them when the view
 * appears, the field and switch callbacks change them, and only send writes them back through
 * saveData. Saving clears the status and registrationSucceeded sets it again, so the status tells
 * whether the stored details have been registered since they were last saved. A second table
 * section offers to upload the log and database, guarded by an alert.
 */
#include "history/RegisterVC.h"

#include <sqlite3.h>

#include "foundation/Analytics.h"
#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ns/Format.h"
#include "ns/URL.h"
#include "storage/ActivityType.h"
#include "storage/Competitor.h"
#include "storage/SQLStatement.h"
#include "transfer/UploadFile.h"
#include "ui/NavigationController.h"

namespace kelvo {
namespace {

// makeCell tags each text field with its row + 1, so these values must follow the row order.
enum FieldTag { kEmailField = 1, kFirstNameField = 2, kLastNameField = 3 };
// These may repeat the field numbers because switchChanged is only ever given switches.
enum SwitchTag { kEveryRunSwitch = 1, kNewsSwitch = 2 };

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Class side

std::optional<std::string> RegisterVC::runDoneToEmailAddr() {
  if (IsAppOffline(false)) return std::nullopt;
  // The column calls take no index, so they must be made in the order of the SELECT list.
  SQLStatement stmt("SELECT emailEveryRun, status, emailAddr FROM register WHERE key=1");
  if (stmt.step() != SQLITE_ROW) return std::nullopt;
  bool emailEveryRun = stmt.columnBOOL();
  bool status = stmt.columnBOOL();
  const char* addr = stmt.columnText();
  // The status is 0 from the moment the form is saved until a registration succeeds, so in between
  // no address is returned even if the user wants mail for every run.
  if (!emailEveryRun || !status || !addr || !*addr) return std::nullopt;
  // The text is copied because SQLite's column text does not outlive its statement, which ends
  // with this method.
  return std::string(addr);
}

// Unlike runDoneToEmailAddr this ignores the status, so an address not yet registered is returned
// too.
std::optional<std::string> RegisterVC::fromEmailAddr() {
  SQLStatement stmt("SELECT emailAddr FROM register WHERE key=1");
  if (stmt.step() != SQLITE_ROW) return std::nullopt;
  std::string addr = stmt.columnNSString();
  if (addr.empty()) return std::nullopt;
  return addr;
}

void RegisterVC::registrationSucceeded() {
  applog("RegisterVC registrationSucceeded", "success");
  // Without an open database the success is only logged: nothing is stored and no analytics event
  // is sent.
  if (!gSQL) {
    applog("RegisterVC registrationSucceeded", "no database open, not stored");
    return;
  }
  std::string addr;
  {
    // The inner block finishes the SELECT before the UPDATE on the same row begins.
    SQLStatement stmt("SELECT emailAddr FROM register WHERE key=1");
    if (stmt.step() == SQLITE_ROW) addr = stmt.columnNSString();
  }
  // regEmailAddr remembers the address that was registered, apart from emailAddr, which the user
  // may edit afterwards. The next registration sends both.
  SQLStatement update("UPDATE register SET status=1, regEmailAddr=? WHERE key=1");
  update.bindNSString(addr);
  update.step();
  Analytics::logEventRegister();
}

bool RegisterVC::isValidEmailAddr(const std::string& addr) {
  const std::size_t at = addr.find('@');
  const std::size_t dot = addr.rfind('.');
  return at != std::string::npos && dot != std::string::npos && dot > at;
}

std::string RegisterVC::registrationQuery(const std::string& emailAddr, const std::string& firstName,
                                          const std::string& lastName, bool receiveNews,
                                          const std::string& regEmailAddr) {
  // Each text value is escaped by itself, before joining, so an & or = typed into a name cannot
  // start another parameter.
  return ns::format("email-addr=%@&first-name=%@&last-name=%@&receive-news=%@&reg-email-addr=%@",
                    ns::percentEscapeComponent(emailAddr), ns::percentEscapeComponent(firstName),
                    ns::percentEscapeComponent(lastName), std::string(receiveNews ? "1" : "0"),
                    ns::percentEscapeComponent(regEmailAddr));
}

// ---------------------------------------------------------------------------------------------------------
// The form

RegisterVC::RegisterVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("RegisterRegister"));
  // Both buttons are made once and kept; setRegisterEdit swaps them in the navigation bar.
  editButton_ =
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemEdit, this, [this](ns::Object*) { edit(); });
  sendButton_ = std::make_shared<ui::BarButtonItem>(LocStr("Send"), ui::kBarButtonItemStyleDone, this,
                                                    [this](ns::Object*) { send(); });
}

// An alert can still be on screen when the form goes away; clearing its delegate keeps a later tap
// from calling a destroyed object.
RegisterVC::~RegisterVC() {
  for (auto* alert : {uploadAlert_.get(), quitAlert_.get(), messageAlert_.get()})
    if (alert) alert->setDelegate(nullptr);
}

void RegisterVC::loadData() {
  SQLStatement stmt(
      "SELECT status, emailAddr, firstName, lastName, receiveNews, emailEveryRun FROM register WHERE key=1");
  // Without a row the members keep the values they had.
  if (stmt.step() != SQLITE_ROW) return;
  status_ = stmt.columnBOOL();
  emailAddr_ = stmt.columnNSString();
  firstName_ = stmt.columnNSString();
  lastName_ = stmt.columnNSString();
  receiveNews_ = stmt.columnBOOL();
  emailEveryRun_ = stmt.columnBOOL();
}

void RegisterVC::saveData() {
  {
    // The status is reset in the same statement that stores the new details, so the row never
    // holds changed details marked as registered. The bind calls must follow the order of the
    // question marks.
    SQLStatement stmt(
        "UPDATE register SET status=0, emailAddr=?, firstName=?, lastName=?, receiveNews=?, emailEveryRun=? WHERE "
        "key=1");
    stmt.bindNSString(emailAddr_);
    stmt.bindNSString(firstName_);
    stmt.bindNSString(lastName_);
    stmt.bindBOOL(receiveNews_);
    stmt.bindBOOL(emailEveryRun_);
    stmt.step();
  }
  status_ = false;
  // Comes after the block above, when the new names are already in the table.
  Competitor::setMeInitialsFromRegistration();
}

// The switches do not exist until their cells have been made, hence the null checks; cells made
// later take the mode from inRegisterEditMode_. Text fields need no change here because
// textFieldShouldBeginEditing asks for the mode on each tap.
void RegisterVC::setRegisterEdit(bool editMode) {
  inRegisterEditMode_ = editMode;
  navigationItem()->setRightBarButtonItem_animated(editMode ? sendButton_ : editButton_, true);
  if (everyRunSwitch_) everyRunSwitch_->setEnabled(editMode);
  if (newsSwitch_) newsSwitch_->setEnabled(editMode);
}

void RegisterVC::edit() {
  if (IsAppOffline(true)) return;
  setRegisterEdit(true);
}

// These messages need no answer, so the alert gets no delegate and alertView_clickedButtonAtIndex
// does not hear of them.
void RegisterVC::showAlert(const std::string& title, const std::string& message) {
  if (messageAlert_) messageAlert_->setDelegate(nullptr);
  messageAlert_ = std::make_shared<ui::AlertView>(title, message, nullptr, std::optional<std::string>(LocStr("OK")),
                                                  std::vector<std::string>{});
  messageAlert_->show();
}

void RegisterVC::send() {
  if (IsAppOffline(true)) return;
  // Must come before the checks: ending the edit runs textFieldDidEndEditing, which copies the
  // typed text into its member. Otherwise the field still being edited would be checked and saved
  // with its old text.
  if (editingRegisterTextField_) editingRegisterTextField_->resignFirstResponder();
  if (emailAddr_.empty() || firstName_.empty() || lastName_.empty()) {
    showAlert(LocStr("RegisterEmptyFieldTitle"), LocStr("RegisterEmptyFieldMessage"));
    return;
  }
  if (!isValidEmailAddr(emailAddr_)) {
    showAlert(LocStr("RegisterBadEmailTitle"), LocStr("RegisterBadEmailMessage"));
    return;
  }
  // Nothing is stored until all the checks have passed, so a rejected form leaves the row and its
  // status untouched.
  saveData();
  finishEditing();
  sendRegistration();
}

void RegisterVC::sendRegistration() {
  // Stays empty if there is no row; saveData leaves this column alone, so it still holds the
  // address from the last success.
  std::string regEmailAddr;
  {
    SQLStatement stmt("SELECT regEmailAddr FROM register WHERE key=1");
    if (stmt.step() == SQLITE_ROW) regEmailAddr = stmt.columnNSString();
  }
  UploadFile::createRegisterUploadFile(
      registrationQuery(emailAddr_, firstName_, lastName_, receiveNews_, regEmailAddr));
  UploadFile::uploadFiles();
  showAlert(LocStr("RegisterSendTitle"), ns::format(LocStr("RegisterSendMessageFmt").c_str(), GetAppName()));
  // The number of sections depends on emailAddr_, so the upload section can appear once an address
  // has been entered.
  tableView()->reloadData();
}

void RegisterVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  // Must run first, since the next line decides the mode from the loaded address: a form without
  // one opens ready for editing. Loading also replaces edits that were never sent with the stored
  // values. The reload comes last so the new cells show both the data and the mode.
  loadData();
  setRegisterEdit(emailAddr_.empty());
  tableView()->reloadData();
}

void RegisterVC::viewWillDisappear(bool) { navigationItem()->setRightBarButtonItem_animated(nullptr, false); }

void RegisterVC::viewDidAppear(bool) { Analytics::logEvent("vdaRegisterVC"); }

// The upload section is offered only when there is an address.
std::optional<std::int32_t> RegisterVC::numberOfSectionsInTableView(ui::TableView*) {
  return emailAddr_.empty() ? 1 : 2;
}

std::int32_t RegisterVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  // Three text fields followed by two switches; the second section is a single row that acts as a
  // button.
  return section == 0 ? 5 : 1;
}

// Cells are built anew rather than reused, so the switch members are pointed at the latest ones,
// which setRegisterEdit must reach. This is done here and not in makeCell because the height
// method also calls makeCell, for cells that are never shown.
std::shared_ptr<ui::TableViewCell> RegisterVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                               const ui::IndexPath& path) {
  auto cell = makeCell(path);
  // Edit mode enables the switches on screen.
  if (path.section == 0 && path.row >= 3)
    (path.row == 3 ? everyRunSwitch_ : newsSwitch_) = std::dynamic_pointer_cast<ui::Switch>(cell->accessoryView());
  return cell;
}

// A choice whose explanation wraps beside its switch makes its row taller.
std::optional<float> RegisterVC::tableView_heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  if (path.section != 0 || path.row < 3) return std::nullopt;
  // Builds a cell only to measure it, so its labels are the same as those that will be displayed.
  return RowHeightShowingLabels(*table, path, *makeCell(path));
}

std::shared_ptr<ui::TableViewCell> RegisterVC::makeCell(const ui::IndexPath& path) {
  const bool subtitled = path.section == 0 && path.row >= 3;
  auto cell =
      std::make_shared<ui::TableViewCell>(subtitled ? ui::kTableViewCellStyleSubtitle : ui::kTableViewCellStyleDefault,
                                          ns::format("RegisterVC %d, %d", path.section, path.row));
  cell->textLabel()->setFont(gfx::Font::boldSystemFontOfSize(15));
  cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
  // This is the only kind of row that shows a selection, matching
  // tableView_willSelectRowAtIndexPath.
  if (path.section == 1) {
    cell->textLabel()->setText(LocStr("RegisterUploadButton"));
    cell->textLabel()->setTextAlignment(gfx::kTextAlignmentCenter);
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleBlue);
    return cell;
  }
  if (path.row < 3) {
    static constexpr const char* kLabels[] = {"RegisterEmail", "RegisterFirstName", "RegisterLastName"};
    cell->textLabel()->setText(LocStr(kLabels[path.row]));
    auto field = std::make_shared<ui::TextField>(gfx::RectMake(110, 10, 180, 24));
    field->setBorderStyle(ui::kTextBorderStyleRoundedRect);
    field->setTextColor(gfx::Color::blackColor());
    field->setFont(gfx::Font::systemFontOfSize(15));
    field->setBackgroundColor(gfx::Color::whiteColor());
    field->setAutocorrectionType(ui::kTextAutocorrectionTypeNo);
    field->setTextAlignment(gfx::kTextAlignmentLeft);
    field->setReturnKeyType(ui::kReturnKeyDefault);
    field->setClearButtonMode(ui::kTextFieldViewModeWhileEditing);
    field->setKeyboardType(path.row == 0 ? ui::kKeyboardTypeEmailAddress : ui::kKeyboardTypeDefault);
    field->setAutocapitalizationType(path.row == 0 ? ui::kTextAutocapitalizationTypeNone
                                                   : ui::kTextAutocapitalizationTypeWords);
    field->setTag(path.row + 1);
    // The text comes from the members, not the table, so a reload keeps edits that have already
    // ended.
    field->setText(path.row == 0 ? emailAddr_ : path.row == 1 ? firstName_ : lastName_);
    field->setDelegate(this);
    cell->contentView()->addSubview(field);
    return cell;
  }
  auto sw = std::make_shared<ui::Switch>();
  // The explanation wraps beside the switch rather than lose its end.
  cell->detailTextLabel()->setNumberOfLines(0);
  if (path.row == 3) {
    cell->textLabel()->setText(LocStr("RegisterReceiveMap"));
    // If the activity type is not found the row shows an empty explanation.
    auto type = ActivityType::activityTypeWithID(ActivityType::appActivityTypeID());
    cell->detailTextLabel()->setText(type ? type->activityTypeLocStrWithFormat("RegisterReceiveMapEvery%@") : "");
    sw->setOn(emailEveryRun_);
    sw->setTag(kEveryRunSwitch);
  } else {
    cell->textLabel()->setText(LocStr("RegisterReceiveNews"));
    cell->detailTextLabel()->setText(LocStr("RegisterReceiveNewsPrivacy"));
    sw->setOn(receiveNews_);
    sw->setTag(kNewsSwitch);
  }
  sw->setEnabled(inRegisterEditMode_);
  // The action is stored with the switch, so capturing the shared pointer would make the switch
  // own itself and never be freed. The plain pointer is good for as long as the action can run.
  ui::Switch* raw = sw.get();
  sw->addTarget_action_forControlEvents(
      this, [this, raw](ns::Object*) { switchChanged(raw); }, ui::kControlEventValueChanged);
  cell->setAccessoryView(sw);
  return cell;
}

// Returning no path refuses the selection, so taps on the form's own rows do nothing.
std::optional<ui::IndexPath> RegisterVC::tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
  if (path.section != 1) return std::nullopt;
  return path;
}

void RegisterVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, false);
  if (path.section != 1 || IsAppOffline(true)) return;
  if (uploadAlert_) uploadAlert_->setDelegate(nullptr);
  // Nothing is uploaded on the tap itself; the user must confirm first. Cancel is button 0 and OK
  // is button 1, which the click handler depends on.
  uploadAlert_ = std::make_shared<ui::AlertView>(LocStr("RegisterUploadButton"), LocStr("RegisterUploadAlertMessage"),
                                                 this, std::optional<std::string>(LocStr("Cancel")),
                                                 std::vector<std::string>{LocStr("OK")});
  uploadAlert_->show();
}

// Changes only the member; the choice reaches the table when the form is sent.
void RegisterVC::switchChanged(ui::Switch* sender) {
  if (sender->tag() == kEveryRunSwitch)
    emailEveryRun_ = sender->isOn();
  else if (sender->tag() == kNewsSwitch)
    receiveNews_ = sender->isOn();
}

std::optional<bool> RegisterVC::textFieldShouldBeginEditing(ui::TextField*) { return inRegisterEditMode_; }

// Remembered so that send can end the edit.
void RegisterVC::textFieldDidBeginEditing(ui::TextField* field) { editingRegisterTextField_ = field; }

void RegisterVC::textFieldDidEndEditing(ui::TextField* field) {
  switch (field->tag()) {
    case kEmailField: emailAddr_ = field->text(); break;
    case kFirstNameField: firstName_ = field->text(); break;
    case kLastNameField: lastName_ = field->text(); break;
    default: break;
  }
  // If another field has already begun editing, the pointer refers to that one and must be kept.
  if (editingRegisterTextField_ == field) editingRegisterTextField_ = nullptr;
}

std::optional<bool> RegisterVC::textFieldShouldReturn(ui::TextField* field) {
  field->resignFirstResponder();
  return true;
}

// Tells the alerts apart by pointer. OK on the upload alert creates the log and database upload
// files and then shows a second alert whose only button is Quit; Cancel just drops the alert.
void RegisterVC::alertView_clickedButtonAtIndex(ui::AlertView* alert, std::int32_t buttonIndex) {
  if (alert == uploadAlert_.get()) {
    if (buttonIndex == 1) {
      UploadFile::createApplogUploadFile_quiet(true, false);
      UploadFile::createDatabaseUploadFile(true);
      quitAlert_ = std::make_shared<ui::AlertView>(LocStr("RegisterUploadButton"),
                                                   ns::format(LocStr("SupportUploadMessageFmt").c_str(), GetAppName()),
                                                   this, std::nullopt, std::vector<std::string>{LocStr("Quit")});
      quitAlert_->show();
    }
    // Releases the alert only after its last use, since this may destroy the object that alert
    // points to.
    uploadAlert_.reset();
  } else if (alert == quitAlert_.get()) {
    AppShell::hastaLaVista();
    quitAlert_.reset();
  }
}

}  // namespace kelvo
