// The tab bar: fixed tab numbers, the user's order and selection, opening tabs
// by number, presenting a stored run, and the landscape map and graphs.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "announcements/AnnouncementsVC.h"
#include "announcements/RemoteControlVC.h"
#include "app/KelvoAppDelegate.h"
#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/NeighbourCalls.h"
#include "foundation/SupportKey.h"
#include "foundation/ui/AboutNC.h"
#include "foundation/ui/AboutVC.h"
#include "history/CalendarVC.h"
#include "history/CompetitorsVC.h"
#include "history/HelpVC.h"
#include "history/RegisterNC.h"
#include "history/RegisterVC.h"
#include "history/RoutesRunVC.h"
#include "history/RoutesVC.h"
#include "history/RunHistoryVC.h"
#include "history/SettingsVC.h"
#include "history/SupportVC.h"
#include "messaging/EmailUpdatesVC.h"
#include "runscreen/GraphsVC.h"
#include "runscreen/MapNC.h"
#include "runscreen/MapVC.h"
#include "runscreen/RunVC.h"
#include "runscreen/RunView.h"
#include "social/dailymile/DailymileVC.h"
#include "social/facebook/FacebookVC.h"
#include "social/twitter/TwitterVC.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "ui/Device.h"

namespace kelvo {
namespace {

// The order of every tab past the first four.
constexpr std::int32_t kMoreOrder[] = {0, 1, 2, 3, 7, 4, 11, 10, 5, 13, 14, 17, 15, 16, 6, 8, 9};
// The order in which the tabs are made (and follow an order that leaves them out).
constexpr std::int32_t kCreationOrder[] = {0, 1, 2, 3, 4, 5, 16, 6, 7, 9, 8, 10, 11, 13, 14, 15, 17};
// Reserved for the More list, which is no screen of its own: the number is absent from both orders
// above and from kTabs, and the code handles it separately.
constexpr std::int32_t kMoreTabNumber = 12;

// Tab numbers are stored in the database, both in tabOrder and in selectedTabNumber. Giving a
// number another meaning would change what users have already saved.
struct TabInfo {
  std::int32_t number;
  const char* image;
  const char* titleKey;
};

constexpr TabInfo kTabs[] = {
    {0, "tabStopwatch.png", "TabRun"},
    {1, "tabMap.png", "TabMap"},
    {2, "tabCalendar.png", "TabCalendar"},
    {3, "tabRoutes.png", "TabRoutes"},
    {4, "tabGraphs.png", "TabGraphs"},
    {5, "tabSettings.png", "TabSettings"},
    {6, "tabRegister.png", "TabRegister"},
    {7, "tabHelp.png", "TabHelp"},
    {8, "tabSupport.png", "TabSupport"},
    {9, "tabAbout.png", "TabAbout"},
    {10, "tabAnnouncements.png", "TabAnnouncements"},
    {11, "tabRemoteControl.png", "TabRemoteControl"},
    {13, "tabTwitter.png", "TabTwitter"},
    {14, "tabFacebook.png", "TabFacebook"},
    {15, "tabEmailUpdates.png", "TabEmailUpdates"},
    {16, "tabCompetitors.png", "TabCompetitors"},
    {17, "tabDailymile.png", "TabDailymile"},
};

// Null for a number without an entry, such as 12. tabInit uses the result unchecked, so every
// number it creates a screen for needs a row in kTabs.
const TabInfo* tabInfo(std::int32_t number) {
  for (const TabInfo& t : kTabs)
    if (t.number == number) return &t;
  return nullptr;
}

// The place in kMoreOrder serves as the sort key: tab 7 has rank 4 and tab 4 has rank 5, so 7
// comes first. A number not listed gets 17, the array's length, and sorts last.
std::int32_t moreRank(std::int32_t tabNumber) {
  for (std::size_t i = 0; i < std::size(kMoreOrder); ++i)
    if (kMoreOrder[i] == tabNumber) return static_cast<std::int32_t>(i);
  return static_cast<std::int32_t>(std::size(kMoreOrder));
}

// Turns a borrowed pointer into an owning one, so that the screen outlives a delayed step. Null
// when the pointer is null or the object is not a T; the object must already be owned by a
// shared_ptr.
template <class T>
std::shared_ptr<T> sharedAs(ui::ViewController* vc) {
  return vc ? std::dynamic_pointer_cast<T>(vc->shared_from_this()) : nullptr;
}

// Compares object identity, not class: another screen of the same class does not count. A null
// controller has no stack and gives false.
bool onStack(ui::NavigationController* nc, const ui::ViewController* vc) {
  if (!nc) return false;
  for (const auto& c : nc->viewControllers())
    if (c.get() == vc) return true;
  return false;
}

}  // namespace

// Builds every screen, arranges them by the stored order, hands them to the tab bar and then
// restores the selection. The order of these steps matters: tabNumberFromVC and the selection both
// need the tab bar controller, and a tab can be selected only after tabReorder has installed it.
void KelvoAppDelegate::tabInit() {
  tabBarController_ = std::make_shared<ui::TabBarController>();
  tabBarController_->setDelegate(this);

  std::vector<std::shared_ptr<ui::ViewController>> created;
  for (std::int32_t number : kCreationOrder) {
    std::shared_ptr<ui::ViewController> vc;
    switch (number) {
      case 0: vc = std::make_shared<RunVC>(); break;
      case 1: {
        auto nc = std::make_shared<MapNC>();
        nc->navigationBar()->setBarStyle(ui::kBarStyleBlack);
        vc = nc;
        break;
      }
      case 2: {
        auto nc = std::make_shared<CalendarNC>();
        nc->navigationBar()->setBarStyle(ui::kBarStyleBlack);
        std::shared_ptr<ui::ViewController> below;
        // Builds the stack from the widest step down: spans 5, 4, 3, 2, 1 and then the CalendarVC
        // on top. Each one also keeps a link to the next, so that pushToCalendarVCWithCalendarNC
        // can rebuild the way down after the user has gone back.
        for (std::int32_t span = 5; span >= 1; --span) {
          auto spanVC = std::make_shared<CalendarSpanVC>(span);
          if (auto b = std::dynamic_pointer_cast<CalendarSpanVC>(below)) b->setNextController(spanVC);
          nc->pushViewController_animated(spanVC, false);
          below = spanVC;
        }
        // Kept in a member because applicationDidPseudoLaunch moves it to today when the date has
        // changed.
        calendarVC_ = std::make_shared<CalendarVC>();
        if (auto b = std::dynamic_pointer_cast<CalendarSpanVC>(below)) b->setNextController(calendarVC_);
        nc->pushViewController_animated(calendarVC_, false);
        vc = nc;
        break;
      }
      case 3: {
        auto nc = std::make_shared<RoutesNC>();
        nc->navigationBar()->setBarStyle(ui::kBarStyleBlack);
        vc = nc;
        break;
      }
      case 4: vc = std::make_shared<GraphsVC>(); break;
      case 5: vc = std::make_shared<SettingsNC>(); break;
      case 6: vc = std::make_shared<RegisterNC>(); break;
      case 7: {
        auto nc = std::make_shared<HelpNC>();
        // Relies on HelpNC having a HelpVC as its first screen; selectHelpTabWithAnchor uses this
        // pointer to jump within the text.
        helpVC_ = std::dynamic_pointer_cast<HelpVC>(nc->viewControllers().front());
        vc = nc;
        break;
      }
      case 8:
        // This continue belongs to the for loop, so without either support right the tab is not
        // created at all. A stored order or selection naming tab 8 then simply finds no match.
        if (!SupportEnabled(1) && !SupportEnabled(2)) continue;
        vc = std::make_shared<SupportNC>();
        break;
      case 9: vc = std::make_shared<AboutNC>(); break;
      case 10: vc = std::make_shared<AnnouncementsNC>(); break;
      case 11: vc = std::make_shared<RemoteControlNC>(); break;
      case 13: vc = std::make_shared<TwitterNC>(); break;
      case 14: vc = std::make_shared<FacebookNC>(); break;
      case 15: vc = std::make_shared<EmailUpdatesNC>(); break;
      case 16: {
        auto nc = std::make_shared<CompetitorsNC>();
        nc->navigationBar()->setBarStyle(ui::kBarStyleBlack);
        vc = nc;
        break;
      }
      case 17: vc = std::make_shared<DailymileNC>(); break;
      // Skips a number without a case, so that vc is not null in the lines below.
      default: continue;
    }
    const TabInfo* info = tabInfo(number);
    vc->setTitle(LocStr(info->titleKey));
    vc->setTabBarItem(
        std::make_shared<ui::TabBarItem>(LocStr(info->titleKey), gfx::Image::imageNamed(info->image), number));
    created.push_back(vc);
  }

  std::string stored;
  {
    SQLStatement s("SELECT tabOrder FROM kelvo WHERE key=1");
    s.step();
    stored = s.columnNSString();
  }
  std::vector<std::shared_ptr<ui::ViewController>> order;
  // Marks the screens already placed, so that a number repeated in the stored order cannot put one
  // screen into the bar twice.
  std::vector<bool> taken(created.size(), false);
  std::size_t start = 0;
  // Splits the text at its commas. In "3,x,1,3" the first item places tab 3, "x" is skipped, "1"
  // places tab 1 and the second "3" finds its screen taken. The last item sets start past the end,
  // which finishes the loop; an empty text yields one empty item, which is skipped.
  while (start <= stored.size()) {
    std::size_t comma = stored.find(',', start);
    std::string item = stored.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? stored.size() + 1 : comma + 1;
    char* end = nullptr;
    long number = std::strtol(item.c_str(), &end, 10);
    // strtol stops at the first character it can't use, so requiring the end of the text rejects
    // items such as "2a" as well as plain words.
    if (item.empty() || !end || *end) continue;
    for (std::size_t i = 0; i < created.size(); ++i) {
      if (!taken[i] && tabNumberFromVC(created[i].get()) == number) {
        taken[i] = true;
        order.push_back(created[i]);
        break;
      }
    }
  }
  // Tabs that the stored order does not name are appended in creation order. With an empty or
  // unusable order this yields the default arrangement.
  for (std::size_t i = 0; i < created.size(); ++i)
    if (!taken[i]) order.push_back(created[i]);

  tabReorder(std::move(order));
  if (auto* more = tabBarController_->moreNavigationController())
    more->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  // As the window's root the tab bar controller passes appearance on to the shown tab (its timers start then).
  window_->setRootViewController(tabBarController_);

  std::int32_t selected = 0;
  {
    SQLStatement s("SELECT selectedTabNumber FROM kelvo WHERE key=1");
    s.step();
    selected = s.columnInt();
  }
  // The stored tab may not exist in this run, for example Support without its rights; the
  // selection then falls back to tab 0.
  if (!selectTabWithTabNumber_inst(selected)) selectTabWithTabNumber_inst(0);
}

// Only the first four places follow the given order; the rest are sorted by kMoreOrder.
// 3,0,5,2,9,7,4 becomes 3,0,5,2,7,4,9, since 7, 4 and 9 have the ranks 4, 5 and 16.
void KelvoAppDelegate::tabReorder(std::vector<std::shared_ptr<ui::ViewController>> order) {
  if (!tabBarController_) return;
  if (order.size() > 4) {
    std::stable_sort(order.begin() + 4, order.end(), [this](const auto& a, const auto& b) {
      return moreRank(tabNumberFromVC(a.get())) < moreRank(tabNumberFromVC(b.get()));
    });
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (auto* calendarNC = dynamic_cast<CalendarNC*>(order[i].get())) {
      // A Calendar with a place on the bar itself keeps its stack. Past the fourth place it is
      // shown inside More, and its stack is first reduced to its root.
      if (i < 4) break;
      calendarNC->popToRootViewControllerAnimated(false);
    }
  }
  // The first tab is left out, so the user can't move or replace it while customizing. The copy
  // must be made before the next line moves order away; the test for an empty order keeps the
  // start from passing the end.
  std::vector<std::shared_ptr<ui::ViewController>> customizable(order.begin() + (order.empty() ? 0 : 1), order.end());
  tabBarController_->setViewControllers_animated(std::move(order), true);
  tabBarController_->setCustomizableViewControllers(std::move(customizable));
}

namespace {
// The tab a screen class stands for, by the class's place among the tab classes; -1 for none.
std::int32_t tabNumberOfClass(const ui::ViewController* vc) {
  // The container and its main screen give the same number, so a caller may pass either. The first
  // match wins, so a class derived from one listed earlier would get the earlier number. A new tab
  // needs a line here as well as in kTabs and both orders.
  if (dynamic_cast<const RunVC*>(vc)) return 0;
  if (dynamic_cast<const MapNC*>(vc) || dynamic_cast<const MapVC*>(vc)) return 1;
  if (dynamic_cast<const CalendarNC*>(vc) || dynamic_cast<const CalendarVC*>(vc)) return 2;
  if (dynamic_cast<const RoutesNC*>(vc) || dynamic_cast<const RoutesVC*>(vc)) return 3;
  if (dynamic_cast<const GraphsVC*>(vc)) return 4;
  if (dynamic_cast<const SettingsNC*>(vc) || dynamic_cast<const SettingsVC*>(vc)) return 5;
  if (dynamic_cast<const RegisterNC*>(vc) || dynamic_cast<const RegisterVC*>(vc)) return 6;
  if (dynamic_cast<const HelpNC*>(vc) || dynamic_cast<const HelpVC*>(vc)) return 7;
  if (dynamic_cast<const SupportNC*>(vc) || dynamic_cast<const SupportVC*>(vc)) return 8;
  if (dynamic_cast<const AboutNC*>(vc) || dynamic_cast<const AboutVC*>(vc)) return 9;
  if (dynamic_cast<const AnnouncementsNC*>(vc) || dynamic_cast<const AnnouncementsVC*>(vc)) return 10;
  if (dynamic_cast<const RemoteControlNC*>(vc) || dynamic_cast<const RemoteControlVC*>(vc)) return 11;
  if (dynamic_cast<const TwitterNC*>(vc) || dynamic_cast<const TwitterVC*>(vc)) return 13;
  if (dynamic_cast<const FacebookNC*>(vc) || dynamic_cast<const FacebookVC*>(vc)) return 14;
  if (dynamic_cast<const EmailUpdatesNC*>(vc) || dynamic_cast<const EmailUpdatesVC*>(vc)) return 15;
  if (dynamic_cast<const CompetitorsNC*>(vc) || dynamic_cast<const CompetitorsVC*>(vc)) return 16;
  if (dynamic_cast<const DailymileNC*>(vc) || dynamic_cast<const DailymileVC*>(vc)) return 17;
  return -1;
}
}  // namespace

std::int32_t KelvoAppDelegate::tabNumberFromVC(const ui::ViewController* vc) {
  // Tested by identity before the class lookup, because being the More controller is a matter of
  // this one object and can't be kept per class.
  if (vc && tabBarController_ && vc == tabBarController_->moreNavigationController()) return kMoreTabNumber;
  // The answer depends on the screen's class only: looked up by it once (thirty casts), then kept.
  static std::unordered_map<std::type_index, std::int32_t> byClass;
  if (vc) {
    // typeid on the referenced object gives its actual class, not ui::ViewController. An unknown
    // class is kept as -1, so that the casts are not repeated for it, but it still goes on to the
    // exception below.
    const std::type_index type(typeid(*vc));
    auto it = byClass.find(type);
    if (it == byClass.end()) it = byClass.emplace(type, tabNumberOfClass(vc)).first;
    if (it->second >= 0) return it->second;
  }
  applogWithException("Unrecognized Tab", "Class %@", vc ? vc->className() : "nil");
}

// Finds the screen by its number, wherever the user has placed it. pIndex may be null and is
// written only on success, so the caller's value survives a miss.
std::shared_ptr<ui::ViewController> KelvoAppDelegate::viewControllerWithTabNumber_pIndex(std::int32_t tabNumber,
                                                                                         std::int32_t* pIndex) {
  if (!tabBarController_) return nullptr;
  const auto& vcs = tabBarController_->viewControllers();
  for (std::size_t i = 0; i < vcs.size(); ++i) {
    if (tabNumberFromVC(vcs[i].get()) == tabNumber) {
      if (pIndex) *pIndex = static_cast<std::int32_t>(i);
      return vcs[i];
    }
  }
  return nullptr;
}

bool KelvoAppDelegate::selectTabWithTabNumber(std::int32_t tabNumber) {
  NeighbourCalls::note(ns::format("KelvoAppDelegate selectTabWithTabNumber %d", tabNumber));
  KelvoAppDelegate* d = shared();
  return d && d->selectTabWithTabNumber_inst(tabNumber);
}

// Returns whether the tab could be selected. offMore_ is cleared first, so that a failure, the
// More list or a tab on the bar leaves it false; it becomes true only for a tab past the fourth
// place. presentRunLevel1 reads it to choose the navigation controller.
bool KelvoAppDelegate::selectTabWithTabNumber_inst(std::int32_t tabNumber) {
  offMore_ = false;
  if (!tabBarController_) return false;
  ui::NavigationController* more = tabBarController_->moreNavigationController();
  if (tabNumber == kMoreTabNumber) {
    if (!more || !tabBarController_->hasMoreTab()) return false;
    // The More list: the first tab past the fourth, then back to the list.
    tabBarController_->setSelectedIndex(4);
    // Comes after the selection, which puts a screen on the More stack; popping first would leave
    // that screen showing instead of the list.
    more->popToRootViewControllerAnimated(false);
    return true;
  }
  std::int32_t index = -1;
  auto vc = viewControllerWithTabNumber_pIndex(tabNumber, &index);
  if (!vc) return false;
  // Places 0 to 3 have a button on the bar and can be selected directly.
  if (index <= 3) {
    tabBarController_->setSelectedIndex(index);
    return true;
  }
  offMore_ = true;
  // Has to be noted before the selection below, which may change the More stack.
  bool wasOnMoreStack = onStack(more, vc.get());
  // Selecting a tab past the fourth shows the More tab with that screen on its stack.
  tabBarController_->setSelectedIndex(index);
  if (wasOnMoreStack || onStack(more, vc.get())) return true;
  // The screen was on the stack neither before nor after the selection, so it is pushed by hand.
  // The half second lets the animated return to the list finish first; the captured shared_ptr
  // keeps the screen alive meanwhile.
  if (more) more->popToRootViewControllerAnimated(true);
  perform_.after(0.5, "pushVCToMore", [this, vc] { pushVCToMore(vc); });
  return true;
}

void KelvoAppDelegate::pushVCToMore(const std::shared_ptr<ui::ViewController>& vc) {
  ui::NavigationController* more = tabBarController_ ? tabBarController_->moreNavigationController() : nullptr;
  // Looks at the stack again, because the user or another selection may have put the screen there
  // during the delay, and a navigation controller must not hold the same screen twice.
  if (more && vc && !onStack(more, vc.get())) more->pushViewController_animated(vc, true);
}

void KelvoAppDelegate::selectHelpTabWithAnchor(const std::string& anchor) {
  NeighbourCalls::note("KelvoAppDelegate selectHelpTabWithAnchor " + anchor);
  KelvoAppDelegate* d = shared();
  // The jump is made only when the Help tab was really selected, so a failure does not move a text
  // the user can't see.
  if (!d || !d->selectTabWithTabNumber_inst(7)) return;
  if (d->helpVC_) d->helpVC_->jumpToAnchor(anchor);
}

void KelvoAppDelegate::selectTabPresentRun(std::int32_t runID) {
  if (KelvoAppDelegate* d = shared()) d->selectTabPresentRun_inst(runID);
}

void KelvoAppDelegate::selectTabPresentRun_inst(std::int32_t runID) {
  // The details are kept in members because the delayed steps need them after this call has
  // returned. There is room for one presentation at a time: another call replaces these values.
  presentRunID_ = runID;
  presentRouteID_ = Run::getRouteForRun(runID);
  presentCompetitorID_ = Run::getCompetitorIDForRun(runID);
  presentPathOnly_ = Run::getPathOnlyForRun(runID);
  presentDelay_ = offMore_ ? 1.5 : 1.0;
  // Starts a chain from the Routes tab: level 1 pushes the route or the list of all routes, level
  // 2 the matching history, level 3 the run. The pushes are animated, so each waits presentDelay_
  // for the one before. The user ends up with a normal stack to go back through.
  selectTabWithTabNumber_inst(3);
  perform_.after(presentDelay_, "presentRunLevel1", [this] { presentRunLevel1(); });
}

void KelvoAppDelegate::presentRunLevel1() {
  if (!tabBarController_) return;
  // Under More the Routes screens stand on the More controller's stack; otherwise the selected tab
  // is itself the navigation controller. The one found is kept for the two later levels, so that
  // all pushes go to the same stack.
  if (offMore_) {
    presentNavigationController_ = sharedAs<ui::NavigationController>(tabBarController_->moreNavigationController());
  } else {
    presentNavigationController_ = sharedAs<ui::NavigationController>(tabBarController_->selectedViewController());
  }
  auto nc = presentNavigationController_;
  if (!nc) return;
  // Returns to the routes list before anything is pushed, so that the new screens don't pile up on
  // what the user had open. With the list already on top there is nothing to pop.
  if (!dynamic_cast<RoutesVC*>(nc->topViewController())) {
    const ui::ViewController* routesVC = nullptr;
    for (const auto& c : nc->viewControllers()) {
      if (dynamic_cast<RoutesVC*>(c.get())) routesVC = c.get();
      // Under More the Routes container itself stands on the stack; its root is the list.
      if (auto* routesNC = dynamic_cast<RoutesNC*>(c.get())) routesVC = routesNC;
    }
    // Under More, popping to the root would land on the More list and lose Routes, so the pop goes
    // to the Routes screen found on the stack. As a tab of its own, Routes has its list at the
    // root.
    if (offMore_ && routesVC) {
      nc->popToViewController_animated(routesVC, false);
    } else {
      nc->popToRootViewControllerAnimated(false);
    }
  }
  // Route 0 means that the run belongs to no route, so the way leads through the list of all
  // routes.
  if (presentRouteID_ != 0) {
    nc->pushViewController_animated(std::make_shared<RoutesRouteVC>(presentRouteID_), true);
  } else {
    nc->pushViewController_animated(std::make_shared<RoutesAllVC>(1), true);
  }
  perform_.after(presentDelay_, "presentRunLevel2", [this] { presentRunLevel2(); });
}

void KelvoAppDelegate::presentRunLevel2() {
  auto nc = presentNavigationController_;
  if (!nc) return;
  if (presentRouteID_ != 0) {
    // A path or a competitor's run on a route is shown directly, without a history between. The
    // return skips level 3, which would push the same run again.
    if (presentPathOnly_ || presentCompetitorID_ != 0) {
      nc->pushViewController_animated(std::make_shared<RoutesRunVC>(presentRunID_), true);
      return;
    }
    nc->pushViewController_animated(RunHistoryVC::initWithRouteID(presentRouteID_), true);
  } else if (presentPathOnly_) {
    nc->pushViewController_animated(RunHistoryVC::initForPaths(), true);
  } else if (presentCompetitorID_ != 0) {
    nc->pushViewController_animated(RunHistoryVC::initWithCompetitorID(-2), true);
  } else {
    nc->pushViewController_animated(RunHistoryVC::initWithRouteID(-1), true);
  }
  // Each history chosen above leads on to the run itself. For an ordinary run on route 7 the stack
  // grows by the route's screen, its history and the run.
  perform_.after(presentDelay_, "presentRunLevel3", [this] { presentRunLevel3(); });
}

void KelvoAppDelegate::presentRunLevel3() {
  if (presentNavigationController_) {
    presentNavigationController_->pushViewController_animated(std::make_shared<RoutesRunVC>(presentRunID_), true);
  }
}

// Acts only when the Calendar tab is tapped while it is already showing; other taps get true and
// change the tab as usual. A span screen leads forward to the month, the month jumps to today, and
// anything deeper goes back to the month. The false stops the tab bar from also handling the tap.
std::optional<bool> KelvoAppDelegate::tabBarController_shouldSelectViewController(ui::TabBarController* tbc,
                                                                                  ui::ViewController* vc) {
  auto* tapped = dynamic_cast<CalendarNC*>(vc);
  auto* current = dynamic_cast<CalendarNC*>(tbc->selectedViewController());
  if (!tapped || !current) return true;
  ui::ViewController* top = tapped->topViewController();
  if (dynamic_cast<CalendarSpanVC*>(top)) {
    perform_.after(0.5, "pushToCalendarVC", [this, tapped] { pushToCalendarVCWithCalendarNC(tapped); });
  } else if (auto* month = dynamic_cast<CalendarVC*>(top)) {
    month->selectToday();
  } else {
    perform_.after(0.5, "popToCalendarVC", [this, tapped] { popToCalendarVCWithCalendarNC(tapped); });
  }
  return false;
}

// Follows the links made in tabInit. From span 3 it pushes 2, 1 and the CalendarVC, which is no
// span and so ends the loop; a missing link ends it too.
void KelvoAppDelegate::pushToCalendarVCWithCalendarNC(CalendarNC* nc) {
  while (auto* span = dynamic_cast<CalendarSpanVC*>(nc->topViewController())) {
    auto next = span->nextController();
    if (!next) break;
    nc->pushViewController_animated(next, false);
  }
}

void KelvoAppDelegate::popToCalendarVCWithCalendarNC(CalendarNC* nc) {
  // The size test is needed because a navigation controller does not pop its root: without a
  // CalendarVC on the stack the loop would never end.
  while (nc->viewControllers().size() > 1 && !dynamic_cast<CalendarVC*>(nc->topViewController())) {
    nc->popViewControllerAnimated(false);
  }
}

void KelvoAppDelegate::tabBarController_didSelectViewController(ui::TabBarController*, ui::ViewController* vc) {
  SQLStatement s("UPDATE kelvo SET selectedTabNumber=? WHERE key=1");
  // The More controller is stored as 12, which selectTabWithTabNumber_inst turns back into the
  // More list at the next start.
  s.bindInt(tabNumberFromVC(vc));
  s.step();
}

void KelvoAppDelegate::tabBarController_willBeginCustomizingViewControllers(
    ui::TabBarController* tbc, const std::vector<std::shared_ptr<ui::ViewController>>&) {
  // Asking for the view would create it, so one that is not loaded is left alone.
  if (tbc->isViewLoaded()) setNavigationBarStyle(tbc->view().get());
}

// Walks the whole view tree, because the bar of the customizing screen is not reachable through a
// controller here. A null view ends that branch.
void KelvoAppDelegate::setNavigationBarStyle(ui::View* view) {
  if (!view) return;
  // The class name must match exactly, so bars of a derived class with another name keep their
  // style; their subviews are still searched.
  if (std::string(view->className()) == "UINavigationBar") {
    if (auto* bar = dynamic_cast<ui::NavigationBar*>(view)) bar->setBarStyle(ui::kBarStyleBlack);
  }
  for (const auto& sub : view->subviews()) setNavigationBarStyle(sub.get());
}

void KelvoAppDelegate::tabBarController_didEndCustomizingViewControllers_changed(
    ui::TabBarController*, const std::vector<std::shared_ptr<ui::ViewController>>& vcs, bool) {
  std::string text;
  for (std::size_t i = 0; i < vcs.size(); ++i) {
    // Gives the form that tabInit reads back, such as "0,2,3,1,7": numbers parted by commas, with
    // none before the first.
    text += ns::format(i == 0 ? "%d" : ",%d", tabNumberFromVC(vcs[i].get()));
  }
  SQLStatement s("UPDATE kelvo SET tabOrder=? WHERE key=1");
  s.bindNSString(text);
  s.step();
  // The text holds the order as the user left it, and the places past the fourth are sorted here.
  // tabInit passes the stored order through the same sort, so the next start shows the same
  // arrangement.
  tabReorder(vcs);
}

// ---- landscape ----

void KelvoAppDelegate::landscapeInit() {
  if (KelvoAppDelegate* d = shared()) d->landscapeInit_inst();
}

void KelvoAppDelegate::landscapeInit_inst() {
  // Builds the two landscape screens once; either one already present, a missing window or the
  // switched-off setting makes the call do nothing. didRotate relies on both being there.
  if (!gLandscapeModeEnabled || graphsVC_ || mapNC_ || !window_) return;
  // A 480 by 320 landscape frame with its centre at -80+240=160 and 80+160=240, the middle of a
  // 320 by 480 screen. Turned a quarter about that centre, it covers the screen exactly.
  const gfx::Rect frame = gfx::RectMake(-80, 80, 480, 320);

  graphsVC_ = std::make_shared<GraphsVC>();
  graphsVC_->setDelegate(this);
  // The frame is set before the rotation: once a view has a transform, its frame describes the
  // rotated outline and can no longer be used to set the size.
  graphsVC_->view()->setFrame(frame);
  window_->addSubview(graphsVC_->view());
  window_->sendSubviewToBack(graphsVC_->view().get());
  // 4.712389 is three quarters of a full turn in radians, the same position as a quarter turn the
  // other way. The map below gets the negative angle, because it is viewed with the device turned
  // to the opposite side.
  graphsVC_->view()->setTransform(gfx::AffineTransform::makeRotation(4.712389f));
  hideViewController(graphsVC_.get());

  mapVC_ = std::make_shared<MapVC>();
  mapVC_->setDelegate(this);
  mapNC_ = std::make_shared<ui::NavigationController>(mapVC_);
  mapNC_->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  mapNC_->view()->setFrame(frame);
  window_->addSubview(mapNC_->view());
  window_->sendSubviewToBack(mapNC_->view().get());
  mapNC_->view()->setTransform(gfx::AffineTransform::makeRotation(-4.712389f));
  hideNavigationController(mapNC_.get());
}

// These views are added straight to the window, so no container reports their appearance. The will
// and did calls are made by hand around the change, which lets the screen stop its work while
// hidden.
void KelvoAppDelegate::hideViewController(ui::ViewController* vc) {
  vc->viewWillDisappear(false);
  vc->view()->setHidden(true);
  vc->viewDidDisappear(false);
}

void KelvoAppDelegate::showViewController(ui::ViewController* vc) {
  vc->viewWillAppear(false);
  vc->view()->setHidden(false);
  vc->viewDidAppear(false);
}

// The appearance calls go to the top screen, since that is the one with work to stop or start. Its
// view is hidden along with the container's; showNavigationController must undo both.
void KelvoAppDelegate::hideNavigationController(ui::NavigationController* nc) {
  ui::ViewController* top = nc->topViewController();
  if (top) top->viewWillDisappear(false);
  nc->view()->setHidden(true);
  if (top) top->view()->setHidden(true);
  if (top) top->viewDidDisappear(false);
}

void KelvoAppDelegate::showNavigationController(ui::NavigationController* nc) {
  ui::ViewController* top = nc->topViewController();
  if (top) top->viewWillAppear(false);
  nc->view()->setHidden(false);
  if (top) top->view()->setHidden(false);
  if (top) top->viewDidAppear(false);
}

// Null until the tab bar controller's view is loaded, and asking does not load it. The pointer is
// borrowed from the view tree, so callers should not keep it.
ui::View* KelvoAppDelegate::tabBarView() const {
  if (!tabBarController_ || !tabBarController_->isViewLoaded()) return nullptr;
  for (const auto& sub : tabBarController_->view()->subviews())
    if (dynamic_cast<ui::TabBar*>(sub.get())) return sub.get();
  return nullptr;
}

void KelvoAppDelegate::didRotate() {
  if (!gLandscapeModeEnabled || !graphsVC_ || !mapNC_) return;
  std::int32_t orientation = ui::Device::currentDevice().orientation;
  // Face up, face down, upside down and unknown are ignored, so laying the device flat leaves the
  // current screen as it is.
  if (orientation != ui::kDeviceOrientationPortrait && orientation != ui::kDeviceOrientationLandscapeLeft &&
      orientation != ui::kDeviceOrientationLandscapeRight) {
    return;
  }
  // The same orientation may be reported again, for example after the device was laid flat; that
  // must not restart the animation.
  if (orientation == gDeviceOrientation) return;
  gDeviceOrientation = orientation;

  if (ui::Application::sharedApplication().applicationState() != ui::kApplicationStateActive) return;
  // Something close to the sensor means that the device is in a pocket or at the ear, where a turn
  // is no request for another screen.
  if (gProximitySensingEnabled && ui::Device::currentDevice().proximityState) return;
  // Landscape is offered from the run screen only; with another tab selected the cast gives null.
  auto* runVC = dynamic_cast<RunVC*>(tabBarController_ ? tabBarController_->selectedViewController() : nullptr);
  if (!runVC) return;

  didRotateCalled_ = true;
  ui::View* tabBar = tabBarView();
  ui::View* lockView = nullptr;
  if (auto* runView = dynamic_cast<RunView*>(runVC->view().get())) lockView = runView->lockView();
  // Changes only the horizontal position. The lock view is moved by the same amount, so that it
  // stays over the run screen when there is one.
  auto moveX = [&](float x) {
    gfx::Rect f = runVC->view()->frame();
    f.origin.x = x;
    runVC->view()->setFrame(f);
    if (lockView) {
      gfx::Rect l = lockView->frame();
      l.origin.x = x;
      lockView->setFrame(l);
    }
  };
  auto moveTabBarY = [&](float y) {
    if (!tabBar) return;
    gfx::Rect f = tabBar->frame();
    f.origin.y = y;
    tabBar->setFrame(f);
  };
  auto didStop = [this](const std::string& id, bool finished, void* context) {
    finishedAnimation_finished_context(id, finished, context);
  };

  // Turned right shows the graphs, turned left the map. The other screen is hidden first, so that
  // only the wanted one appears behind the run view as it slides away.
  if (orientation == ui::kDeviceOrientationLandscapeRight || orientation == ui::kDeviceOrientationLandscapeLeft) {
    bool right = orientation == ui::kDeviceOrientationLandscapeRight;
    std::string name;
    if (right) {
      hideNavigationController(mapNC_.get());
      showViewController(graphsVC_.get());
      Analytics::logEvent("landscapeModeGraphs-vdaGraphsVC");
      name = "AnimateLandscapeGraphs";
    } else {
      hideViewController(graphsVC_.get());
      showNavigationController(mapNC_.get());
      Analytics::logEvent("landscapeModeMap-vdaMapVC");
      name = "AnimateLandscapeMap";
    }
    // Two separate animations: the tab bar leaves in 0.2 s while the run view takes 0.5 s. Only
    // the second has a stop handler, so finishedAnimation_finished_context is called for its name.
    ui::View::beginAnimations_context("AnimateLeftLandscape", nullptr);
    ui::View::setAnimationDuration(0.2);
    moveTabBarY(460);
    ui::View::commitAnimations();
    ui::View::beginAnimations_context(name, nullptr);
    ui::View::setAnimationDuration(0.5);
    ui::View::setAnimationDidStopSelector(didStop);
    runVC->view()->setClipsToBounds(false);
    // 360 points are more than the 320 of the screen's width, so the run view leaves it
    // completely, to the right for the graphs and to the left for the map.
    moveX(right ? 360 : -360);
    ui::View::commitAnimations();
    ui::Application::sharedApplication().setStatusBarHidden(true);
  } else {
    // Both landscape views go behind the run view before it slides back, so that it covers them.
    // They are hidden only when the animation has ended, which keeps them visible during the
    // slide.
    window_->sendSubviewToBack(mapNC_->view().get());
    window_->sendSubviewToBack(graphsVC_->view().get());
    Analytics::logEvent("landscapeModeMap-vdaRunVC");
    ui::View::beginAnimations_context("AnimatePortraitLandscape", nullptr);
    ui::View::setAnimationDuration(0.5);
    ui::View::setAnimationDidStopSelector(didStop);
    // Puts back what the landscape branch moved: the tab bar to its place at 431 and the run view
    // to 0.
    moveTabBarY(431);
    moveX(0);
    ui::View::commitAnimations();
    ui::Application::sharedApplication().setStatusBarHidden(false);
  }
}

// Completes the rotation named by the animation. The finished flag is ignored, so an interrupted
// animation also reaches its end state.
void KelvoAppDelegate::finishedAnimation_finished_context(const std::string& animationID, bool, void*) {
  if (!graphsVC_ || !mapNC_ || !window_) return;
  if (animationID == "AnimateLandscapeMap") {
    // Until now the screen lay behind the tab bar controller's view; only after the slide is it
    // brought to the front, where it can take touches.
    window_->bringSubviewToFront(mapNC_->view().get());
    hideViewController(graphsVC_.get());
    showNavigationController(mapNC_.get());
    if (mapVC_) mapVC_->view()->setFrame(gfx::RectMake(0, -20, 480, 276));
  } else if (animationID == "AnimateLandscapeGraphs") {
    window_->bringSubviewToFront(graphsVC_->view().get());
    hideNavigationController(mapNC_.get());
    showViewController(graphsVC_.get());
  } else if (animationID == "AnimatePortraitLandscape") {
    // Back in portrait the run view covers everything, so both landscape screens are hidden and
    // told that they have disappeared.
    hideViewController(graphsVC_.get());
    hideNavigationController(mapNC_.get());
  }
}

}  // namespace kelvo
