/*
 * Sets a fixed-point number on digit wheels, one wheel for each decimal place. The value is
 * handled as one integer scaled by ten to the power of placesRight_: the setters spread its digits
 * over the wheels, and the getters read the wheels back. The text shows the given number until a
 * wheel is turned and the wheels' number after that, with turned_ choosing between them.
 */
#include "foundation/ui/NumberPickerVC.h"

#include <cmath>

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/ui/PickerScreenLayout.h"

namespace kelvo {

namespace {

// A wheel repeats the digits 0 to 9 a hundred times and starts halfway, so it can be turned far
// both ways. The middle row has to be a multiple of 10, because a row's digit is row % 10.
constexpr std::int32_t kRows = 1000, kMiddleRow = 500;
// More digits than this would not fit an integer; such wheels are never asked for.
constexpr std::int32_t kMaxWheels = 18;

std::shared_ptr<ui::Label> makeRowLabel(const std::string& text, gfx::TextAlignment alignment) {
  auto label = std::make_shared<ui::Label>(gfx::RectMake(0, 0, 50, 50));
  label->setFont(gfx::Font::boldSystemFontOfSize(30));
  label->setTextAlignment(alignment);
  label->setBackgroundColor(gfx::Color::clearColor());
  label->setHighlightedTextColor(gfx::Color::whiteColor());
  label->setShadowColor(gfx::Color::whiteColor());
  label->setShadowOffset(gfx::Size{0, 1});
  label->setText(text);
  return label;
}

}  // namespace

NumberPickerVC::NumberPickerVC(const std::string& title, const std::string& subtitle, std::int32_t placesLeft,
                               std::int32_t placesRight)
    : placesLeft_(placesLeft), placesRight_(placesRight) {
  if (placesLeft_ < 0 || placesRight_ < 0 || placesLeft_ + placesRight_ > kMaxWheels) {
    applog("NumberPickerVC initWithTitle", "bad places %d.%d", placesLeft, placesRight);
    // Left places are served first and right places get what remains of the limit: 12 and 10
    // become 12 and 6.
    placesLeft_ = std::max(0, std::min(placesLeft_, kMaxWheels));
    placesRight_ = std::max(0, std::min(placesRight_, kMaxWheels - placesLeft_));
  }
  setTitle(title);
  picker_ = std::make_shared<ui::PickerView>();
  picker_->setDataSource(this);
  picker_->setDelegate(this);
  textField_ = std::make_shared<ui::TextField>();
  SetUpPickerValueField(textField_.get(), 30);
  subtitle_ = std::make_shared<ui::Label>();
  subtitle_->setText(subtitle);
  for (std::int32_t c = 0; c < placesLeft_ + placesRight_; ++c)
    picker_->selectRow_inComponent_animated(kMiddleRow, c, false);
}

std::int32_t NumberPickerVC::numberOfComponentsInPickerView(ui::PickerView*) { return placesLeft_ + placesRight_; }

std::int32_t NumberPickerVC::pickerView_numberOfRowsInComponent(ui::PickerView*, std::int32_t) { return kRows; }

std::string NumberPickerVC::rowText(std::int32_t row, std::int32_t component) const {
  int digit = row % 10;
  // The separator is drawn on the last wheel before the fraction: with 2 left and 1 right places,
  // that is wheel 1. With no left places the index is -1 and no wheel carries it.
  if (placesRight_ > 0 && component == placesLeft_ - 1) return ns::format(" %d%@", digit, gDecimalSeparator);
  return ns::format(" %d", digit);
}

std::optional<std::string> NumberPickerVC::pickerView_titleForRow_forComponent(ui::PickerView*, std::int32_t row,
                                                                               std::int32_t component) {
  return rowText(row, component);
}

std::shared_ptr<ui::View> NumberPickerVC::pickerView_viewForRow_forComponent_reusingView(ui::PickerView*,
                                                                                         std::int32_t row,
                                                                                         std::int32_t component,
                                                                                         std::shared_ptr<ui::View>) {
  return makeRowLabel(rowText(row, component), gfx::kTextAlignmentCenter);
}

void NumberPickerVC::pickerView_didSelectRow_inComponent(ui::PickerView*, std::int32_t, std::int32_t) {
  // Has to be set before updateText, which would otherwise go on showing given_.
  turned_ = true;
  updateText();
}

std::int64_t NumberPickerVC::wheelsValue() const {
  std::int64_t value = 0;
  // Reads from the leftmost wheel: rows 501, 502 and 507 build 1, then 12, then 127. The limit of
  // 18 wheels keeps the result within 64 bits.
  for (std::int32_t c = 0; c < placesLeft_ + placesRight_; ++c)
    value = value * 10 + picker_->selectedRowInComponent(c) % 10;
  return value;
}

void NumberPickerVC::setWheelsValue(std::int64_t value) {
  if (value < 0) {
    applog("NumberPickerVC setValue", "negative value %lld", static_cast<long long>(value));
    value = 0;
  }
  // Keeps the whole number even if the wheels cannot: 1234 on three wheels turns them to 234,
  // while the text still shows 1234 until a wheel is turned.
  given_ = value;
  // Digits come off the low end, so the wheels are set from right to left: 127 selects rows 507,
  // 502 and 501.
  for (std::int32_t c = placesLeft_ + placesRight_ - 1; c >= 0; --c) {
    picker_->selectRow_inComponent_animated(kMiddleRow + static_cast<std::int32_t>(value % 10), c, false);
    value /= 10;
  }
  turned_ = false;
  updateText();
}

void NumberPickerVC::setIntValue(std::int32_t value) {
  if (placesRight_ != 0) applog("NumberPickerVC initValue", "Bad placesRight");
  setWheelsValue(value);
}

std::int32_t NumberPickerVC::intValue() {
  if (placesRight_ != 0) applog("NumberPickerVC initValue", "Bad placesRight");
  return static_cast<std::int32_t>(wheelsValue());
}

void NumberPickerVC::setDoubleValue(double value) {
  double scaled = value * std::pow(10.0, placesRight_);
  // The bound lies just under the largest 64-bit integer, about 9.22e18, so llround does not
  // overflow at the top. A larger finite value is held at the bound, and a scaled value that is
  // not finite becomes 0.
  if (!std::isfinite(scaled) || scaled >= 9.2e18) {
    applog("NumberPickerVC setDoubleValue", "value out of range %f", value);
    scaled = std::isfinite(scaled) && scaled > 0 ? 9.2e18 : 0;
  }
  // Rounding matters because decimal fractions are inexact in binary: 0.29 times 100 comes out
  // just under 29, and cutting it off would give 28.
  setWheelsValue(std::llround(scaled));
}

double NumberPickerVC::doubleValue() { return static_cast<double>(wheelsValue()) / std::pow(10.0, placesRight_); }

void NumberPickerVC::updateText() {
  const std::int64_t shown = turned_ ? wheelsValue() : given_;
  if (placesRight_ > 0) {
    std::string text = ns::format("%.*f", placesRight_, static_cast<double>(shown) / std::pow(10.0, placesRight_));
    if (gDecimalSeparator != ".") {
      // Only the wheels and the text use the local separator; it replaces the single dot that the
      // number format writes and may be longer than one character.
      auto dot = text.find('.');
      if (dot != std::string::npos) text.replace(dot, 1, gDecimalSeparator);
    }
    textField_->setText(text);
  } else {
    textField_->setText(ns::format("%lld", static_cast<long long>(shown)));
  }
}

void NumberPickerVC::viewWillAppear(bool) {
  // The screen can appear many times, but its views are laid out only once.
  if (!addedSubviews_) {
    addedSubviews_ = true;
    picker_->setShowsSelectionIndicator(true);
    LayoutPickerScreen(view().get(), picker_.get(), textField_.get(), subtitle_.get());
  }
  // Comes before the delegate call, so a value the delegate sets there has the last word in the
  // text.
  updateText();
  if (delegate_)
    delegate_->numberPickerVCViewWillAppear(this);
  else
    applog("NumberPickerVC viewWillAppear", "no delegate");
}

void NumberPickerVC::viewWillDisappear(bool) {
  if (delegate_) delegate_->numberPickerVCViewWillDisappear(this);
}

}  // namespace kelvo
