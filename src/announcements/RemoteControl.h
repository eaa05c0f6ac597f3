#pragma once
// RemoteControl: reads the music player's state changes, which the headset's
// play/pause button toggles, as clicks. A single click asks for an announcement
// 3 s later; a second click 0.5 to 3 s after the first starts a stopped ride or
// stops a running one, with a spoken confirmation. It also pauses, resumes and
// stops the music player for the announcement classes, swallowing the state
// change each of those causes, and remembers when the state last changed so the
// audio list can let it settle. One instance, from classInit to classRelease.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "ns/Date.h"
#include "ns/PerformQueue.h"

namespace kelvo {

class AudioList;

class RemoteControl {
 public:
  static void classInit();
  static void classRelease();
  static RemoteControl* shared();

  // The music player plays (never in the simulator).
  static bool musicPlayerIsPlaying();
  static void musicPlayerPause();
  static void musicPlayerPlay();
  static void musicPlayerStop();
  static std::optional<ns::Date> playbackStateChangeTime();

  RemoteControl();
  ~RemoteControl();
  RemoteControl(const RemoteControl&) = delete;
  RemoteControl& operator=(const RemoteControl&) = delete;

  void playbackStateDidChange();
  void playAnnouncement();
  void startRun();
  void stopRun();

  std::optional<ns::Date> clickTime() const { return clickTime_; }
  std::optional<ns::Date> playbackStateChangeTime_inst() const { return playbackStateChangeTime_; }
  std::int32_t slowDoubleClickCount() const { return slowDoubleClickCount_; }
  std::int32_t remoteControlCount() const { return remoteControlCount_; }
  bool ignoreSelfGeneratedClick() const { return ignoreSelfGeneratedClick_; }
  void setIgnoreSelfGeneratedClick(bool v) { ignoreSelfGeneratedClick_ = v; }

 private:
  void singleClick(std::int32_t runState, std::int32_t mode, std::int32_t newState, bool wasPlaying);

  std::optional<ns::Date> clickTime_;
  std::optional<ns::Date> playbackStateChangeTime_;
  std::int32_t slowDoubleClickCount_ = 0;
  std::int32_t remoteControlCount_ = 0;
  bool ignoreSelfGeneratedClick_ = false;
  bool observing_ = false;
  std::shared_ptr<AudioList> audioListStart_;
  std::shared_ptr<AudioList> audioListStop_;
  ns::PerformQueue perform_;
};

}  // namespace kelvo
