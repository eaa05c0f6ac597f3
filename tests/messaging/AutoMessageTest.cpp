// Automatic message texts over a seed database: the framing of an empty list,
// the Twitter limit (first omitted item, full length), punctuation at the seams,
// route names at the 20-character cut, a distance rounded down to its interval,
// and sample messages.
#include <gtest/gtest.h>

#include <string>

#include "../storage/RecordsTestSupport.h"
#include "foundation/Identity.h"
#include "messaging/AutoMessage.h"
#include "messaging/AutoMessageItemsVC.h"
#include "messaging/EmailUpdates.h"
#include "ns/Format.h"
#include "ns/RunLoop.h"
#include "ns/Text.h"
#include "recording/Model.h"
#include "social/twitter/Twitter.h"
#include "storage/LiveRun.h"
#include "storage/SQLStatement.h"
#include "support/RaceHost.h"
#include "ui/Application.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class AutoMessageTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    gAppDistanceMeasure = 2;
    EmailUpdates::classInit();
    // The tweets' item lists are the client's, loaded from the row as at launch.
    Twitter::classInit();
  }
  void TearDown() override {
    Model::setLiveTestDouble(nullptr);
    Twitter::classRelease();
    EmailUpdates::classRelease();
    RecordsTest::TearDown();
  }
  static std::string text(std::int32_t runID, std::int32_t transport, std::int32_t type) {
    return AutoMessage::autoMessageForRun_transport_type(runID, transport, type)->string();
  }
  static std::int32_t units(const std::string& s) { return static_cast<std::int32_t>(ns::utf16Length(s)); }
};

TEST_F(AutoMessageTest, EmptyListsGiveTheBeginSentenceAndTheEnding) {
  std::int32_t run = addRun(0, 600, 3000);
  EmailUpdates::setSendOnDoneItems("");
  std::string email = text(run, kAutoMessageTransportEmail, kAutoMessageTypeOnDone);
  EXPECT_EQ(email.rfind("\n" + GetProductURL() + "\n"), email.size() - GetProductURL().size() - 2) << email;
  EXPECT_EQ(email.find("Distance"), std::string::npos);

  // A begin sentence ending in "." is not given a second one.
  Twitter::setTweetOnStartItems("");
  std::string tweet = text(run, kAutoMessageTransportTwitter, kAutoMessageTypeOnStart);
  ASSERT_FALSE(tweet.empty());
  EXPECT_EQ(tweet.back(), '.');
  EXPECT_NE(tweet.substr(tweet.size() - 2), "..");
  // Numbers outside the items still count as a position but write nothing.
  Twitter::setTweetOnStartItems("99,-1");
  EXPECT_EQ(text(run, kAutoMessageTransportTwitter, kAutoMessageTypeOnStart), tweet);
}

TEST_F(AutoMessageTest, TheFirstItemThatDoesNotFitEndsTheTweet) {
  std::int32_t run = addRun(0, 600, 3000);
  Twitter::setTweetOnStartItems("");
  const std::string begin = text(run, kAutoMessageTransportTwitter, kAutoMessageTypeOnStart);  // ends in "."
  const std::int32_t b = units(begin);
  // Notes of n units: " n" and ", n" twice fit, the third ", n" does not.
  const std::int32_t n = (140 - b - 1 - 5) / 3 + 1;
  ASSERT_LT(b + 1 + n + 2 + n + 1, 140);
  Run::setNotes_forRun(std::string(static_cast<std::size_t>(n), 'x'), run);
  Twitter::setTweetOnStartItems("22,22,22,16");
  auto m = AutoMessage::autoMessageForRun_transport_type(run, kAutoMessageTransportTwitter, kAutoMessageTypeOnStart);
  const std::string notes(static_cast<std::size_t>(n), 'x');
  EXPECT_EQ(m->string(), begin + " " + notes + ", " + notes + ".");
  EXPECT_EQ(m->firstOmittedItemIndex(), 2);
  // Every item counts, with its separator, even the shorter one after the first left out.
  auto activity = Run::activityForRun(run);
  EXPECT_EQ(m->fullLength(), b + (1 + n) + (2 + n) + (2 + n) + 2 + units(activity->name()) + 1);
  EXPECT_LE(units(m->string()), 139);

  // Text ending in punctuation: a single space before the item, no "." added.
  Run::setNotes_forRun("windy!", run);
  Twitter::setTweetOnStartItems("22");
  EXPECT_EQ(text(run, kAutoMessageTransportTwitter, kAutoMessageTypeOnStart), begin + " windy!");
}

TEST_F(AutoMessageTest, TwitterRouteNamesAreCutAfter20Characters) {
  struct Case {
    std::string name, expected;
  };
  const std::string e = "\xC3\xA9";              // é, one unit
  const std::string emoji = "\xF0\x9F\x98\x80";  // two units
  std::string accented;
  for (int i = 0; i < 21; ++i) accented += e;
  std::string accented17;
  for (int i = 0; i < 17; ++i) accented17 += e;
  const Case cases[] = {
      {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
      {"abcdefghijklmnopqrstu", "abcdefghijklmnopq..."},
      {accented, accented17 + "..."},
      // The cut never splits a character of two units.
      {"abcdefghijklmnop" + emoji + "wxyz", "abcdefghijklmnop..."},
      {"abcdefghijklmnopq" + emoji + "wxyz", "abcdefghijklmnopq..."},
      // Nor a flag (two characters of two units), nor a letter from its combining accent.
      {"abcdefghijklmno\U0001F1EB\U0001F1F7xyz", "abcdefghijklmno..."},
      {"abcdefghijklmn\U0001F1EB\U0001F1F7xyz", "abcdefghijklmn..."},
      {"abcdefghijklmnope\u0301xyz", "abcdefghijklmnop..."},
      {"abcdefghijklmnoe\u0301wxyz", "abcdefghijklmnoe\u0301..."},
  };
  Twitter::setTweetOnDoneItems("11");
  EmailUpdates::setSendOnDoneItems("11");
  for (const Case& c : cases) {
    std::int32_t route = addRoute(c.name);
    std::int32_t run = addRun(route, 600, 3000);
    std::string tweet = text(run, kAutoMessageTransportTwitter, kAutoMessageTypeOnDone);
    EXPECT_NE(tweet.find(c.expected), std::string::npos) << tweet;
    EXPECT_NE(text(run, kAutoMessageTransportEmail, kAutoMessageTypeOnDone).find(c.name), std::string::npos)
        << "only Twitter cuts";
  }
}

TEST_F(AutoMessageTest, IntervalMessagesRoundDownToTheInterval) {
  Model::LiveTestDouble live;
  live.runState = 1;
  live.currentRunID = addRun(0, 600, 3460);
  live.runTime = 11 * 60 + 40;
  live.runDistance = 3460;
  Model::setLiveTestDouble(&live);
  EmailUpdates::setSendAtDistanceIntervalItems("2,0");
  auto m = AutoMessage::autoMessageForCurrentRunWithTransport_type(kAutoMessageTransportEmail,
                                                                   kAutoMessageTypeAtDistanceInterval);
  EXPECT_NE(m->string().find("3.46 km"), std::string::npos) << m->string();
  m->setAutoMessageDistanceInterval(1000);
  m->setAutoMessageTimeInterval(300);
  EXPECT_NE(m->string().find("3.00 km"), std::string::npos) << m->string();
  EXPECT_NE(m->string().find("10:00"), std::string::npos) << m->string();
}

// The race items of an interval message compare at the ride's own moment, not
// at the figures rounded down to the interval: at 5:03 and 1,040 m the best was
// 5 s ahead at the same distance and 40 m behind at the same time.
TEST_F(AutoMessageTest, IntervalMessagesRaceAtTheRidesOwnMoment) {
  struct Best : kelvo::test::RaceHost {
    bool getSpecialRunTime_run_kind(double* p, std::int32_t, std::int32_t kind) override {
      *p = 298;
      return kind == 0;
    }
    bool getSpecialRunDistance_run_kind(double* p, std::int32_t, std::int32_t kind) override {
      *p = 1000;
      return kind == 0;
    }
  } best;
  Model::LiveTestDouble live;
  live.runState = 1;
  live.currentRunID = addRun(addRoute("Loop"), 303, 1040);
  live.runTime = 303;
  live.runDistance = 1040;
  Model::setLiveTestDouble(&live);
  LiveRun::setHost(&best);
  EmailUpdates::setSendAtTimeIntervalItems("0,9,10");
  auto m = AutoMessage::autoMessageForCurrentRunWithTransport_type(kAutoMessageTransportEmail,
                                                                   kAutoMessageTypeAtTimeInterval);
  m->setAutoMessageTimeInterval(60);
  m->setAutoMessageDistanceInterval(1000);
  const std::string said = m->string();
  LiveRun::setHost(nullptr);
  EXPECT_NE(said.find("Time: 5:00\n"), std::string::npos) << said;
  EXPECT_NE(said.find("Best ride: 0:05 behind\n"), std::string::npos) << said;
  EXPECT_NE(said.find("Best ride: 0.04 km ahead\n"), std::string::npos) << said;
}

TEST_F(AutoMessageTest, SamplesUseTheSampleValues) {
  EmailUpdates::setSendAtTimeIntervalItems("0,2,23,18,22");
  std::string sample =
      AutoMessage::autoMessageForDemoWithTransport_type(kAutoMessageTransportEmail, kAutoMessageTypeAtTimeInterval)
          ->string();
  EXPECT_NE(sample.find("17:20"), std::string::npos) << sample;
  EXPECT_NE(sample.find("3.40 km"), std::string::npos) << sample;
  EXPECT_NE(sample.find("3.0%"), std::string::npos) << sample;
  EXPECT_NE(sample.find(LocStr("CompetitorDemoName1")), std::string::npos) << sample;
  EXPECT_NE(sample.find(LocStr("AutoMessageLineSepNotesDemo")), std::string::npos) << sample;
  // No notes in a start sample.
  EmailUpdates::setSendOnStartItems("22");
  EXPECT_EQ(AutoMessage::autoMessageForDemoWithTransport_type(kAutoMessageTransportEmail, kAutoMessageTypeOnStart)
                ->string()
                .find(LocStr("AutoMessageLineSepNotesDemo")),
            std::string::npos);
}

TEST_F(AutoMessageTest, CompetitorsAreLabelledAsTheirShareAllows) {
  // IDs follow the order of adding; numbers follow the names, the user first.
  const std::int32_t zed = Competitor::addCompetitorWithCompetitorIconID_name_initials_share(1, "Zed", "", 2);
  const std::int32_t anna = Competitor::addCompetitorWithCompetitorIconID_name_initials_share(2, "Anna", "AN", 1);
  const std::int32_t bo = Competitor::addCompetitorWithCompetitorIconID_name_initials_share(3, "Bo", "BO", 0);
  const std::int32_t zedNumber = Competitor::competitorWithCompetitorID(zed)->number();
  ASSERT_NE(zedNumber, zed);
  const std::int32_t route = addRoute("Dyke");
  const std::int32_t run = addRun(route, 600, 3000);
  for (std::int32_t competitor : {zed, anna, bo}) {
    const std::int32_t rival = addRun(route, 620, 3000);
    SQLStatement::executeWithSQL(
        ("UPDATE run SET competitorID=" + std::to_string(competitor) + " WHERE runID=" + std::to_string(rival))
            .c_str());
  }
  EmailUpdates::setSendOnDoneItems("18");
  const std::string email = text(run, kAutoMessageTransportEmail, kAutoMessageTypeOnDone);
  EXPECT_NE(email.find(ns::format(LocStr("AutoMessageLineSepCompetitorNumberFmt").c_str(), zedNumber) + ": "),
            std::string::npos)
      << email;
  EXPECT_NE(email.find("\nAN: "), std::string::npos) << email;
  EXPECT_NE(email.find("\nBo: "), std::string::npos) << email;
}

TEST_F(AutoMessageTest, TheTwitterEditorCountsAndColoursWhatDoesNotFit) {
  ui::Application::resetForTesting();
  auto window = std::make_unique<ui::Window>();
  window->makeKeyAndVisible();
  std::string list = "0,2,5,9,10,14,15,22,0,2,5,9,10,14,15,23";
  Twitter::setTweetAtTimeIntervalItems(list);
  AutoMessageItemsVCConfig c;
  c.transport = kAutoMessageTransportTwitter;
  c.autoMessageType = kAutoMessageTypeAtTimeInterval;
  c.sampleTitleKey = "AutoMessageAddItem";
  c.analyticsName = "TwitterTestVC";
  c.offeredItems = {0, 2};
  c.itemList = [&] { return list; };
  c.setItemList = [&](const std::string& l) {
    list = l;
    Twitter::setTweetAtTimeIntervalItems(l);
  };
  c.charLimit = gTwitterMaxMessageLength;
  auto vc = std::make_shared<AutoMessageItemsVC>(c);
  window->setRootViewController(std::make_shared<ui::NavigationController>(vc));
  ns::RunLoop::main().runUntilIdle();

  const std::int32_t full = vc->autoMessage()->fullLength();
  const std::int32_t omitted = vc->autoMessage()->firstOmittedItemIndex();
  ASSERT_GT(full, 140);
  ASSERT_GT(omitted, 0);
  EXPECT_EQ(vc->countLabel()->text(), std::to_string(140 - full));
  EXPECT_EQ(vc->countLabel()->textColor(), gfx::Color::redColor());
  ui::TableView* choice = vc->choiceTableView();
  choice->scrollToRowAtIndexPath_atScrollPosition_animated(ui::IndexPath{0, omitted},
                                                           ui::kTableViewScrollPositionBottom, false);
  for (std::int32_t row : {omitted - 1, omitted}) {
    auto* cell = choice->cellForRowAtIndexPath(ui::IndexPath{0, row});
    ASSERT_NE(cell, nullptr) << row;
    EXPECT_EQ(cell->textLabel()->textColor(), row >= omitted ? gfx::Color::redColor() : gfx::Color::blackColor());
  }
  choice->scrollToRowAtIndexPath_atScrollPosition_animated(ui::IndexPath{0, 0}, ui::kTableViewScrollPositionTop, false);
  // Deleting items until all fit turns the counter back and the rows black on the next pass.
  while (vc->autoMessage()->firstOmittedItemIndex() >= 0) vc->choiceTableView()->userCommitEditing(ui::IndexPath{0, 0});
  ns::RunLoop::main().runUntilIdle();
  EXPECT_NE(vc->countLabel()->textColor(), gfx::Color::redColor());
  EXPECT_EQ(vc->countLabel()->text(), std::to_string(140 - vc->autoMessage()->fullLength()));
  auto* first = vc->choiceTableView()->cellForRowAtIndexPath(ui::IndexPath{0, 0});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->textLabel()->textColor(), gfx::Color::blackColor());
  window.reset();
  ui::Application::resetForTesting();
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
