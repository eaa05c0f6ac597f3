#include "announcements/Speak.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "announcements/AudioList.h"
#include "audio/AudioPlayer.h"
#include "foundation/Applog.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/HomeFiles.h"
#include "ns/RunLoop.h"
#include "ns/StringEncoding.h"
#include "speech/core/api/ZedezovSpeech.h"

namespace kelvo {

namespace {

void reportInterrupted(Speak* stopped);

// The engine's delegate and the one remembered utterance.
//
// On the fake clock (the command line, replays, tests) speech said aloud is written whole to a temporary
// file before the call returns and played from it like a clip: what a recording holds, and when, then
// depends on the text alone, not on how fast the synthesis thread runs against the audio output.
class SpeakGlobals : public speech::ZedezovSpeechDelegate, public audio::AudioPlayerDelegate {
 public:
  SpeakGlobals() {
    voicesDirectory = ns::FileManager::documentsDirectory() + "/Voices";
    ns::FileManager& files = ns::FileManager::defaultManager();
    if (!files.fileExistsAtPath(voicesDirectory)) files.createDirectoryAtPath(voicesDirectory, false);
    holdVoices();
    load();
  }
  ~SpeakGlobals() override {
    endFilePlayback();
    dropEngine();
  }

  // The voices are read in the home's folder as opened now, whatever its path names later.
  void holdVoices() {
    heldVoices.reset();
    heldVoices.emplace(voicesDirectory);
    speech::ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{heldVoices->path()});
  }
  SpeakGlobals(const SpeakGlobals&) = delete;
  SpeakGlobals& operator=(const SpeakGlobals&) = delete;

  void load() {
    // With a Japanese interface everything is spoken from clips.
    if (ns::caseInsensitiveCompare(GetSupportedLanguage(), "ja") == 0) return;
    speech::ZedezovSpeech::refreshVoiceList();
    if (zedezovSpeech) return;
    const std::vector<std::string> voices = speech::ZedezovSpeech::availableVoices();
    if (voices.empty()) return;
    zedezovSpeech = speech::ZedezovSpeech::initWithVoice_license(voices.front(), ns::Value());
    if (zedezovSpeech) zedezovSpeech->setDelegate(this);
  }

  void dropEngine() {
    endFilePlayback();
    if (!zedezovSpeech) return;
    auto engine = std::move(zedezovSpeech);
    engine->stopSpeaking();
    // Notices the engine has already posted may still arrive; they must not reach this object.
    static speech::ZedezovSpeechDelegate detached;
    engine->setDelegate(&detached);
  }

  bool startSpeakingString_toFile_speak(const std::string& text, const std::optional<std::string>& path,
                                        Speak* speaker) {
    if (!zedezovSpeech) return false;
    endFilePlayback();
    if (!path && ns::Clock::isFake()) return speakFromFile(text, speaker);
    const bool started =
        path ? zedezovSpeech->startSpeakingString_toURL(text, *path) : zedezovSpeech->startSpeakingString(text);
    if (!started) return false;
    speak = speaker;
    speakingOutputFilePath = path;
    return true;
  }

  bool speakFromFile(const std::string& text, Speak* speaker) {
    const std::string file = FilePathForNumberTmpFileWithFormat("a%d.aiff");
    ns::FileManager& files = ns::FileManager::defaultManager();
    if (!zedezovSpeech->writeString_toURL(text, file)) {
      applog("Speak startSpeakingString", "the engine could not write the speech");
      if (const int error = zedezovSpeech->lastFileError(); error != 0) AudioList::noteWriteFailure(file, error);
      files.removeItemAtPath(file);
      return false;
    }
    ns::Error error;
    std::shared_ptr<audio::AudioPlayer> p =
        audio::AudioPlayer::initWithContentsOfURL_error(ns::URL::fileURLWithPath(file), &error);
    if (!p) {
      applog("Speak startSpeakingString", "cannot play the written speech, code=%d", error.code);
      files.removeItemAtPath(file);
      return false;
    }
    player = std::move(p);
    playerFile = file;
    player->setDelegate(this);
    // The engine's gain (twice the volume) as the output applies it: at most full scale.
    player->setVolume(std::min(1.0f, 2.0f * volume));
    player->play();
    speak = speaker;
    speakingOutputFilePath.reset();
    return true;
  }

  // Stops the file being played, if any; its speaker hears of the interruption on the next pass, as
  // from the engine.
  void endFilePlayback() {
    if (!player) return;
    player->stop();
    player->setDelegate(nullptr);
    player.reset();
    ns::FileManager::defaultManager().removeItemAtPath(playerFile);
    playerFile.clear();
    if (Speak* stopped = speak) ns::RunLoop::main().post([stopped] { reportInterrupted(stopped); });
  }

  void audioPlayerDidFinishPlaying_successfully(audio::AudioPlayer*, bool) override {
    Speak* speaker = nullptr;
    if (SpeakDelegate* delegate = releasePlayerAndTakeSpeaker(&speaker))
      delegate->speak_succeededWithFile(speaker, std::nullopt);
  }

  void audioPlayerBeginInterruption(audio::AudioPlayer*) override {
    Speak* speaker = nullptr;
    if (SpeakDelegate* delegate = releasePlayerAndTakeSpeaker(&speaker)) delegate->speakInterrupted(speaker);
  }

  // From the player's own callbacks: the player goes on the next pass, its file now.
  SpeakDelegate* releasePlayerAndTakeSpeaker(Speak** speaker) {
    auto done = std::move(player);
    done->setDelegate(nullptr);
    ns::RunLoop::main().post([done] {});
    ns::FileManager::defaultManager().removeItemAtPath(playerFile);
    playerFile.clear();
    std::optional<std::string> path;
    return takeSpeaker(speaker, &path);
  }

  // Forgets the speaker before telling it, so that it may start again or go away from its callback.
  SpeakDelegate* takeSpeaker(Speak** speaker, std::optional<std::string>* path) {
    *speaker = speak;
    *path = speakingOutputFilePath;
    speak = nullptr;
    speakingOutputFilePath.reset();
    if (!*speaker) return nullptr;
    SpeakDelegate* delegate = (*speaker)->delegate();
    (*speaker)->setDelegate(nullptr);
    return delegate;
  }

  bool respondsTo(std::string_view selector) const override {
    return selector == "speechSynthesizer:didFinishSpeaking:" ||
           selector == "speechSynthesizer:didEncounterSyncMessage:";
  }

  void speechSynthesizer_didFinishSpeaking(speech::ZedezovSpeech*, bool finishedSpeaking) override {
    Speak* speaker = nullptr;
    std::optional<std::string> path;
    SpeakDelegate* delegate = takeSpeaker(&speaker, &path);
    if (!delegate) return;
    if (finishedSpeaking) {
      delegate->speak_succeededWithFile(speaker, path);
    } else {
      applog("Speak didFinishSpeaking", "finishedSpeaking=NO");
      delegate->speakInterrupted(speaker);
    }
  }

  void speechSynthesizer_didEncounterSyncMessage(speech::ZedezovSpeech*, const std::string& message) override {
    applog("Speak didEncounterSyncMessage", "%@", message);
    Speak* speaker = nullptr;
    std::optional<std::string> path;
    SpeakDelegate* delegate = takeSpeaker(&speaker, &path);
    if (delegate) delegate->speakFailed(speaker);
  }

  std::shared_ptr<speech::ZedezovSpeech> zedezovSpeech;
  std::string voicesDirectory;
  std::optional<HeldVoicesFolder> heldVoices;
  Speak* speak = nullptr;
  std::optional<std::string> speakingOutputFilePath;
  float volume = 1.0f;
  // Speech written on the fake clock, while it plays.
  std::shared_ptr<audio::AudioPlayer> player;
  std::string playerFile;
};

std::unique_ptr<SpeakGlobals> gSpeakGlobals;

// Unless a later utterance has taken its place.
void reportInterrupted(Speak* stopped) {
  if (!gSpeakGlobals || gSpeakGlobals->speak != stopped) return;
  Speak* speaker = nullptr;
  std::optional<std::string> path;
  if (SpeakDelegate* delegate = gSpeakGlobals->takeSpeaker(&speaker, &path)) delegate->speakInterrupted(speaker);
}

// The voice's own folder: the entry directly below the voices directory that holds its description
// file. Nothing when the file does not lie below the voices directory.
std::optional<std::string> voiceFolderForDescription(const std::string& voicesDirectory, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(voicesDirectory, ec);
  if (ec) return std::nullopt;
  const fs::path file = fs::weakly_canonical(path, ec);
  if (ec) return std::nullopt;
  const fs::path relative = file.lexically_relative(root);
  if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".") return std::nullopt;
  return (root / *relative.begin()).string();
}

}  // namespace

void Speak::classInit() { gSpeakGlobals = std::make_unique<SpeakGlobals>(); }

void Speak::classRelease() { gSpeakGlobals.reset(); }

bool Speak::loaded() { return gSpeakGlobals && gSpeakGlobals->zedezovSpeech; }

void Speak::load() {
  if (gSpeakGlobals) gSpeakGlobals->load();
}

HeldVoicesFolder::HeldVoicesFolder(const std::string& shown) : shown_(shown), folder_(shown, false, false) {}

HeldVoicesFolder::~HeldVoicesFolder() {
  if (folder_.isOpen()) speech::ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{shown_});
}

std::string HeldVoicesFolder::path() const { return folder_.isOpen() ? folder_.path() : shown_; }

std::string HeldVoicesFolder::namedAsShown(std::string text, const std::string& read, const std::string& shown) {
  for (const std::string& spelled : {read, ns::pathThroughDescriptor(read)})
    for (std::size_t at = text.find(spelled); spelled != shown && at != std::string::npos;
         at = text.find(spelled, at + shown.size()))
      text.replace(at, spelled.size(), shown);
  return text;
}

std::string Speak::voicesDirectory() {
  return gSpeakGlobals ? gSpeakGlobals->voicesDirectory : ns::FileManager::documentsDirectory() + "/Voices";
}

void Speak::setVolume(float volume) {
  // The engine divides by 100: full volume is a gain of 2.
  if (!loaded()) return;
  gSpeakGlobals->zedezovSpeech->setVolume(volume * 200.0f);
  gSpeakGlobals->volume = volume;
}

void Speak::setVoiceID(const std::string& voiceID) {
  if (loaded()) gSpeakGlobals->zedezovSpeech->setVoice(voiceID);
}

std::optional<std::string> Speak::voicePath() {
  if (!loaded()) return std::nullopt;
  return gSpeakGlobals->zedezovSpeech->voice();
}

std::optional<std::vector<std::string>> Speak::availableVoiceIDs() {
  if (!loaded()) return std::nullopt;
  speech::ZedezovSpeech::refreshVoiceList();
  return speech::ZedezovSpeech::availableVoices();
}

void Speak::stopSpeaking() {
  if (!loaded()) return;
  gSpeakGlobals->endFilePlayback();
  gSpeakGlobals->zedezovSpeech->stopSpeaking();
}

void Speak::deleteVoices() {
  if (!gSpeakGlobals) return;
  gSpeakGlobals->dropEngine();
  ns::FileManager& files = ns::FileManager::defaultManager();
  const std::string& voices = gSpeakGlobals->voicesDirectory;
  if (files.fileExistsAtPath(voices)) files.removeItemAtPath(voices);
  files.createDirectoryAtPath(voices, false);
  gSpeakGlobals->holdVoices();
  gSpeakGlobals->load();
}

void Speak::deleteVoiceID(const std::string& voiceID) {
  if (!gSpeakGlobals) return;
  const std::optional<ns::Dict> attributes = speech::ZedezovSpeech::attributesForVoice(voiceID);
  std::string description;
  if (attributes) {
    auto it = attributes->find(speech::ZedezovVoiceIdentifier);
    if (it != attributes->end()) description = it->second.stringValue();
  }
  // Only ever below the voices directory, whatever the folders above it are called.
  const std::optional<std::string> folder =
      description.empty() ? std::nullopt : voiceFolderForDescription(gSpeakGlobals->voicesDirectory, description);
  if (!folder) {
    applog("Speak deleteVoiceID", "not in the voices directory, \"%@\"", description);
    return;
  }
  applog("Speak deleteVoiceID", "%@", *folder);
  // Removed from the home's own voices folder as opened now: one exchanged for a link is left alone.
  const ns::HeldFolder voices(gSpeakGlobals->voicesDirectory, false, false);
  if (voices.isOpen())
    ns::FileManager::defaultManager().removeItemAtPath(voices.path() + "/" +
                                                       std::filesystem::path(*folder).filename().string());
  else
    applog("Speak deleteVoiceID", "%@", voices.problem());
  gSpeakGlobals->load();
}

Speak::~Speak() {
  if (gSpeakGlobals && gSpeakGlobals->speak == this) {
    // Nobody is left to hear its end.
    if (gSpeakGlobals->player) {
      gSpeakGlobals->speak = nullptr;
      gSpeakGlobals->endFilePlayback();
    }
    gSpeakGlobals->speak = nullptr;
    gSpeakGlobals->speakingOutputFilePath.reset();
  }
}

bool Speak::startSpeakingString(const std::string& text) {
  return gSpeakGlobals && gSpeakGlobals->startSpeakingString_toFile_speak(text, std::nullopt, this);
}

bool Speak::startSpeakingString_toFile(const std::string& text, const std::string& path) {
  return gSpeakGlobals && gSpeakGlobals->startSpeakingString_toFile_speak(text, path, this);
}

bool Speak::startSpeakingStringToFile(const std::string& text) {
  if (!loaded()) return false;
  return startSpeakingString_toFile(text, FilePathForNumberTmpFileWithFormat("a%d.aiff"));
}

}  // namespace kelvo
