// The announcement section the three service settings screens share: each
// screen's mode chooser and white-list editor read and store that service's own
// settings, with its own modes; their rows show the whole values, the white list
// cut by characters.

#include <memory>
#include <string>
#include <vector>

#include "FacebookTestSupport.h"
#include "social/dailymile/Dailymile.h"
#include "social/dailymile/DailymilePersonEntries.h"
#include "social/dailymile/DailymileSettingsVC.h"
#include "social/facebook/FacebookSettingsVC.h"
#include "social/twitter/TwitterSettingsVC.h"
#include "support/LabelFit.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class ServiceSettingsTest : public FacebookTest {
 protected:
  void SetUp() override {
    FacebookTest::SetUp();
    Dailymile::classInit();
    DailymilePersonEntries::classInit();
  }
  void TearDown() override {
    DailymilePersonEntries::classRelease();
    Dailymile::classRelease();
    FacebookTest::TearDown();
  }
};

struct Service {
  const char* name;
  std::shared_ptr<ServiceSettingsVC> (*screen)();
  std::vector<std::string> modeKeys;
  std::int32_t (*mode)();
  std::string (*whiteList)();
  void (*setWhiteList)(const std::string&);
};

TEST_F(ServiceSettingsTest, EachScreenChoosesAndEditsItsOwnService) {
  const std::vector<Service> services = {
      {"Twitter",
       [] { return std::shared_ptr<ServiceSettingsVC>(TwitterSettingsVC::initWithPopUpOnSignIn(false)); },
       {"TwitterAnnouncementsTypeOff", "TwitterAnnouncementsTypeRepliesOnly", "TwitterAnnouncementsTypeAll"},
       &Twitter::twitterAnnouncementsType,
       &Twitter::userWhiteList,
       &Twitter::setUserWhiteList},
      {"Facebook",
       [] { return std::shared_ptr<ServiceSettingsVC>(std::make_shared<FacebookSettingsVC>(false)); },
       {"FacebookAnnouncementsTypeOff", "FacebookAnnouncementsTypeAll"},
       &TXFacebook::facebookAnnouncementsType,
       &TXFacebook::userWhiteList,
       &TXFacebook::setUserWhiteList},
      {"Dailymile",
       [] { return std::shared_ptr<ServiceSettingsVC>(std::make_shared<DailymileSettingsVC>(false)); },
       {"DailymileAnnouncementsTypeOff", "DailymileAnnouncementsTypeAll"},
       &Dailymile::dailymileAnnouncementsType,
       &Dailymile::userWhiteList,
       &Dailymile::setUserWhiteList},
  };
  // Each service's mode and list, to see that a screen changes only its own.
  auto stored = [&] {
    std::vector<std::string> out;
    for (const Service& other : services) out.push_back(std::to_string(other.mode()) + "/" + other.whiteList());
    return out;
  };
  for (std::size_t i = 0; i < services.size(); ++i) {
    const Service& s = services[i];
    SCOPED_TRACE(s.name);
    for (const Service& other : services) other.setWhiteList(other.name);
    std::shared_ptr<ServiceSettingsVC> screen = s.screen();
    const int modes = static_cast<int>(s.modeKeys.size());
    ASSERT_EQ(screen->chooseVCNumberOfRows(nullptr), modes);
    for (int row = 0; row < modes; ++row) EXPECT_EQ(screen->chooseVC_nameForRow(nullptr, row), LocStr(s.modeKeys[row]));
    EXPECT_EQ(screen->chooseVC_nameForRow(nullptr, -1), std::nullopt);
    EXPECT_EQ(screen->chooseVC_nameForRow(nullptr, modes), std::nullopt);
    EXPECT_EQ(screen->name(), s.name);

    std::vector<std::string> expected = stored();
    expected[i] = std::to_string(modes - 1) + "/ann,bob";
    screen->chooseVC_setSelectionForRow(nullptr, modes - 1);
    screen->setName(" ann ,bob\n");
    EXPECT_EQ(stored(), expected);
    EXPECT_TRUE(screen->chooseVC_selectionForRow(nullptr, modes - 1));
    EXPECT_FALSE(screen->chooseVC_selectionForRow(nullptr, 0));
  }
}

// The white list's row counts characters, not bytes, and never cuts one in two, nor a flag.
TEST(WhiteListRowTextTest, KeepsFifteenCharactersThenDots) {
  const std::string bikes15 = [] {
    std::string s;
    for (int i = 0; i < 15; ++i) s += "\U0001F6B4";
    return s;
  }();
  const std::string flags8 = [] {
    std::string s;
    for (int i = 0; i < 8; ++i) s += "\U0001F1EB\U0001F1F7";
    return s;
  }();
  const struct {
    std::string list, shown;
  } cases[] = {
      {"", ""},
      {"Ivan,Pyotr,Anna", "Ivan,Pyotr,Anna"},                          // 15: at the limit
      {"Ivan,Pyotr,Annas", "Ivan,Pyotr,Anna..."},                      // 16: one past
      {"Ivan,Пётр,Анна", "Ivan,Пётр,Анна"},                            // 14 characters in 22 bytes
      {"Ivan,Пётр,Анна,Ol", "Ivan,Пётр,Анна,..."},                     // 17 characters
      {"Анна,Пётр,Мария", "Анна,Пётр,Мария"},                          // 15 two-byte characters
      {"Анна,Пётр,Марияя", "Анна,Пётр,Мария..."},                      // 16
      {bikes15, bikes15},                                              // 15 four-byte characters
      {bikes15 + "\U0001F6B4", bikes15 + "..."},                       // 16
      {"a\U0001F6B4" + bikes15, "a" + bikes15.substr(0, 56) + "..."},  // the cut falls after a whole one
      {"a" + flags8, "a" + flags8.substr(0, 7 * 8) + "..."},           // 17 characters, seven whole flags kept
      {"ab" + flags8, "ab" + flags8.substr(0, 6 * 8) + "..."},         // the 15th is half a flag: not kept
  };
  for (const auto& c : cases) EXPECT_EQ(servicesettings::whiteListRowText(c.list), c.shown) << c.list;
}

// The announcement rows show their whole values beside their titles: a title that does not fit beside its
// value wraps. The sign-in row's title shows whole beside the service's picture.
TEST_F(ServiceSettingsTest, TheRowsShowTheirWholeTextsAndValues) {
  Twitter::setTwitterAnnouncementsType(1);  // replies only
  Twitter::setUserWhiteList("Ivan,Пётр,Анна");
  TXFacebook::setUserWhiteList("Ivan,Пётр,Анна");
  Dailymile::setUserWhiteList("Ivan,Пётр,Анна");
  const std::vector<std::shared_ptr<ServiceSettingsVC>> screens = {TwitterSettingsVC::initWithPopUpOnSignIn(false),
                                                                   std::make_shared<FacebookSettingsVC>(false),
                                                                   std::make_shared<DailymileSettingsVC>(false)};
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen->title());
    screen->view()->setFrame(gfx::RectMake(0, 0, 320, 480));
    screen->viewWillAppear(false);
    ui::TableView* table = screen->tableView().get();
    for (const ui::IndexPath path :
         {ui::IndexPath{0, 0}, ui::IndexPath{2, 0}, ui::IndexPath{2, 1}, ui::IndexPath{2, 2}}) {
      ui::TableViewCell* cell = table->cellForRowAtIndexPath(path);
      ASSERT_NE(cell, nullptr) << path.section << " " << path.row;
      EXPECT_EQ(LabelsCutShort(*cell), std::vector<std::string>{}) << path.section << " " << path.row;
    }
    EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath{2, 1})->detailTextLabel()->text(), "Ivan,Пётр,Анна");
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
