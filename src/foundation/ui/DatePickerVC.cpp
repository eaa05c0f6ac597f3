/*
 * Keeps a text field in step with a date wheel: a value change on the wheel and a call to setDate
 * both lead to updateText, which formats the date the picker holds. The constructor builds the
 * views, but they join the screen only at its first appearance, just before the delegate is told,
 * so the delegate can set the date on a complete screen.
 */
#include "foundation/ui/DatePickerVC.h"

#include "foundation/Applog.h"
#include "foundation/ui/PickerScreenLayout.h"

namespace kelvo {

DatePickerVC::DatePickerVC(const std::string& title, const std::string& subtitle, const ns::TimeZone& timeZone) {
  setTitle(title);
  picker_ = std::make_shared<ui::DatePicker>();
  picker_->setDatePickerMode(ui::kDatePickerModeDateAndTime);
  picker_->setTimeZone(timeZone);
  picker_->addTarget_action_forControlEvents(
      this,
      [this](ns::Object*) {
        turned_ = true;
        updateText();
      },
      ui::kControlEventValueChanged);
  dateFormatter_.setDateStyle(ns::DateFormatterStyle::Medium);
  dateFormatter_.setTimeStyle(ns::DateFormatterStyle::Short);
  // Taken from the picker, so the wheels and the text read the same instant in one time zone.
  dateFormatter_.setTimeZone(picker_->timeZone());
  textField_ = std::make_shared<ui::TextField>();
  SetUpPickerValueField(textField_.get(), 18);
  subtitle_ = std::make_shared<ui::Label>();
  subtitle_->setText(subtitle);
}

void DatePickerVC::setDate(ns::Date date) {
  picker_->setDate(date);
  // Marks the date as given by the caller, not by a turn of the wheels.
  turned_ = false;
  updateText();
}

void DatePickerVC::updateText() { textField_->setText(dateFormatter_.stringFromDate(picker_->date())); }

void DatePickerVC::viewWillAppear(bool) {
  if (!addedSubviews_) {
    addedSubviews_ = true;
    LayoutPickerScreen(view().get(), picker_.get(), textField_.get(), subtitle_.get());
  }
  if (delegate_)
    delegate_->datePickerVCViewWillAppear(this);
  else
    applog("DatePickerVC viewWillAppear", "no delegate");
}

void DatePickerVC::viewWillDisappear(bool) {
  if (delegate_) delegate_->datePickerVCViewWillDisappear(this);
}

}  // namespace kelvo
