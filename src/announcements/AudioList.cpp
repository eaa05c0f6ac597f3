/*
 * Plays lists of clips and texts through one shared player that exists from classInit to
 * classRelease. AudioList::play rewinds the list, pauses the music if asked and hands the list
 * over; the player's playNextItem then starts one sound and returns. When that sound or speech
 * ends, its delegate callback calls playNextItem again, until the list's index reaches the end.
 * Finished, failed and interrupted lists all go through the player's stop, which tells the list,
 * drops the sound objects and deletes a joined file.
 */
#include "announcements/AudioList.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "announcements/AudioListFiles.h"
#include "announcements/RemoteControl.h"
#include "audio/ExtAudioFile.h"
#include "foundation/Applog.h"
#include "foundation/Audio.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "ns/Bundle.h"
#include "ns/Date.h"
#include "ns/FileManager.h"
#include "ns/HomeFiles.h"
#include "ns/URL.h"

namespace kelvo {

namespace {

// Null before classInit and after classRelease, so the static and per-list functions test it
// before use.
std::unique_ptr<AudioListPlayer> gAudioListPlayer;

std::function<void(const AudioList&)>& playObserver() {
  static std::function<void(const AudioList&)> observer;
  return observer;
}

constexpr std::uint32_t kJoinBufferSize = 65536;

}  // namespace

// ---------------------------------------------------------------- AudioList, class side

void AudioList::classInit() { gAudioListPlayer = std::make_unique<AudioListPlayer>(); }

void AudioList::classRelease() { gAudioListPlayer.reset(); }

// Leaves both music flags at false, so playing this list neither ducks nor pauses the music.
std::shared_ptr<AudioList> AudioList::audioListWithKeepAliveSilence() {
  auto list = std::make_shared<AudioList>();
  list->appendAudioListFileID(8);
  return list;
}

std::shared_ptr<AudioList> AudioList::audioListWithStart() {
  auto list = std::make_shared<AudioList>();
  list->appendAudioListFileID(6);
  // The choice between text and clip is made when the list is built. With text the items play one
  // by one; with two clips of type caf they are joined before playing.
  if (Speak::loaded())
    list->appendAudioListText(LocStr("AnnouncementWordStart"));
  else
    list->appendAudioListFileID(68);
  list->setMusicPlayerLowerVolume(true);
  return list;
}

std::shared_ptr<AudioList> AudioList::audioListWithStop() {
  auto list = std::make_shared<AudioList>();
  list->appendAudioListFileID(7);
  if (Speak::loaded())
    list->appendAudioListText(LocStr("AnnouncementWordStop"));
  else
    list->appendAudioListFileID(69);
  list->setMusicPlayerLowerVolume(true);
  return list;
}

// The player stores the volume for clips it has yet to open, and a clip already open needs it set
// directly. The speech side gets it even when there is no player.
void AudioList::setVolume(float volume) {
  if (gAudioListPlayer) {
    gAudioListPlayer->setVolume(volume);
    if (gAudioListPlayer->audioPlayer()) gAudioListPlayer->audioPlayer()->setVolume(volume);
  }
  Speak::setVolume(volume);
}

bool AudioList::playing() { return AudioListPlayer::playing(); }

void AudioList::stop() {
  if (gAudioListPlayer) gAudioListPlayer->stop();
}

// An empty function switches observing off, because the player tests the observer before calling
// it.
void AudioList::setPlayObserver(std::function<void(const AudioList&)> observer) {
  playObserver() = std::move(observer);
}

namespace {
std::optional<AudioList::WriteFailure>& writeFailure() {
  static std::optional<AudioList::WriteFailure> failure;
  return failure;
}
}  // namespace

void AudioList::noteWriteFailure(const std::string& given, int error) {
  // A scratch file made in the held tmp/ is said by that folder's own path.
  const std::string path = ns::pathThroughDescriptor(given);
  applog("AudioList", "%@ could not be written: %s", path, std::strerror(error));
  // Later failures are logged but don't replace the first one, until takeWriteFailure empties the
  // slot.
  if (!writeFailure()) writeFailure() = WriteFailure{path, error};
}

std::optional<AudioList::WriteFailure> AudioList::takeWriteFailure() { return std::exchange(writeFailure(), {}); }

// ---------------------------------------------------------------- AudioList, per list

AudioList::~AudioList() = default;

void AudioList::appendAudioListFileID(std::int32_t fileID) {
  // The number indexes a fixed table, so the range is tested first. A rejected clip is left out
  // and the rest of the list stays playable.
  if (fileID < 0 || fileID >= kAudioListFileCount) {
    applog("AudioList appendAudioListFileID", "no clip %d", fileID);
    return;
  }
  const std::string name = kAudioListFileNames[fileID];
  // Splits at the last dot, as the bundle wants name and type apart: "one.caf" becomes "one" and
  // "caf".
  const auto dot = name.rfind('.');
  const auto path = ns::Bundle::main().pathForResource_ofType(name.substr(0, dot), name.substr(dot + 1));
  if (!path) {
    applog("AudioList appendAudioListFileID", "no path for %@", name);
    return;
  }
  appendAudioListFilePath(*path);
}

void AudioList::appendAudioListFilePath(const std::string& path) {
  items_.push_back(AudioListItem{path, std::nullopt});
  // The map serves as a set of the types present. Its size tells playNextItem whether the clips
  // are all of one type.
  fileTypeDict_[FileTypeFromFilePath(path)] = true;
}

void AudioList::appendAudioListText(const std::string& text) {
  items_.push_back(AudioListItem{std::nullopt, text});
  // One text, even an empty one, rules out joining for the whole list.
  hasText_ = true;
}

// The pointer refers into items_, so a later append can invalidate it.
const AudioListItem* AudioList::nextItem() {
  if (endOfList()) return nullptr;
  return &items_[index_++];
}

// The list must be owned by a shared_ptr, because shared_from_this hands the player a share in it.
// Rewinding lets the same list be played again.
void AudioList::play() {
  rewind();
  musicPlayerWasPlaying_ = false;
  if (musicPlayerPause_ && RemoteControl::musicPlayerIsPlaying()) {
    RemoteControl::musicPlayerPause();
    // Remembered so that didFinishPlaying resumes only music that this list paused, and not music
    // that was already silent.
    musicPlayerWasPlaying_ = true;
  }
  if (gAudioListPlayer) gAudioListPlayer->play(shared_from_this());
}

void AudioList::stop_inst() {
  if (gAudioListPlayer) gAudioListPlayer->stop(this);
}

void AudioList::didFinishPlaying() {
  if (musicPlayerLowerVolume_) Audio::deactivateAudioSession();
  if (musicPlayerPause_ && musicPlayerWasPlaying_) {
    musicPlayerWasPlaying_ = false;
    RemoteControl::musicPlayerPlay();
  }
  if (delegate_) {
    // The delegate is called later, not from here, since this runs in the middle of the player's
    // stop: a new list started at once would be wiped by the rest of it. The delegate is tested
    // again then, as it may have been cleared meanwhile.
    perform_.after(0, "audioListDidFinishPlaying", [this] {
      if (delegate_) delegate_->audioListDidFinishPlaying(this);
    });
  }
}

std::vector<std::string> AudioList::itemNames() const {
  std::vector<std::string> names;
  for (const AudioListItem& item : items_) {
    if (item.filePath) {
      std::string name = FileNameFromFilePath(*item.filePath);
      names.push_back(name.substr(0, name.rfind('.')));
    } else {
      names.push_back("\"" + item.text.value_or("") + "\"");
    }
  }
  return names;
}

// ---------------------------------------------------------------- AudioListPlayer

AudioListPlayer::~AudioListPlayer() {
  if (audioPlayer_) audioPlayer_->setDelegate(nullptr);
  if (speak_) speak_->setDelegate(nullptr);
  if (removeAudioFile_ && audioFilePath_) ns::FileManager::defaultManager().removeItemAtPath(*audioFilePath_);
}

AudioListPlayer* AudioListPlayer::shared() { return gAudioListPlayer.get(); }

bool AudioListPlayer::playing() { return gAudioListPlayer && gAudioListPlayer->playing_; }

void AudioListPlayer::play(std::shared_ptr<AudioList> audioList) {
  if (!audioList) {
    applog("AudioListPlayer play", "nil audioList");
    return;
  }
  // Any list in progress ends first, also one still waiting for its first item
  // or speaking, so its delegate always hears of its end.
  if (audioList_ || audioPlayer_) stop();
  audioList_ = std::move(audioList);
  playing_ = true;
  // The observer hears of the list before any wait and before the first sound.
  if (playObserver()) playObserver()(*audioList_);
  double delay = 0;
  if (const std::optional<ns::Date> changed = RemoteControl::playbackStateChangeTime()) {
    // Lets the music player settle for one second after its last state change. A change 0.3 s ago
    // gives a wait of 0.7 s; one 2 s ago gives -1, which becomes 0 and starts playback within this
    // call.
    delay = 1.0 - ns::Date::date().timeIntervalSinceDate(*changed);
    if (delay < 0) delay = 0;
  }
  if (delay > 0)
    perform_.after(delay, "playNextItem", [this] { playNextItem(); });
  else
    playNextItem();
}

void AudioListPlayer::playNextItem() {
  for (;;) {
    // This test must come before the path is cleared below. After a joined file has played, the
    // index is at the end, and stop still needs the path to delete the file.
    if (!audioList_ || audioList_->endOfList()) {
      stop();
      return;
    }
    audioFilePath_.reset();
    const auto& types = audioList_->fileTypeDict();
    // Joining takes every item from the list at once. With three caf clips the index goes from 0
    // to 3, so the callback after the joined file finds the end and stops.
    if (!audioList_->hasText() && audioList_->count() > 1 && types.size() == 1 && types.begin()->first == "caf") {
      audioFilePath_ = concatenateCAFFiles();
      if (!audioFilePath_) {
        applog("AudioListPlayer playNextItem", "failed to concatenate CAF files");
        stop();
        return;
      }
      removeAudioFile_ = true;
    } else {
      const AudioListItem* item = audioList_->nextItem();
      if (item->filePath) {
        audioFilePath_ = item->filePath;
        removeAudioFile_ = false;
      } else {
        Audio::activateAudioSessionAndDuck(audioList_->musicPlayerLowerVolume());
        if (Speak::loaded()) {
          // The old speech object is detached first, so a late callback from it can't advance the
          // list a second time.
          if (speak_) speak_->setDelegate(nullptr);
          speak_ = std::make_unique<Speak>();
          speak_->setDelegate(this);
          if (speak_->startSpeakingString(item->text.value_or(""))) return;
          applog("AudioListPlayer playNextItem", "failed to startSpeakingString");
        } else {
          applog("AudioListPlayer playNextItem", "speak not enabled");
        }
        // A text that can't be spoken is skipped and the loop tries the next item, whereas a clip
        // that can't be opened ends the whole list.
        continue;
      }
    }
    Audio::activateAudioSessionAndDuck(audioList_->musicPlayerLowerVolume());
    if (audioPlayer_) {
      audioPlayer_->stop();
      audioPlayer_->setDelegate(nullptr);
      audioPlayer_.reset();
    }
    ns::Error error;
    error.code = 0;
    audioPlayer_ = audio::AudioPlayer::initWithContentsOfURL_error(ns::URL::fileURLWithPath(*audioFilePath_), &error);
    if (audioPlayer_) {
      audioPlayer_->setDelegate(this);
      audioPlayer_->setVolume(volume_);
      audioPlayer_->play();
      return;
    }
    // A failed open may or may not fill in the error; an empty domain means there are no details
    // to log.
    if (!error.domain.empty()) {
      applog("AudioListPlayer playNextItem",
             "[[AVAudioPlayer alloc] init] failed, code=%d, domain=\"%@\", description=\"%@\"", error.code,
             error.domain, error.localizedDescription);
    } else {
      applog("AudioListPlayer playNextItem", "[[AVAudioPlayer alloc] init] returned nil");
    }
    stop();
    return;
  }
}

// Reads from the list's current index to its end. The first clip supplies the format and causes
// the output file to be created; with no item left the result is nothing.
std::optional<std::string> AudioListPlayer::concatenateCAFFiles() {
  const char* tag = "AudioListPlayer concatenateCAFFiles";
  std::vector<std::uint8_t> buffer(kJoinBufferSize);
  std::unique_ptr<audio::ExtAudioFile> output;
  std::optional<std::string> outputPath;
  audio::AudioStreamBasicDescription format;
  audio::AudioBufferList bufferList;
  bool failed = false;
  bool first = true;
  while (!failed) {
    const AudioListItem* item = audioList_->nextItem();
    if (!item) break;
    const std::string path = item->filePath.value_or("");
    std::unique_ptr<audio::ExtAudioFile> input;
    std::int32_t err = audio::ExtAudioFile::openURL(path, &input);
    if (err) {
      applog(tag, "failed to open %@, err=%d", FileNameFromFilePath(path), err);
      failed = true;
      break;
    }
    if (first) {
      first = false;
      format = audio::AudioStreamBasicDescription{};
      std::uint32_t size = sizeof format;
      err = input->getProperty(audio::kExtAudioFileProperty_FileDataFormat, &size, &format);
      if (err) {
        applog(tag, "failed to get data format for %@, err=%d", FileNameFromFilePath(path), err);
        failed = true;
        break;
      }
      bufferList.mNumberBuffers = 1;
      bufferList.mBuffers[0].mNumberChannels = format.mChannelsPerFrame;
      bufferList.mBuffers[0].mDataByteSize = kJoinBufferSize;
      // The buffer list only borrows the vector's memory, so the vector must keep its size and
      // outlive all reads and writes.
      bufferList.mBuffers[0].mData = buffer.data();
      outputPath = FilePathForNumberTmpFileWithFormat("a%d.caf");
      err = audio::ExtAudioFile::createWithURL(*outputPath, audio::kAudioFileCAFType, format, nullptr,
                                               audio::kAudioFileFlags_EraseFile, &output);
      if (err) {
        applog(tag, "failed to open output file, err=%d", err);
        failed = true;
        break;
      }
    }
    for (;;) {
      // As many whole frames as fit the buffer: 4 bytes per frame give 16384. A format with 0
      // bytes per frame would divide by zero, so it gets the largest count and the byte size stays
      // as the limit.
      std::uint32_t frames = format.mBytesPerFrame ? kJoinBufferSize / format.mBytesPerFrame : 2147483647u;
      // Set again on each pass, so that a smaller size left by the previous read can't cut this
      // one short.
      bufferList.mBuffers[0].mDataByteSize = kJoinBufferSize;
      if (input->read(&frames, &bufferList)) {
        applog(tag, "failed to read file %@", FileNameFromFilePath(path));
        failed = true;
        break;
      }
      if (frames == 0) break;
      // Clips are copied as stored: every clip of a list must have the first one's format.
      audio::AudioStreamBasicDescription f;
      std::uint32_t size = sizeof f;
      input->getProperty(audio::kExtAudioFileProperty_FileDataFormat, &size, &f);
      err = f.mBytesPerFrame != format.mBytesPerFrame || f.mSampleRate != format.mSampleRate ||
                    f.mFormatFlags != format.mFormatFlags
                ? audio::kAudioFileUnsupportedDataFormatError
                : output->write(frames, &bufferList);
      // A format mismatch also sets err but is no write failure, so the file's own error is asked
      // before anything is noted.
      if (err && output->writeError() != 0) AudioList::noteWriteFailure(*outputPath, output->writeError());
      if (err) {
        applog(tag, "failed to write output file, file=%@, err=%d", FileNameFromFilePath(path), err);
        failed = true;
        break;
      }
    }
    input->dispose();
  }
  // Closing can fail too, and then the joined file can't be used. An error from the loop has
  // already been noted, hence the test of failed.
  if (output && output->dispose()) {
    if (!failed && output->writeError() != 0) AudioList::noteWriteFailure(*outputPath, output->writeError());
    failed = true;
  }
  output.reset();
  if (failed) {
    // The path is set before the file is created, so this also covers a file whose creation failed
    // partway.
    if (outputPath) ns::FileManager::defaultManager().removeItemAtPath(*outputPath);
    return std::nullopt;
  }
  return outputPath;
}

// Can be called when nothing plays. Cancelling comes first, so that a list stopped during its
// initial wait doesn't start afterwards.
void AudioListPlayer::stop() {
  perform_.cancel("playNextItem");
  // This local share keeps the list alive to the end of the function, even after audioList_ is
  // cleared.
  std::shared_ptr<AudioList> list = audioList_;
  if (list) list->didFinishPlaying();
  if (audioPlayer_) {
    audioPlayer_->stop();
    audioPlayer_->setDelegate(nullptr);
    audioPlayer_.reset();
  }
  Speak::stopSpeaking();
  if (speak_) {
    speak_->setDelegate(nullptr);
    speak_.reset();
  }
  // Only joined files carry this flag. Clips from the resources or from a caller's path must stay
  // on disk.
  if (removeAudioFile_) {
    if (audioFilePath_) ns::FileManager::defaultManager().removeItemAtPath(*audioFilePath_);
    removeAudioFile_ = false;
  }
  audioFilePath_.reset();
  audioList_.reset();
  playing_ = false;
}

// A list that has been replaced by another can't stop its successor this way.
void AudioListPlayer::stop(AudioList* audioList) {
  if (audioList && audioList_.get() == audioList) stop();
}

// The success flag is ignored: the list moves on either way. Decode errors, interruptions and
// failed speech end the whole list instead.
void AudioListPlayer::audioPlayerDidFinishPlaying_successfully(audio::AudioPlayer*, bool) { playNextItem(); }
void AudioListPlayer::audioPlayerDecodeErrorDidOccur_error(audio::AudioPlayer*, const ns::Error*) { stop(); }
void AudioListPlayer::audioPlayerBeginInterruption(audio::AudioPlayer*) { stop(); }
void AudioListPlayer::speak_succeededWithFile(Speak*, const std::optional<std::string>&) { playNextItem(); }
void AudioListPlayer::speakInterrupted(Speak*) { stop(); }
void AudioListPlayer::speakFailed(Speak*) { stop(); }

}  // namespace kelvo
