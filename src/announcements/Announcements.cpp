/*
 * Decides when a run announcement is due, starts and stops it, and speaks queued social messages
 * one after another. The static methods work on one process-wide object and do nothing, or give
 * defaults, while it does not exist. During a run a repeating timer compares elapsed time and
 * distance with counts of intervals already announced, and looks for passing events. Each new run
 * announcement stops the previous one, while messages wait in a queue that moves on when an audio
 * list reports its end. Settings live in fields bound to a stored row.
 */
#include "announcements/Announcements.h"

#include <cmath>

#include "announcements/Announcement.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/NeighbourCalls.h"
#include "foundation/Units.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "recording/Model.h"
#include "recording/RunStateMachine.h"
#include "storage/SingleRowSettings.h"

namespace kelvo {

namespace {

std::unique_ptr<Announcements> gAnnouncements;

// All three are in seconds: the timer's period, the wait after the start of a run or a route
// change before passing events count, and the shortest gap between two passing events.
constexpr double kCheckInterval = 5.0;
constexpr double kPassingEventWait = 120.0;
constexpr double kPassingEventRest = 30.0;

// The interval's count, or 0 when there is no interval to count.
std::int32_t intervalsIn(double value, double interval) {
  // Written as negated comparisons so that NaN also ends up as 0. A value of 130 with an interval
  // of 60 gives 2.
  if (!(interval > 0) || !(value > 0)) return 0;
  return static_cast<std::int32_t>(std::floor(value / interval));
}

// The interval's announcement counts as made once it plays: one that could not be made (another process's
// lock put its reads off) is made at a later tick.
template <class Play>
void playIntervalOrUndo(std::int32_t* integral, std::int32_t n, Play play) {
  const std::int32_t was = *integral;
  *integral = n;
  // If the count is 1, n is 2 and play throws, the count returns to 1, so the next tick finds 2 >
  // 1 and tries again. The exception still reaches the caller.
  try {
    play();
  } catch (...) {
    *integral = was;
    throw;
  }
}

}  // namespace

Announcements* Announcements::shared() { return gAnnouncements.get(); }

// The object must be in gAnnouncements before the settings load, because loadSettings may call
// setItemList, which does nothing without it.
void Announcements::classInit() {
  gAnnouncements = std::make_unique<Announcements>();
  gAnnouncements->loadSettings();
}

void Announcements::classRelease() { gAnnouncements.reset(); }

// Both feed times begin at the app's start, so posts from before it are not read out.
Announcements::Announcements()
    : facebookAnnouncementLastUpdateTime_(gAppStartTime), dailymileAnnouncementLastUpdateTime_(gAppStartTime) {
  // The row works through the addresses of these fields, so the object has to stay where it was
  // built.
  row_ = std::make_unique<SingleRowSettings>(
      "announcements", std::vector<SingleRowSettings::Column>{{"remoteControl", &remoteControl_},
                                                              {"timeIntervalID", &timeIntervalID_},
                                                              {"distanceIntervalID", &distanceIntervalID_},
                                                              {"onPassingEvent", &onPassingEvent_},
                                                              {"shorten", &shorten_},
                                                              {"interruptMusic", &interruptMusic_},
                                                              {"volume", &volume_},
                                                              {"itemList", &itemList_}});
  ns::NotificationCenter& center = ns::NotificationCenter::defaultCenter();
  center.addObserver(this, "TwitterFriendsTimelineNewStatusesNotification",
                     [this](const ns::Notification&) { twitterNewStatuses(); });
  center.addObserver(this, "FacebookWallUpdatedNotification",
                     [this](const ns::Notification&) { facebookWallUpdated(); });
  center.addObserver(this, "DailymilePersonEntriesUpdatedNotification",
                     [this](const ns::Notification&) { dailymileEntriesUpdated(); });
  center.addObserver(this, "RouteSetSelectedRouteNotification", [this](const ns::Notification&) { routeChanged(); });
}

// The observers, the timer and the audio list all hold a plain pointer to this object, so each is
// detached before the object goes away.
Announcements::~Announcements() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  timer5Seconds_.reset();
  if (autoMessageAnnouncement_ && autoMessageAnnouncement_->audioList)
    autoMessageAnnouncement_->audioList->setDelegate(nullptr);
}

void Announcements::loadSettings() {
  // The "-1" marks a list that was never stored. If it survives the load, a default order for the
  // app kind is set and saved; a list the user has emptied differs from it and stays empty.
  itemList_ = "-1";
  row_->load();
  if (itemList_ == "-1") {
    const std::int32_t kind = GetAppKind();
    setItemList(kind == 0 || kind == 3 ? "17,21,5,6,0,3,4" : "0,3,5,6,17,21");
  }
}

// Takes just the column name and saves what the bound field holds, so a setter must assign the
// field first.
void Announcements::store(const char* column) { row_->store(column); }

// ---------------------------------------------------------------- run control

void Announcements::startRun() {
  NeighbourCalls::note("Announcements startRun");
  Announcements* a = gAnnouncements.get();
  if (!a) return;
  // A timer that already runs is kept, so a second call does not lead to double ticks.
  if (!a->timer5Seconds_)
    a->timer5Seconds_ = ns::Timer::scheduled(kCheckInterval, true, [a] { a->timerFire5Seconds(); });
  // A run ID of -1 means that no run is open. Starting again after stopRun finds the old ID and
  // keeps the counts, so intervals already announced are not repeated; doneRun puts the -1 back.
  if (a->runID_ == -1) {
    a->timeIntegral_ = 0;
    a->distanceIntegral_ = 0;
    a->passingEventItemID_ = -1;
    a->passingEventTime_.reset();
    a->passingEventBeginTime_ = ns::Date::date();
    a->passingEventDelayRequested_ = false;
  }
  a->runID_ = Model::getCurrentRunID();
}

// Ends the ticks but keeps the run ID, which lets startRun continue the same run.
void Announcements::stopRun() {
  NeighbourCalls::note("Announcements stopRun");
  if (gAnnouncements) gAnnouncements->timer5Seconds_.reset();
}

void Announcements::doneRun() {
  NeighbourCalls::note("Announcements doneRun");
  if (gAnnouncements) gAnnouncements->runID_ = -1;
}

void Announcements::timerFire5Seconds() {
  if (timeIntervalID_ != 0) {
    double t = 0;
    if (Model::getRunTime(&t)) {
      const std::int32_t n = intervalsIn(t, timeIntervalForID(timeIntervalID_));
      // Several intervals passed since the last tick give one announcement: with a count of 0 and
      // n at 2, it plays once and the count becomes 2.
      if (n > timeIntegral_) {
        playIntervalOrUndo(&timeIntegral_, n, [] { playTimeIntervalAnnouncement(); });
        Model::updateVCs();
      }
    }
  }
  if (distanceIntervalID_ != 0) {
    const std::int32_t n = intervalsIn(Model::getRunDistance(), distanceIntervalForID(distanceIntervalID_));
    if (n > distanceIntegral_) {
      playIntervalOrUndo(&distanceIntegral_, n, [] { playDistanceIntervalAnnouncement(); });
      Model::updateVCs();
    }
  }
  if (onPassingEvent_) checkPassingEvent(true);
}

// Plays the current passing event unless it is the one announced last. An event that comes too
// soon after another is put off, not dropped: the timer's call passes retry as true and may
// schedule one later check, which passes false and cannot schedule a further one.
void Announcements::checkPassingEvent(bool retry) {
  const ns::Date now = ns::Date::date();
  if (!passingEventBeginTime_ || !(now.timeIntervalSinceDate(*passingEventBeginTime_) >= kPassingEventWait)) return;
  std::shared_ptr<Announcement> announcement = getPassingEventAnnouncement();
  const std::int32_t item = announcement->getBMWDiffTime(nullptr);
  // An item of -1 means there is nothing to announce. While a delayed check is pending, the ticks
  // stop here so that they do not schedule more.
  if (item == -1 || item == passingEventItemID_ || passingEventDelayRequested_) return;
  if (passingEventTime_) {
    const double elapsed = now.timeIntervalSinceDate(*passingEventTime_);
    if (elapsed < kPassingEventRest) {
      if (retry) {
        // With the last event 10 seconds ago, the check runs again in 20. It clears the flag
        // first, since the test above would otherwise turn it away.
        perform_.after(kPassingEventRest - elapsed, "checkPassingEvent", [this] {
          passingEventDelayRequested_ = false;
          checkPassingEvent(false);
        });
        passingEventDelayRequested_ = true;
      }
      return;
    }
  }
  passingEventItemID_ = item;
  passingEventTime_ = now;
  playPassingEventAnnouncement_itemID(announcement, item);
  Model::updateVCs();
}

// A new route during a running or stopped run makes earlier passing events meaningless, so the
// last item is forgotten and the 120 second wait starts over.
void Announcements::routeChanged() {
  const std::int32_t state = Model::getRunState();
  if (state != RunStateRunning && state != RunStateStopped) return;
  passingEventItemID_ = -1;
  passingEventTime_.reset();
  passingEventBeginTime_ = ns::Date::date();
  passingEventDelayRequested_ = false;
}

// ---------------------------------------------------------------- settings

std::int32_t Announcements::remoteControl() { return gAnnouncements ? gAnnouncements->remoteControl_ : 0; }
std::int32_t Announcements::timeIntervalID() { return gAnnouncements ? gAnnouncements->timeIntervalID_ : 0; }
std::int32_t Announcements::distanceIntervalID() { return gAnnouncements ? gAnnouncements->distanceIntervalID_ : 0; }
bool Announcements::onPassingEvent() { return gAnnouncements && gAnnouncements->onPassingEvent_; }
bool Announcements::shorten() { return gAnnouncements && gAnnouncements->shorten_; }
bool Announcements::interruptMusic() { return gAnnouncements && gAnnouncements->interruptMusic_; }
// Without the object the volume is 1, not 0, so the fallback does not mean silence.
float Announcements::volume() { return gAnnouncements ? gAnnouncements->volume_ : 1.0f; }
std::string Announcements::itemList() { return gAnnouncements ? gAnnouncements->itemList_ : ""; }

void Announcements::setRemoteControl(std::int32_t v) {
  if (!gAnnouncements) return;
  gAnnouncements->remoteControl_ = v;
  gAnnouncements->store("remoteControl");
}

void Announcements::setTimeIntervalID(std::int32_t v) {
  Announcements* a = gAnnouncements.get();
  if (!a) return;
  a->timeIntervalID_ = v;
  a->store("timeIntervalID");
  if (v != 0) {
    double t = 0;
    if (!Model::getRunTime(&t)) t = 0;
    // Counts the intervals already behind the runner as announced. Changing to 60 seconds at 125
    // seconds sets 2, so the next announcement comes at 180 and not at the next tick.
    a->timeIntegral_ = intervalsIn(t, timeIntervalForID(v));
  }
}

void Announcements::setDistanceIntervalID(std::int32_t v) {
  Announcements* a = gAnnouncements.get();
  if (!a) return;
  a->distanceIntervalID_ = v;
  a->store("distanceIntervalID");
  // Same idea as for time: the distance already covered is not announced afterwards.
  if (v != 0) a->distanceIntegral_ = intervalsIn(Model::getRunDistance(), distanceIntervalForID(v));
}

void Announcements::setOnPassingEvent(bool v) {
  if (!gAnnouncements) return;
  gAnnouncements->onPassingEvent_ = v;
  gAnnouncements->store("onPassingEvent");
}

void Announcements::setShorten(bool v) {
  if (!gAnnouncements) return;
  gAnnouncements->shorten_ = v;
  gAnnouncements->store("shorten");
}

void Announcements::setInterruptMusic(bool v) {
  if (!gAnnouncements) return;
  gAnnouncements->interruptMusic_ = v;
  gAnnouncements->store("interruptMusic");
}

void Announcements::setVolume(float v) {
  if (!gAnnouncements) return;
  gAnnouncements->volume_ = v;
  gAnnouncements->store("volume");
  // Passed on at once, without waiting for the next message list to apply the stored value.
  AudioList::setVolume(v);
}

void Announcements::setItemList(const std::optional<std::string>& v) {
  if (!gAnnouncements) return;
  gAnnouncements->itemList_ = v.value_or("");
  gAnnouncements->store("itemList");
}

// IDs run from 1 to 9, so 3 gives 180 seconds. Others give 0, which intervalsIn treats as no
// interval.
double Announcements::timeIntervalForID(std::int32_t intervalID) {
  static constexpr double kSeconds[] = {60, 120, 180, 300, 600, 900, 1200, 1800, 3600};
  if (intervalID < 1 || intervalID > 9) return 0;
  return kSeconds[intervalID - 1];
}

double Announcements::distanceIntervalForID(std::int32_t intervalID) {
  // The inverse of the conversion gives the length of one major unit in the base unit. If
  // DistanceMajor turned 1.0 into 0.001, u would be 1000 and ID 3 would give 500.
  const double u = 1.0 / DistanceMajor(gAppDistanceMeasure, 1.0);
  switch (intervalID) {
    case 1: return u * 0.25;
    case 2: return u / 3;
    case 3: return u * 0.5;
    case 4: return u;
    case 5: return u + u;
    case 6: return u * 5;
    case 7: return u * 10;
    case 8: return u * 20;
    case 9: return u * 25;
    case 10: return u * 50;
    case 11: return u * 100;
    default: return 0;
  }
}

// ---------------------------------------------------------------- announcements

void Announcements::playRunAnnouncement(bool test, double timeInterval, double distanceInterval) {
  // Whatever is playing is stopped first. The new announcement is stored before it plays, so that
  // stopAnnouncement can reach it.
  stopAnnouncement();
  std::shared_ptr<Announcement> a = Announcement::announcement();
  a->setShorten(shorten_);
  a->setAnnouncementTimeInterval(timeInterval);
  a->setAnnouncementDistanceInterval(distanceInterval);
  a->setTest(test);
  announcement_ = a;
  a->play(itemList_);
}

void Announcements::playAnnouncement() {
  // Zero for both intervals marks an announcement that no interval triggered.
  if (gAnnouncements) gAnnouncements->playRunAnnouncement(false, 0, 0);
}

void Announcements::testAnnouncements() { playTestAnnouncement(); }

void Announcements::playTestAnnouncement() {
  if (gAnnouncements) gAnnouncements->playRunAnnouncement(true, 0, 0);
}

void Announcements::playTimeIntervalAnnouncement() {
  if (gAnnouncements) gAnnouncements->playRunAnnouncement(false, timeIntervalForID(gAnnouncements->timeIntervalID_), 0);
}

void Announcements::playDistanceIntervalAnnouncement() {
  if (gAnnouncements)
    gAnnouncements->playRunAnnouncement(false, 0, distanceIntervalForID(gAnnouncements->distanceIntervalID_));
}

void Announcements::playPassingEventAnnouncement_itemID(std::shared_ptr<Announcement> announcement,
                                                        std::int32_t itemID) {
  if (!gAnnouncements || !announcement) return;
  // Has to come before the assignment, or it would stop the new announcement instead of the old
  // one.
  stopAnnouncement();
  gAnnouncements->announcement_ = announcement;
  // The item list consists of this single ID, so the user's own list plays no part here.
  announcement->play(ns::format("%d", itemID));
}

// Builds a fresh announcement that checkPassingEvent first asks for the current item and then
// plays, so question and speech share one object.
std::shared_ptr<Announcement> Announcements::getPassingEventAnnouncement() {
  std::shared_ptr<Announcement> a = Announcement::announcement();
  a->setShorten(shorten());
  return a;
}

void Announcements::stopAnnouncement() {
  if (!gAnnouncements || !gAnnouncements->announcement_) return;
  gAnnouncements->announcement_->stop();
  gAnnouncements->announcement_.reset();
}

bool Announcements::announcementPlaying() { return Announcement::playing(); }

// ---------------------------------------------------------------- social messages

void Announcements::queue(const std::optional<std::string>& fromUserText,
                          const std::optional<std::string>& messageText) {
  // Just adds to the end of the queue; playAutoMessageAnnouncements has to be called to start the
  // speech.
  auto m = std::make_shared<AutoMessageAnnouncement>();
  m->fromUserText = fromUserText;
  m->messageText = messageText;
  autoMessageAnnouncementArray_.push_back(std::move(m));
}

void Announcements::playAutoMessageAnnouncements() {
  Announcements* a = gAnnouncements.get();
  // While a message is being spoken the call returns, and the new entries are reached when the
  // current list ends. This keeps two lists from playing over each other.
  if (!a || a->playingAutoMessageAnnouncements_) return;
  a->playingAutoMessageAnnouncements_ = true;
  a->playNextAutoMessageAnnouncement();
}

// Takes one message per call. audioListDidFinishPlaying calls it again after each list, until the
// queue is empty and the flag is cleared for the next start.
void Announcements::playNextAutoMessageAnnouncement() {
  if (autoMessageAnnouncementArray_.empty()) {
    playingAutoMessageAnnouncements_ = false;
    return;
  }
  // Kept in the member while it plays, so that the list stays alive and the destructor can detach
  // its delegate.
  autoMessageAnnouncement_ = autoMessageAnnouncementArray_.front();
  autoMessageAnnouncementArray_.pop_front();
  auto list = std::make_shared<AudioList>();
  list->setDelegate(this);
  if (interruptMusic_)
    list->setMusicPlayerPause(true);
  else
    list->setMusicPlayerLowerVolume(true);
  list->appendAudioListFileID(5);
  list->appendAudioListFileID(64);
  // Clip 64 after the sender is added along with the sender text, so a message without one has no
  // doubled clip.
  if (autoMessageAnnouncement_->fromUserText) {
    list->appendAudioListText(*autoMessageAnnouncement_->fromUserText);
    list->appendAudioListFileID(64);
  }
  if (autoMessageAnnouncement_->messageText) list->appendAudioListText(*autoMessageAnnouncement_->messageText);
  autoMessageAnnouncement_->audioList = list;
  // Applies the volume loaded from storage even if setVolume was never called.
  AudioList::setVolume(volume_);
  list->play();
}

void Announcements::audioListDidFinishPlaying(AudioList*) {
  // The list may be the one speaking now; it is dropped after this call returns.
  std::shared_ptr<AutoMessageAnnouncement> finished = std::move(autoMessageAnnouncement_);
  // The move above has left the member null, so with an empty queue no finished message stays
  // behind for the destructor to detach.
  playNextAutoMessageAnnouncement();
}

}  // namespace kelvo
