/*
 * Adds a spinner to an alert and keeps it centred between the labels and the buttons. The factory
 * makes the alert first and then its indicator, through a replaceable maker, and gives up if that
 * yields null. show adds and starts the indicator before the base class shows the alert, and each
 * layout pass places it again.
 */
#include "foundation/ui/ActivityIndicatorAlertView.h"

#include "foundation/Applog.h"

namespace kelvo {

namespace {

// One maker shared by all alerts, empty until set. It is returned by reference so that the setter
// can assign to it.
ActivityIndicatorAlertView::Maker& indicatorMaker() {
  static ActivityIndicatorAlertView::Maker maker;
  return maker;
}

std::optional<std::string> firstOf(const std::vector<std::string>& titles) {
  if (titles.empty()) return std::nullopt;
  return titles.front();
}

// With firstOf, splits the titles the way the base constructor takes them: A, B, C become A and
// the list B, C. The size check keeps begin() + 1 valid for an empty list.
std::vector<std::string> restOf(const std::vector<std::string>& titles) {
  if (titles.size() < 2) return {};
  return std::vector<std::string>(titles.begin() + 1, titles.end());
}

}  // namespace

void LayoutViewBetweenLabelsAndButtons(const SpecialAlertView& alert, ui::View* view, float width, float height) {
  if (!view) return;
  const gfx::Rect bounds = alert.bounds();
  float labelBottom = 0, buttonTop = bounds.size.height;
  // Without a label the gap starts at the alert's top edge, and without a button it ends at the
  // bottom edge.
  if (!alert.bottomOfBottomLabel_pLabelBottom(&alert, &labelBottom)) labelBottom = 0;
  if (!alert.topOfTopButton_pButtonTop(&alert, &buttonTop)) buttonTop = bounds.size.height;
  float x = (bounds.size.width - width) / 2;
  // For labels ending at 80, buttons starting at 140 and a height of 20, y is 80 + (60 - 20) / 2 =
  // 100. A view taller than the gap overlaps both sides equally.
  float y = labelBottom + ((buttonTop - labelBottom) - height) / 2;
  view->setFrame(gfx::RectMake(x, y, width, height));
}

ActivityIndicatorAlertView::ActivityIndicatorAlertView(const std::string& title, const std::string& message,
                                                       ui::AlertViewDelegate* delegate,
                                                       const std::optional<std::string>& cancelButtonTitle,
                                                       const std::vector<std::string>& otherButtonTitles)
    : SpecialAlertView(title, message, delegate, cancelButtonTitle, firstOf(otherButtonTitles),
                       restOf(otherButtonTitles)) {}

std::shared_ptr<ActivityIndicatorAlertView>
ActivityIndicatorAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
    const std::string& title, const std::string& message, ui::AlertViewDelegate* delegate,
    const std::optional<std::string>& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles) {
  auto alert =
      std::make_shared<ActivityIndicatorAlertView>(title, message, delegate, cancelButtonTitle, otherButtonTitles);
  // The first call fetches the maker, the second runs it.
  alert->activityIndicatorView_ =
      indicatorMaker() ? indicatorMaker()()
                       : std::make_shared<ui::ActivityIndicatorView>(ui::kActivityIndicatorViewStyleWhite);
  if (!alert->activityIndicatorView_) {
    applog("ActivityIndicatorAlertView initWithTitle", "no activity indicator");
    return nullptr;
  }
  return alert;
}

void ActivityIndicatorAlertView::setIndicatorMakerForTesting(Maker maker) { indicatorMaker() = std::move(maker); }

ui::ActivityIndicatorViewStyle ActivityIndicatorAlertView::activityIndicatorViewStyle() const {
  return activityIndicatorView_ ? activityIndicatorView_->activityIndicatorViewStyle()
                                : ui::kActivityIndicatorViewStyleWhite;
}

void ActivityIndicatorAlertView::setActivityIndicatorViewStyle(ui::ActivityIndicatorViewStyle style) {
  if (activityIndicatorView_) activityIndicatorView_->setActivityIndicatorViewStyle(style);
  // Styles can differ in size, so the indicator has to be centred again.
  setNeedsLayout();
}

void ActivityIndicatorAlertView::show() {
  if (activityIndicatorView_) {
    addSubview(activityIndicatorView_);
    activityIndicatorView_->startAnimating();
  }
  SpecialAlertView::show();
  layoutSubviews();
}

void ActivityIndicatorAlertView::layoutSubviews() {
  // The base layout runs first, so that the gap is measured from labels and buttons already in
  // place.
  SpecialAlertView::layoutSubviews();
  if (!activityIndicatorView_) return;
  gfx::Size size = activityIndicatorView_->frame().size;
  LayoutViewBetweenLabelsAndButtons(*this, activityIndicatorView_.get(), size.width, size.height);
}

}  // namespace kelvo
