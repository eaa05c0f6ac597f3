/*
 * Builds an alert that carries a progress bar and keeps the bar placed between the labels and the
 * buttons. The factory makes the alert and then its bar through a replaceable maker, giving up on
 * the alert when no bar results. Showing adds the bar as a subview, and each layout pass places it
 * again after the base class has laid out its own parts.
 */
#include "foundation/ui/ProgressAlertView.h"

#include "foundation/Applog.h"
#include "foundation/ui/ActivityIndicatorAlertView.h"

namespace kelvo {

namespace {

constexpr float kBarInset = 15;

ProgressAlertView::Maker& progressMaker() {
  static ProgressAlertView::Maker maker;
  return maker;
}

}  // namespace

// Splits the flat button list into the base's first and remaining titles: {A, B, C} becomes A and
// {B, C}, and an empty list becomes no first title.
ProgressAlertView::ProgressAlertView(const std::string& title, const std::string& message,
                                     ui::AlertViewDelegate* delegate,
                                     const std::optional<std::string>& cancelButtonTitle,
                                     const std::vector<std::string>& otherButtonTitles)
    : SpecialAlertView(title, message, delegate, cancelButtonTitle,
                       otherButtonTitles.empty() ? std::nullopt : std::optional<std::string>(otherButtonTitles[0]),
                       otherButtonTitles.size() < 2
                           ? std::vector<std::string>{}
                           : std::vector<std::string>(otherButtonTitles.begin() + 1, otherButtonTitles.end())) {}

std::shared_ptr<ProgressAlertView>
ProgressAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
    const std::string& title, const std::string& message, ui::AlertViewDelegate* delegate,
    const std::optional<std::string>& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles) {
  auto alert = std::make_shared<ProgressAlertView>(title, message, delegate, cancelButtonTitle, otherButtonTitles);
  // An empty maker selects the default bar; a maker that answers null makes the factory fail.
  alert->progressView_ =
      progressMaker() ? progressMaker()() : std::make_shared<ui::ProgressView>(ui::kProgressViewStyleDefault);
  if (!alert->progressView_) {
    applog("ProgressAlertView initWithTitle", "no progress view");
    return nullptr;
  }
  return alert;
}

void ProgressAlertView::setProgressViewMakerForTesting(Maker maker) { progressMaker() = std::move(maker); }

void ProgressAlertView::setProgress(float progress) {
  if (progressView_) progressView_->setProgress(progress);
}

void ProgressAlertView::show() {
  if (progressView_) addSubview(progressView_);
  SpecialAlertView::show();
  // Laid out once more after the base has shown the alert, so the bar's place follows from the
  // alert's size by then.
  layoutSubviews();
}

void ProgressAlertView::layoutSubviews() {
  SpecialAlertView::layoutSubviews();
  if (!progressView_) return;
  // An alert 284 wide gets a bar of 284 - 30 = 254; the bar's height stays as it was.
  LayoutViewBetweenLabelsAndButtons(*this, progressView_.get(), bounds().size.width - 2 * kBarInset,
                                    progressView_->frame().size.height);
}

}  // namespace kelvo
