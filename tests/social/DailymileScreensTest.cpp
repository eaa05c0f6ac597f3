// The Dailymile settings screen: sign-in through the browser and the account's
// names fetched after it, signing out, the white list as typed, the
// announcement section left out in Japanese.

#include <memory>
#include <string>

#include "SocialTestSupport.h"
#include "foundation/Identity.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "social/dailymile/Dailymile.h"
#include "social/dailymile/DailymilePersonEntries.h"
#include "social/dailymile/DailymileSendVC.h"
#include "social/dailymile/DailymileSettingsVC.h"
#include "support/FakeDailymile.h"
#include "ui/ActionSheet.h"
#include "ui/Driver.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace {

class DailymileScreensTest : public SocialTest {
 protected:
  void SetUp() override {
    SocialTest::SetUp();
    Dailymile::classInit();
    DailymilePersonEntries::classInit();
    ui::View::resetAnimationsForTesting();
    window_ = std::make_unique<ui::Window>();
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    ns::RunLoop::main().runUntilIdle();
    nav_.reset();
    window_.reset();
    ui::View::resetAnimationsForTesting();
    DailymilePersonEntries::classRelease();
    Dailymile::classRelease();
    SocialTest::TearDown();
  }
  void show(std::shared_ptr<ui::ViewController> vc) {
    nav_ = std::make_shared<ui::NavigationController>(vc);
    window_->setRootViewController(nav_);
    ns::RunLoop::main().runUntilIdle();
  }
  std::size_t calls(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& c : dm_.calls()) n += c.path.rfind(path, 0) == 0;
    return n;
  }

  FakeDailymile dm_{fake};
  std::unique_ptr<ui::Window> window_;
  std::shared_ptr<ui::NavigationController> nav_;
  ui::Driver driver_;
};

TEST_F(DailymileScreensTest, SignInThroughTheBrowserFetchesTheNamesThenTheFeed) {
  Dailymile::setDailymileEnabled(true);
  auto root = std::make_shared<ui::ViewController>();
  show(root);
  auto settings = std::make_shared<DailymileSettingsVC>(true);
  nav_->pushViewController_animated(settings, false);
  ns::RunLoop::main().runUntilIdle();
  ui::TableView* table = settings->tableView().get();
  EXPECT_EQ(table->numberOfSections(), 3);
  EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath{0, 0})->textLabel()->text(), LocStr("DailymileLogin"));
  ASSERT_TRUE(driver_.selectRow(table, ui::IndexPath{0, 0}));
  ASSERT_NE(settings->actionSheet(), nullptr);
  EXPECT_EQ(settings->actionSheet()->buttonTitleAtIndex(settings->actionSheet()->destructiveButtonIndex()),
            LocStr("SwitchToBrowser"));
  settings->actionSheet()->userClickedButtonAtIndex(settings->actionSheet()->destructiveButtonIndex());
  shell.url = fake.playBrowserForLastOpenedURL();
  ASSERT_TRUE(shell.url);
  ns::NotificationCenter::defaultCenter().post("ApplicationHandleOpenURLNotification");
  ASSERT_TRUE(waitFor([] { return Dailymile::displayName() == "Rider One"; }));
  EXPECT_EQ(Dailymile::accessToken(), dm_.token());
  EXPECT_EQ(Dailymile::username(), "rider.one");
  ASSERT_TRUE(waitFor([&] { return calls("/people/rider.one/entries.json") >= 1; })) << "then the feed";
  ns::RunLoop::main().runFor(0.5);
  EXPECT_EQ(nav_->topViewController(), root.get()) << "it leaves after the sign-in";
  EXPECT_EQ(settings->tableView_titleForFooterInSection(table, 0),
            ns::format(LocStr("DailymileLoggedInAsFmt").c_str(), "Rider One"));
  EXPECT_TRUE(dm_.refused().empty());
}

TEST_F(DailymileScreensTest, SignOutTheAutomaticEntriesAndTheWhiteList) {
  Dailymile::setAccessToken(dm_.token());
  Dailymile::setUsername("rider.one");
  auto settings = std::make_shared<DailymileSettingsVC>(false);
  show(settings);
  ui::TableView* table = settings->tableView().get();
  EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath{0, 0})->textLabel()->text(), LocStr("DailymileLogout"));
  ASSERT_TRUE(driver_.selectRow(table, ui::IndexPath{0, 0}));
  ASSERT_NE(settings->actionSheet(), nullptr);
  settings->actionSheet()->userClickedButtonAtIndex(settings->actionSheet()->destructiveButtonIndex());
  EXPECT_FALSE(Dailymile::dailymileLoggedIn());
  EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath{0, 0})->textLabel()->text(), LocStr("DailymileLogin"));

  ASSERT_TRUE(driver_.selectRow(table, ui::IndexPath{1, 0}));
  ns::RunLoop::main().runUntilIdle();
  EXPECT_NE(dynamic_cast<DailymileSendVC*>(nav_->topViewController()), nullptr);
  nav_->popViewControllerAnimated(false);
  ns::RunLoop::main().runUntilIdle();

  // Blanks around names go, empty lines and trailing commas too; a piece of blanks stays, empty.
  settings->setName(" ann ,\n\n bob\t,carl,");
  EXPECT_EQ(Dailymile::userWhiteList(), "ann,bob,carl");
  EXPECT_EQ(DailymileSettingsVC::cleanWhiteList("ann, ,bob"), "ann,,bob");
  Dailymile::setUserWhiteList("someone,somebody,anyone");
  table->reloadData();
  EXPECT_EQ(settings->tableView_cellForRowAtIndexPath(table, ui::IndexPath{2, 1})->detailTextLabel()->text(),
            "someone,somebod...");
}

TEST_F(DailymileScreensTest, JapaneseHasNoAnnouncementSection) {
  useLanguage("ja");
  auto settings = std::make_shared<DailymileSettingsVC>(false);
  show(settings);
  EXPECT_EQ(settings->tableView()->numberOfSections(), 2);
}

}  // namespace
}  // namespace kelvo::test
