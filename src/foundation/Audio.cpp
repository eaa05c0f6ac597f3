/*
 * Switches the platform's audio session on for playback and off again through one shared
 * AudioGlobals, which lives from classInit to classRelease; outside that span activating and
 * deactivating do nothing. Activation first cancels a queued deactivation, then sets the session
 * up only if the activated flag is clear. The route and other-audio queries ask the session
 * directly and need no AudioGlobals.
 */
#include "foundation/Audio.h"

#include "audio/AudioSession.h"

namespace kelvo {

std::unique_ptr<AudioGlobals> gAudioGlobals;

void AudioGlobals::deactivateAudioSession() {
  activated_ = false;
  audio::AudioSession::shared().setActive(false);
}

void Audio::classInit() {
  // No interruption listener: the clip player and the speech front handle their own interruptions.
  audio::AudioSession::shared().initialize(nullptr);
  gAudioGlobals = std::make_unique<AudioGlobals>();
}

void Audio::classRelease() { gAudioGlobals.reset(); }

void Audio::activateAudioSessionAndDuck(bool duck) {
  if (!gAudioGlobals) return;
  gAudioGlobals->perform().cancel("deactivateAudioSession");
  // A call made while the session is active ends here, so its duck value has no effect until a
  // deactivation has run.
  if (gAudioGlobals->activated()) return;
  gAudioGlobals->setActivated(true);
  audio::AudioSession& session = audio::AudioSession::shared();
  session.setCategory(audio::kAudioSessionCategory_MediaPlayback);
  session.setOverrideCategoryMixWithOthers(true);
  if (duck) {
    session.setOtherMixableAudioShouldDuck(true);
    session.setActive(true);
    // Activation may reset the property; ducking must hold while the announcement plays.
    session.setOtherMixableAudioShouldDuck(true);
  } else {
    session.setActive(true);
  }
}

void Audio::deactivateAudioSession() {
  if (!gAudioGlobals) return;
  AudioGlobals* globals = gAudioGlobals.get();
  // The name must match the one activateAudioSessionAndDuck cancels, or a queued deactivation
  // would cut into the next announcement.
  globals->perform().after(0, "deactivateAudioSession", [globals] { globals->deactivateAudioSession(); });
}

std::string Audio::audioRoute() {
  std::string route;
  if (audio::AudioSession::shared().getAudioRoute(&route) != audio::kAudioSessionNoError) return "";
  return route;
}

bool Audio::audioRouteHasRemoteControl() {
  std::string route = audioRoute();
  return route == "Headset" || route == "Headphone" || route == "HeadphonesAndMicrophone" || route == "HeadsetInOut";
}

bool Audio::otherAudioIsPlaying() {
  bool playing = false;
  if (audio::AudioSession::shared().getOtherAudioIsPlaying(&playing) != audio::kAudioSessionNoError) return false;
  return playing;
}

}  // namespace kelvo
