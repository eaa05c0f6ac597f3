#pragma once
// SupportVC and its container SupportNC: the Support tab (with support access
// only). Level 1 shows import, activity types and voice deletion; level 2 adds
// the diagnostic switches, the demo and simulated-location replays, the raw
// location records and database compaction. Switches and fields write the
// single-row support table at once.

#include <map>
#include <memory>

#include "ns/PerformQueue.h"
#include "ui/AlertView.h"
#include "ui/NavigationController.h"
#include "ui/Slider.h"
#include "ui/Switch.h"
#include "ui/TableViewController.h"
#include "ui/TextField.h"

namespace kelvo {

class ActivityIndicatorAlertView;

class SupportVC : public ui::TableViewController, public ui::TextFieldDelegate, public ui::AlertViewDelegate {
  KELVO_CLASS(SupportVC, ui::TableViewController)
 public:
  SupportVC();
  ~SupportVC() override;

  void switchChanged(ui::Switch* sender);
  void sliderValueChanged(ui::Slider* sender);
  // Dismisses the log viewer this screen presented.
  void done();
  // The delayed database work; each dismisses the progress alert it is given.
  void compactDatabase(const std::shared_ptr<ActivityIndicatorAlertView>& alert);
  void deleteLocationRecords(const std::shared_ptr<ActivityIndicatorAlertView>& alert);

  // One UPDATE (or SELECT) text of the support row with one bound value. A double
  // is stored narrowed to single precision.
  static void setSupportOptionWithSQL_withInt(const char* sql, std::int32_t value);
  static void setSupportOptionWithSQL_withDouble(const char* sql, float value);
  static std::int32_t getSupportOptionWithSQL(const char* sql);

  ui::Slider* demoProgressSlider() const { return demoProgressSlider_.get(); }
  ui::AlertView* deleteVoicesAlert() const { return deleteVoicesAlert_.get(); }
  bool keyboard() const { return keyboard_; }

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::optional<std::string> tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) override;
  std::optional<std::string> tableView_titleForFooterInSection(ui::TableView*, std::int32_t section) override;
  std::optional<float> tableView_heightForFooterInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  void textFieldDidBeginEditing(ui::TextField* field) override;
  std::optional<bool> textFieldShouldReturn(ui::TextField* field) override;
  void textFieldDidEndEditing(ui::TextField* field) override;
  void alertView_clickedButtonAtIndex(ui::AlertView* alert, std::int32_t buttonIndex) override;

 private:
  std::shared_ptr<ui::TextField> textFieldControlWithTag(std::int32_t tag);
  void uploadKMLFile();
  void viewApplog();
  void startDatabaseWork(const char* title, bool deleteRecords);

  std::shared_ptr<ui::Slider> demoProgressSlider_;
  std::shared_ptr<ui::AlertView> deleteVoicesAlert_;
  bool keyboard_ = false;
  // The four number fields by tag, so focus can move to a field's pair.
  std::map<std::int32_t, std::shared_ptr<ui::TextField>> fields_;
  ns::PerformQueue perform_;
};

// Made with its root screen.
class SupportNC : public ui::NavigationController {
  KELVO_CLASS(SupportNC, ui::NavigationController)
 public:
  SupportNC();
};

}  // namespace kelvo
