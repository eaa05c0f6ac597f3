// Every screen that taps reach from the tab bar, two rows deep, in the three
// editions, through the label check: texts cut short, an icon or button over a
// label's text, views out of a scroll view that does not clip them, and a
// control or label that one row holds twice. The home holds the demo ride on a
// route, as `kelvo ride` stores it, and two services signed in. What the check finds that the screens mean
// to show is listed below with why; anything else fails.
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "app/AppHost.h"
#include "app/LaunchedAppSupport.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "messaging/EmailUpdates.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/RunLoop.h"
#include "ns/Thread.h"
#include "platform/Environment.h"
#include "social/twitter/Twitter.h"
#include "support/FakeServices.h"
#include "support/FakeTwitter.h"
#include "support/LabelFit.h"
#include "support/TestHost.h"
#include "ui/Accelerometer.h"
#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/Application.h"
#include "ui/Driver.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/Window.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

const std::string kDemo = std::string(KELVO_SOURCE_DIR) + "/resources/demo/demo-ride.gpx";

// What the check finds that the screens mean to show, each with why: a pattern of the line the check writes.
struct Intended {
  const char* pattern;
  const char* why;
};
const Intended kIntended[] = {
    {R"re(^"[^"]*" \{[0-9.]+,(109|179|249),[0-9.]+,48\} needs [0-9]+x53$)re",
     "the run screen's values: a 45-point value in a label 48 high, as the screen lays them out; the line "
     "stands 2.5 points over the label above and below, where nothing else is drawn, and no glyph is cut"},
    {R"re(^"[0-9.]+" \{[0-9.]+,(119|259),28,14\} needs [0-9]+x17$)re",
     "a ride's small graphs: the distance axis's labels are half the axis strip high, as the axis places "
     "them; a 14-point number stands 1.5 points over its label inside the strip and is drawn whole"},
};

bool intended(const std::string& line) {
  for (const Intended& i : kIntended)
    if (std::regex_search(line, std::regex(i.pattern))) return true;
  return false;
}

class ScreenSurveyTest : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override {
    ns::Thread::waitForDetached(10);
    ns::RunLoop::main().runUntilIdle();
    appHost_.release();
    ui::Application::resetForTesting();
    ui::Accelerometer::resetForTesting();
    kelvo::applogRelease();
  }

  static ui::Application& app() { return ui::Application::sharedApplication(); }

  // Animations under way, and what their ends start, run their course.
  static void settle() { kelvo::test::settleAnimations(); }

  // The table drawn last: a form presented over a list is drawn after it.
  ui::TableView* topTable() const {
    const std::vector<ui::View*> tables = driver_.findAllByClass("UITableView");
    return tables.empty() ? nullptr : dynamic_cast<ui::TableView*>(tables.back());
  }

  // The screen on top, by the class and title of its controller, so that each is looked at once.
  std::string screenName() const {
    auto* tabs = dynamic_cast<ui::TabBarController*>(app().keyWindow()->rootViewController().get());
    if (!tabs) return "?";
    ui::ViewController* top = tabs->modalViewController() ? tabs : tabs->selectedViewController();
    while (top && top->modalViewController()) top = top->modalViewController().get();
    if (auto* nav = dynamic_cast<ui::NavigationController*>(top); nav && nav->topViewController())
      top = nav->topViewController();
    if (!top) return "?";
    std::string name = std::string(top->className()) + " \"" + top->title() + "\"";
    if (auto* alert = dynamic_cast<ui::AlertView*>(app().topAlert()))
      name += " alert \"" + alert->title() + "\"";
    else if (app().topAlert())
      name += " sheet";
    return name;
  }

  // The check over the window, the alerts shown and every row of the table on top.
  void survey(const std::string& where) {
    settle();
    const std::string name = screenName();
    if (!seen_.insert(name).second) return;
    // The screen presented last covers the ones below it whole: only it is looked at.
    ui::View* shown = app().keyWindow();
    if (auto* tabs = dynamic_cast<ui::TabBarController*>(app().keyWindow()->rootViewController().get())) {
      ui::ViewController* top = tabs;
      for (ui::ViewController* vc = tabs; vc; vc = vc->modalViewController().get()) top = vc;
      for (const auto& held : tabs->viewControllers())
        for (ui::ViewController* vc = held.get(); vc; vc = vc->modalViewController().get())
          if (vc != held.get()) top = vc;
      if (top != tabs) shown = top->view().get();
    }
    std::vector<std::string> lines = kelvo::test::LabelsCutShort(*shown);
    for (const auto& alert : app().visibleAlerts()) {
      const std::vector<std::string> more = kelvo::test::LabelsCutShort(*alert);
      lines.insert(lines.end(), more.begin(), more.end());
    }
    if (ui::TableView* table = topTable(); table && !app().topAlert()) {
      const gfx::Point offset = table->contentOffset();
      const std::vector<std::string> rows = kelvo::test::RowLabelsCutShort(*table);
      lines.insert(lines.end(), rows.begin(), rows.end());
      table->setContentOffset(offset);
    }
    for (const std::string& line : lines) found_[line].insert(where + " (" + name + ")");
  }

  // Back to the root of tab `tab`: alerts answered with their cancel button, presented screens closed,
  // the tab's stack popped.
  void backTo(std::size_t tab) {
    for (int i = 0; i < 5 && app().topAlert(); ++i) {
      ui::View* top = app().topAlert();
      if (auto* alert = dynamic_cast<ui::AlertView*>(top))
        alert->dismissWithClickedButtonIndex_animated(std::max(0, alert->cancelButtonIndex()), false);
      else if (auto* sheet = dynamic_cast<ui::ActionSheet*>(top))
        sheet->dismissWithClickedButtonIndex_animated(std::max(0, sheet->cancelButtonIndex()), false);
      settle();
      if (app().topAlert() == top) break;
    }
    auto* tabs = dynamic_cast<ui::TabBarController*>(app().keyWindow()->rootViewController().get());
    if (!tabs) return;
    closePresented(tabs);
    driver_.selectTab(tab);
    settle();
    if (auto* nav = dynamic_cast<ui::NavigationController*>(tabs->selectedViewController()))
      nav->popToRootViewControllerAnimated(false);
    settle();
  }

  // Closes what `vc`, or a controller it holds, presents: the last presented first.
  void closePresented(ui::ViewController* vc) {
    if (!vc) return;
    if (auto* nav = dynamic_cast<ui::NavigationController*>(vc))
      for (const auto& held : std::vector<std::shared_ptr<ui::ViewController>>(nav->viewControllers()))
        closePresented(held.get());
    if (auto* tabs = dynamic_cast<ui::TabBarController*>(vc))
      for (const auto& held : std::vector<std::shared_ptr<ui::ViewController>>(tabs->viewControllers()))
        closePresented(held.get());
    if (const auto modal = vc->modalViewController()) {
      closePresented(modal.get());
      vc->dismissModalViewControllerAnimated(false);
      settle();
    }
  }

  // The rows of the table on top, first rows first, at most `most`.
  std::vector<ui::IndexPath> rows(std::size_t most) const {
    std::vector<ui::IndexPath> out;
    ui::TableView* table = topTable();
    if (!table || app().topAlert()) return out;
    for (std::int32_t s = 0; s < table->numberOfSections(); ++s)
      for (std::int32_t r = 0; r < table->numberOfRowsInSection(s) && out.size() < most; ++r) out.push_back({s, r});
    return out;
  }

  bool tapRow(const ui::IndexPath& path) {
    ui::TableView* table = topTable();
    const bool tapped = table && !app().topAlert() && driver_.selectRow(table, path);
    settle();
    return tapped;
  }

  // One step from a screen: a row of its table on top, a button by its text or accessibility label, or
  // (with neither) the cancel button of the alert shown.
  struct Step {
    std::optional<ui::IndexPath> row;
    std::string button;
    std::string describe() const {
      if (row) return "row " + std::to_string(row->section) + " " + std::to_string(row->row);
      return button.empty() ? "cancel" : "tap " + button;
    }
  };

  bool take(const Step& step) {
    bool tapped = false;
    if (step.row) {
      tapped = tapRow(*step.row);
    } else if (step.button.empty()) {
      auto* alert = dynamic_cast<ui::AlertView*>(app().topAlert());
      if (alert) alert->dismissWithClickedButtonIndex_animated(std::max(0, alert->cancelButtonIndex()), false);
      tapped = alert != nullptr;
    } else {
      ui::View* view = driver_.findByAccessibilityLabel(step.button);
      if (!view) view = driver_.findByText(step.button);
      tapped = view && driver_.tap(view);
    }
    // An alert without buttons stands while work goes on (a ride's data made, a link shortened on the
    // loopback services): the screen that follows it is the one to look at.
    ns::RunLoop::main().runUntil(
        [] {
          const auto* alert = dynamic_cast<const ui::AlertView*>(app().topAlert());
          return !alert || alert->numberOfButtons() > 0;
        },
        20);
    settle();
    return tapped;
  }

  // The steps a screen offers: the rows of its table on top (at most `most`), the run screen's buttons,
  // and the right button of its navigation bar.
  std::vector<Step> steps(std::size_t most) const {
    std::vector<Step> out;
    for (const ui::IndexPath& path : rows(most)) out.push_back({path, ""});
    if (dynamic_cast<ui::AlertView*>(app().topAlert())) out.push_back({std::nullopt, ""});
    if (app().topAlert()) return out;
    for (const char* button : {"Displays", "Notes", "ROUTE", "ACTIVITY"})
      if (driver_.findByAccessibilityLabel(button) || driver_.findByText(button)) out.push_back({std::nullopt, button});
    const std::vector<ui::View*> bars = driver_.findAllByClass("UINavigationBar");
    if (!bars.empty())
      if (auto* bar = dynamic_cast<ui::NavigationBar*>(bars.back());
          bar && bar->rightButton() && !bar->rightButton()->isHidden() && !bar->rightButton()->titleForState(0).empty())
        out.push_back({std::nullopt, bar->rightButton()->titleForState(0)});
    return out;
  }

  // Goes down `path` from tab `tab` and looks at where it leads; then, above the last depth, at every
  // screen one step further, once for each screen.
  void crawl(std::size_t tab, const std::vector<Step>& path, int depth) {
    backTo(tab);
    std::string where = "tab " + std::to_string(tab);
    for (const Step& step : path) {
      if (!take(step)) return;
      where += " " + step.describe();
    }
    const std::string name = screenName();
    const bool fresh = !seen_.count(name);
    survey(where);
    if (!fresh || depth == 0) return;
    for (const Step& step : steps(depth > 1 ? 14 : 10)) {
      std::vector<Step> next = path;
      next.push_back(step);
      crawl(tab, next, depth - 1);
    }
  }

  ScratchDir dir_{"kelvo-survey"};
  kelvo::test::TestHost host_;
  // The services on loopback, so that a signed-in service is reachable.
  kelvo::test::FakeServices fake_;
  kelvo::test::FakeTwitter twitter_{fake_, kelvo::Twitter::consumerKey(), kelvo::Twitter::consumerSecret()};
  kelvo::AppHost appHost_;
  ui::Driver driver_;
  std::set<std::string> seen_;
  std::map<std::string, std::set<std::string>> found_;
};

TEST_P(ScreenSurveyTest, EveryScreenShowsItsTextsWhole) {
  const std::string edition = GetParam();
  ASSERT_FALSE(dir_.path().empty());
  const std::string home = dir_.path() + "/home";
  const Result ride = runKelvo("--edition " + edition + " --home " + home + " --now 2011-05-01T08:00:00Z ride --gpx " +
                                   kDemo + " --every 0 --done",
                               Stderr::Drop);
  ASSERT_EQ(ride.status, 0) << ride.out;
  sqlExec(home + "/Documents/Kelvo.db",
          "INSERT INTO route (routeID, name, bmwEnabled, competitorsEnabled, showMapIcons, showGraphsIcons, "
          "officialEnabled, officialDistance, officialTime, useOfficialDistance) VALUES "
          "(1, 'Dam loop', 1, 1, 1, 1, 1, 7560, 1338, 0); UPDATE run SET routeID=1");

  ns::FileManager::setupHome(home);
  platform::Environment::current().appName = edition;
  ui::Application::resetForTesting();
  ui::Accelerometer::resetForTesting();
  kelvo::applogInit();
  kelvo::gAppStartTime = ns::Clock::now();
  appHost_.launch();
  ASSERT_EQ(appHost_.launchFailure(), "");
  settle();
  // Two services signed in, so that a ride's sharing opens the menu of both.
  kelvo::Twitter::setAccessToken(twitter_.accessToken);
  kelvo::Twitter::setAccessTokenSecret(twitter_.accessTokenSecret);
  kelvo::Twitter::setScreenName(twitter_.screenName);
  kelvo::Twitter::setTwitterEnabled(true);
  kelvo::EmailUpdates::setToList("anna@example.com, bob@example.com");
  kelvo::EmailUpdates::setEmailUpdatesEnabled(true);
  backTo(0);

  auto* tabs = dynamic_cast<ui::TabBarController*>(app().keyWindow()->rootViewController().get());
  ASSERT_NE(tabs, nullptr);
  const std::size_t tabCount = std::min<std::size_t>(tabs->viewControllers().size(), 5);
  for (std::size_t tab = 0; tab < tabCount; ++tab) crawl(tab, {}, 5);
  backTo(0);

  for (const std::string& screen : seen_) std::cout << "screen: " << screen << "\n";
  EXPECT_GT(seen_.size(), 20u) << "the survey reached few screens";
  std::string faults;
  for (const auto& [line, where] : found_) {
    std::cout << (intended(line) ? "intended: " : "fault: ") << line << "\n    at " << *where.begin() << "\n";
    if (!intended(line)) faults += line + "\n    at " + *where.begin() + "\n";
  }
  EXPECT_EQ(faults, "");
}

INSTANTIATE_TEST_SUITE_P(Editions, ScreenSurveyTest, ::testing::Values("Pedaltrace", "Stridelo", "Amblewise"));

}  // namespace KELVO_FILE_NS
