#pragma once
// NumberPickerVC: sets a non-negative decimal number with one spinning wheel
// per digit (placesLeft before the point, placesRight after it), the value
// shown large above the wheels. The caller sets the value in its will-appear
// call and reads it back in its will-disappear call, once the rider turned a
// wheel; the picker stores nothing.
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

class NumberPickerVC;

struct NumberPickerVCDelegate {
  virtual ~NumberPickerVCDelegate() = default;
  virtual void numberPickerVCViewWillAppear(NumberPickerVC* picker) = 0;
  virtual void numberPickerVCViewWillDisappear(NumberPickerVC* picker) = 0;
};

class NumberPickerVC : public ui::ViewController,
                       public ui::PickerViewDataSource,
                       public ui::PickerViewDelegate,
                       public PickerTurn {
  KELVO_CLASS(NumberPickerVC, ui::ViewController)
 public:
  // An empty subtitle shows no note.
  NumberPickerVC(const std::string& title, const std::string& subtitle, std::int32_t placesLeft,
                 std::int32_t placesRight);

  void setDelegate(NumberPickerVCDelegate* delegate) { delegate_ = delegate; }
  NumberPickerVCDelegate* delegate() const { return delegate_; }
  // For pickers without decimals.
  void setIntValue(std::int32_t value);
  std::int32_t intValue();
  void setDoubleValue(double value);
  // What the wheels hold.
  double doubleValue();

  std::int32_t placesLeft() const { return placesLeft_; }
  std::int32_t placesRight() const { return placesRight_; }
  ui::PickerView* picker() const { return picker_.get(); }
  ui::TextField* textField() const { return textField_.get(); }
  ui::Label* subtitle() const { return subtitle_.get(); }

  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  std::int32_t numberOfComponentsInPickerView(ui::PickerView*) override;
  std::int32_t pickerView_numberOfRowsInComponent(ui::PickerView*, std::int32_t component) override;
  std::optional<std::string> pickerView_titleForRow_forComponent(ui::PickerView*, std::int32_t row,
                                                                 std::int32_t component) override;
  std::shared_ptr<ui::View> pickerView_viewForRow_forComponent_reusingView(ui::PickerView*, std::int32_t row,
                                                                           std::int32_t component,
                                                                           std::shared_ptr<ui::View> view) override;
  void pickerView_didSelectRow_inComponent(ui::PickerView*, std::int32_t row, std::int32_t component) override;
  std::optional<float> pickerView_widthForComponent(ui::PickerView*, std::int32_t) override { return 55.0f; }
  std::optional<float> pickerView_rowHeightForComponent(ui::PickerView*, std::int32_t) override { return 50.0f; }

 private:
  std::int64_t wheelsValue() const;
  void setWheelsValue(std::int64_t value);
  void updateText();
  std::string rowText(std::int32_t row, std::int32_t component) const;

  std::int32_t placesLeft_, placesRight_;
  NumberPickerVCDelegate* delegate_ = nullptr;
  std::shared_ptr<ui::PickerView> picker_;
  std::shared_ptr<ui::TextField> textField_;
  std::shared_ptr<ui::Label> subtitle_;
  bool addedSubviews_ = false;
  std::int64_t given_ = 0;  // the value last set, in the last wheel's units, digits the wheels drop included
};

}  // namespace kelvo
