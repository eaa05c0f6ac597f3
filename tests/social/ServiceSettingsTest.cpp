// The announcement section the three service settings screens share: each
// screen's mode chooser and white-list editor read and store that service's own
// settings, with its own modes.

#include <memory>
#include <string>
#include <vector>

#include "FacebookTestSupport.h"
#include "social/dailymile/Dailymile.h"
#include "social/dailymile/DailymilePersonEntries.h"
#include "social/dailymile/DailymileSettingsVC.h"
#include "social/facebook/FacebookSettingsVC.h"
#include "social/twitter/TwitterSettingsVC.h"

namespace kelvo::test {
namespace {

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

}  // namespace
}  // namespace kelvo::test
