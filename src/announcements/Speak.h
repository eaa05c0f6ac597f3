#pragma once
// Speak: the front to the speech engine. Only what the launch and the audio
// list call is here so far, with least behaviour: no engine is loaded, so
// every announcement and message is built from recorded clips.

#include <optional>
#include <string>

namespace kelvo {

class Speak;

class SpeakDelegate {
 public:
  virtual ~SpeakDelegate() = default;
  virtual void speak_succeededWithFile(Speak* speak, const std::optional<std::string>& path) = 0;
  virtual void speakInterrupted(Speak* speak) = 0;
  virtual void speakFailed(Speak* speak) = 0;
};

class Speak {
 public:
  static void classInit();
  static void classRelease();
  // Whether an engine with a voice is loaded.
  static bool loaded();
  static void setVolume(float volume);
  static void stopSpeaking();

  SpeakDelegate* delegate() const { return delegate_; }
  void setDelegate(SpeakDelegate* d) { delegate_ = d; }
  // NO at once without an engine; otherwise the delegate hears the outcome later.
  bool startSpeakingString(const std::string& text);

 private:
  SpeakDelegate* delegate_ = nullptr;
};

}  // namespace kelvo
