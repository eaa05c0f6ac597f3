#pragma once
// ActivityIndicatorAlertView: an alert with a small spinning indicator centred
// in the gap between its text and its buttons, for work the user waits on.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ui/SpecialAlertView.h"
#include "ui/ActivityIndicatorView.h"

namespace kelvo {

class ActivityIndicatorAlertView : public SpecialAlertView {
  KELVO_CLASS(ActivityIndicatorAlertView, SpecialAlertView)
 public:
  // Null when the indicator cannot be made.
  static std::shared_ptr<ActivityIndicatorAlertView> initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
      const std::string& title, const std::string& message, ui::AlertViewDelegate* delegate,
      const std::optional<std::string>& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles);

  ui::ActivityIndicatorView* activityIndicatorView() const { return activityIndicatorView_.get(); }
  ui::ActivityIndicatorViewStyle activityIndicatorViewStyle() const;
  void setActivityIndicatorViewStyle(ui::ActivityIndicatorViewStyle style);

  void show() override;
  void layoutSubviews() override;

  // How the indicator is made (tests replace it to make creation fail); null restores the default.
  using Maker = std::function<std::shared_ptr<ui::ActivityIndicatorView>()>;
  static void setIndicatorMakerForTesting(Maker maker);

  // Use the factory; public only for make_shared.
  ActivityIndicatorAlertView(const std::string& title, const std::string& message, ui::AlertViewDelegate* delegate,
                             const std::optional<std::string>& cancelButtonTitle,
                             const std::vector<std::string>& otherButtonTitles);

 private:
  std::shared_ptr<ui::ActivityIndicatorView> activityIndicatorView_;
};

// Places an extra view of the given size in the gap between an alert's lowest
// label and highest button (shared by the alert variants).
void LayoutViewBetweenLabelsAndButtons(const SpecialAlertView& alert, ui::View* view, float width, float height);

}  // namespace kelvo
