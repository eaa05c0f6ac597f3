#pragma once
// RunSplitsVC: the splits of one stored run, one row per distance unit of its
// activity (distance mark, time, average and fastest rate, climb and energy),
// and the e-mail export of the splits as a CSV file, attached or linked.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Geometry.h"
#include "mail/MailComposeViewController.h"
#include "ns/PerformQueue.h"
#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/TableViewController.h"

namespace kelvo {

class Activity;
class RunSplits;

class RunSplitsVC : public ui::TableViewController,
                    public ui::ActionSheetDelegate,
                    public mail::MailComposeViewControllerDelegate {
  KELVO_CLASS(RunSplitsVC, ui::TableViewController)
 public:
  explicit RunSplitsVC(std::int32_t runID);
  ~RunSplitsVC() override;
  static std::shared_ptr<RunSplitsVC> initWithRunID(std::int32_t runID) { return std::make_shared<RunSplitsVC>(runID); }

  std::int32_t runID() const { return runID_; }
  RunSplits* runSplits() const { return runSplits_.get(); }
  std::int32_t runDataExportType() const { return runDataExportType_; }
  const std::string& timeName() const { return timeName_; }
  ui::ActionSheet* emailActionSheet() const { return emailActionSheet_.get(); }
  ui::AlertView* aiaView() const { return aiaView_.get(); }

  // The widest and tallest of the keys' texts in the system font of 14 points.
  static gfx::Size labelSizeWithLabelStrings(const std::vector<std::string>& keys);
  // The name and value lines of split `index`, as its row shows them.
  std::vector<std::string> nameLines() const;
  std::vector<std::string> valueLinesForSplit(std::int32_t index) const;
  float rowHeight() const;

  void emailExport();
  void exportRunData();

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override {
    return std::nullopt;
  }

  void actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) override;
  void mailComposeController_didFinishWithResult_error(mail::MailComposeViewController* controller,
                                                       mail::MailComposeResult result, const ns::Error* error) override;

 private:
  bool withCalories() const;
  bool speedBased() const;
  gfx::Size labelSize() const;
  void dismissActivityIndicator();
  void showAlert(const std::string& title, const std::string& message);

  std::int32_t runID_;
  std::unique_ptr<RunSplits> runSplits_;
  std::shared_ptr<Activity> activity_;
  std::string timeName_;
  gfx::Size labelSizeCalsSpeed_, labelSizeCalsPace_, labelSizeNoCalsSpeed_, labelSizeNoCalsPace_;
  std::shared_ptr<ui::ActionSheet> emailActionSheet_;
  std::shared_ptr<ui::AlertView> aiaView_;
  std::int32_t runDataExportType_ = -1;
  std::shared_ptr<mail::MailComposeViewController> mailSheet_;
  ns::PerformQueue perform_;
};

}  // namespace kelvo
