/*
 * Keeps the audio settings of one lazily made session and reports each request as a status code.
 * Setters and the route and other-audio queries refuse until initialize has run. Activation is
 * stored here and also pushed to AudioQueue, whose flag decides whether buffers may be enqueued.
 * An interruption clears both flags, then stops the players, then calls the listener.
 */
#include "audio/AudioSession.h"

#include <memory>

#include "Environment.h"
#include "audio/AudioPlayer.h"
#include "audio/AudioQueue.h"

namespace audio {

namespace {
std::unique_ptr<AudioSession>& instance() {
  static std::unique_ptr<AudioSession> s;
  return s;
}
}  // namespace

AudioSession& AudioSession::shared() {
  if (!instance()) instance().reset(new AudioSession());
  return *instance();
}

void AudioSession::resetForTesting() {
  // References taken from shared() earlier dangle after this; the next call builds a session with
  // no listener and zero counts.
  instance().reset();
  // Queues start out allowed to play, although a new session's own active_ is false.
  AudioQueue::setSessionActive(true);
}

std::int32_t AudioSession::initialize(InterruptionListener listener) {
  if (initialized_) return kAudioSessionAlreadyInitialized;
  initialized_ = true;
  listener_ = std::move(listener);
  return kAudioSessionNoError;
}

std::int32_t AudioSession::setActive(bool active) {
  if (!initialized_) return kAudioSessionNotInitialized;
  if (active) {
    // Counts calls, not changes: activating twice gives 2.
    ++activations_;
  } else {
    ++deactivations_;
  }
  active_ = active;
  // Audio queues run on threads of their own: they read a copy of the flag.
  AudioQueue::setSessionActive(active);
  return kAudioSessionNoError;
}

std::int32_t AudioSession::setCategory(std::uint32_t category) {
  if (!initialized_) return kAudioSessionNotInitialized;
  category_ = category;
  return kAudioSessionNoError;
}

std::int32_t AudioSession::setOverrideCategoryMixWithOthers(bool on) {
  if (!initialized_) return kAudioSessionNotInitialized;
  mixWithOthers_ = on;
  return kAudioSessionNoError;
}

std::int32_t AudioSession::setOtherMixableAudioShouldDuck(bool on) {
  if (!initialized_) return kAudioSessionNotInitialized;
  duck_ = on;
  ++duckSets_;
  return kAudioSessionNoError;
}

std::int32_t AudioSession::getAudioRoute(std::string* route) const {
  if (!initialized_) return kAudioSessionNotInitialized;
  const std::string& r = platform::Environment::current().audioRoute;
  // An empty route name stands for one that cannot be read; the caller's string is left alone.
  if (r.empty()) return kAudioSessionUnsupportedPropertyError;
  if (route) *route = r;
  return kAudioSessionNoError;
}

std::int32_t AudioSession::getOtherAudioIsPlaying(bool* playing) const {
  if (!initialized_) return kAudioSessionNotInitialized;
  if (playing) *playing = platform::Environment::current().otherAudioIsPlaying;
  return kAudioSessionNoError;
}

void AudioSession::simulateInterruption(bool begin) {
  if (begin) {
    // Cleared before the delegates and the listener run, so a buffer they try to enqueue is
    // refused.
    active_ = false;
    AudioQueue::setSessionActive(false);
  }
  if (begin) AudioPlayer::beginInterruptionForAll();
  // The end of an interruption does not reactivate the session; that takes a setActive(true) call.
  if (listener_) listener_(begin ? kAudioSessionBeginInterruption : kAudioSessionEndInterruption);
}

}  // namespace audio
