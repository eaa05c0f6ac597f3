#pragma once
// Announcements: decides when the system speaks. While a ride records it
// checks it every 5 s and speaks its figures at each new whole time or
// distance interval and, when asked, when its standing against the route's
// best, median and worst rides changes (the passing event, at most one per
// 30 s and none in the first 120 s). It speaks the same announcement on demand
// (the headset remote) and as a test, and reads queued social messages aloud
// one after another. Its settings are the single-row table "announcements",
// mirrored in the process-wide singleton (classInit to classRelease) that the
// class-level operations act on; every setter writes its column at once.
// Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "announcements/AudioList.h"
#include "ns/Date.h"
#include "ns/Decimal.h"
#include "ns/PerformQueue.h"
#include "ns/Timer.h"

namespace kelvo {

class Announcement;
class SingleRowSettings;

// One queued social message.
struct AutoMessageAnnouncement {
  std::optional<std::string> fromUserText;
  std::optional<std::string> messageText;
  std::shared_ptr<AudioList> audioList;
};

class Announcements : public AudioListDelegate {
 public:
  static void classInit();
  static void classRelease();
  static Announcements* shared();

  static void startRun();
  static void stopRun();
  static void doneRun();

  // ---- settings ----
  // 0 off, 1 when a click pauses the music, 2 on every click.
  static std::int32_t remoteControl();
  static void setRemoteControl(std::int32_t v);
  static std::int32_t timeIntervalID();
  static void setTimeIntervalID(std::int32_t v);
  static std::int32_t distanceIntervalID();
  static void setDistanceIntervalID(std::int32_t v);
  static bool onPassingEvent();
  static void setOnPassingEvent(bool v);
  static bool shorten();
  static void setShorten(bool v);
  // Pause the music while speaking (else it is ducked).
  static bool interruptMusic();
  static void setInterruptMusic(bool v);
  static float volume();
  static void setVolume(float v);
  static std::string itemList();
  // Nothing stores "".
  static void setItemList(const std::optional<std::string>& v);

  // Seconds and metres; 0 for an ID outside the table.
  static double timeIntervalForID(std::int32_t intervalID);
  static double distanceIntervalForID(std::int32_t intervalID);

  // ---- announcements ----
  static void playAnnouncement();
  static void testAnnouncements();
  static void playTestAnnouncement();
  static void playTimeIntervalAnnouncement();
  static void playDistanceIntervalAnnouncement();
  static void playPassingEventAnnouncement_itemID(std::shared_ptr<Announcement> announcement, std::int32_t itemID);
  static std::shared_ptr<Announcement> getPassingEventAnnouncement();
  static void stopAnnouncement();
  static bool announcementPlaying();

  // ---- social messages ----
  static void queueTwitterAnnouncement_message(const std::optional<std::string>& name,
                                               const std::optional<std::string>& text);
  static void queueFacebookAnnouncement_message_isComment(const std::optional<std::string>& name,
                                                          const std::optional<std::string>& text, bool isComment);
  static void queueDailymileAnnouncement_message_isComment(const std::optional<std::string>& name,
                                                           const std::optional<std::string>& text, bool isComment);
  static void playAutoMessageAnnouncements();
  // A name passes when the list is empty or one of its ","-separated pieces equals it exactly.
  static bool okWithUserWhiteList(const std::string& whiteList, const std::string& name);
  static bool okWithTwitterUserWhiteList(const std::string& name);
  static bool okWithFacebookUserWhiteList(const std::string& name);
  static bool okWithDailymileUserWhiteList(const std::string& name);

  Announcements();
  ~Announcements() override;
  Announcements(const Announcements&) = delete;
  Announcements& operator=(const Announcements&) = delete;

  // ---- the singleton's work ----
  void timerFire5Seconds();
  // retry: the timer's check (YES) may schedule the delayed retry; the retry passes NO.
  void checkPassingEvent(bool retry);
  void routeChanged();
  void twitterNewStatuses();
  void facebookWallUpdated();
  void dailymileEntriesUpdated();
  void audioListDidFinishPlaying(AudioList* audioList) override;

  std::int32_t runID() const { return runID_; }
  std::int32_t timeIntegral() const { return timeIntegral_; }
  std::int32_t distanceIntegral() const { return distanceIntegral_; }
  bool timerRunning() const { return timer5Seconds_ != nullptr; }
  std::shared_ptr<Announcement> announcement() const { return announcement_; }
  std::size_t queuedMessageCount() const { return autoMessageAnnouncementArray_.size(); }
  bool playingAutoMessageAnnouncements() const { return playingAutoMessageAnnouncements_; }

 private:
  void store(const char* column);
  void loadSettings();
  void queue(const std::optional<std::string>& fromUserText, const std::optional<std::string>& messageText);
  void playNextAutoMessageAnnouncement();
  void playRunAnnouncement(bool test, double timeInterval, double distanceInterval);

  // settings
  std::int32_t remoteControl_ = 0, timeIntervalID_ = 0, distanceIntervalID_ = 0;
  bool onPassingEvent_ = false, shorten_ = false, interruptMusic_ = false;
  float volume_ = 1.0f;
  std::string itemList_;
  std::unique_ptr<SingleRowSettings> row_;

  std::int32_t runID_ = -1;
  std::int32_t timeIntegral_ = 0, distanceIntegral_ = 0;
  std::unique_ptr<ns::Timer> timer5Seconds_;
  std::shared_ptr<Announcement> announcement_;
  std::int32_t passingEventItemID_ = -1;
  std::optional<ns::Date> passingEventTime_, passingEventBeginTime_;
  bool passingEventDelayRequested_ = false;

  std::deque<std::shared_ptr<AutoMessageAnnouncement>> autoMessageAnnouncementArray_;
  std::shared_ptr<AutoMessageAnnouncement> autoMessageAnnouncement_;
  bool playingAutoMessageAnnouncements_ = false;
  std::optional<ns::Decimal> twitterAnnouncementStatusesSinceID_;
  ns::Date facebookAnnouncementLastUpdateTime_, dailymileAnnouncementLastUpdateTime_;
  std::set<std::string> facebookAnnouncedList_, dailymileAnnouncedList_;
  ns::PerformQueue perform_;
};

}  // namespace kelvo
