#pragma once
// The prompt that confirms Done: Done and Cancel with the selected route's
// leaderboard above them, or, for a very short ride, Done, Discard and Cancel
// without it. At most one is shown; the done sequence drops it.

#include <cstdint>
#include <memory>

#include "foundation/ui/ActionSheetVC.h"

namespace kelvo {

class ActionSheetDonePrompt : public ActionSheetVCDelegate {
 public:
  static constexpr float kMaxLeaderboardHeight = 230;

  static void showActionSheet(bool shortRun);
  static void done();
  static bool shown();

  void actionSheetVC_clickedButtonAtIndex(ActionSheetVC* sheet, std::int32_t buttonIndex) override;

  ActionSheetVC* actionSheet() const { return actionSheet_.get(); }
  // The leaderboard's scroll view, none for a short ride.
  ui::View* topView() const { return topView_.get(); }
  bool discard() const { return discard_; }
  // The prompt on screen, null when none.
  static ActionSheetDonePrompt* current();

 private:
  // Slides the sheet away and lets go of it, ending the sheet's hold on this prompt.
  void dismiss();

  std::shared_ptr<ActionSheetVC> actionSheet_;
  std::shared_ptr<ui::View> topView_;
  bool discard_ = false;
};

}  // namespace kelvo
