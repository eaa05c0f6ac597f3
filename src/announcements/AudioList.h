#pragma once
// AudioList: an ordered list of recorded clips and texts to say, played by the
// one process-wide AudioListPlayer, item after item; a list of several clips of
// one type ("caf") and no text is first joined into one temporary file so the
// words follow without gaps. While a list plays, the music player is paused
// (and resumed after) or ducked, as the list asks. The list's delegate hears
// its end on the next run-loop pass; it is not retained. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "announcements/Speak.h"
#include "audio/AudioPlayer.h"
#include "ns/PerformQueue.h"

namespace kelvo {

class AudioList;

class AudioListDelegate {
 public:
  virtual ~AudioListDelegate() = default;
  virtual void audioListDidFinishPlaying(AudioList* audioList) = 0;
};

struct AudioListItem {
  std::optional<std::string> filePath;
  std::optional<std::string> text;
};

class AudioList : public std::enable_shared_from_this<AudioList> {
 public:
  // ---- class side ----
  static void classInit();
  static void classRelease();
  static std::shared_ptr<AudioList> audioListWithKeepAliveSilence();
  // The remote's confirmations: an intro and the start or stop word, ducking the music.
  static std::shared_ptr<AudioList> audioListWithStart();
  static std::shared_ptr<AudioList> audioListWithStop();
  // 0.0 to 1.0, for the player, its current clip and the speech front.
  static void setVolume(float volume);
  static bool playing();
  // Stops the player, whatever list it plays.
  static void stop();

  // For hosts that show what is said: called with each list as the player starts it.
  static void setPlayObserver(std::function<void(const AudioList&)> observer);
  // A file on the way to what is played (speech written to a clip, clips joined) that could not be written,
  // which the player goes past: its path and errno, kept for the host until it takes them (the first since).
  struct WriteFailure {
    std::string path;
    int error = 0;
  };
  static void noteWriteFailure(const std::string& path, int error);
  static std::optional<WriteFailure> takeWriteFailure();

  // ---- per list ----
  AudioList() = default;
  ~AudioList();
  AudioList(const AudioList&) = delete;
  AudioList& operator=(const AudioList&) = delete;

  // The clip of that number from the resources; nothing (logged) when it is missing.
  void appendAudioListFileID(std::int32_t fileID);
  void appendAudioListFilePath(const std::string& path);
  void appendAudioListText(const std::string& text);
  std::size_t count() const { return items_.size(); }
  bool endOfList() const { return index_ >= items_.size(); }
  void rewind() { index_ = 0; }
  // Nothing at the end; otherwise the item at the index, which then advances.
  const AudioListItem* nextItem();
  void play();
  // Stops the player only while it plays this list.
  void stop_inst();
  // Called by the player when the list stops.
  void didFinishPlaying();

  const std::vector<AudioListItem>& items() const { return items_; }
  std::size_t index() const { return index_; }
  bool hasText() const { return hasText_; }
  const std::map<std::string, bool>& fileTypeDict() const { return fileTypeDict_; }
  bool musicPlayerPause() const { return musicPlayerPause_; }
  void setMusicPlayerPause(bool v) { musicPlayerPause_ = v; }
  bool musicPlayerLowerVolume() const { return musicPlayerLowerVolume_; }
  void setMusicPlayerLowerVolume(bool v) { musicPlayerLowerVolume_ = v; }
  bool musicPlayerWasPlaying() const { return musicPlayerWasPlaying_; }
  AudioListDelegate* delegate() const { return delegate_; }
  void setDelegate(AudioListDelegate* d) { delegate_ = d; }

  // The items as said: clip names without their type, texts in quotation marks.
  std::vector<std::string> itemNames() const;

 private:
  std::vector<AudioListItem> items_;
  std::size_t index_ = 0;
  bool hasText_ = false;
  std::map<std::string, bool> fileTypeDict_;
  bool musicPlayerPause_ = false;
  bool musicPlayerLowerVolume_ = false;
  bool musicPlayerWasPlaying_ = false;
  AudioListDelegate* delegate_ = nullptr;
  ns::PerformQueue perform_;
};

class AudioListPlayer : public audio::AudioPlayerDelegate, public SpeakDelegate {
 public:
  AudioListPlayer() = default;
  ~AudioListPlayer() override;

  static AudioListPlayer* shared();
  static bool playing();

  void play(std::shared_ptr<AudioList> audioList);
  void stop();
  void stop(AudioList* audioList);
  void playNextItem();
  // Joins the list's remaining clips into one new CAF file; its path, or nothing on failure.
  std::optional<std::string> concatenateCAFFiles();

  void audioPlayerDidFinishPlaying_successfully(audio::AudioPlayer*, bool) override;
  void audioPlayerDecodeErrorDidOccur_error(audio::AudioPlayer*, const ns::Error*) override;
  void audioPlayerBeginInterruption(audio::AudioPlayer*) override;
  void speak_succeededWithFile(Speak*, const std::optional<std::string>&) override;
  void speakInterrupted(Speak*) override;
  void speakFailed(Speak*) override;

  std::shared_ptr<AudioList> audioList() const { return audioList_; }
  audio::AudioPlayer* audioPlayer() const { return audioPlayer_.get(); }
  bool playing_inst() const { return playing_; }
  float volume() const { return volume_; }
  void setVolume(float v) { volume_ = v; }
  const std::optional<std::string>& audioFilePath() const { return audioFilePath_; }

 private:
  std::shared_ptr<AudioList> audioList_;
  std::shared_ptr<audio::AudioPlayer> audioPlayer_;
  std::unique_ptr<Speak> speak_;
  bool playing_ = false;
  float volume_ = 1.0f;
  std::optional<std::string> audioFilePath_;
  bool removeAudioFile_ = false;
  ns::PerformQueue perform_;
};

}  // namespace kelvo
