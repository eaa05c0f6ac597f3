// The scheduler on the fake clock with the ride's time and distance set by
// hand: interval counting across stop, resume and done, a changed interval,
// two intervals in one tick, time and distance in one tick; the settings row;
// the framing of an empty item list; the social message queue and white lists.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../storage/RecordsTestSupport.h"
#include "announcements/Announcement.h"
#include "announcements/AnnouncementText.h"
#include "announcements/Announcements.h"
#include "announcements/AudioList.h"
#include "audio/AudioSink.h"
#include "foundation/Identity.h"
#include "ns/NotificationCenter.h"
#include "ns/RunLoop.h"
#include "recording/Model.h"
#include "support/RaceHost.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

struct Heard {
  std::string names;
  double timeInterval, distanceInterval;
};

class AnnouncementsTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    live_.runState = 1;
    live_.currentRunID = 1;
    live_.runTime = 0.0;
    live_.runDistance = 0.0;
    Model::setLiveTestDouble(&live_);
    AudioList::classInit();
    Announcements::classInit();
    AudioList::setPlayObserver([this](const AudioList& list) {
      std::string names;
      for (const std::string& n : list.itemNames()) names += (names.empty() ? "" : " ") + n;
      auto a = Announcements::shared()->announcement();
      heard_.push_back({names, a ? a->announcementTimeInterval() : -1, a ? a->announcementDistanceInterval() : -1});
    });
    Announcements::setItemList("0");
  }
  void TearDown() override {
    AudioList::setPlayObserver(nullptr);
    Announcements::classRelease();
    AudioList::classRelease();
    Model::setLiveTestDouble(nullptr);
    RecordsTest::TearDown();
  }
  // One 5-second check with the ride at this run time and distance.
  void tick(double runTime, double distance = 0) {
    live_.runTime = runTime;
    live_.runDistance = distance;
    ns::RunLoop::main().runFor(5);
  }

  LiveRun::TestDouble live_;
  std::vector<Heard> heard_;
};

TEST_F(AnnouncementsTest, TimeIntervalsCountAcrossStopResumeAndDone) {
  Announcements::setTimeIntervalID(1);
  Announcements::startRun();
  struct Step {
    const char* what;
    std::function<void()> action;
    std::size_t heard;
  };
  const Step steps[] = {
      {"55 s", [&] { tick(55); }, 0},
      {"60 s", [&] { tick(60); }, 1},
      {"65 s", [&] { tick(65); }, 1},
      {"120 s", [&] { tick(120); }, 2},
      {"stop: no checks",
       [&] {
         Announcements::stopRun();
         tick(500);
       },
       2},
      {"resume keeps counting",
       [&] {
         Announcements::startRun();
         tick(170);
       },
       2},
      {"180 s", [&] { tick(180); }, 3},
      {"two intervals in one tick speak once", [&] { tick(370); }, 4},
      {"done, then a new ride from 0",
       [&] {
         Announcements::doneRun();
         Announcements::stopRun();
         Announcements::startRun();
         tick(30);
       },
       4},
      {"60 s of the new ride", [&] { tick(60); }, 5},
  };
  for (const Step& s : steps) {
    s.action();
    EXPECT_EQ(heard_.size(), s.heard) << s.what;
  }
  EXPECT_EQ(Announcements::shared()->timeIntegral(), 1);
  // An interval announcement says the run time rounded down to its interval.
  EXPECT_EQ(heard_[3].names, "intro space titleRunTime 6 timeMinutes");
  EXPECT_EQ(heard_[3].timeInterval, 60);
}

TEST_F(AnnouncementsTest, AChangedDistanceIntervalSpeaksAtItsNextWholeMultiple) {
  gAppDistanceMeasure = 2;
  Announcements::setItemList("3,0");
  Announcements::setDistanceIntervalID(4);
  Announcements::startRun();
  tick(200, 1003);
  ASSERT_EQ(heard_.size(), 1u);
  EXPECT_EQ(heard_[0].names,
            "intro space titleDistance 1 majorDistanceKilometersSng space titleRunTime 3 timeMinutes 20 timeSeconds");
  tick(1500, 7300);
  EXPECT_EQ(heard_.size(), 2u) << "six kilometres in one tick: one announcement";
  Announcements::setDistanceIntervalID(6);
  EXPECT_EQ(Announcements::shared()->distanceIntegral(), 1);
  tick(1600, 9999);
  EXPECT_EQ(heard_.size(), 2u);
  tick(1700, 10000);
  ASSERT_EQ(heard_.size(), 3u);
  EXPECT_EQ(heard_[2].distanceInterval, 5000);
}

TEST_F(AnnouncementsTest, TimeAndDistanceInOneTickLetTheDistanceBeHeard) {
  gAppDistanceMeasure = 2;
  Announcements::setTimeIntervalID(1);
  Announcements::setDistanceIntervalID(4);
  Announcements::startRun();
  tick(60, 1000);
  ASSERT_EQ(heard_.size(), 2u);
  EXPECT_GT(heard_[0].timeInterval, 0);
  EXPECT_GT(heard_[1].distanceInterval, 0);
  ASSERT_TRUE(AudioListPlayer::shared()->audioList());
  EXPECT_EQ(AudioListPlayer::shared()->audioList()->itemNames()[2], "titleRunTime");
  EXPECT_EQ(Announcements::shared()->announcement()->announcementDistanceInterval(), 1000);
  // An ID outside the table counts nothing.
  Announcements::setTimeIntervalID(12);
  Announcements::setDistanceIntervalID(0);
  tick(600, 5000);
  EXPECT_EQ(heard_.size(), 2u);
}

// The route's best, median and worst rides as the recorder would answer for them.
struct ComparisonHost : kelvo::test::RaceHost {
  double times[3] = {100, 200, 300};
  std::map<std::int32_t, double> competitorTimes;
  bool getSpecialRunTime_run_kind(double* p, std::int32_t, std::int32_t kind) override {
    *p = times[kind];
    return true;
  }
  bool getCompetitorRunTime_run_competitorRunID(double* p, std::int32_t, std::int32_t competitorRunID) override {
    if (!competitorTimes.count(competitorRunID)) return false;
    *p = competitorTimes[competitorRunID];
    return true;
  }
};

TEST_F(AnnouncementsTest, PassingEventsWaitTwoMinutesAndRestThirtySeconds) {
  ComparisonHost comparisons;
  LiveRun::setHost(&comparisons);
  Announcements::setOnPassingEvent(true);
  std::vector<double> heardAt;
  const ns::Date start = ns::Date::date();
  AudioList::setPlayObserver(
      [&](const AudioList&) { heardAt.push_back(ns::Date::date().timeIntervalSinceDate(start)); });
  Announcements::startRun();
  // The clock runs on in 5 s ticks; the run time puts the ride nearest the best (110 s),
  // the median (190 s) or the worst (290 s) ride.
  double clock = 0;
  auto ride = [&](double until, double runTime) {
    while (clock < until) {
      clock += 5;
      tick(runTime);
    }
  };
  ride(115, 110);
  EXPECT_TRUE(heardAt.empty()) << "nothing in the first two minutes";
  ride(135, 110);
  EXPECT_EQ(heardAt, (std::vector<double>{120}));
  // The median 20 s later is held back until 30 s after the first; the worst meanwhile adds nothing.
  ride(140, 190);
  ride(145, 290);
  ride(200, 290);
  EXPECT_EQ(heardAt, (std::vector<double>{120, 150})) << "retried once, 30 s after the first";
  // A route change makes the same item speakable again, 120 s later.
  ns::NotificationCenter::defaultCenter().post("RouteSetSelectedRouteNotification");
  ride(315, 290);
  EXPECT_EQ(heardAt.size(), 2u);
  ride(320, 290);
  EXPECT_EQ(heardAt, (std::vector<double>{120, 150, 320}));
  LiveRun::setHost(nullptr);
}

TEST_F(AnnouncementsTest, TwoCompetitorsAreToldApart) {
  // The ride on a route with two competitors' rides: one 60 s behind us, one 30 s ahead.
  const std::int32_t route = addRoute("Loop");
  const std::int32_t ride = addRun(route, 600, 3000);
  const std::int32_t annRun = addRun(route, 1200, 6000), bobRun = addRun(route, 1100, 6000);
  const std::int32_t ann = Competitor::addCompetitorWithCompetitorIconID_name_initials_share(1, "Ann", "A", 0);
  const std::int32_t bob = Competitor::addCompetitorWithCompetitorIconID_name_initials_share(2, "Bob", "B", 0);
  SQLStatement::executeWithSQLFormat("UPDATE run SET competitorID=%d WHERE runID=%d", ann, annRun);
  SQLStatement::executeWithSQLFormat("UPDATE run SET competitorID=%d WHERE runID=%d", bob, bobRun);
  Competitor::loadCompetitors();
  live_.currentRunID = ride;
  live_.runTime = 600.0;
  ComparisonHost comparisons;
  comparisons.competitorTimes = {{annRun, 660}, {bobRun, 570}};
  LiveRun::setHost(&comparisons);

  const std::string annNumber = std::to_string(Competitor::competitorWithCompetitorID(ann)->number());
  const std::string bobNumber = std::to_string(Competitor::competitorWithCompetitorID(bob)->number());
  auto clips = Announcement::announcement();  // no speech engine: clips
  clips->appendFromCompetitorsTime();
  std::string said;
  for (const std::string& n : clips->audioList()->itemNames()) said += (said.empty() ? "" : " ") + n;
  EXPECT_EQ(said, "raceAhead raceCompetitor " + annNumber + " 1 timeMinute space raceBehind raceCompetitor " +
                      bobNumber + " 30 timeSeconds");

  AnnouncementText text;
  text.appendFromCompetitorsTime();
  EXPECT_EQ(text.text(), "ahead of, Ann 1 minute, behind, Bob 30 seconds");
  LiveRun::setHost(nullptr);
}

// An interval announcement says the run time and distance rounded down to its
// interval, but races at the ride's own moment: the remainder would otherwise
// count as a gap. At 5:03 and 1,040 m the best was 5 s ahead at the same
// distance and 40 m behind at the same time; a competitor 10 s behind.
TEST_F(AnnouncementsTest, RacesAreToldAtTheRidesOwnMomentNotTheRoundedOne) {
  struct Host : ComparisonHost {
    bool getSpecialRunDistance_run_kind(double* p, std::int32_t, std::int32_t kind) override {
      *p = 1000 - 100 * kind;
      return true;
    }
  } comparisons;
  comparisons.times[0] = 298;
  comparisons.times[1] = 400;
  comparisons.times[2] = 500;
  gAppDistanceMeasure = 2;
  const std::int32_t route = addRoute("Loop");
  const std::int32_t ride = addRun(route, 303, 1040);
  const std::int32_t bobRun = addRun(route, 1100, 6000);
  const std::int32_t bob = Competitor::addCompetitorWithCompetitorIconID_name_initials_share(2, "Bob", "B", 0);
  SQLStatement::executeWithSQLFormat("UPDATE run SET competitorID=%d WHERE runID=%d", bob, bobRun);
  Competitor::loadCompetitors();
  comparisons.competitorTimes = {{bobRun, 313}};
  live_.currentRunID = ride;
  live_.runTime = 303.0;
  live_.runDistance = 1040.0;
  LiveRun::setHost(&comparisons);

  AnnouncementText text;
  text.setAnnouncementTimeInterval(60);
  text.setAnnouncementDistanceInterval(1000);
  text.appendFromAnyBMW(17);
  text.appendSeparator();
  text.appendFromAnyBMW(18);
  text.appendSeparator();
  text.appendFromCompetitorsTime();
  EXPECT_EQ(text.text(), "behind best 5 seconds, ahead of best 0.04 kilometers, ahead of competitor, 10 seconds");
  LiveRun::setHost(nullptr);
}

TEST_F(AnnouncementsTest, SettersWriteTheirColumnAndTheFramingStands) {
  // The launch replaced "-1" with the edition's list, and wrote it.
  Announcements::classRelease();
  SQLStatement::executeWithSQL("UPDATE announcements SET itemList='-1' WHERE key=1");
  Announcements::classInit();
  const std::string defaults = GetAppKind() == 0 || GetAppKind() == 3 ? "17,21,5,6,0,3,4" : "0,3,5,6,17,21";
  EXPECT_EQ(queryString("SELECT itemList FROM announcements WHERE key=1"), defaults);

  Announcements::setRemoteControl(2);
  Announcements::setOnPassingEvent(true);
  Announcements::setShorten(true);
  Announcements::setInterruptMusic(true);
  Announcements::setVolume(0.25f);
  Announcements::setItemList(std::nullopt);
  EXPECT_EQ(queryString("SELECT remoteControl || ',' || onPassingEvent || ',' || shorten || ',' || interruptMusic || "
                        "',' || volume || ',[' || itemList || ']' FROM announcements WHERE key=1"),
            "2,1,1,1,0.25,[]");
  Announcements::classRelease();
  Announcements::classInit();
  EXPECT_EQ(Announcements::remoteControl(), 2);
  EXPECT_FLOAT_EQ(Announcements::volume(), 0.25f);
  EXPECT_EQ(Announcements::itemList(), "");

  // No items: the intro and the framing only; a stopped ride says so first.
  Announcements::playAnnouncement();
  live_.runState = 2;
  Announcements::playAnnouncement();
  ASSERT_EQ(heard_.size(), 2u);
  EXPECT_EQ(heard_[0].names, "intro space");
  EXPECT_EQ(heard_[1].names, "intro space stopped space");
}

TEST_F(AnnouncementsTest, QueuedMessagesPlayInOrderEachIntroduced) {
  Announcements::queueTwitterAnnouncement_message(std::string("Ann"), std::string("Out on the hills"));
  Announcements::queueFacebookAnnouncement_message_isComment(std::string("Bob"), std::string("Nice ride"), true);
  Announcements::queueDailymileAnnouncement_message_isComment(std::nullopt, std::string("No name"), false);
  Announcements::playAutoMessageAnnouncements();
  Announcements::playAutoMessageAnnouncements();  // already playing: nothing more
  ns::RunLoop::main().runFor(30);
  ASSERT_EQ(heard_.size(), 3u);
  EXPECT_EQ(heard_[0].names, "intro space \"Ann tweeted\" space \"Out on the hills\"");
  EXPECT_EQ(heard_[1].names, "intro space \"Bob commented\" space \"Nice ride\"");
  EXPECT_EQ(heard_[2].names, "intro space \"No name\"");
  EXPECT_FALSE(Announcements::shared()->playingAutoMessageAnnouncements());
}

TEST_F(AnnouncementsTest, WhiteListsPassExactNames) {
  struct Case {
    const char* list;
    const char* name;
    bool passes;
  };
  const Case cases[] = {{"Ann,Bob", "Ann", true},   {"Ann,Bob", "Bob", true},   {"Ann,Bob", "ann", false},
                        {"Ann,Bob", "Carl", false}, {"Ann, Bob", "Bob", false}, {"Ann, Bob", " Bob", true},
                        {"", "anyone", true},       {"Ann,", "", true},         {"Ann", "An", false}};
  for (const Case& c : cases)
    EXPECT_EQ(Announcements::okWithUserWhiteList(c.list, c.name), c.passes) << "[" << c.list << "] " << c.name;
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
