/*
 * Sorts each playback notification into a change made by this class, a single click or the second
 * click of a pair. playbackStateDidChange does the sorting and schedules the slower work:
 * playAnnouncement for a single click, startRun or stopRun for a pair. The static music calls
 * raise ignoreSelfGeneratedClick_ before they act, and the next notification consumes it.
 * slowDoubleClickCount_ links the two kinds of click, letting a pair cancel the announcement its
 * first click asked for.
 */
#include "announcements/RemoteControl.h"

#include "announcements/Announcements.h"
#include "announcements/AudioList.h"
#include "audio/MusicPlayerController.h"
#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "messaging/AutoMessage.h"
#include "messaging/EmailUpdates.h"
#include "ns/NotificationCenter.h"
#include "recording/Model.h"
#include "recording/RunStateMachine.h"
#include "social/dailymile/Dailymile.h"
#include "social/facebook/TXFacebook.h"
#include "social/twitter/Twitter.h"
#include "ui/Application.h"

namespace kelvo {

namespace {

std::unique_ptr<RemoteControl> gRemoteControl;

constexpr double kIgnoreAfterLaunch = 5.0;
constexpr double kDoubleClickMin = 0.5;
constexpr double kDoubleClickMax = 3.0;
constexpr double kAnnouncementDelay = 3.0;
constexpr double kRunControlDelay = 0.2;

audio::MusicPlayerController& musicPlayer() { return audio::MusicPlayerController::systemMusicPlayer(); }

// True in the inactive state as well as in the background.
bool applicationResignedActive() {
  return ui::Application::sharedApplication().applicationState() != ui::kApplicationStateActive;
}

}  // namespace

void RemoteControl::classInit() { gRemoteControl = std::make_unique<RemoteControl>(); }
void RemoteControl::classRelease() { gRemoteControl.reset(); }
RemoteControl* RemoteControl::shared() { return gRemoteControl.get(); }

RemoteControl::RemoteControl() {
  // Without observation in the simulator, observing_ stays false and the destructor has nothing to
  // remove.
  if (gPhoneSimulator) return;
  musicPlayer().beginGeneratingPlaybackNotifications();
  ns::NotificationCenter::defaultCenter().addObserver(this, "MPMusicPlayerControllerPlaybackStateDidChangeNotification",
                                                      [this](const ns::Notification&) { playbackStateDidChange(); });
  observing_ = true;
}

RemoteControl::~RemoteControl() {
  if (observing_) ns::NotificationCenter::defaultCenter().removeObserver(this);
}

bool RemoteControl::musicPlayerIsPlaying() {
  if (gPhoneSimulator) return false;
  return musicPlayer().playbackState() == audio::kMusicPlaybackStatePlaying;
}

namespace {
// Only a call that changes the state brings a change to swallow.
void setMusicState(audio::MusicPlaybackState state) {
  audio::MusicPlayerController& music = audio::MusicPlayerController::systemMusicPlayer();
  if (music.playbackState() == state) return;
  // Raised before the call, so that it is already set however soon the notification arrives.
  if (RemoteControl* remote = RemoteControl::shared()) remote->setIgnoreSelfGeneratedClick(true);
  if (state == audio::kMusicPlaybackStatePaused)
    music.pause();
  else if (state == audio::kMusicPlaybackStatePlaying)
    music.play();
  else
    music.stop();
}
}  // namespace

void RemoteControl::musicPlayerPause() { setMusicState(audio::kMusicPlaybackStatePaused); }
void RemoteControl::musicPlayerPlay() { setMusicState(audio::kMusicPlaybackStatePlaying); }
void RemoteControl::musicPlayerStop() { setMusicState(audio::kMusicPlaybackStateStopped); }

std::optional<ns::Date> RemoteControl::playbackStateChangeTime() {
  return gRemoteControl ? gRemoteControl->playbackStateChangeTime_ : std::nullopt;
}

void RemoteControl::playbackStateDidChange() {
  const ns::Date now = ns::Date::date();
  // Recorded before the swallowing test, because the audio list must also wait after changes made
  // by this class.
  playbackStateChangeTime_ = now;
  // A change this class caused is swallowed whatever the new state: a stop
  // (state 0) left unconsumed would swallow the user's next real click.
  if (ignoreSelfGeneratedClick_) {
    ignoreSelfGeneratedClick_ = false;
    return;
  }
  // Exactly 5 s after launch is still ignored.
  if (now.timeIntervalSinceDate(gAppStartTime) <= kIgnoreAfterLaunch) return;
  const std::int32_t newState = musicPlayer().playbackState();
  if (newState != audio::kMusicPlaybackStatePlaying && newState != audio::kMusicPlaybackStatePaused) return;
  // Read before the announcement is stopped, since singleClick needs to know whether this click
  // silenced one.
  const bool wasPlaying = Announcements::announcementPlaying();
  if (wasPlaying) {
    Announcements::stopAnnouncement();
    // The press that silenced the announcement also started the music, so it is paused again.
    if (newState == audio::kMusicPlaybackStatePlaying) musicPlayerPause();
  }
  const std::int32_t mode = Announcements::remoteControl();
  if (mode == 2) musicPlayerStop();

  if (clickTime_) {
    const double since = now.timeIntervalSinceDate(*clickTime_);
    // Both bounds count. After a click at 10.0 s, one at 11.2 s makes a pair; one at 10.3 s is too
    // early and one at 14.0 s too late, and each of those becomes a new first click.
    if (since >= kDoubleClickMin && since <= kDoubleClickMax) {
      // Cleared so that a third click begins a new pair and doesn't combine with the second.
      clickTime_.reset();
      std::int32_t runState = Model::getRunState();
      if (!gRemoteControlEnabled) {
        singleClick(runState, mode, newState, wasPlaying);
        return;
      }
      // The first click's announcement is already scheduled. If it stored count 4, the count is
      // now 5, and playAnnouncement drops it on the mismatch.
      ++slowDoubleClickCount_;
      if (runState == RunStateDone) {
        Model::reset();
        // Read again because the reset changes the state that the branches below depend on.
        runState = Model::getRunState();
      }
      if (runState == RunStateReady || runState == RunStateStopped) {
        if (applicationResignedActive()) Model::loadLocationManager();
        AudioList::setVolume(Announcements::volume());
        // Built on first use and kept; play rewinds it, so one list serves every start.
        if (!audioListStart_) audioListStart_ = AudioList::audioListWithStart();
        audioListStart_->play();
        perform_.after(kRunControlDelay, "startRun", [this] { startRun(); });
      } else if (runState == RunStateRunning) {
        AudioList::setVolume(Announcements::volume());
        if (!audioListStop_) audioListStop_ = AudioList::audioListWithStop();
        audioListStop_->play();
        Model::stopAndWarn(false);
        perform_.after(kRunControlDelay, "stopRun", [this] { stopRun(); });
      }
      return;
    }
  }
  clickTime_ = now;
  singleClick(Model::getRunState(), mode, newState, wasPlaying);
}

void RemoteControl::singleClick(std::int32_t runState, std::int32_t mode, std::int32_t newState, bool wasPlaying) {
  if (runState != RunStateRunning && runState != RunStateStopped) return;
  // In mode 1 only a press that paused the music asks, so resuming stays silent. In mode 2 either
  // state asks, unless the click has just stopped an announcement. Other modes never ask.
  const bool asks = (mode == 1 && newState == audio::kMusicPlaybackStatePaused) || (mode == 2 && !wasPlaying);
  if (!asks) return;
  remoteControlCount_ = slowDoubleClickCount_;
  perform_.after(kAnnouncementDelay, "playAnnouncement", [this] { playAnnouncement(); });
}

void RemoteControl::playAnnouncement() {
  if (remoteControlCount_ != slowDoubleClickCount_) return;
  Announcements::playAnnouncement();
  // The state is read afresh, as 3 s have passed since the click. One service with a map link
  // enabled is enough for the update.
  const std::int32_t runState = Model::getRunState();
  if ((runState == RunStateRunning || runState == RunStateStopped) &&
      (Twitter::twitterAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() ||
       TXFacebook::facebookAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() ||
       EmailUpdates::emailUpdatesAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() ||
       Dailymile::dailymileAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink()))
    AutoMessage::mapLinkUpdate();
}

void RemoteControl::startRun() {
  Model::startAndWarn(false);
  if (applicationResignedActive()) AppShell::restartKeepAlive();
}

void RemoteControl::stopRun() { Model::stopAndWarn(false); }

}  // namespace kelvo
