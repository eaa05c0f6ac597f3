#pragma once
// ActivityTypesVC lists the built-in activity types and puts them all back to
// their defaults; ActivityTypeEditVC edits the six tuning values of one type.
// A changed value is written at once, marked modified, and the types reloaded,
// so the recorder uses it from then on.

#include <memory>
#include <optional>

#include "foundation/ui/NumberPickerVC.h"
#include "foundation/ui/TimePickerVC.h"
#include "gfx/Font.h"
#include "ui/AlertView.h"
#include "ui/TableViewController.h"

namespace kelvo {

class ActivityTypesVC : public ui::TableViewController, public ui::AlertViewDelegate {
  KELVO_CLASS(ActivityTypesVC, ui::TableViewController)
 public:
  ActivityTypesVC();
  ~ActivityTypesVC() override;

  ui::AlertView* resetAlert() const { return resetAlert_.get(); }

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override { return 2; }
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) override;

 private:
  std::shared_ptr<ui::AlertView> resetAlert_;
};

class ActivityTypeEditVC : public ui::TableViewController, public NumberPickerVCDelegate, public TimePickerVCDelegate {
  KELVO_CLASS(ActivityTypeEditVC, ui::TableViewController)
 public:
  enum Row {
    kMaxSpeedRow = 0,
    kRateTimeRow,
    kRateDistanceRow,
    kStoppedTimeRow,
    kStoppedDistanceRow,
    kMaxABDistanceRow
  };

  explicit ActivityTypeEditVC(std::int32_t activityTypeID);
  ~ActivityTypeEditVC() override;

  std::int32_t activityTypeID() const { return activityTypeID_; }
  double maxSpeed() const { return maxSpeed_; }
  // The picker a tap on the row opens (pushed when the screen is on a navigation stack).
  std::shared_ptr<ui::ViewController> openPickerForRow(std::int32_t row);

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override { return 6; }
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  void numberPickerVCViewWillAppear(NumberPickerVC* picker) override;
  void numberPickerVCViewWillDisappear(NumberPickerVC* picker) override;
  void timePickerVCViewWillAppear(TimePickerVC* picker) override;
  void timePickerVCViewWillDisappear(TimePickerVC* picker) override;

 private:
  // Writes one column when `always` or when the value moved by 1 or more.
  void store(double* property, double value, const char* sql, bool always);
  std::string rowText(std::int32_t row, bool useDefault, bool withLabel) const;

  std::int32_t activityTypeID_ = 0;
  bool speedBased_ = false;
  double maxSpeed_ = 0, rateTimeThreshold_ = 0, rateDistanceThreshold_ = 0, stoppedTimeThreshold_ = 0,
         stoppedDistanceThreshold_ = 0, maxABDistance_ = 0;
  gfx::Font font_ = gfx::Font::boldSystemFontOfSize(14);
  std::shared_ptr<NumberPickerVC> numberPickerVCMaxSpeed_, numberPickerVCRateDistanceThreshold_,
      numberPickerVCStoppedDistanceThreshold_, numberPickerVCMaxABDistance_;
  std::shared_ptr<TimePickerVC> timePickerVCMinPace_, timePickerVCRateTimeThreshold_, timePickerVCStoppedTimeThreshold_;
};

}  // namespace kelvo
