/*
 * Shows the sheet that asks how to end a ride and acts on the button pressed. A single global
 * pointer holds the prompt, and its being set is what counts as shown. The prompt and its sheet
 * refer to each other, so closing goes through done(), which empties the global and then has
 * dismiss() break that link.
 */
#include "recording/ActionSheetDonePrompt.h"

#include <algorithm>

#include "foundation/Identity.h"
#include "recording/Model.h"
#include "recording/RideNeighbours.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "ui/Application.h"
#include "ui/ScrollView.h"
#include "ui/TabBar.h"
#include "ui/Window.h"

namespace kelvo {

static std::shared_ptr<ActionSheetDonePrompt> gActionSheetDonePrompt;

// The application's tab bar, wherever the tab bar controller put it.
static ui::TabBar* findTabBar(ui::View* view) {
  // Searches depth first and returns the first match. A null view, such as a missing key window,
  // gives nullptr.
  if (!view) return nullptr;
  if (auto* bar = dynamic_cast<ui::TabBar*>(view)) return bar;
  for (const auto& sub : view->subviews()) {
    if (ui::TabBar* bar = findTabBar(sub.get())) return bar;
  }
  return nullptr;
}

void ActionSheetDonePrompt::showActionSheet(bool shortRun) {
  if (gActionSheetDonePrompt) return;
  gActionSheetDonePrompt = std::make_shared<ActionSheetDonePrompt>();
  const std::shared_ptr<ActionSheetDonePrompt>& prompt = gActionSheetDonePrompt;
  prompt->discard_ = shortRun;
  if (shortRun) {
    prompt->actionSheet_ = std::make_shared<ActionSheetVC>("", prompt, std::string("Cancel"), std::string("Discard"),
                                                           std::vector<std::string>{"Done"});
  } else {
    prompt->actionSheet_ = std::make_shared<ActionSheetVC>("", prompt, std::string("Cancel"), std::nullopt,
                                                           std::vector<std::string>{"Done"});
    if (auto leaderboard = RideNeighbours::leaderboardViewWithRouteID(Route::selectedRouteID())) {
      gfx::Size size = leaderboard->frame().size;
      // The frame is capped while the content keeps its full size: a leaderboard 300 high scrolls
      // within 230, and one 150 high gets a frame of 150.
      auto scroll = std::make_shared<ui::ScrollView>(
          gfx::Rect{{0, 0}, {size.width, std::min(size.height, kMaxLeaderboardHeight)}});
      scroll->setShowsVerticalScrollIndicator(false);
      scroll->setContentSize(size);
      scroll->addSubview(leaderboard);
      prompt->topView_ = scroll;
      prompt->actionSheet_->setTopView(scroll);
    }
  }
  prompt->actionSheet_->setActionSheetStyle(0);
  prompt->actionSheet_->showFromTabBar(findTabBar(ui::Application::sharedApplication().keyWindow()));
}

void ActionSheetDonePrompt::done() {
  // Moving the global out makes shown() false at once, while the local pointer keeps the prompt
  // alive through dismiss().
  std::shared_ptr<ActionSheetDonePrompt> prompt = std::move(gActionSheetDonePrompt);
  if (prompt) prompt->dismiss();
}

bool ActionSheetDonePrompt::shown() { return gActionSheetDonePrompt != nullptr; }

ActionSheetDonePrompt* ActionSheetDonePrompt::current() { return gActionSheetDonePrompt.get(); }

void ActionSheetDonePrompt::dismiss() {
  if (!actionSheet_) return;
  actionSheet_->setDelegate(nullptr);
  actionSheet_->done();
}

void ActionSheetDonePrompt::actionSheetVC_clickedButtonAtIndex(ActionSheetVC*, std::int32_t buttonIndex) {
  if (buttonIndex == 0) {
    Model::setDoneInvoked();
    // When offline, sharing is not attempted. If sharing returns true, the done sequence is not
    // started from here.
    if (IsAppOffline(false) || !RideNeighbours::shareForOnDoneWithRunID(Model::getCurrentRunID())) {
      // The done sequence drops this prompt itself.
      Model::doneAndWarn_discard_autoSendMessages(false, false, true);
    }
  } else if (buttonIndex == 1 && discard_) {
    Run::deleteRun(Model::getCurrentRunID());
  }
  // The done sequence may already have dropped the prompt. done() is static and does nothing when
  // the global is empty, so this second call is harmless.
  done();
}

}  // namespace kelvo
