#pragma once
// DatePickerVC: sets a date and time on the platform's date wheels in a given
// time zone, shown above them in the medium date and short time styles. The
// caller sets the value in its will-appear call and reads it in its
// will-disappear call, once the rider turned the wheels.
//
// The delegate is not owned; it is set after construction.

#include <memory>
#include <string>

#include "foundation/ui/PickerScreenLayout.h"
#include "ns/Date.h"
#include "ns/DateFormatter.h"
#include "ns/TimeZone.h"
#include "ui/DatePicker.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"

namespace kelvo {

class DatePickerVC;

struct DatePickerVCDelegate {
  virtual ~DatePickerVCDelegate() = default;
  virtual void datePickerVCViewWillAppear(DatePickerVC* picker) = 0;
  virtual void datePickerVCViewWillDisappear(DatePickerVC* picker) = 0;
};

class DatePickerVC : public ui::ViewController, public PickerTurn {
  KELVO_CLASS(DatePickerVC, ui::ViewController)
 public:
  // An empty subtitle shows no note.
  DatePickerVC(const std::string& title, const std::string& subtitle, const ns::TimeZone& timeZone);

  void setDelegate(DatePickerVCDelegate* delegate) { delegate_ = delegate; }
  DatePickerVCDelegate* delegate() const { return delegate_; }
  void setDate(ns::Date date);
  ns::Date date() const { return picker_->date(); }

  ui::DatePicker* picker() const { return picker_.get(); }
  ui::TextField* textField() const { return textField_.get(); }
  ui::Label* subtitle() const { return subtitle_.get(); }
  const ns::DateFormatter& dateFormatter() const { return dateFormatter_; }

  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  void updateText();

  DatePickerVCDelegate* delegate_ = nullptr;
  std::shared_ptr<ui::DatePicker> picker_;
  std::shared_ptr<ui::TextField> textField_;
  std::shared_ptr<ui::Label> subtitle_;
  ns::DateFormatter dateFormatter_;
  bool addedSubviews_ = false;
};

}  // namespace kelvo
