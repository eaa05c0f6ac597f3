#pragma once
// audio::AudioSession: the process's one audio session. It keeps what the
// application sets (initialisation, category, mixing and ducking overrides,
// activation) so tests can read it back, answers the route and other-audio
// questions from platform::Environment, and lets a test inject interruptions.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>

namespace audio {

// Categories (four-character codes).
constexpr std::uint32_t kAudioSessionCategory_AmbientSound = 0x616d6269;      // 'ambi'
constexpr std::uint32_t kAudioSessionCategory_SoloAmbientSound = 0x736f6c6f;  // 'solo'
constexpr std::uint32_t kAudioSessionCategory_MediaPlayback = 0x6d656469;     // 'medi'
// Interruption states passed to the listener.
constexpr std::uint32_t kAudioSessionBeginInterruption = 1;
constexpr std::uint32_t kAudioSessionEndInterruption = 0;
// Status codes.
constexpr std::int32_t kAudioSessionNoError = 0;
constexpr std::int32_t kAudioSessionNotInitialized = 0x21696e69;            // '!ini'
constexpr std::int32_t kAudioSessionAlreadyInitialized = 0x696e6974;        // 'init'
constexpr std::int32_t kAudioSessionUnsupportedPropertyError = 0x3f707270;  // '?prp'

class AudioSession {
 public:
  using InterruptionListener = std::function<void(std::uint32_t state)>;

  static AudioSession& shared();
  static void resetForTesting();

  // A second initialisation answers kAudioSessionAlreadyInitialized and keeps the first listener.
  std::int32_t initialize(InterruptionListener listener);
  std::int32_t setActive(bool active);
  std::int32_t setCategory(std::uint32_t category);
  std::int32_t setOverrideCategoryMixWithOthers(bool on);
  std::int32_t setOtherMixableAudioShouldDuck(bool on);
  // The current route name; kAudioSessionUnsupportedPropertyError when it cannot be read.
  std::int32_t getAudioRoute(std::string* route) const;
  std::int32_t getOtherAudioIsPlaying(bool* playing) const;

  // Read back by tests.
  bool isInitialized() const { return initialized_; }
  bool isActive() const { return active_; }
  std::uint32_t category() const { return category_; }
  bool mixWithOthers() const { return mixWithOthers_; }
  bool otherMixableAudioShouldDuck() const { return duck_; }
  int activationCount() const { return activations_; }
  int deactivationCount() const { return deactivations_; }
  int duckSetCount() const { return duckSets_; }

  // Calls the listener as the platform would (begin deactivates the session).
  void simulateInterruption(bool begin);

 private:
  AudioSession() = default;

  bool initialized_ = false;
  InterruptionListener listener_;
  bool active_ = false;
  std::uint32_t category_ = kAudioSessionCategory_SoloAmbientSound;
  bool mixWithOthers_ = false;
  bool duck_ = false;
  int activations_ = 0, deactivations_ = 0, duckSets_ = 0;
};

}  // namespace audio
