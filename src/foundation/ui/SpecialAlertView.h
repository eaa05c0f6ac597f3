#pragma once
// SpecialAlertView: the platform alert that can find where its text ends and
// its buttons begin, so that variants can put a view in the gap between them.
// Hidden views (an alert's empty message label) show no text and are passed by.

#include <optional>
#include <string>
#include <vector>

#include "ui/AlertView.h"

namespace kelvo {

class SpecialAlertView : public ui::AlertView {
  KELVO_CLASS(SpecialAlertView, ui::AlertView)
 public:
  // The other buttons are added after the cancel button, the first one first.
  SpecialAlertView(const std::string& title, const std::string& message, ui::AlertViewDelegate* delegate,
                   const std::optional<std::string>& cancelButtonTitle,
                   const std::optional<std::string>& firstOtherButtonTitle,
                   const std::vector<std::string>& remainingOtherButtonTitles);

  // Whether view or a view inside it is a text label; *pLabelBottom is their largest bottom edge.
  bool bottomOfBottomLabel_pLabelBottom(const ui::View* view, float* pLabelBottom) const;
  // Whether view or a view inside it is a button; *pButtonTop is their smallest top edge.
  bool topOfTopButton_pButtonTop(const ui::View* view, float* pButtonTop) const;
  // "UILabel:UIView:UIResponder:NSObject": the class and each base up to the root.
  std::string classDescription(const ui::View* view) const;
};

}  // namespace kelvo
