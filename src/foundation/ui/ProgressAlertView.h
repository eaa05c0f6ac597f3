#pragma once
// ProgressAlertView: an alert with a progress bar across it, 15 points in
// from each side, centred in the gap between its text and its buttons.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ui/SpecialAlertView.h"
#include "ui/ProgressView.h"

namespace kelvo {

class ProgressAlertView : public SpecialAlertView {
  KELVO_CLASS(ProgressAlertView, SpecialAlertView)
 public:
  // Null when the bar cannot be made.
  static std::shared_ptr<ProgressAlertView> initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
      const std::string& title, const std::string& message, ui::AlertViewDelegate* delegate,
      const std::optional<std::string>& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles);

  ui::ProgressView* progressView() const { return progressView_.get(); }
  float progress() const { return progressView_ ? progressView_->progress() : 0; }
  void setProgress(float progress);

  void show() override;
  void layoutSubviews() override;

  // How the bar is made (tests replace it to make creation fail); null restores the default.
  using Maker = std::function<std::shared_ptr<ui::ProgressView>()>;
  static void setProgressViewMakerForTesting(Maker maker);

  // Use the factory; public only for make_shared.
  ProgressAlertView(const std::string& title, const std::string& message, ui::AlertViewDelegate* delegate,
                    const std::optional<std::string>& cancelButtonTitle,
                    const std::vector<std::string>& otherButtonTitles);

 private:
  std::shared_ptr<ui::ProgressView> progressView_;
};

}  // namespace kelvo
