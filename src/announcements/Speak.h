#pragma once
// Speak: the one way the application speaks text. A thin front over the speech
// engine: one engine loaded with an installed voice (none with no voice, or with
// a Japanese interface), each utterance spoken aloud or into an AIFF file, and
// the engine's end of speech routed back to the Speak that asked. Whether the
// engine is loaded decides everywhere whether announcements and read-aloud
// messages are spoken as text or built from recorded clips. It also owns the
// voices directory ("Voices" in Documents) and deletes voices from it.
//
// Class state lives from classInit to classRelease; main thread only (the
// engine reports on the main thread). At most one utterance is remembered: a
// new one replaces the speaker of an earlier one that has not reported yet,
// and a Speak destroyed before its outcome is simply forgotten.

#include <optional>
#include <string>
#include <vector>

#include "ns/HomeFiles.h"

namespace kelvo {

// The home's voices folder as it is read: held open (from the Documents the command holds, never through a
// link), so that the voices found come from it whatever its path names by now. One that cannot be opened so
// is read by its path, as before.
class HeldVoicesFolder {
 public:
  explicit HeldVoicesFolder(const std::string& shown);
  // The engine is pointed back at the folder's path: no later lookup goes through a descriptor closed by then.
  ~HeldVoicesFolder();
  HeldVoicesFolder(const HeldVoicesFolder&) = delete;
  HeldVoicesFolder& operator=(const HeldVoicesFolder&) = delete;
  // Where the voices are read.
  std::string path() const;
  const std::string& shown() const { return shown_; }
  bool isOpen() const { return folder_.isOpen(); }
  // `text` with the folder as read named as the folder shown.
  std::string said(const std::string& text) const { return namedAsShown(text, path(), shown_); }
  // `text` with the folder `read` (also as the path its descriptor names) named as `shown`.
  static std::string namedAsShown(std::string text, const std::string& read, const std::string& shown);

 private:
  std::string shown_;
  ns::HeldFolder folder_;
};

class Speak;

class SpeakDelegate {
 public:
  virtual ~SpeakDelegate() = default;
  // path: the file written, nothing when spoken aloud.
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
  // Loads an engine with the first installed voice when there is none yet.
  static void load();
  static std::string voicesDirectory();
  // 0 to 1; the engine's gain becomes twice that at most. Nothing without an engine.
  static void setVolume(float volume);
  static void setVoiceID(const std::string& voiceID);
  // The current voice's description file (it contains the voice ID); nothing without an engine.
  static std::optional<std::string> voicePath();
  // The installed voices' IDs after a rescan; nothing without an engine.
  static std::optional<std::vector<std::string>> availableVoiceIDs();
  static void stopSpeaking();
  // Drops the engine and empties the voices directory.
  static void deleteVoices();
  // Deletes the voice's own folder directly below the voices directory and reloads.
  static void deleteVoiceID(const std::string& voiceID);

  Speak() = default;
  ~Speak();
  Speak(const Speak&) = delete;
  Speak& operator=(const Speak&) = delete;

  SpeakDelegate* delegate() const { return delegate_; }
  void setDelegate(SpeakDelegate* d) { delegate_ = d; }
  // Each is false at once without an engine or when the engine refuses; only
  // after true does the delegate hear the outcome.
  bool startSpeakingString(const std::string& text);
  bool startSpeakingString_toFile(const std::string& text, const std::string& path);
  // Into a new "a%d.aiff" file of the temporary directory.
  bool startSpeakingStringToFile(const std::string& text);

 private:
  SpeakDelegate* delegate_ = nullptr;
};

}  // namespace kelvo
