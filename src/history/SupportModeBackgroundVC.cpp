/*
 * Runs support mode as a loop around the stored support key. The background controller schedules a
 * present whenever it loads or appears, and the key's level then selects either the code prompt or
 * the table of file actions. The prompt merely stores what was typed, so a code is judged at the
 * next present, not on entry. The table works out its rows from the level each time it is asked,
 * and taps other than the reset run their action half a second later through a queue.
 */
#include "history/SupportModeBackgroundVC.h"

#include "foundation/Applog.h"
#include "foundation/Identity.h"
#include "foundation/SupportKey.h"
#include "ns/Format.h"
#include "storage/SQLStatement.h"
#include "transfer/DownloadFile.h"
#include "transfer/UploadFile.h"
#include "ui/NavigationBar.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace kelvo {

// The last database reset in progress; it asks its own confirmation.
std::shared_ptr<ResetFile> gResetFile;

namespace {

constexpr double kDelay = 0.5;
constexpr const char* kDatabaseFile = "Kelvo.db";

// The values also index kLabels in the cell method, so a new row needs its label at the same
// position there.
enum SupportModeRow {
  kUploadDatabase,
  kDownloadDatabase,
  kSaveDatabase,
  kRestoreDatabase,
  kResetDatabase,
  kUploadApplog,
  kViewApplog
};

// The rows of each section at the current level, in order.
std::vector<SupportModeRow> rowsOfSection(std::int32_t section) {
  // At level 2 the sections have 5 and 2 rows, otherwise 2 and 1. Counting, drawing and tapping
  // each call this again, so a row's meaning follows the level at that moment.
  const bool full = SupportEnabled(2);
  if (section == 0)
    return full ? std::vector<SupportModeRow>{kUploadDatabase, kDownloadDatabase, kSaveDatabase, kRestoreDatabase,
                                              kResetDatabase}
                : std::vector<SupportModeRow>{kUploadDatabase, kDownloadDatabase};
  return full ? std::vector<SupportModeRow>{kUploadApplog, kViewApplog} : std::vector<SupportModeRow>{kUploadApplog};
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The code prompt

SupportKeyPromptVC::SupportKeyPromptVC() : EditTextVC(nullptr, LocStr("SupportKeyPromptTitle")) { setDelegate(this); }

std::string SupportKeyPromptVC::name() { return SupportKeyRead(); }

// checkName accepts any text, so a wrong code is written too; it shows as wrong only when
// SupportEnabled is next asked and the prompt comes back.
void SupportKeyPromptVC::setName(const std::string& name) { SupportKeyWrite(name); }

// ---------------------------------------------------------------------------------------------------------
// The log viewer

ApplogVC::ApplogVC() { setTitle(LocStr("SupportApplogSection")); }

void ApplogVC::loadView() {
  textView_ = std::make_shared<ui::TextView>(gfx::RectMake(0, 0, 320, 416));
  textView_->setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth | ui::kViewAutoresizingFlexibleHeight);
  textView_->setFont(gfx::Font::systemFontOfSize(12));
  textView_->setEditable(false);
  setView(textView_);
}

void ApplogVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  // Asking for the view makes loadView run if it has not yet; textView_ is null until then.
  view();
  textView_->setText(applogText(1000));
  // The last line in view; the start when there is nothing.
  textView_->setContentOffset(textView_->text().empty() ? gfx::Point{0, 0} : textView_->maximumContentOffset());
}

// ---------------------------------------------------------------------------------------------------------
// The support-mode screen

SupportModeVC::SupportModeVC() : ui::TableViewController(ui::kTableViewStyleGrouped) { setTitle(LocStr("TabSupport")); }

void SupportModeVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  // The level may have changed since the last appearance, so the rows are counted afresh. Row 0 of
  // section 0 exists at either level, which keeps the scroll below valid.
  tableView()->reloadData();
  tableView()->scrollToRowAtIndexPath_atScrollPosition_animated(ui::IndexPath{0, 0}, ui::kTableViewScrollPositionTop,
                                                                false);
}

std::int32_t SupportModeVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  return static_cast<std::int32_t>(rowsOfSection(section).size());
}

std::optional<std::string> SupportModeVC::tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) {
  static constexpr const char* supportModeSectionTitles[] = {"SupportDatabase", "SupportApplogSection"};
  return LocStr(supportModeSectionTitles[section == 0 ? 0 : 1]);
}

std::optional<float> SupportModeVC::tableView_heightForFooterInSection(ui::TableView*, std::int32_t section) {
  return section == 0 ? 30.0f : 200.0f;
}

std::shared_ptr<ui::TableViewCell> SupportModeVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                  const ui::IndexPath& path) {
  static constexpr const char* kLabels[] = {
      "SupportUploadDatabase", "SupportDownloadDatabase",   "SupportSaveDatabase",    "SupportRestoreDatabase",
      "SupportResetDatabase",  "SupportUploadApplogButton", "SupportViewApplogButton"};
  auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, "SupportModeVC");
  const auto rows = rowsOfSection(path.section);
  // The list may have become shorter since the table counted its rows; a path past its end gets a
  // blank cell.
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= rows.size()) return cell;
  // The enum value picks the label, not the row number: row 0 of section 1 is kUploadApplog, value
  // 5.
  cell->textLabel()->setText(LocStr(kLabels[rows[static_cast<std::size_t>(path.row)]]));
  cell->textLabel()->setFont(gfx::Font::boldSystemFontOfSize(16));
  cell->textLabel()->setTextAlignment(gfx::kTextAlignmentCenter);
  cell->setSelectionStyle(ui::kTableViewCellSelectionStyleBlue);
  return cell;
}

void SupportModeVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  const auto rows = rowsOfSection(path.section);
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= rows.size()) return;
  switch (rows[static_cast<std::size_t>(path.row)]) {
    case kUploadDatabase: perform_.after(kDelay, "action", [this] { uploadDatabase(); }); break;
    case kDownloadDatabase: perform_.after(kDelay, "action", [this] { downloadDatabase(); }); break;
    case kSaveDatabase: perform_.after(kDelay, "action", [this] { saveDatabase(); }); break;
    case kRestoreDatabase: perform_.after(kDelay, "action", [this] { restoreDatabase(); }); break;
    // Starts without the delay. The global keeps the reset object alive after this handler
    // returns, and a second tap replaces it.
    case kResetDatabase: gResetFile = ResetFile::initWithFile(kDatabaseFile); break;
    case kUploadApplog: perform_.after(kDelay, "action", [this] { uploadApplog(); }); break;
    case kViewApplog: perform_.after(kDelay, "action", [this] { viewApplog(); }); break;
  }
}

// The log goes along with the database. Both upload files are made first, then the post bodies,
// and sending comes last.
void SupportModeVC::uploadDatabase() {
  UploadFile::createApplogUploadFile_quiet(false, false);
  UploadFile::createDatabaseUploadFile(false);
  UploadFile::createPostBodyFiles();
  UploadFile::uploadFiles();
}

void SupportModeVC::downloadDatabase() { DownloadFile::downloadFile(kDatabaseFile); }
void SupportModeVC::saveDatabase() { SaveFile::saveFile(kDatabaseFile); }
void SupportModeVC::restoreDatabase() { RestoreFile::restoreFile(kDatabaseFile); }

void SupportModeVC::uploadApplog() {
  UploadFile::createApplogUploadFile_quiet(false, false);
  UploadFile::createPostBodyFiles();
  UploadFile::uploadFiles();
}

void SupportModeVC::viewApplog() {
  auto applog = std::make_shared<ApplogVC>();
  applog->navigationItem()->setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemDone, this, [this](ns::Object*) { done(); }));
  // The viewer gets a navigation controller of its own so that there is a bar to hold Done; this
  // screen presents it, so this screen's done() dismisses it.
  presentModalViewController_animated(std::make_shared<ui::NavigationController>(applog), true);
}

void SupportModeVC::done() { dismissModalViewControllerAnimated(true); }

// ---------------------------------------------------------------------------------------------------------
// The background

void SupportModeBackgroundVC::viewDidLoad() {
  // The window takes this view without an appearance; the first present starts here.
  schedulePresent();
}

// Also runs once a modal screen has been dismissed, which is how a newly stored code leads on to
// the support-mode screen.
void SupportModeBackgroundVC::viewDidAppear(bool) { schedulePresent(); }

void SupportModeBackgroundVC::schedulePresent() {
  // Loading and appearing can both fall within the delay; cancelling the pending present leaves
  // one, where two would each put up a screen.
  perform_.cancel("presentModalVC");
  perform_.after(kDelay, "presentModalVC", [this] { presentModalVC(); });
}

void SupportModeBackgroundVC::presentModalVC() {
  supportKeyPromptNC_.reset();
  // Either level opens the same screen; rowsOfSection makes the difference between them.
  if (SupportEnabled(1) || SupportEnabled(2)) {
    supportModeNC_ = std::make_shared<SupportModeNC>(std::make_shared<SupportModeVC>());
    presentModalViewController_animated(supportModeNC_, true);
  } else {
    supportKeyPromptNC_ = std::make_shared<ui::NavigationController>(std::make_shared<SupportKeyPromptVC>());
    presentModalViewController_animated(supportKeyPromptNC_, true);
  }
}

}  // namespace kelvo
