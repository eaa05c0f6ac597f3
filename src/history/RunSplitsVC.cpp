/*
 * Shows a run's splits as table rows and mails them as CSV. A row consists of two multi-line
 * labels side by side, names and values, whose lines match by position alone, so the name list,
 * the value list and the line count of 6 or 7 must change together. Exporting runs in steps: an
 * action sheet picks attachment or link, an indicator appears, and after a short delay the CSV is
 * built and handed to the shared mail functions. The chosen export type is carried between these
 * steps in runDataExportType_.
 */
#include "history/RunSplitsVC.h"

#include <algorithm>

#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/KelvoValues.h"
#include "foundation/Units.h"
#include "foundation/ui/ActivityIndicatorAlertView.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Font.h"
#include "history/RunDataMail.h"
#include "ns/Format.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Run.h"
#include "storage/RunSplits.h"
#include "transfer/RunCSV.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"

namespace kelvo {
namespace {

// The tags find the two labels again in a reused cell.
constexpr int kNamesTag = 2000;
constexpr int kValuesTag = 2001;

// Gives the name keys in display order, which valueLinesForSplit() must follow line by line. The
// caller chooses the second key, because the time line's name depends on the activity and is not
// looked up like the rest.
std::vector<std::string> nameKeys(bool speedBased, bool withCalories, const std::string& timeKey) {
  std::vector<std::string> keys{"SplitsSplit",
                                timeKey,
                                speedBased ? "SplitsAverageSpeed" : "SplitsAveragePace",
                                speedBased ? "SplitsFastestSpeed" : "SplitsFastestPace",
                                "SplitsAscent",
                                "SplitsDescent"};
  if (withCalories) keys.emplace_back(gAppUseCalories ? "SplitsCalories" : "SplitsEnergyBurn");
  return keys;
}

std::string joinLines(const std::vector<std::string>& lines, bool trailing) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\n";
    text += lines[i];
  }
  return trailing ? text + "\n" : text;
}

}  // namespace

RunSplitsVC::RunSplitsVC(std::int32_t runID)
    : ui::TableViewController(ui::kTableViewStylePlain), runID_(runID), runSplits_(std::make_unique<RunSplits>(runID)) {
  activity_ = Run::activityForRun(runID);
  timeName_ = activity_ ? activity_->activityLocStrWithFormat("%@TimeLower") : "";
  // The time line's name is already a text; the others are keys.
  auto measure = [this](bool speed, bool calories) {
    // "SplitsSplit" fills the time line's place here: it is measured anyway, so repeating it
    // cannot change the result. The real time name is measured on the next line and widens the
    // size if needed.
    gfx::Size size = labelSizeWithLabelStrings(nameKeys(speed, calories, "SplitsSplit"));
    const gfx::Size time = gfx::sizeWithFont(timeName_, gfx::Font::systemFontOfSize(14));
    return gfx::Size{std::max(size.width, time.width), std::max(size.height, time.height)};
  };
  // The four combinations of speed or pace, with or without calories, are measured once here, so
  // labelSize() merely picks one for each row.
  labelSizeCalsSpeed_ = measure(true, true);
  labelSizeCalsPace_ = measure(false, true);
  labelSizeNoCalsSpeed_ = measure(true, false);
  labelSizeNoCalsPace_ = measure(false, false);
  runDataExportType_ = -1;
  setTitle(LocStr("SplitsTitle"));
  navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
      LocStr("EmailExport"), ui::kBarButtonItemStyleBordered, this, [this](ns::Object*) { emailExport(); }));
}

RunSplitsVC::~RunSplitsVC() {
  // Both sheets may outlive this screen, so they are told to stop reporting to it.
  if (emailActionSheet_) emailActionSheet_->setDelegate(nullptr);
  if (mailSheet_) mailSheet_->setMailComposeDelegate(nullptr);
}

// Takes the largest width and the largest height separately, possibly from different strings, so
// that one line of this size has room for any of the names.
gfx::Size RunSplitsVC::labelSizeWithLabelStrings(const std::vector<std::string>& keys) {
  gfx::Size size{0, 0};
  const gfx::Font font = gfx::Font::systemFontOfSize(14);
  for (const std::string& key : keys) {
    const gfx::Size one = gfx::sizeWithFont(LocStr(key), font);
    size.width = std::max(size.width, one.width);
    size.height = std::max(size.height, one.height);
  }
  return size;
}

// A run without an activity is shown with speed and, by the next method, without calories.
bool RunSplitsVC::speedBased() const { return activity_ ? activity_->speedBased() : true; }

bool RunSplitsVC::withCalories() const { return activity_ && activity_->supportsCalories(); }

gfx::Size RunSplitsVC::labelSize() const {
  if (withCalories()) return speedBased() ? labelSizeCalsSpeed_ : labelSizeCalsPace_;
  return speedBased() ? labelSizeNoCalsSpeed_ : labelSizeNoCalsPace_;
}

// With a line height of 18, a row with calories is 7 * 18 + 6 = 132 high and one without is 6 * 18
// + 6 = 114.
float RunSplitsVC::rowHeight() const { return static_cast<float>(withCalories() ? 7 : 6) * labelSize().height + 6; }

std::vector<std::string> RunSplitsVC::nameLines() const {
  std::vector<std::string> lines;
  // The empty key marks the time line, whose finished text is put in directly; the other keys are
  // looked up.
  for (const std::string& key : nameKeys(speedBased(), withCalories(), ""))
    lines.push_back(key.empty() ? timeName_ : LocStr(key));
  return lines;
}

std::vector<std::string> RunSplitsVC::valueLinesForSplit(std::int32_t index) const {
  RunSplitInfo info;
  runSplits_->getInfo_forSplitWithIndex(&info, index);
  const std::int32_t measure = activity_ ? activity_->distanceMeasure() : gAppDistanceMeasure;
  const bool speed = speedBased();
  // A fastest speed or pace that is not above 0 gives an empty string, not a missing entry:
  // leaving the line out would move the values below it up against the wrong names.
  std::vector<std::string> lines{
      DistanceMajorString(measure, info.distance, false, true, false),
      TimeIntervalFormatter::stringFromTimeInterval_unlimited(info.runTime, false),
      speed ? SpeedMajorString(measure, info.speed, true) : PaceMajorString(measure, info.pace, true),
      speed ? (info.maxSpeed > 0 ? SpeedMajorString(measure, info.maxSpeed, true) : "")
            : (info.minPace > 0 ? PaceMajorString(measure, info.minPace, true) : ""),
      DistanceMinorString(gAppDistanceMeasure, info.ascent, true, false),
      DistanceMinorString(gAppDistanceMeasure, info.descent, true, false)};
  if (withCalories()) lines.push_back(CaloriesString(info.calories, true));
  return lines;
}

void RunSplitsVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  tableView()->reloadData();
}

void RunSplitsVC::viewDidAppear(bool) { Analytics::logEvent("vdaRunSplitsVC"); }

std::int32_t RunSplitsVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) { return runSplits_->count(); }

std::optional<float> RunSplitsVC::tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) {
  return rowHeight();
}

std::shared_ptr<ui::TableViewCell> RunSplitsVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                const ui::IndexPath& indexPath) {
  // Speed and pace cells are reused separately because their names differ in width, and the label
  // widths are fixed when a cell is created.
  const std::string identifier = speedBased() ? "splitCellSpeed" : "splitCellPace";
  const gfx::Size size = labelSize();
  const float height = static_cast<float>(withCalories() ? 7 : 6) * size.height;
  auto cell = table->dequeueReusableCellWithIdentifier(identifier);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, identifier);
    cell->setAccessoryType(ui::kTableViewCellAccessoryNone);
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    auto names = std::make_shared<ui::Label>(gfx::Rect{{10, 0}, {size.width, height}});
    names->setFont(gfx::Font::systemFontOfSize(14));
    names->setTextColor(UIColorFromKelvoColor(gKelvoColorLabelBlue));
    names->setHighlightedTextColor(gfx::Color::whiteColor());
    names->setTextAlignment(gfx::kTextAlignmentRight);
    names->setNumberOfLines(0);
    names->setTag(kNamesTag);
    cell->contentView()->addSubview(names);
    // The values start 5 to the right of the names and end at x 280. With names 90 wide, these
    // reach from 10 to 100, and the values from 105 over a width of 175.
    auto values = std::make_shared<ui::Label>(gfx::Rect{{size.width + 15, 0}, {280 - size.width - 15, height}});
    values->setFont(gfx::Font::boldSystemFontOfSize(14));
    values->setHighlightedTextColor(gfx::Color::whiteColor());
    values->setNumberOfLines(0);
    values->setTag(kValuesTag);
    cell->contentView()->addSubview(values);
  }
  auto* names = dynamic_cast<ui::Label*>(cell->contentView()->viewWithTag(kNamesTag));
  auto* values = dynamic_cast<ui::Label*>(cell->contentView()->viewWithTag(kValuesTag));
  if (names && values) {
    // The heights are set again for reused cells as well, so both labels match the current number
    // of lines; x positions and widths stay as created.
    gfx::Rect frame = names->frame();
    frame.size.height = height;
    names->setFrame(frame);
    frame = values->frame();
    frame.size.height = height;
    values->setFrame(frame);
    names->setText(joinLines(nameLines(), true));
    values->setText(joinLines(valueLinesForSplit(indexPath.row), false));
  }
  return cell;
}

void RunSplitsVC::showAlert(const std::string& title, const std::string& message) {
  // The indicator goes first, so the export's error paths can simply call this and need not close
  // it themselves.
  dismissActivityIndicator();
  auto alert = std::make_shared<ui::AlertView>(title, message, nullptr, std::optional<std::string>(LocStr("OK")),
                                               std::vector<std::string>{});
  alert->show();
}

void RunSplitsVC::dismissActivityIndicator() {
  // Does nothing when no indicator is up, so it can be called from any path.
  if (!aiaView_) return;
  aiaView_->dismissWithClickedButtonIndex_animated(0, true);
  aiaView_.reset();
}

void RunSplitsVC::emailExport() {
  if (IsAppOffline(true)) return;
  // An earlier sheet that is still around must not answer for the new one.
  if (emailActionSheet_) emailActionSheet_->setDelegate(nullptr);
  emailActionSheet_ =
      std::make_shared<ui::ActionSheet>("", this, std::optional<std::string>(LocStr("Cancel")), std::nullopt,
                                        std::vector<std::string>{LocStr("CSVFileAttachment"), LocStr("CSVFileURL")});
  if (ui::TabBarController* tabs = tabBarController())
    emailActionSheet_->showFromTabBar(tabs->tabBar());
  else
    emailActionSheet_->showInView(view().get());
}

void RunSplitsVC::actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) {
  if (sheet != emailActionSheet_.get()) return;
  // The click is reported by the sheet itself, and the member may be its last owner; it is kept
  // alive so that the reset below does not destroy it while its own call is still running.
  KeepAliveUntilNextPass(emailActionSheet_);
  emailActionSheet_->setDelegate(nullptr);
  emailActionSheet_.reset();
  // The first button, the attachment, becomes export type 7 and the second, the link, becomes 8.
  // Anything else, Cancel included, becomes -1 and ends the export here.
  runDataExportType_ = buttonIndex == 0 ? 7 : buttonIndex == 1 ? 8 : -1;
  if (runDataExportType_ < 0) return;
  // The indicator has no buttons and no delegate, so it stays up until dismissActivityIndicator()
  // is called.
  aiaView_ = ActivityIndicatorAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
      activity_ ? activity_->activityLocStrWithFormat("Generating%@Data") : "", "", nullptr, std::nullopt, {});
  if (aiaView_) aiaView_->show();
  // Later, so that the indicator is drawn before the file is written.
  perform_.after(0.5, "exportRunData", [this] { exportRunData(); });
}

void RunSplitsVC::exportRunData() {
  // Checked before the CSV is built, since without a mail account the work would be wasted and,
  // for the link, an upload would already have started.
  if (!mail::MailComposeViewController::canSendMail()) {
    showAlert(LocStr("CannotSendEmailTitle"), LocStr("CannotSendEmailMessage"));
    return;
  }
  const bool attach = runDataExportType_ == 7;
  if (!attach && runDataExportType_ != 8) return;
  applog("RunSplitsVC exportRunData", "%s", attach ? "csvFileAttachment" : "csvFileURL");
  const auto csv = RunSplitsCSV::initWithRunID(runID_);
  const std::optional<ns::Data> data = csv ? csv->data() : std::nullopt;
  // Covers both a CSV object that could not be made and one that yields no data. No mail is built
  // and nothing is queued for upload.
  if (!data) {
    const auto type = Run::activityTypeForRun(runID_);
    showAlert(LocStr("NoDataTitle"), type ? type->activityTypeLocStrWithFormat("No%@DataMessage") : "");
    return;
  }
  // The 1 selects the splits as file type. For the link, this call already starts the upload,
  // before the user has decided whether to send the mail.
  auto sheet = RunDataMailSheet(runID_, 1, runDataExportType_, attach, *data, RunSplitsCSV::mimeType(),
                                RunSplitsCSV::fileType());
  // The indicator is taken down before the mail sheet goes up, so that the two are not shown over
  // each other.
  dismissActivityIndicator();
  PresentRunDataMailSheet(this, this, &mailSheet_, sheet);
}

void RunSplitsVC::mailComposeController_didFinishWithResult_error(mail::MailComposeViewController* controller,
                                                                  mail::MailComposeResult result,
                                                                  const ns::Error* error) {
  std::string failure;
  // A report from a sheet other than the current one is ignored; for the current one, mailSheet_
  // is empty afterwards and a failure text is left just when sending failed.
  if (!FinishRunDataMailSheet(&mailSheet_, controller, result, error, &failure)) return;
  if (!failure.empty()) showAlert(LocStr("SendEmailFailedTitle"), failure);
}

}  // namespace kelvo
