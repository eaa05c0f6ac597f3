// The help tab in the launched application: the shipped page with the
// application's name, links that switch tabs or leave the application, and the
// delayed jump to an anchor.

#include <gtest/gtest.h>

#include "app/LaunchedAppSupport.h"
#include "foundation/Identity.h"
#include "history/HelpVC.h"
#include "ui/TabBarController.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class HelpVCTest : public LaunchedAppTest {};

TEST(HelpVCLinks, OnlyExactLinkNamesSwitchTabs) {
  const struct {
    const char* url;
    std::optional<std::int32_t> tab;
  } cases[] = {
      {"file:///app/appTabGraphs", 4},         {"file:///app/appTabStopwatch", 0},
      {"file:///app/appTabDailymile", 17},     {"file:///app/appTabGraphsX", std::nullopt},
      {"file:///app/appTab", std::nullopt},    {"https://www.kelvo.invalid/", std::nullopt},
      {"x/appTabMap/appTabMap", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(HelpVC::tabNumberForLink(c.url), c.tab) << c.url;
}

TEST_F(HelpVCTest, PageLinksAndTheDelayedAnchor) {
  launch();
  ASSERT_NE(delegate_->helpVC(), nullptr);
  HelpVC* help = delegate_->helpVC();
  ui::WebView* web = dynamic_cast<ui::WebView*>(help->view().get());
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->html().find("Generickelvo"), std::string::npos);
  EXPECT_NE(web->pageTitle().find(GetAppName()), std::string::npos);
  for (const char* anchor : {"gps-required", "gps", "know"})
    EXPECT_NE(web->html().find(std::string("id=\"") + anchor + "\""), std::string::npos) << anchor;

  KelvoAppDelegate::selectHelpTabWithAnchor("#know");
  EXPECT_EQ(help->anchorForJump(), "#know");
  runFor(1.4);
  EXPECT_TRUE(web->locationHash().empty());
  runFor(0.2);
  EXPECT_EQ(web->locationHash(), "know");
  EXPECT_FALSE(help->anchorForJump());
  EXPECT_EQ(web->evaluatedScripts(), std::vector<std::string>{"location.hash = '#know'"});
  const float below = web->scrollView()->contentOffset().y;
  EXPECT_GT(below, 0);

  // A tab link switches and loads nothing; the page stays where it was.
  const std::size_t loads = web->loadCount();
  ASSERT_TRUE(web->clickLinkWithText("Graphs"));
  EXPECT_EQ(delegate_->tabNumberFromVC(delegate_->tabBarController()->selectedViewController()), 4);
  EXPECT_EQ(web->loadCount(), loads);
  EXPECT_EQ(web->scrollView()->contentOffset().y, below);

  // Web links leave the application.
  ASSERT_TRUE(web->clickLinkWithText("the " + GetAppName() + " web pages"));
  ASSERT_FALSE(app().openedURLs().empty());
  EXPECT_EQ(app().openedURLs().back(), "https://www.kelvo.invalid/help/");

  // "HelpTop" scrolls to the top.
  help->navigationItem()->rightBarButtonItem()->performAction();
  EXPECT_EQ(web->scrollView()->contentOffset().y, 0);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
