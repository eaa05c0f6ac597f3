#pragma once
// ZedezovSpeech: the class through which the application speaks. It lists the installed voices (folders
// holding a ".ini" database list and its ".inf" description), makes a synthesizer for one voice, speaks
// a text aloud or writes it to an AIFF file, and tells its delegate about words, phonemes, tags and the
// end on the main thread.
//
// Threads: every public method runs on the main thread. The engine's events arrive on its worker or
// audio output thread; they are queued in the private state and delivered by posts to the main loop,
// which keep the synthesizer alive until they have run.
//
// Objects are made by initWithVoice_license and always held by shared_ptr. Every live synthesizer is
// listed in a registry (not owning) between its making and its destruction; the destructor stops the
// engine's threads before the object goes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ns/Error.h"
#include "ns/StringEncoding.h"
#include "ns/Text.h"
#include "ns/Value.h"

namespace speech {

struct ZEDTTS;
class ZedTTSpriv;
class ZedezovSpeech;

// Property keys of objectForProperty_error.
inline constexpr const char* ZedezovSpeechErrorsProperty = "ZedezovSpeechErrorsProperty";
inline constexpr const char* ZedezovSpeechSynthesizerInfoProperty = "ZedezovSpeechSynthesizerInfoProperty";
inline constexpr const char* ZedezovSpeechCommandDelimiterProperty = "ZedezovSpeechCommandDelimiterProperty";
// Keys of the errors dictionary.
inline constexpr const char* ZedezovSpeechErrorCount = "ZedezovSpeechErrorCount";
inline constexpr const char* ZedezovSpeechErrorOldestCode = "ZedezovSpeechErrorOldestCode";
inline constexpr const char* ZedezovSpeechErrorOldestCharacterOffset = "ZedezovSpeechErrorOldestCharacterOffset";
inline constexpr const char* ZedezovSpeechErrorNewestCode = "ZedezovSpeechErrorNewestCode";
inline constexpr const char* ZedezovSpeechErrorNewestCharacterOffset = "ZedezovSpeechErrorNewestCharacterOffset";
inline constexpr const char* ZedezovSpeechErrorOldestNLPcode = "ZedezovSpeechErrorOldestNLPcode";
inline constexpr const char* ZedezovSpeechErrorOldestSYNTHcode = "ZedezovSpeechErrorOldestSYNTHcode";
inline constexpr const char* ZedezovSpeechErrorNewestNLPcode = "ZedezovSpeechErrorNewestNLPcode";
inline constexpr const char* ZedezovSpeechErrorNewestSYNTHcode = "ZedezovSpeechErrorNewestSYNTHcode";
// Keys of the synthesizer information and command delimiter dictionaries.
inline constexpr const char* ZedezovSpeechSynthesizerInfoIdentifier = "ZedezovSpeechSynthesizerInfoIdentifier";
inline constexpr const char* ZedezovSpeechSynthesizerInfoVersion = "ZedezovSpeechSynthesizerInfoVersion";
inline constexpr const char* ZedezovSpeechCommandPrefix = "ZedezovSpeechCommandPrefix";
inline constexpr const char* ZedezovSpeechCommandSuffix = "ZedezovSpeechCommandSuffix";
// Keys of attributesForVoice.
inline constexpr const char* ZedezovVoiceName = "ZedezovVoiceName";
inline constexpr const char* ZedezovVoiceIdentifier = "ZedezovVoiceIdentifier";
inline constexpr const char* ZedezovVoiceAge = "ZedezovVoiceAge";
inline constexpr const char* ZedezovVoiceGender = "ZedezovVoiceGender";
inline constexpr const char* ZedezovVoiceDemoText = "ZedezovVoiceDemoText";
inline constexpr const char* ZedezovVoiceLanguage = "ZedezovVoiceLanguage";
inline constexpr const char* ZedezovVoiceLocaleIdentifier = "ZedezovVoiceLocaleIdentifier";
inline constexpr const char* ZedezovVoiceStringEncoding = "ZedezovVoiceStringEncoding";
inline constexpr const char* ZedezovVoiceVersionString = "ZedezovVoiceVersionString";
// Values of ZedezovVoiceGender.
inline constexpr const char* ZedezovVoiceGenderMale = "ZedezovVoiceGenderMale";
inline constexpr const char* ZedezovVoiceGenderFemale = "ZedezovVoiceGenderFemale";
inline constexpr const char* ZedezovVoiceGenderNeuter = "ZedezovVoiceGenderNeuter";

// The delegate's messages, all on the main thread. Each is sent only when respondsTo answers its
// selector ("speechSynthesizer:willSpeakWord:ofString:", "speechSynthesizer:willSpeakPhoneme:",
// "speechSynthesizer:didEncounterSyncMessage:", "speechSynthesizer:didFinishSpeaking:"); which of the
// first and the last it answers also decides which events the engine sends.
class ZedezovSpeechDelegate {
 public:
  virtual ~ZedezovSpeechDelegate() = default;
  virtual bool respondsTo(std::string_view /*selector*/) const { return false; }
  // range: the word's place in string, in UTF-16 units.
  virtual void speechSynthesizer_willSpeakWord_ofString(ZedezovSpeech* /*sender*/, ns::Range /*range*/,
                                                        const std::string& /*string*/) {}
  virtual void speechSynthesizer_willSpeakPhoneme(ZedezovSpeech* /*sender*/, std::int16_t /*phonemeOpcode*/) {}
  virtual void speechSynthesizer_didEncounterSyncMessage(ZedezovSpeech* /*sender*/, const std::string& /*message*/) {}
  virtual void speechSynthesizer_didFinishSpeaking(ZedezovSpeech* /*sender*/, bool /*finishedSpeaking*/) {}
};

class ZedezovSpeech : public std::enable_shared_from_this<ZedezovSpeech> {
 public:
  // ---- Voices ----
  // Folders searched (at every depth) for ".ini" files; nullopt means the application bundle's folder.
  // Drops the voice list, which is rebuilt on next use.
  static void setVoicesDirectoryArray(const std::optional<std::vector<std::string>>& directories);
  static void refreshVoiceList();
  static std::vector<std::string> availableVoices();
  // Why each voice found in the folders was left out of the list: its ".ini" list or ".inf" description is
  // no regular file, or cannot be read ("cannot read PATH: it is a FIFO, not a regular file").
  static std::vector<std::string> passedOverVoices();
  // nullopt for an unknown name or a description that cannot be read.
  static std::optional<ns::Dict> attributesForVoice(const std::string& name);
  static bool isAnyApplicationSpeaking();
  // The string encoding of a Windows code page; ASCII for any page it does not know.
  static ns::StringEncoding GetStringEncoding(std::int32_t codePage);
  // Run once on a detached thread at every making, so the process is multi-threaded from then on.
  static void aThreadMethod(const ns::Value& argument);

  // nullptr for an empty name. An engine that fails to open is recorded as an error (objectForProperty)
  // and the synthesizer is still returned; it then speaks nothing. The licence is not used.
  static std::shared_ptr<ZedezovSpeech> initWithVoice_license(const std::string& voiceName, const ns::Value& license);
  ~ZedezovSpeech();
  ZedezovSpeech(const ZedezovSpeech&) = delete;
  ZedezovSpeech& operator=(const ZedezovSpeech&) = delete;

  // ---- Speaking ----
  // false for an empty text, without voice or engine, or when the engine does not start.
  bool startSpeakingString(const std::string& text);
  // Writes the speech to an AIFF file at url (a path or a file URL) instead of playing it.
  bool startSpeakingString_toURL(const std::string& text, const std::string& url);
  // Writes the speech to an AIFF file at url on the caller's thread and tells the delegate nothing: when it
  // returns, the file holds the whole speech (true) or the engine failed (false, the error recorded).
  bool writeString_toURL(const std::string& text, const std::string& url);
  // The errno of the file's making or write that failed in the last writing to a file (ENOSPC on a full
  // disk); 0 when none did (the engine failed, or nothing).
  int lastFileError() const;
  // Adds text after what is being spoken; false unless the last use was speaking aloud.
  bool queueSpeakingString(const std::string& text);
  bool isSpeaking();
  bool isPaused();
  // The phonemes other than silences the engine sounded for the last text: 0 when nothing of it could be
  // spoken (only punctuation, words the voice has no sound for), however its silences were coded.
  std::int32_t phonemesSounded() const;
  void stopSpeaking();
  // boundary: 0 at once, 1 at the next word, 2 at the next sentence.
  void stopSpeakingAtBoundary(std::int32_t boundary);
  void pauseSpeakingAtBoundary(std::int32_t boundary);
  void continueSpeaking();

  // ---- Delegate, voice and parameters ----
  ZedezovSpeechDelegate* delegate() const;
  // Not retained: the delegate outlives the synthesizer or is replaced first. nullptr is ignored.
  void setDelegate(ZedezovSpeechDelegate* delegate);
  // The ".ini" path of the current voice ("" when none).
  std::string voice() const;
  bool setVoice(const std::string& voiceName);
  // Words per minute (50 to 700).
  float rate();
  void setRate(float rate);
  // The rates (words a minute) the voice speaks at as set: 50-700, a unit-selection voice 90-360; a rate
  // outside them is spoken at the nearer one.
  std::pair<float, float> rateBounds() const;
  // Percent.
  float volume();
  void setVolume(float volume);
  std::int32_t selbreak();
  void setSelbreak(std::int32_t value);
  // Pauses (false) or restarts (true) the audio of the utterance in progress; always returns false.
  bool setActive(bool active);
  // nullopt and *error (domain "ZedezovSpeech", code -1) for an unknown key.
  std::optional<ns::Dict> objectForProperty_error(const std::string& property, ns::Error* error);

  // ---- Internal: the engine's callback, the event queues and the tests ----
  void setDefaultParam();
  void setCallBack();
  // Records a non-zero engine result with the engine's synthesizer and text-analysis codes.
  void CheckError(std::int32_t code);
  // The text in the voice's code page: characters the page lacks become blanks, "?" stays "?". A word is
  // one however it is typed: a letter and the marks after it become the page's composed letter (or the
  // letter alone when the page lacks that), invisible format characters (soft hyphen, joiners, direction
  // marks) go, and every blank of another width (no-break, narrow, thin) is a space. The minus sign is a
  // hyphen-minus; in the Arabic page the Arabic digits are ASCII digits and the Arabic decimal separator a
  // comma.
  std::string ConvertStringToTTSencoding(const std::string& text) const;
  struct TTSText {
    std::string bytes;
    std::vector<ns::Range> places;  // of each byte: the characters of the text it stands for (UTF-16 units)
  };
  TTSText ConvertStringToTTSencodingWithPlaces(const std::string& text) const;
  void notifySpeechDoneObject();
  void notifySpeakWordObject();
  void notifySpeakPhoneme();
  void notifySyncObject();
  ZedTTSpriv* privateVars() const { return privateZedezovSpeechVars_.get(); }
  ZEDTTS* engine() const { return lpZedTTS_.get(); }

 private:
  struct EngineCloser {
    void operator()(ZEDTTS* engine) const;
  };

  ZedezovSpeech();
  // Makes and opens the engine for the voice; false (the error recorded) when it does not open.
  bool openVoice(const std::string& voiceName);

  std::unique_ptr<ZedTTSpriv> privateZedezovSpeechVars_;
  int lastFileError_ = 0;
  std::unique_ptr<ZEDTTS, EngineCloser> lpZedTTS_;
};

}  // namespace speech
