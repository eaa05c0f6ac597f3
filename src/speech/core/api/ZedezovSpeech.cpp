/*
 * Drives one speech engine per object: it finds voices on disk, turns UTF-8 text into bytes of the
 * voice's code page, starts speaking or writing to a file, and passes the engine's events to a
 * delegate. Events arrive on the engine's threads, wait in the private state's queues and are
 * taken out by notices posted to the main run loop. Speaking needs an open voice; without one the
 * speaking calls return false. The callback, its context and the event flags belong to the engine,
 * so they must be set again when the engine is replaced or has been lent another callback.
 */
#include "core/api/ZedezovSpeech.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "core/api/MySingletonClass.h"
#include "core/api/ZedTTSpriv.h"
#include "core/api/ZedezovAudioFile.h"
#include "core/front/ZedTTS.h"
#include "core/front/ZedTTS_voiceInfo.h"
#include "core/zedile/ZEDILE.h"
#include "ns/Bundle.h"
#include "ns/FileManager.h"
#include "ns/Log.h"
#include "ns/RegularFile.h"
#include "ns/RunLoop.h"
#include "ns/Thread.h"

namespace speech {

namespace {

// The voice directories and the voice dictionary (name to ".ini" path), made on first use.
struct VoiceRegistry {
  // Guards the fields below. It is not held while the disk is scanned.
  std::mutex lock;
  // nullopt stands for the main bundle's resource folder.
  std::optional<std::vector<std::string>> directories;
  // nullopt means that a scan is still due; an empty map means that a scan found no voice.
  std::optional<std::map<std::string, std::string>> voices;
  // Why each voice found was passed over, as said to the user.
  std::vector<std::string> passedOver;
};

VoiceRegistry& registry() {
  static VoiceRegistry* r = new VoiceRegistry();  // lives as long as the process
  return *r;
}

std::map<std::string, std::string> scanVoices(const std::vector<std::string>& directories,
                                              std::vector<std::string>* passedOver) {
  std::map<std::string, std::string> voices;
  const auto passOver = [passedOver](const std::string& why) {
    ns::Log("ZedezovSpeech: a voice is passed over: %@", why);
    passedOver->push_back(why);
  };
  // Directories are taken in the order given, so for a name found in several of them the last
  // directory wins.
  for (const std::string& dir : directories) {
    std::error_code ec;
    std::vector<std::string> relative;
    // With the error_code forms an unreadable directory does not throw: the walk of this directory
    // ends at the first error in opening or advancing, and the lists found until then still count.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::string ext = it->path().extension().string();
      // The unsigned char parameter matters: tolower is undefined for negative values, which a
      // plain char may give for bytes above 127.
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      if (ext != ".ini" || it->is_directory(ec)) continue;
      // A list that is no regular file (a FIFO would be waited on) is said, not taken for no voice.
      if (!it->is_regular_file(ec)) {
        passOver(ns::readProblem(it->path().string()));
        continue;
      }
      relative.push_back(std::filesystem::relative(it->path(), dir, ec).string());
    }
    // A later voice of the same name replaces an earlier one: make "later" the same on every machine.
    std::sort(relative.begin(), relative.end());
    for (const std::string& rel : relative) {
      const std::string path = ns::format("%@/%@", dir, rel);
      ZedTTS_VoiceInfo info;
      if (ZedTTS_GetVoiceInfo(path.c_str(), &info) == 0)
        voices[info.szName] = path;
      else if (std::string why = ns::readProblem(ZedTTS_InfPath(path.c_str())); !why.empty())
        passOver(why);
    }
  }
  return voices;
}

// The ".ini" path of a voice name, building the dictionary when needed; "" when unknown.
std::string iniPathForVoice(const std::string& name) {
  // Must come before the lock: availableVoices takes the same mutex, which is not recursive, so
  // calling it with the lock held would deadlock.
  ZedezovSpeech::availableVoices();
  VoiceRegistry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  // setVoicesDirectoryArray may have dropped the dictionary between the two locks.
  if (!r.voices) return {};
  auto it = r.voices->find(name);
  return it == r.voices->end() ? std::string() : it->second;
}

// "a/b/c.ini" gives "a/b"; a path without a slash, the empty one included, gives ".".
std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

// ---- Voices ----

void ZedezovSpeech::setVoicesDirectoryArray(const std::optional<std::vector<std::string>>& directories) {
  VoiceRegistry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.directories = directories;
  // The next availableVoices then scans the new directories.
  r.voices.reset();
}

void ZedezovSpeech::refreshVoiceList() {
  VoiceRegistry& r = registry();
  std::vector<std::string> directories;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    // Copied out so that the scan, which reads the disk, runs without the lock.
    directories = r.directories ? *r.directories : std::vector<std::string>{ns::Bundle::main().resourcePath()};
  }
  std::vector<std::string> passedOver;
  auto voices = scanVoices(directories, &passedOver);
  std::lock_guard<std::mutex> hold(r.lock);
  r.voices = std::move(voices);
  r.passedOver = std::move(passedOver);
}

std::vector<std::string> ZedezovSpeech::availableVoices() {
  VoiceRegistry& r = registry();
  bool built;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    built = r.voices.has_value();
  }
  // refreshVoiceList takes the lock itself, so the check above has to release it first.
  if (!built) refreshVoiceList();
  std::lock_guard<std::mutex> hold(r.lock);
  std::vector<std::string> names;
  if (r.voices) {
    // The map is ordered by key, so the names come out sorted.
    for (const auto& entry : *r.voices) names.push_back(entry.first);
  }
  return names;
}

std::vector<std::string> ZedezovSpeech::passedOverVoices() {
  // The scan is what fills the reasons, so it has to have run before they are read.
  availableVoices();
  VoiceRegistry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  return r.passedOver;
}

// Gives nullopt only for an unknown voice or one whose description cannot be read. A missing
// region, locale or demo text just leaves its key out.
std::optional<ns::Dict> ZedezovSpeech::attributesForVoice(const std::string& name) {
  const std::string ini = iniPathForVoice(name);
  if (ini.empty()) return std::nullopt;
  ZedTTS_VoiceInfo info;
  ZedTTS_InstanceInfo instance;
  if (ZedTTS_GetVoiceInfo(ini.c_str(), &info) != 0 || ZedTTS_GetVoiceInfoEx(ini.c_str(), &instance) != 0) {
    return std::nullopt;
  }
  ns::Dict attributes;
  attributes[ZedezovVoiceIdentifier] = ini;
  attributes[ZedezovVoiceName] = std::string(info.szSpeaker);
  attributes[ZedezovVoiceAge] = info.Age;
  attributes[ZedezovVoiceGender] = info.Gender == 1   ? ZedezovVoiceGenderFemale
                                   : info.Gender == 2 ? ZedezovVoiceGenderMale
                                                      : ZedezovVoiceGenderNeuter;
  std::string value;
  // Voices stored before the description named the key "MacRegionCode" carry only "RegionCode".
  if (ZedTTS_GetVoiceValue(ini.c_str(), "MacRegionCode", &value) == 0 ||
      ZedTTS_GetVoiceValue(ini.c_str(), "RegionCode", &value) == 0) {
    attributes[ZedezovVoiceLanguage] = std::atoi(value.c_str());
  }
  if (ZedTTS_GetVoiceValue(ini.c_str(), "ISOCode", &value) == 0) {
    // "en-US" becomes "en_US".
    std::replace(value.begin(), value.end(), '-', '_');
    attributes[ZedezovVoiceLocaleIdentifier] = value;
  }
  const ns::StringEncoding encoding = GetStringEncoding(static_cast<std::int32_t>(instance.m_dwCodePage));
  attributes[ZedezovVoiceStringEncoding] = static_cast<int>(encoding);
  attributes[ZedezovVoiceVersionString] = std::string(info.szVersion);

  const std::string folder = folderOf(ini);
  ns::Error error;
  bool isDirectory = false;
  if (!ns::FileManager::defaultManager().fileExistsAtPath(folder, &isDirectory) || !isDirectory) {
    ns::Log("Error reading file at %@", folder);
    return attributes;
  }
  std::vector<std::string> files = ns::FileManager::defaultManager().contentsOfDirectoryAtPath(folder, &error);
  // Sorting makes the choice of demo text the same on every machine: the first file by name that
  // passes the ".txt" test. If that one cannot be read or converted the search ends there, and the
  // key stays unset.
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    std::string lower = file;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find(".txt") == std::string::npos) continue;
    const std::string path = folder + "/" + file;
    auto bytes = ns::FileManager::defaultManager().contentsAtPath(path);
    if (!bytes) {
      ns::Log("Error reading file at %@\n%@", path, "the file cannot be read");
      break;
    }
    auto text = ns::convertToUTF8(std::string(bytes->begin(), bytes->end()), encoding);
    if (!text) {
      ns::Log("Error reading file at %@\n%@", path, "the text is not in the voice's encoding");
      break;
    }
    attributes[ZedezovVoiceDemoText] = *text;
    break;
  }
  return attributes;
}

// Asks the synthesizers registered in this process, not other applications, and stops at the first
// that speaks.
bool ZedezovSpeech::isAnyApplicationSpeaking() {
  for (ZedezovSpeech* s : MySingletonClass::sharedInstance().ZedezovSpeechInstances()) {
    if (s->isSpeaking()) return true;
  }
  return false;
}

ns::StringEncoding ZedezovSpeech::GetStringEncoding(std::int32_t codePage) {
  switch (codePage) {
    case 1250: return ns::StringEncoding::WindowsCP1250;
    case 1251: return ns::StringEncoding::WindowsCP1251;
    case 1252: return ns::StringEncoding::WindowsCP1252;
    case 1253: return ns::StringEncoding::WindowsCP1253;
    case 1254: return ns::StringEncoding::WindowsCP1254;
    case 1256: return ns::StringEncoding::WindowsCP1256;
    // For a page not listed here, text is converted as ASCII.
    default: return ns::StringEncoding::ASCII;
  }
}

void ZedezovSpeech::aThreadMethod(const ns::Value&) {}

// ---- Making and ending ----

namespace {

// The engine's events, on its worker or audio output thread. Those the delegate hears of are queued in
// the private state and taken on the main thread; the posted work keeps the synthesizer alive until it
// has run. A synthesizer already going away (its destructor joins these threads) posts nothing.
void MySpeechCallback(void* context, std::int32_t type, std::int32_t a, std::int32_t b, const void* data,
                      std::int32_t codePage) {
  // The context is the pointer that setCallBack hands to the engine.
  auto* speech = static_cast<ZedezovSpeech*>(context);
  if (!speech) return;
  ZedTTSpriv* priv = speech->privateVars();
  auto post = [speech](void (ZedezovSpeech::*notify)()) {
    std::shared_ptr<ZedezovSpeech> self = speech->weak_from_this().lock();
    if (!self) return;
    ns::RunLoop::main().post([self = std::move(self), notify] { ((*self).*notify)(); });
  };
  const auto range = [a, b] {
    // a and b are the start and end of the range: 4 and 9 give location 4 and length 5. A negative
    // start counts as 0, and an end before the start gives an empty range, so the unsigned fields
    // cannot wrap around.
    return ns::Range{static_cast<std::size_t>(std::max(a, 0)), static_cast<std::size_t>(std::max(b - a, 0))};
  };
  const ns::StringEncoding encoding = ZedezovSpeech::GetStringEncoding(codePage);
  switch (type) {
    case 0:
      // A file that could not take every sample is a failed writing, whatever the engine reports.
      if (!priv->FileWrittenWhole()) {
        ns::Log("ZedezovSpeech: the speech could not be written to its file whole");
        a = 0;
      }
      // Stored before the notice is posted, because notifySpeechDoneObject reads it on the main
      // thread.
      priv->SetSucces(a != 0);
      post(&ZedezovSpeech::notifySpeechDoneObject);
      priv->CleanText();
      break;
    case 1:
      // Queued before the notice is posted: the other way round, the main thread could find the
      // queue empty and the word would be told late or not at all. The phoneme and tag events keep
      // the same order.
      priv->PushWordPosition_toString_encoding(range(), static_cast<const char*>(data), encoding);
      post(&ZedezovSpeech::notifySpeakWordObject);
      break;
    case 2:
      priv->PushPhonemeUnit(a);
      post(&ZedezovSpeech::notifySpeakPhoneme);
      break;
    // Stored right here on the engine's thread, with no notice posted. a is the size in bytes; b
    // counts only in the call that ends the file and tells whether the speech is whole.
    case 3: priv->PushFileData_size(data, a, b != 0); break;
    case 4:
      priv->PushTagPosition_toString_encoding(range(), static_cast<const char*>(data), encoding);
      post(&ZedezovSpeech::notifySyncObject);
      break;
    default: break;
  }
}

}  // namespace

void ZedezovSpeech::EngineCloser::operator()(ZEDTTS* engine) const { ZedTTS_Close(engine); }

ZedezovSpeech::ZedezovSpeech() : privateZedezovSpeechVars_(std::make_unique<ZedTTSpriv>()) {}

// Only an empty name gives nullptr. A voice that cannot be opened still yields a synthesizer: the
// error is recorded in it and its speaking calls return false.
std::shared_ptr<ZedezovSpeech> ZedezovSpeech::initWithVoice_license(const std::string& voiceName, const ns::Value&) {
  if (voiceName.empty()) return nullptr;
  availableVoices();
  ns::Thread::detachNewThread(
      [] {
        static const ns::Value* const none = new ns::Value();
        aThreadMethod(*none);
      },
      "aThreadMethod");
  std::shared_ptr<ZedezovSpeech> speech(new ZedezovSpeech());
  speech->openVoice(voiceName);
  speech->setDefaultParam();
  // The registry holds a bare pointer, which the destructor takes out again.
  MySingletonClass::sharedInstance().addInstance(speech.get());
  return speech;
}

ZedezovSpeech::~ZedezovSpeech() {
  stopSpeaking();
  // Closed here rather than with the members, so that the engine's threads have ended while the
  // private state their callbacks write to still exists.
  lpZedTTS_.reset();
  MySingletonClass::sharedInstance().removeInstance(this);
}

bool ZedezovSpeech::openVoice(const std::string& voiceName) {
  const std::string ini = iniPathForVoice(voiceName);
  // Set even when the name is unknown: the empty path is what makes the speaking calls return
  // false.
  privateZedezovSpeechVars_->currentVoice = ini;
  lpZedTTS_.reset(ZedTTS_Create(folderOf(ini).c_str()));
  if (!lpZedTTS_) {
    // There is no engine to ask for details, so the error is recorded with synth and nlp codes of
    // 0.
    CheckError(-1);
    return false;
  }
  const int r = ZedTTS_Open(lpZedTTS_.get(), ini.c_str());
  if (r != 0) {
    // Has to come before the engine is dropped, because CheckError asks it for the detailed codes.
    CheckError(r);
    // An engine without its voice speaks nothing: without it every call answers NO.
    lpZedTTS_.reset();
    return false;
  }
  return true;
}

// ---- Speaking ----

bool ZedezovSpeech::startSpeakingString(const std::string& text) {
  if (text.empty() || privateZedezovSpeechVars_->currentVoice.empty() || !lpZedTTS_) return false;
  const TTSText converted = ConvertStringToTTSencodingWithPlaces(text);
  // Recorded before the engine starts: it may report the first word from its own thread before
  // ZedTTS_Speak returns, and the word's range can be mapped only when the text is known.
  privateZedezovSpeechVars_->AddSpokenText(converted.bytes, text, converted.places, false);
  privateZedezovSpeechVars_->TTSmode = 1;
  // Lets go of the file of an earlier write, so that the end event takes the engine's result as it
  // is and lastFileError does not ask an old file.
  privateZedezovSpeechVars_->setAudioFile(nullptr);
  const int r = ZedTTS_Speak(lpZedTTS_.get(), converted.bytes.c_str(), ZEDTTS_OWN_THREAD);
  CheckError(r);
  return r == 0;
}

int ZedezovSpeech::lastFileError() const {
  // A failure noted by this object comes first. Otherwise the file still attached is asked, which
  // covers a write that goes on after startSpeakingString_toURL has returned.
  return lastFileError_ != 0 ? lastFileError_ : privateZedezovSpeechVars_->FileError();
}

// True means that the engine took the text, not that the file is complete. The file stays attached
// after the return, and the end event closes it and tells the delegate the result.
bool ZedezovSpeech::startSpeakingString_toURL(const std::string& text, const std::string& url) {
  lastFileError_ = 0;
  if (text.empty() || privateZedezovSpeechVars_->currentVoice.empty() || !lpZedTTS_) return false;
  const TTSText converted = ConvertStringToTTSencodingWithPlaces(text);
  // Earlier speech is stopped before the new file is attached, since samples go to whichever file
  // is attached when they arrive.
  stopSpeaking();
  std::intptr_t rate = 0;
  // The file's format needs a rate above 0: when the setting cannot be read or is not positive,
  // the engine's sampleRate field is used.
  if (ZedTTS_GetSettings(lpZedTTS_.get(), 1, &rate) != 0 || rate <= 0) rate = lpZedTTS_->sampleRate;
  setCallBack();
  // Cleared so that a value left by some earlier call is not reported as the reason; if it is
  // still 0 after a failure, EIO stands in.
  errno = 0;
  auto file = ZedezovAudioFile::initWithURL_frequency(url, static_cast<double>(rate));
  if (!file) {
    lastFileError_ = errno != 0 ? errno : EIO;
    ns::Log("ZedezovSpeech: cannot write %@: %s", url, std::strerror(lastFileError_));
    return false;
  }
  // Attached before ZedTTS_Write, because samples that arrive with no file attached are dropped.
  privateZedezovSpeechVars_->setAudioFile(file);
  privateZedezovSpeechVars_->TTSmode = 0;
  privateZedezovSpeechVars_->AddSpokenText(converted.bytes, text, converted.places, false);
  const int r = ZedTTS_Write(lpZedTTS_.get(), converted.bytes.c_str(), nullptr, 0x40100000);
  CheckError(r);
  // With the text refused, the begun file is removed and the path keeps the file it had.
  if (r != 0) privateZedezovSpeechVars_->DiscardFile();
  return r == 0;
}

namespace {

// A write the caller waits for: the samples go to the file and no event to the delegate.
void FileOnlyCallback(void* context, std::int32_t type, std::int32_t a, std::int32_t b, const void* data,
                      std::int32_t) {
  auto* speech = static_cast<ZedezovSpeech*>(context);
  // The end event is ignored here, since writeString_toURL closes the file itself once the engine
  // returns.
  if (speech && type == 3) speech->privateVars()->PushFileData_size(data, a, b != 0);
}

}  // namespace

// Returns when the file is finished, so the result covers the engine as well as the disk. The
// delegate hears nothing of it: the engine is lent another callback for the length of the write.
bool ZedezovSpeech::writeString_toURL(const std::string& text, const std::string& url) {
  lastFileError_ = 0;
  if (text.empty() || privateZedezovSpeechVars_->currentVoice.empty() || !lpZedTTS_) return false;
  // The places are not needed, as no word is reported during this write.
  const std::string converted = ConvertStringToTTSencoding(text);
  stopSpeaking();
  std::intptr_t rate = 0;
  if (ZedTTS_GetSettings(lpZedTTS_.get(), 1, &rate) != 0 || rate <= 0) rate = lpZedTTS_->sampleRate;
  errno = 0;
  auto file = ZedezovAudioFile::initWithURL_frequency(url, static_cast<double>(rate));
  if (!file) {
    lastFileError_ = errno != 0 ? errno : EIO;
    ns::Log("ZedezovSpeech: cannot write %@: %s", url, std::strerror(lastFileError_));
    return false;
  }
  privateZedezovSpeechVars_->setAudioFile(file);
  privateZedezovSpeechVars_->TTSmode = 0;
  // Turns off the events that setCallBack asked for; the call to setCallBack further down turns
  // them on again.
  ZedTTS_SetSettings(lpZedTTS_.get(), 17, 0);
  ZedTTS_SetCallback(lpZedTTS_.get(), FileOnlyCallback, 2);
  ZedTTS_SetSettings(lpZedTTS_.get(), 12, reinterpret_cast<std::intptr_t>(this));
  const int r = ZedTTS_Write(lpZedTTS_.get(), converted.c_str(), nullptr, 0);
  CheckError(r);
  // Discarding also marks the file as failed, so the FileWrittenWhole that follows answers false.
  if (r != 0) privateZedezovSpeechVars_->DiscardFile();
  // Closing can itself fail, so the errno is read after it, and before the file is let go.
  const bool whole = privateZedezovSpeechVars_->FileWrittenWhole();
  lastFileError_ = whole ? 0 : privateZedezovSpeechVars_->FileError();
  privateZedezovSpeechVars_->setAudioFile(nullptr);
  // Gives the engine back its usual callback, context and flags; without this, later speech would
  // reach the delegate with no events.
  setCallBack();
  if (r != 0) ns::Log("ZedezovSpeech: the engine failed writing %@ (%d)", url, r);
  if (r == 0 && !whole) ns::Log("ZedezovSpeech: the speech could not be written to %@ whole", url);
  return r == 0 && whole;
}

bool ZedezovSpeech::queueSpeakingString(const std::string& text) {
  // Text can be added only to speech aloud: the mode is 0 until startSpeakingString has run and
  // again after a write to a file, and the answer is then false.
  if (privateZedezovSpeechVars_->TTSmode != 1 || !lpZedTTS_) return false;
  // With nothing left to follow, the text starts a new utterance, which also clears the texts kept
  // for mapping words.
  if (!isSpeaking()) return startSpeakingString(text);
  const TTSText converted = ConvertStringToTTSencodingWithPlaces(text);
  // Marked as queued, so the texts before it stay: the engine may still report words of them.
  privateZedezovSpeechVars_->AddSpokenText(converted.bytes, text, converted.places, true);
  const int r = ZedTTS_InsertText(lpZedTTS_.get(), converted.bytes.c_str(), 0);
  CheckError(r);
  return r == 0;
}

bool ZedezovSpeech::isSpeaking() { return lpZedTTS_ && ZedTTS_IsSpeaking(lpZedTTS_.get()); }

bool ZedezovSpeech::isPaused() { return lpZedTTS_ && ZedTTS_IsPaused(lpZedTTS_.get()); }

std::int32_t ZedezovSpeech::phonemesSounded() const { return ZedTTS_PhonemesSounded(lpZedTTS_.get()); }

void ZedezovSpeech::stopSpeaking() {
  if (lpZedTTS_) ZedTTS_Reset(lpZedTTS_.get());
}

void ZedezovSpeech::stopSpeakingAtBoundary(std::int32_t boundary) {
  // 0 means at once, by the same reset as stopSpeaking; any other boundary is left to the engine.
  if (boundary == 0) {
    stopSpeaking();
  } else if (lpZedTTS_) {
    ZedTTS_StopAt(lpZedTTS_.get(), boundary);
  }
}

void ZedezovSpeech::pauseSpeakingAtBoundary(std::int32_t boundary) {
  if (lpZedTTS_) ZedTTS_Pause(lpZedTTS_.get(), boundary);
}

void ZedezovSpeech::continueSpeaking() {
  if (lpZedTTS_) ZedTTS_Resume(lpZedTTS_.get());
}

// ---- Delegate, voice and parameters ----

ZedezovSpeechDelegate* ZedezovSpeech::delegate() const { return privateZedezovSpeechVars_->myDelegate; }

void ZedezovSpeech::setDelegate(ZedezovSpeechDelegate* delegate) {
  // A null delegate is ignored: this call can replace a delegate but not take it away.
  if (!delegate) return;
  privateZedezovSpeechVars_->myDelegate = delegate;
  // The event flags depend on what the delegate responds to, so they are worked out anew for each
  // delegate.
  setCallBack();
}

std::string ZedezovSpeech::voice() const { return privateZedezovSpeechVars_->currentVoice; }

// An empty name stops the speech but keeps the present voice. A name that cannot be opened leaves
// no engine, and the speaking calls return false until a voice opens.
bool ZedezovSpeech::setVoice(const std::string& voiceName) {
  stopSpeaking();
  if (voiceName.empty()) return false;
  lpZedTTS_.reset();
  if (!openVoice(voiceName)) return false;
  // The defaults and the callback were given to the old engine, so the new one needs them again.
  setDefaultParam();
  if (privateZedezovSpeechVars_->myDelegate) setCallBack();
  return true;
}

namespace {
// Words a minute at speed 1 (percent of the voice's normal speed).
constexpr float kWordsAtOnePercent = ZEDILE_NORMAL_WORDS_A_MINUTE / 100.0f;
}  // namespace

float ZedezovSpeech::rate() {
  std::intptr_t speed = 0;
  if (!lpZedTTS_ || ZedTTS_GetSettings(lpZedTTS_.get(), 3, &speed) != 0) return ZEDILE_NORMAL_WORDS_A_MINUTE;
  // The engine counts in percent of normal speed: 150 reads as one and a half times the normal
  // words a minute. Without an engine the normal rate is returned.
  return static_cast<float>(speed) * kWordsAtOnePercent;
}

void ZedezovSpeech::setRate(float rate) {
  if (!lpZedTTS_) return;
  const float clamped = std::clamp(rate, static_cast<float>(ZEDILE_SLOWEST_WORDS_A_MINUTE),
                                   static_cast<float>(ZEDILE_FASTEST_WORDS_A_MINUTE));
  // The cast cuts off the fraction, so rate() may read back a little less than was set: 112.9
  // percent is stored as 112.
  ZedTTS_SetSettings(lpZedTTS_.get(), 3, static_cast<std::intptr_t>(clamped / kWordsAtOnePercent));
}

std::pair<float, float> ZedezovSpeech::rateBounds() const {
  std::intptr_t bits = 0;
  // A voice with the ZEDILE_UNITSEL bit has its own bounds. With no engine, or when the setting
  // cannot be read, the general ones apply.
  if (lpZedTTS_ && lpZedTTS_->zedile && ZEDILE_getSetting(lpZedTTS_->zedile, 19, &bits) == 0 &&
      (bits & ZEDILE_UNITSEL)) {
    return {static_cast<float>(ZEDILE_UNITSEL_SLOWEST_WORDS_A_MINUTE),
            static_cast<float>(ZEDILE_UNITSEL_FASTEST_WORDS_A_MINUTE)};
  }
  return {static_cast<float>(ZEDILE_SLOWEST_WORDS_A_MINUTE), static_cast<float>(ZEDILE_FASTEST_WORDS_A_MINUTE)};
}

float ZedezovSpeech::volume() { return lpZedTTS_ ? lpZedTTS_->gain * 100.0f : 100.0f; }

void ZedezovSpeech::setVolume(float volume) {
  // The gain is a factor and the volume a percentage: 50 is stored as 0.5.
  if (lpZedTTS_) lpZedTTS_->gain = volume / 100.0f;
}

std::int32_t ZedezovSpeech::selbreak() {
  std::intptr_t value = 0;
  if (!lpZedTTS_ || ZedTTS_GetSettings(lpZedTTS_.get(), 32, &value) != 0) return 0;
  return static_cast<std::int32_t>(value);
}

void ZedezovSpeech::setSelbreak(std::int32_t value) {
  if (lpZedTTS_) ZedTTS_SetSettings(lpZedTTS_.get(), 32, value == 1 ? 2 : value);
}

bool ZedezovSpeech::setActive(bool active) {
  if (lpZedTTS_) ZedTTS_SetActive(lpZedTTS_.get(), active);
  return false;
}

// Knows three properties; any other name gives nullopt and fills the error if the caller passed
// one. The character offsets are a constant 0, as no offset is recorded with an error.
std::optional<ns::Dict> ZedezovSpeech::objectForProperty_error(const std::string& property, ns::Error* error) {
  if (property == ZedezovSpeechErrorsProperty) {
    const ZedTTSpriv::Errors e = privateZedezovSpeechVars_->errors();
    return ns::Dict{
        {ZedezovSpeechErrorCount, e.error_code_count},          {ZedezovSpeechErrorOldestCode, e.error_old},
        {ZedezovSpeechErrorOldestCharacterOffset, 0},           {ZedezovSpeechErrorNewestCode, e.error_new},
        {ZedezovSpeechErrorNewestCharacterOffset, 0},           {ZedezovSpeechErrorOldestNLPcode, e.error_old_nlp},
        {ZedezovSpeechErrorOldestSYNTHcode, e.error_old_synth}, {ZedezovSpeechErrorNewestNLPcode, e.error_new_nlp},
        {ZedezovSpeechErrorNewestSYNTHcode, e.error_new_synth}};
  }
  if (property == ZedezovSpeechSynthesizerInfoProperty) {
    return ns::Dict{{ZedezovSpeechSynthesizerInfoIdentifier, "Kelvo"},
                    {ZedezovSpeechSynthesizerInfoVersion, "1.0 (Build 16 October 2008)"}};
  }
  if (property == ZedezovSpeechCommandDelimiterProperty) {
    return ns::Dict{{ZedezovSpeechCommandPrefix, "\\"}, {ZedezovSpeechCommandSuffix, "\\"}};
  }
  if (error) *error = ns::Error{-1, "ZedezovSpeech", "", {}};
  return std::nullopt;
}

// ---- Internal ----

void ZedezovSpeech::setDefaultParam() {
  if (!lpZedTTS_) return;
  ZedTTS_SetSettings(lpZedTTS_.get(), 13, 5);
  ZedTTS_SetSettings(lpZedTTS_.get(), 32, 9);
}

void ZedezovSpeech::setCallBack() {
  if (!lpZedTTS_) return;
  // With no delegate the flags stay 0; otherwise an event is asked for only when the delegate has
  // the method for it.
  std::intptr_t flags = 0;
  if (ZedezovSpeechDelegate* d = privateZedezovSpeechVars_->myDelegate) {
    if (d->respondsTo("speechSynthesizer:didFinishSpeaking:")) flags |= ZEDTTS_EVENT_END;
    if (d->respondsTo("speechSynthesizer:willSpeakWord:ofString:")) flags |= ZEDTTS_EVENT_WORD;
  }
  ZedTTS_SetSettings(lpZedTTS_.get(), 17, flags);
  ZedTTS_SetCallback(lpZedTTS_.get(), MySpeechCallback, 2);
  // The engine gets a bare pointer, which holds because the destructor closes the engine before
  // the object is gone.
  ZedTTS_SetSettings(lpZedTTS_.get(), 12, reinterpret_cast<std::intptr_t>(this));
}

void ZedezovSpeech::CheckError(std::int32_t code) {
  // Success leaves earlier errors in place, so they add up over several calls.
  if (code == 0) return;
  std::int32_t synth = 0, nlp = 0;
  if (lpZedTTS_) ZedTTS_GetError(lpZedTTS_.get(), &synth, &nlp);
  privateZedezovSpeechVars_->SetError_synth_nlp(code, synth, nlp);
}

std::string ZedezovSpeech::ConvertStringToTTSencoding(const std::string& text) const {
  return ConvertStringToTTSencodingWithPlaces(text).bytes;
}

// Works in two passes: the text is decoded into units, each a character with the UTF-16 range it
// covers, and then each unit gives exactly one byte and one place. Bytes and places thus stay
// equally long, which PushWordPosition_toString_encoding relies on when it looks up the place of a
// byte.
ZedezovSpeech::TTSText ZedezovSpeech::ConvertStringToTTSencodingWithPlaces(const std::string& text) const {
  ZedTTS_InstanceInfo instance;
  if (!lpZedTTS_ || ZedTTS_GetInstanceInfoEx(lpZedTTS_.get(), &instance) != 0) {
    // Without a working engine the code page is read from the voice's own description.
    ZedTTS_GetVoiceInfoEx(privateZedezovSpeechVars_->currentVoice.c_str(), &instance);
  }
  const auto codePage = static_cast<std::int32_t>(instance.m_dwCodePage);
  const ns::StringEncoding encoding = GetStringEncoding(codePage);
  // The page's byte of a character; nullopt when the page lacks it.
  std::map<char32_t, std::optional<char>> bytes;
  const auto byteOf = [&](char32_t cp) -> std::optional<char> {
    // Answered first, because below a "?" from the converter is taken to mean that the page lacks
    // the character.
    if (cp == U'?') return '?';
    // In page 1256 the Arabic-Indic digits are read as ASCII digits: U+0663 becomes "3".
    if (codePage == 1256 && cp >= 0x0660 && cp <= 0x0669) return static_cast<char>('0' + (cp - 0x0660));
    // No page holds the minus sign or the Arabic decimal separator: a number keeps its sign, and an Arabic
    // one its decimals, as the characters its readers take (the Arabic numbers take a decimal comma).
    if (cp == 0x2212) return '-';
    if (codePage == 1256 && cp == 0x066B) return ',';
    const auto known = bytes.find(cp);
    // Misses are remembered too, as an empty optional, so each character is converted at most once
    // per call.
    if (known != bytes.end()) return known->second;
    std::string one;
    ns::appendUTF8(one, cp);
    const std::optional<std::string> converted = ns::convertFromUTF8(one, encoding);
    std::optional<char> byte;
    if (converted && converted->size() == 1 && (*converted)[0] != '?') byte = (*converted)[0];
    return bytes[cp] = byte;
  };
  // Each byte as the character it reads, with the characters of the text it stands for.
  struct Unit {
    char32_t cp;
    ns::Range place;
  };
  std::vector<Unit> units;
  std::size_t at = 0;  // UTF-16 units of the text before the character
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t n = ns::decodeUTF8(text, i, &cp);
    if (n == 0) {
      // Bytes that do not decode count as one replacement character each; stepping one byte on
      // keeps the loop moving.
      cp = 0xFFFD;
      n = 1;
    }
    i += n;
    // A character above U+FFFF takes two UTF-16 units: a letter, an emoji and a letter get the
    // places {0,1}, {1,2} and {3,1}.
    const ns::Range place{at, cp > 0xFFFF ? 2u : 1u};
    at = place.end();
    switch (ns::characterKind(cp)) {
      case ns::CharacterKind::Space: units.push_back({U' ', place}); continue;
      case ns::CharacterKind::Format:
        // A zero-width space parts words; the other format characters are invisible inside them.
        if (cp == 0x200B) units.push_back({U' ', place});
        // The character gives no byte, but it has already been counted in the position, so later
        // places stay right.
        continue;
      case ns::CharacterKind::Mark:
        if (!byteOf(cp)) {
          // A mark with no character before it has nothing to join and is dropped.
          if (units.empty()) continue;
          Unit& base = units.back();
          const char32_t composed = ns::composedPair(base.cp, cp);
          // "e" followed by U+0301 becomes the single character "é" where the page has it;
          // otherwise the letter stays without its mark.
          if (composed && byteOf(composed)) base.cp = composed;
          // The place grows in either case, so a word's range takes in the mark: {0,1} becomes
          // {0,2}.
          base.place.length = place.end() - base.place.location;
          continue;
        }
        break;
      default: break;
    }
    // A composed letter the page lacks reads as its letter, as the same letter typed with its mark does.
    if (!byteOf(cp) && byteOf(ns::baseCharacter(cp))) cp = ns::baseCharacter(cp);
    units.push_back({cp, place});
  }
  TTSText out;
  for (const Unit& u : units) {
    // A character still without a byte becomes a space: it parts words, and the bytes stay in step
    // with the places.
    out.bytes.push_back(byteOf(u.cp).value_or(' '));
    out.places.push_back(u.place);
  }
  return out;
}

void ZedezovSpeech::notifySpeechDoneObject() {
  // Looked up when the notice runs, so a delegate set since the event gets it.
  ZedezovSpeechDelegate* d = privateZedezovSpeechVars_->myDelegate;
  if (d && d->respondsTo("speechSynthesizer:didFinishSpeaking:")) {
    d->speechSynthesizer_didFinishSpeaking(this, privateZedezovSpeechVars_->endSucces());
  }
}

void ZedezovSpeech::notifySpeakWordObject() {
  // Taken out even when no delegate wants it: each notice stands for one entry, and a word left
  // behind would be told in place of the next.
  auto event = privateZedezovSpeechVars_->PopWordPosition();
  ZedezovSpeechDelegate* d = privateZedezovSpeechVars_->myDelegate;
  if (event && d && d->respondsTo("speechSynthesizer:willSpeakWord:ofString:")) {
    d->speechSynthesizer_willSpeakWord_ofString(this, event->pos, event->sentence);
  }
}

void ZedezovSpeech::notifySpeakPhoneme() {
  // Popped before the delegate is checked, for the same reason as a word.
  const std::int32_t code = privateZedezovSpeechVars_->PopPhonemeUnit();
  ZedezovSpeechDelegate* d = privateZedezovSpeechVars_->myDelegate;
  if (d && d->respondsTo("speechSynthesizer:willSpeakPhoneme:")) {
    d->speechSynthesizer_willSpeakPhoneme(this, static_cast<std::int16_t>(code));
  }
}

void ZedezovSpeech::notifySyncObject() {
  // The tag leaves the queue whether or not it is delivered, which keeps later notices matched to
  // their own tags.
  auto tag = privateZedezovSpeechVars_->PopTag();
  ZedezovSpeechDelegate* d = privateZedezovSpeechVars_->myDelegate;
  if (tag && d && d->respondsTo("speechSynthesizer:didEncounterSyncMessage:")) {
    d->speechSynthesizer_didEncounterSyncMessage(this, *tag);
  }
}

}  // namespace speech
