/*
 * Lets the user set a duration on three wheels and mirrors it in a large text field. setTime()
 * positions the wheels and keeps the whole seconds in given_; a turn by the user sets turned_,
 * after which updateText() reads the wheels through time() instead. The delegate is called as the
 * view appears, which is its chance to call setTime(), and again as it disappears, when it can
 * read time().
 */
#include "foundation/ui/TimePickerVC.h"

#include <cmath>

#include "foundation/Applog.h"
#include "foundation/Units.h"
#include "foundation/ui/PickerScreenLayout.h"

namespace kelvo {

namespace {

// 6000 rows are 100 rounds of 60, so the minute and second wheels seem endless. The middle row
// must stay a multiple of 60: row 3000 then reads 00 and leaves 50 rounds either way.
constexpr std::int32_t kHourRows = 100, kMinuteRows = 6000, kMiddleRow = 3000;

}  // namespace

TimePickerVC::TimePickerVC(const std::string& title, const std::string& subtitle) {
  setTitle(title);
  picker_ = std::make_shared<ui::PickerView>();
  picker_->setDataSource(this);
  picker_->setDelegate(this);
  textField_ = std::make_shared<ui::TextField>();
  SetUpPickerValueField(textField_.get(), 30);
  subtitle_ = std::make_shared<ui::Label>();
  subtitle_->setText(subtitle);
  picker_->selectRow_inComponent_animated(kMiddleRow, 1, false);
  picker_->selectRow_inComponent_animated(kMiddleRow, 2, false);
}

std::int32_t TimePickerVC::pickerView_numberOfRowsInComponent(ui::PickerView*, std::int32_t component) {
  return component == 0 ? kHourRows : kMinuteRows;
}

std::string TimePickerVC::rowText(std::int32_t row, std::int32_t component) const {
  return component == 0 ? ns::format(" %2d", row) : ns::format(" %02d", row % 60);
}

std::optional<std::string> TimePickerVC::pickerView_titleForRow_forComponent(ui::PickerView*, std::int32_t row,
                                                                             std::int32_t component) {
  return rowText(row, component);
}

std::shared_ptr<ui::View> TimePickerVC::pickerView_viewForRow_forComponent_reusingView(ui::PickerView*,
                                                                                       std::int32_t row,
                                                                                       std::int32_t component,
                                                                                       std::shared_ptr<ui::View>) {
  // A fresh label is built for each request; the view offered for reuse is ignored.
  auto label = std::make_shared<ui::Label>(gfx::RectMake(0, 0, 50, 50));
  label->setFont(gfx::Font::boldSystemFontOfSize(30));
  label->setTextAlignment(gfx::kTextAlignmentLeft);
  label->setBackgroundColor(gfx::Color::clearColor());
  label->setHighlightedTextColor(gfx::Color::whiteColor());
  label->setShadowColor(gfx::Color::whiteColor());
  label->setShadowOffset(gfx::Size{0, 1});
  label->setText(rowText(row, component));
  return label;
}

void TimePickerVC::pickerView_didSelectRow_inComponent(ui::PickerView*, std::int32_t, std::int32_t) {
  turned_ = true;
  updateText();
}

void TimePickerVC::setTime(double seconds) {
  // Written as a negated comparison so that NaN is caught along with negative values; both become
  // 0.
  if (!(seconds >= 0)) {
    applog("TimePickerVC setTime", "bad duration %f", seconds);
    seconds = 0;
  }
  // The cap keeps the rounded value within 64 bits, even for infinity.
  const std::int64_t t = std::llround(std::min(seconds, 1e15));
  // For example 3725 seconds select hour row 1, minute row 3002 and second row 3005, which read 1,
  // 02 and 05.
  picker_->selectRow_inComponent_animated(static_cast<std::int32_t>(std::min<std::int64_t>(t / 3600, 99)), 0, false);
  picker_->selectRow_inComponent_animated(kMiddleRow + static_cast<std::int32_t>((t / 60) % 60), 1, false);
  picker_->selectRow_inComponent_animated(kMiddleRow + static_cast<std::int32_t>(t % 60), 2, false);
  given_ = t;
  turned_ = false;
  updateText();
}

double TimePickerVC::time() const {
  return picker_->selectedRowInComponent(0) * 3600.0 + (picker_->selectedRowInComponent(1) % 60) * 60.0 +
         picker_->selectedRowInComponent(2) % 60;
}

void TimePickerVC::updateText() {
  // Unlimited: a value given past the wheels' 99:59:59 shows whole, not as 0:00.
  const double shown = turned_ ? time() : static_cast<double>(given_);
  textField_->setText(TimeIntervalFormatter::stringFromTimeInterval_unlimited(shown, true));
}

void TimePickerVC::viewWillAppear(bool) {
  // The view can appear many times, but its subviews are laid out only once.
  if (!addedSubviews_) {
    addedSubviews_ = true;
    picker_->setShowsSelectionIndicator(true);
    LayoutPickerScreen(view().get(), picker_.get(), textField_.get(), subtitle_.get());
  }
  // Comes after the layout, so the delegate fills in a screen that is already built.
  if (delegate_)
    delegate_->timePickerVCViewWillAppear(this);
  else
    applog("TimePickerVC viewWillAppear", "no delegate");
}

void TimePickerVC::viewWillDisappear(bool) {
  if (delegate_) delegate_->timePickerVCViewWillDisappear(this);
}

}  // namespace kelvo
