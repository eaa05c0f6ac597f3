#pragma once
// TimePickerVC: sets a duration with hour, minute and second wheels (up to
// 99:59:59), shown large above them. The caller sets the value in its
// will-appear call and reads it in its will-disappear call, once the rider
// turned a wheel.
//
// The delegate is not owned; it is set after construction.

#include <memory>
#include <string>

#include "foundation/ui/PickerScreenLayout.h"
#include "ui/Label.h"
#include "ui/PickerView.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"

namespace kelvo {

class TimePickerVC;

struct TimePickerVCDelegate {
  virtual ~TimePickerVCDelegate() = default;
  virtual void timePickerVCViewWillAppear(TimePickerVC* picker) = 0;
  virtual void timePickerVCViewWillDisappear(TimePickerVC* picker) = 0;
};

class TimePickerVC : public ui::ViewController,
                     public ui::PickerViewDataSource,
                     public ui::PickerViewDelegate,
                     public PickerTurn {
  KELVO_CLASS(TimePickerVC, ui::ViewController)
 public:
  // An empty subtitle shows no note.
  TimePickerVC(const std::string& title, const std::string& subtitle);

  void setDelegate(TimePickerVCDelegate* delegate) { delegate_ = delegate; }
  TimePickerVCDelegate* delegate() const { return delegate_; }
  // Seconds; rounded to whole seconds, the hours wheel capped at 99 (the field shows more).
  void setTime(double seconds);
  // What the wheels hold.
  double time() const;

  ui::PickerView* picker() const { return picker_.get(); }
  ui::TextField* textField() const { return textField_.get(); }
  ui::Label* subtitle() const { return subtitle_.get(); }

  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  std::int32_t numberOfComponentsInPickerView(ui::PickerView*) override { return 3; }
  std::int32_t pickerView_numberOfRowsInComponent(ui::PickerView*, std::int32_t component) override;
  std::optional<std::string> pickerView_titleForRow_forComponent(ui::PickerView*, std::int32_t row,
                                                                 std::int32_t component) override;
  std::shared_ptr<ui::View> pickerView_viewForRow_forComponent_reusingView(ui::PickerView*, std::int32_t row,
                                                                           std::int32_t component,
                                                                           std::shared_ptr<ui::View> view) override;
  void pickerView_didSelectRow_inComponent(ui::PickerView*, std::int32_t row, std::int32_t component) override;
  std::optional<float> pickerView_widthForComponent(ui::PickerView*, std::int32_t) override { return 65.0f; }
  std::optional<float> pickerView_rowHeightForComponent(ui::PickerView*, std::int32_t) override { return 50.0f; }

 private:
  void updateText();
  std::string rowText(std::int32_t row, std::int32_t component) const;

  TimePickerVCDelegate* delegate_ = nullptr;
  std::shared_ptr<ui::PickerView> picker_;
  std::shared_ptr<ui::TextField> textField_;
  std::shared_ptr<ui::Label> subtitle_;
  bool addedSubviews_ = false;
  std::int64_t given_ = 0;  // the whole seconds last set, hours past the wheel's included
};

}  // namespace kelvo
