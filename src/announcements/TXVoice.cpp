/*
 * Keeps the catalogue of speech voices: rows of the voice table and entries of the server's
 * voices.json merge by voice ID into one set of TXVoice objects, and Speak tells which are
 * installed. Installing downloads an archive through VoiceDownload, checks it in a scratch folder
 * and renames its entries into the voices folder; validate then recomputes installed flags and
 * selection. The shared state is one TXVoiceGlobals, also the delegate for connections, sample
 * player and sample synthesis, and outcomes reach the screens as notifications and alerts. Speak's
 * class state must exist before classInit, or no voice is found installed.
 */
#include "announcements/TXVoice.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "announcements/Announcements.h"
#include "foundation/Analytics.h"
#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/codec/Crypto.h"
#include "foundation/codec/SBJSON.h"
#include "foundation/codec/UnzipFile.h"
#include "foundation/net/HTTPConnection.h"
#include "foundation/ui/ProgressAlertView.h"
#include "net/URLConnection.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/FileWriter.h"
#include "ns/Format.h"
#include "ns/HomeFiles.h"
#include "ns/Locale.h"
#include "ns/NotificationCenter.h"
#include "ns/PausePoints.h"
#include "ns/StringEncoding.h"
#include "speech/core/front/BB_dbLs.h"
#include "speech/core/front/ZedTTS.h"
#include "storage/SQLStatement.h"
#include "ui/Device.h"

namespace kelvo {

namespace {

// Null before classInit and after classRelease, which is why the static methods test it and answer
// with empty results.
std::unique_ptr<TXVoiceGlobals> gTXVoiceGlobals;

// A cached sample is fetched again after a week.
constexpr double kSampleMaxAge = 604800.0;

void post(const char* name) { ns::NotificationCenter::defaultCenter().post(name); }

bool exists(const std::string& path) { return ns::FileManager::defaultManager().fileExistsAtPath(path); }

// Empty paths do occur: a VoiceDownload that got no connection has no zipFilePath_, yet its Cancel
// still ends in removeFile.
void removeQuietly(const std::string& path) {
  if (!path.empty() && exists(path)) ns::FileManager::defaultManager().removeItemAtPath(path);
}

// A reverse search limited to position 0 can match only at the start, so the rest of the string is
// not scanned.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A missing header gives an empty string, which matches none of the types tested below, so a
// catalogue or archive response without one is handled as a failure.
std::string contentTypeOf(const HTTPAsyncConnection& connection) {
  auto it = connection.responseHeaders().find("Content-Type");
  return it == connection.responseHeaders().end() ? std::string() : it->second;
}

// Names from the catalogue become files of the voices directory: only a plain name may.
bool isPlainSampleName(const std::string& name) {
  // The length of 3 keeps the NUL in the set of refused characters; as a plain C string the set
  // would end before it. "anna.mp3" passes, while ".anna", "a/b" and "a..b" are refused.
  return !name.empty() && name.front() != '.' && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
         name.find("..") == std::string::npos;
}

std::string lastPathComponent(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Anything but a dictionary becomes an empty one, so later lookups by key and the database binding
// have a dictionary to work on whatever the column or the JSON held.
ns::Value dictOrEmpty(const ns::Value& v) { return v.asDict() ? v : ns::Value(ns::Dict{}); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Class side

void TXVoice::classInit() {
  gTXVoiceGlobals = std::make_unique<TXVoiceGlobals>();
  TXVoiceGlobals& g = *gTXVoiceGlobals;
  g.loadLocalData();
  // Which are installed, then the saved selection, then the rest of the validation.
  Speak::load();
  std::set<std::string> ids;
  if (auto available = Speak::availableVoiceIDs()) ids.insert(available->begin(), available->end());
  // Installed needs both a row in the voice table and the engine listing the ID. A voice that is
  // merely recorded is one whose archive is still wanted.
  for (auto& voice : g.voiceArray) voice->installed_ = voice->recorded_ && ids.count(voice->voiceID_) > 0;
  // The saved choice is restored before validate runs. With nothing selected, validate takes the
  // first installed voice, and select() would write that ID over the saved one.
  const std::string saved = selectedVoiceID();
  if (!saved.empty()) {
    auto it = g.voiceDict.find(saved);
    if (it != g.voiceDict.end() && it->second->installed_) it->second->select();
  }
  g.validate();
}

void TXVoice::classRelease() { gTXVoiceGlobals.reset(); }

TXVoiceGlobals* TXVoice::globals() { return gTXVoiceGlobals.get(); }

void TXVoice::loadRemoteData() {
  if (gTXVoiceGlobals) gTXVoiceGlobals->loadRemoteData();
}

// The vector is a copy, so a caller can go on iterating while a refresh adds voices; the TXVoice
// objects in it are shared.
std::vector<std::shared_ptr<TXVoice>> TXVoice::voiceArray() {
  return gTXVoiceGlobals ? gTXVoiceGlobals->voiceArray : std::vector<std::shared_ptr<TXVoice>>{};
}

// Sorts a copy. voiceArray itself keeps its load order, which validate and installNext follow when
// they look for the first suitable voice.
std::vector<std::shared_ptr<TXVoice>> TXVoice::sortedVoiceArray() {
  if (!gTXVoiceGlobals) return {};
  gTXVoiceGlobals->currentLanguage = GetSupportedLanguage();
  std::vector<std::shared_ptr<TXVoice>> sorted = gTXVoiceGlobals->voiceArray;
  const std::string language = gTXVoiceGlobals->currentLanguage;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&language](const auto& a, const auto& b) { return a->voiceLanguageCompare(*b, language) < 0; });
  return sorted;
}

std::map<std::string, std::shared_ptr<TXVoice>> TXVoice::voiceDictionary() {
  return gTXVoiceGlobals ? gTXVoiceGlobals->voiceDict : std::map<std::string, std::shared_ptr<TXVoice>>{};
}

std::shared_ptr<TXVoice> TXVoice::selectedVoice() { return gTXVoiceGlobals ? gTXVoiceGlobals->selectedVoice : nullptr; }

// An empty string stands for no saved choice, whether the row is missing or deleteVoices has
// cleared the ID.
std::string TXVoice::selectedVoiceID() {
  SQLStatement stmt("SELECT selectedVoiceID FROM kelvo WHERE key=1");
  return stmt.step() == SQLITE_ROW ? stmt.columnNSString() : std::string();
}

// Changes only the saved ID; the engine's voice and selectedVoice are set by select(). The UPDATE
// relies on the row with key 1 being there.
void TXVoice::setSelectedVoiceID(const std::string& voiceID) {
  SQLStatement stmt("UPDATE kelvo SET selectedVoiceID=? WHERE key=1");
  stmt.bindNSString(voiceID);
  stmt.step();
}

// Samples lie directly in the voices directory beside the voice folders, so Speak::deleteVoices
// removes the cached ones too.
std::optional<std::string> TXVoice::pathForVoiceSampleName(const std::string& name) {
  if (!isPlainSampleName(name)) return std::nullopt;
  return Speak::voicesDirectory() + "/" + name;
}

void TXVoice::stopPlaySample() {
  if (gTXVoiceGlobals) gTXVoiceGlobals->stopPlaySample();
}

// The TXVoice objects stay in the catalogue and only lose their flags. As recorded_ is false
// again, a later install() inserts a new row to replace the one deleted here.
void TXVoice::deleteVoices() {
  if (gTXVoiceGlobals) {
    for (auto& voice : gTXVoiceGlobals->voiceArray) {
      voice->recorded_ = false;
      voice->installed_ = false;
    }
    gTXVoiceGlobals->selectedVoice.reset();
  }
  SQLStatement::executeWithSQL("DELETE FROM voice");
  setSelectedVoiceID(std::string());
  Speak::deleteVoices();
}

void TXVoice::showErrorAlertWithTitle_message(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<ui::AlertView>(title, message, nullptr, LocStr("OK"), std::vector<std::string>{});
  alert->show();
}

// ---------------------------------------------------------------------------------------------------------
// One voice

bool TXVoice::install() {
  TXVoiceGlobals* g = gTXVoiceGlobals.get();
  // One download at a time for the whole catalogue. The refusal comes before the INSERT, so a
  // voice turned away here gets no row, and installNext, which looks at recorded voices, will not
  // come back for it.
  if (!g || installed_ || g->voiceDownload) return false;
  // The row is written before the download starts, so a voice that is recorded but not installed
  // can be retried by installNext, even after a restart. The test keeps such a retry from
  // inserting a second row.
  if (!recorded_) {
    SQLStatement stmt(
        "INSERT INTO voice (voiceID, voiceLocale, voiceFileName, voiceSampleFileName, nameDict, descriptionDict) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    stmt.bindNSString(voiceID_);
    stmt.bindNSString(voiceLocale_);
    stmt.bindNSString(voiceFileName_);
    stmt.bindNSString(voiceSampleFileName_);
    stmt.bindNSDictionary(nameDict_);
    stmt.bindNSDictionary(descriptionDict_);
    stmt.step();
    recorded_ = true;
  }
  // shared_from_this needs this voice to be owned by a shared_ptr already; the download then keeps
  // it alive. Returning true means only that a download object was set up, and the outcome comes
  // later through the VoiceDownloadDelegate methods.
  g->voiceDownload = VoiceDownload::initWithTXVoice_delegate(shared_from_this(), g);
  return true;
}

void TXVoice::uninstall() {
  if (!installed_) return;
  Speak::deleteVoiceID(voiceID_);
  // Rescans after the deletion, which refreshes installed_ and, if the selected voice is gone,
  // passes the selection to the first voice still installed. Observers of the notification below
  // then see the new state.
  if (gTXVoiceGlobals) gTXVoiceGlobals->validate();
  post(kTXVoiceUninstallNotification);
}

void TXVoice::select() {
  if (!installed_ || !gTXVoiceGlobals) return;
  Speak::setVoiceID(voiceID_);
  // Speak::setVoiceID returns nothing, so success is read from the current voice's path, which
  // contains its ID. Only after that check do selectedVoice and the saved ID change; on failure
  // both keep their former values.
  const std::optional<std::string> path = Speak::voicePath();
  if (!path || path->find(voiceID_) == std::string::npos) {
    applog("TXVoice select", "failed to set voice");
    return;
  }
  gTXVoiceGlobals->selectedVoice = shared_from_this();
  setSelectedVoiceID(voiceID_);
}

bool TXVoice::selected() const {
  auto selected = selectedVoice();
  return selected && selected->voiceID_ == voiceID_;
}

// Returns 1 when a cached sample starts to play, 2 when it cannot be named or opened, and 0 when
// it has to be fetched. After 0 the caller learns the rest from kTXVoiceSamplePlayingNotification
// or kTXVoiceSampleDoneNotification.
std::int32_t TXVoice::playSample() {
  TXVoiceGlobals* g = gTXVoiceGlobals.get();
  if (!g) return 2;
  g->stopPlaySample();
  const std::optional<std::string> path = pathForVoiceSampleName(voiceSampleFileName_);
  if (!path) {
    applog("TXVoice playSample", "sample file name refused, \"%@\"", voiceSampleFileName_);
    post(kTXVoiceSampleDoneNotification);
    return 2;
  }
  const std::optional<ns::Date> modified = ns::FileManager::defaultManager().modificationDateAtPath(*path);
  // A sample changed an hour ago (3600 s) plays from disk; one changed eight days ago (691200 s)
  // is past the limit of 604800 and is fetched again. Without a modification date it is fetched as
  // well.
  if (modified && ns::Clock::now().timeIntervalSinceDate(*modified) < kSampleMaxAge)
    return g->playSampleFileName(*path);

  // connectionSample and samplePath describe a single request, so a fetch still running for
  // another sample is given up first.
  if (g->connectionSample) {
    g->connectionSample->cancel();
    g->connectionSample.reset();
  }
  const std::string url = EditionConfig::deviceRequestServerURL() + "/voices/" + voiceSampleFileName_;
  // The connection is created without being started, because the output file has to be set before
  // any data arrives.
  g->connectionSample = HTTPAsyncConnection::initWithURLString_delegate_start(url, g, false);
  if (!g->connectionSample) {
    // Offline: nothing is fetched, and the row must not wait for a sample that never comes.
    post(kTXVoiceSampleDoneNotification);
    return 0;
  }
  // Remembered for the finish and failure handlers, which play or delete this file after the voice
  // object is out of reach.
  g->samplePath = *path;
  g->connectionSample->setDataOutputFilePath(*path);
  g->connectionSample->start();
  return 0;
}

// Rewrites the row found by voice ID; without such a row nothing changes. voiceSampleText_ has no
// column, here or in loadLocalData, so it is filled only once the remote catalogue has been
// loaded.
void TXVoice::updateRecord() {
  SQLStatement stmt(
      "UPDATE voice SET voiceLocale=?, voiceFileName=?, voiceSampleFileName=?, nameDict=?, descriptionDict=? WHERE "
      "voiceID=?");
  stmt.bindNSString(voiceLocale_);
  stmt.bindNSString(voiceFileName_);
  stmt.bindNSString(voiceSampleFileName_);
  stmt.bindNSDictionary(nameDict_);
  stmt.bindNSDictionary(descriptionDict_);
  stmt.bindNSString(voiceID_);
  stmt.step();
}

void TXVoice::makeSample() {
  TXVoiceGlobals* g = gTXVoiceGlobals.get();
  if (!g) return;
  if (!gPhoneSimulator) {
    showErrorAlertWithTitle_message("Simulator Required", "You must make samples in the simulator build.");
    return;
  }
  if (voiceSampleText_.empty()) {
    showErrorAlertWithTitle_message("No Sample Text", "There is no sample text.  Refresh to load the sample text.");
    return;
  }
  // select() can give up without returning a result, hence the question to selected() after it.
  // The voice stays selected and saved once the sample is made.
  select();
  if (!selected()) {
    showErrorAlertWithTitle_message("Voice Not Selected", "Unable to select the voice in order to make the sample.");
    return;
  }
  // Everything from the first dot on is dropped: "anna.mp3" gives "anna" and so "anna.aiff" in
  // Documents. A name without a dot is kept whole, since substr accepts npos as a length.
  const std::string base = voiceSampleFileName_.substr(0, voiceSampleFileName_.find('.'));
  if (!isPlainSampleName(base)) {
    showErrorAlertWithTitle_message("Sample File Creation Failed", "Creation of the sample file failed.");
    return;
  }
  // Replacing an earlier Speak destroys it, and its outcome is then not reported. The new one has
  // to outlive this method, because the result arrives through the delegate; the three speak
  // callbacks release it.
  g->speak = std::make_unique<Speak>();
  g->speak->setDelegate(g);
  const std::string path = ns::FileManager::documentsDirectory() + "/" + ns::format("%@.aiff", base);
  if (!g->speak->startSpeakingString_toFile(voiceSampleText_, path)) {
    g->speak.reset();
    showErrorAlertWithTitle_message("Sample File Creation Failed", "Creation of the sample file failed.");
  }
}

// The first two characters of the locale: "en_US" gives "en". A shorter or empty locale comes back
// as it is.
std::string TXVoice::voiceLanguage() const { return voiceLocale_.substr(0, 2); }

std::string TXVoice::voiceLanguageDescription() const {
  return ns::Locale::currentLocale().displayNameForLanguageCode(voiceLanguage());
}

std::string TXVoice::voiceLocaleDescription() const {
  return ns::Locale::currentLocale().displayNameForLocaleIdentifier(voiceLocale_);
}

// A negative result puts this voice first. With "en" as the current language, an en_GB voice
// against a fr_FR one gives -1 at once; two voices on the same side are ordered by description,
// then by name, ignoring case.
int TXVoice::voiceLanguageCompare(const TXVoice& other, const std::string& currentLanguage) const {
  const bool mine = ns::caseInsensitiveCompare(voiceLanguage(), currentLanguage) == 0;
  const bool theirs = ns::caseInsensitiveCompare(other.voiceLanguage(), currentLanguage) == 0;
  if (mine != theirs) return mine ? -1 : 1;
  const int byDescription = ns::caseInsensitiveCompare(description_, other.description_);
  if (byDescription != 0) return byDescription;
  return ns::caseInsensitiveCompare(name_, other.name_);
}

// ---------------------------------------------------------------------------------------------------------
// Shared state

TXVoiceGlobals::TXVoiceGlobals() : appName(GetAppName()) {}

// The connections, the download and the Speak hold this object as their delegate, so each is
// cancelled or detached before the members go. The download's cancel() clears its delegate first;
// finishAndRemove then takes down the alert and deletes the archive.
TXVoiceGlobals::~TXVoiceGlobals() {
  if (connectionVoicesJSON) connectionVoicesJSON->cancel();
  if (connectionSample) connectionSample->cancel();
  if (voiceDownload) {
    auto download = std::move(voiceDownload);
    download->cancel();
    download->finishAndRemove(true);
  }
  if (speak) speak->setDelegate(nullptr);
  stopPlaySample();
}

void TXVoiceGlobals::loadLocalData() {
  SQLStatement stmt(
      "SELECT voiceID, voiceLocale, voiceFileName, voiceSampleFileName, nameDict, descriptionDict FROM voice");
  while (stmt.step() == SQLITE_ROW) {
    auto voice = std::make_shared<TXVoice>();
    // The column calls take no index and read one column after another, so their order has to
    // match the SELECT list above.
    voice->voiceID_ = stmt.columnNSString();
    voice->voiceLocale_ = stmt.columnNSString();
    voice->voiceFileName_ = stmt.columnNSString();
    voice->voiceSampleFileName_ = stmt.columnNSString();
    voice->nameDict_ = dictOrEmpty(stmt.columnNSDictionary().value_or(ns::Value()));
    voice->descriptionDict_ = dictOrEmpty(stmt.columnNSDictionary().value_or(ns::Value()));
    voice->name_ = localizedStringFromDictionary(voice->nameDict_);
    voice->description_ = localizedStringFromDictionary(voice->descriptionDict_);
    voice->recorded_ = true;
    // The first row for an ID wins. This keeps one object per voice ID in both voiceArray and
    // voiceDict.
    if (voiceDict.count(voice->voiceID_)) continue;
    voiceArray.push_back(voice);
    voiceDict[voice->voiceID_] = voice;
  }
}

// A new refresh replaces one still under way. No output file is set for this request, so
// httpAsyncConnectionDidFinish reads the catalogue from the connection's data.
void TXVoiceGlobals::loadRemoteData() {
  if (connectionVoicesJSON) {
    connectionVoicesJSON->cancel();
    connectionVoicesJSON.reset();
  }
  connectionVoicesJSON = HTTPAsyncConnection::initWithURLString_delegate_start(
      EditionConfig::deviceRequestServerURL() + "/voices/voices.json", this, true);
}

// Brings installed_ and the selection in line with what the engine finds now. Without an engine
// the ID set is empty, so no voice counts as installed. A selected voice the engine no longer
// lists gives way to the first installed one in voiceArray order; if there is none, selectedVoice
// stays empty and the saved ID is left as it was.
void TXVoiceGlobals::validate() {
  Speak::load();
  std::set<std::string> ids;
  if (auto available = Speak::availableVoiceIDs()) ids.insert(available->begin(), available->end());
  for (auto& voice : voiceArray) voice->installed_ = voice->recorded_ && ids.count(voice->voiceID_) > 0;
  if (selectedVoice && !ids.count(selectedVoice->voiceID_)) selectedVoice.reset();
  if (!selectedVoice) {
    for (auto& voice : voiceArray) {
      if (!voice->installed_) continue;
      voice->select();
      break;
    }
  }
}

// install() returns false for a voice already installed, so the loop passes over it and stops at
// the first one that starts a download. While another download runs, each call refuses and nothing
// happens.
void TXVoiceGlobals::installNext() {
  for (auto& voice : voiceArray)
    if (voice->recorded_ && voice->install()) return;
}

// Goes from the most exact key to the most general and takes the first text that is not empty.
// With locale de_AT and language de the keys are "de_AT", "de", "en_US" and "en".
std::string TXVoiceGlobals::localizedStringFromDictionary(const ns::Value& dict) const {
  for (const std::string& key : {ns::Locale::currentLocale().localeIdentifier(), GetSupportedLanguage(),
                                 std::string("en_US"), std::string("en")}) {
    const std::string text = dict[key].stringValue();
    if (!text.empty()) return text;
  }
  return std::string();
}

// Posts nothing itself: playSample hands the result to its caller, while
// httpAsyncConnectionDidFinish turns it into a notification.
std::int32_t TXVoiceGlobals::playSampleFileName(const std::string& path) {
  stopPlaySample();
  ns::Error error;
  error.code = 0;
  audioPlayer = audio::AudioPlayer::initWithContentsOfURL_error(ns::URL::fileURLWithPath(path), &error);
  if (!audioPlayer) {
    if (!error.domain.empty())
      applog("AudioListPlayer playNextItem",
             "[[AVAudioPlayer alloc] init] failed, code=%d, domain=\"%@\", description=\"%@\"", error.code,
             error.domain, error.localizedDescription);
    else
      applog("AudioListPlayer playNextItem", "[[AVAudioPlayer alloc] init] returned nil");
    return 2;
  }
  audioPlayer->setDelegate(this);
  audioPlayer->setVolume(Announcements::volume());
  audioPlayer->play();
  return 1;
}

// The member is emptied and the delegate cleared before stop(), so stopping one sample to start
// another cannot come back as a sample-done notification.
void TXVoiceGlobals::stopPlaySample() {
  if (!audioPlayer) return;
  auto player = std::move(audioPlayer);
  player->setDelegate(nullptr);
  player->stop();
}

void TXVoiceGlobals::loadRemoteDataSucceeded(const std::string& text) {
  SBJSON json;
  ns::Error error;
  const std::optional<ns::Value> parsed = json.objectWithString_error(text, &error);
  if (parsed && parsed->asArray()) {
    // Merged by voice ID. A known voice is updated in place, so selectedVoice and a running
    // download keep pointing at the current object. A new one is appended without a database row,
    // and voices the server no longer lists stay.
    for (const ns::Value& entry : *parsed->asArray()) {
      if (!entry.asDict()) continue;
      const std::string voiceID = entry["voiceID"].stringValue();
      if (voiceID.empty()) continue;
      std::shared_ptr<TXVoice> voice;
      auto known = voiceDict.find(voiceID);
      const bool isNew = known == voiceDict.end();
      voice = isNew ? std::make_shared<TXVoice>() : known->second;
      voice->voiceID_ = voiceID;
      voice->voiceLocale_ = entry["voiceLocale"].stringValue();
      voice->voiceFileName_ = entry["voiceFileName"].stringValue();
      voice->voiceSampleFileName_ = entry["voiceSampleFileName"].stringValue();
      voice->voiceSampleText_ = entry["voiceSampleText"].stringValue();
      voice->nameDict_ = dictOrEmpty(entry["names"]);
      voice->name_ = localizedStringFromDictionary(voice->nameDict_);
      voice->descriptionDict_ = dictOrEmpty(entry["descriptions"]);
      voice->description_ = localizedStringFromDictionary(voice->descriptionDict_);
      // Only a voice that already has a row is written back; one that is merely listed gets its
      // row in install().
      if (voice->recorded_) voice->updateRecord();
      if (isNew) {
        voiceArray.push_back(voice);
        voiceDict[voiceID] = voice;
      }
    }
  } else {
    applog("TXVoiceGlobals loadRemoteDataSucceeded", "voices.json does not parse: %@",
           applogExcerpt(error.localizedDescription));
  }
  validate();
  post(kTXVoiceLoadRemoteDataSucceededNotification);
}

void TXVoiceGlobals::loadRemoteDataFailed(const std::string& message) {
  TXVoice::showErrorAlertWithTitle_message(LocStr("LoadRemoteDataFailedTitle"),
                                           ns::format(LocStr("LoadRemoteDataFailedMessageFmt").c_str(), message));
  post(kTXVoiceLoadRemoteDataFailedNotification);
}

void TXVoiceGlobals::httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) {
  const int status = connection->statusCode();
  const std::string contentType = contentTypeOf(*connection);
  const std::optional<ns::Data>& body = connection->data();

  // The two requests share this delegate and are told apart by pointer. A connection that is
  // neither of the current ones is ignored.
  if (connectionSample && connection == connectionSample.get()) {
    // Taking the connection out of the member lets an observer of the notifications below start
    // another sample, while the local keeps the finished connection alive until the handler
    // returns. samplePath is copied for the same reason.
    auto finished = std::move(connectionSample);
    const std::string path = samplePath;
    samplePath.clear();
    if (status == 200) {
      // The cache's age is the application's time.
      ns::FileManager::touchWithClock(path);
      if (playSampleFileName(path) == 1)
        post(kTXVoiceSamplePlayingNotification);
      else
        post(kTXVoiceSampleDoneNotification);
      return;
    }
    // The refusal's text must not pass for a cached sample.
    removeQuietly(path);
    TXVoice::showErrorAlertWithTitle_message(
        LocStr("LoadSampleFailedTitle"), ns::format(LocStr("LoadSampleFailedMessageFmt").c_str(),
                                                    HTTPConnection::stringForHTTPStatus_message(status, std::nullopt)));
    post(kTXVoiceSampleDoneNotification);
    return;
  }
  if (!connectionVoicesJSON || connection != connectionVoicesJSON.get()) return;
  auto finished = std::move(connectionVoicesJSON);

  std::string text;
  // The body becomes text only for these types, so binary data does not reach the log or the
  // alert. A 200 with text/html, for example, fills text here, fails the JSON test below and is
  // reported as a failure.
  if (body && !body->empty() &&
      (startsWith(contentType, "text/") || startsWith(contentType, "application/json") ||
       startsWith(contentType, "application/x-www-form-urlencoded")))
    text.assign(body->begin(), body->end());
  if (status == 200 && startsWith(contentType, "application/json")) {
    loadRemoteDataSucceeded(text);
    return;
  }
  const char* tag = "TXVoiceGlobals httpAsyncConnectionDidFinish";
  applog(tag, "voices.json failed, status=%d, url=%@, contentType=\"%@\", dataLength=%d", status,
         connection->urlString(), applogExcerpt(contentType), body ? static_cast<int>(body->size()) : 0);
  applog(tag, "textResponse, %@", applogExcerpt(text));
  loadRemoteDataFailed(HTTPConnection::stringForHTTPStatus_message(status, text));
}

void TXVoiceGlobals::httpAsyncConnection_didFailWithError(HTTPAsyncConnection* connection, const ns::Error& error) {
  applog("TXVoiceGlobals httpAsyncConnection", "didFailWithError, code=%d, domain=\"%@\", description=\"%@\", url=%@",
         error.code, error.domain, applogExcerpt(error.localizedDescription), connection->urlString());
  if (connectionSample && connection == connectionSample.get()) {
    auto finished = std::move(connectionSample);
    // What arrived so far must go: with its recent modification date, playSample would take the
    // partial file for a cached sample.
    removeQuietly(samplePath);
    samplePath.clear();
    TXVoice::showErrorAlertWithTitle_message(
        LocStr("LoadSampleFailedTitle"),
        ns::format(LocStr("LoadSampleFailedMessageFmt").c_str(), error.localizedDescription));
    post(kTXVoiceSampleDoneNotification);
  } else if (connectionVoicesJSON && connection == connectionVoicesJSON.get()) {
    auto finished = std::move(connectionVoicesJSON);
    TXVoice::showErrorAlertWithTitle_message(
        LocStr("LoadRemoteDataFailedTitle"),
        ns::format(LocStr("LoadRemoteDataFailedMessageFmt").c_str(), error.localizedDescription));
  }
  post(kTXVoiceLoadRemoteDataFailedNotification);
}

void TXVoiceGlobals::voiceDownloadSucceeded(VoiceDownload* download) {
  // Keeps the download alive to the end of the method, although voiceDownload is reset on the last
  // line.
  auto keep = download->shared_from_this();
  // The download has already ended its own hold on the idle timer in finishAndRemove, so the timer
  // is held off again while the archive is unpacked and checked.
  AppShell::idleTimerDisable();
  const bool unpacked = InstallVoiceArchive(download->zipFilePath());
  AppShell::idleTimerEnable();
  if (unpacked) {
    // Has to come before select(), which returns at once unless the rescan has set installed_ for
    // the new voice.
    validate();
    download->txVoice()->select();
    // Called directly, installNext would start nothing, because install() refuses while
    // voiceDownload is set and it is reset only at the end of this method.
    perform.after(2.0, "installNext", [this] { installNext(); });
    post(kTXVoiceInstallSucceededNotification);
  } else {
    TXVoice::showErrorAlertWithTitle_message(LocStr("InstallFailedTitle"), LocStr("InstallFailedMessage"));
    post(kTXVoiceInstallFailedNotification);
  }
  // The archive was kept for the unpacking, so it is deleted here, whether that worked or not.
  download->removeFile();
  if (voiceDownload.get() == download) voiceDownload.reset();
}

// The voice keeps its row, so a later installNext can try it again. The alert with the reason is
// shown by the VoiceDownload after this returns.
void TXVoiceGlobals::voiceDownloadFailed(VoiceDownload* download) {
  auto keep = download->shared_from_this();
  applog("TXVoiceGlobals voiceDownloadFailed", "%@", download->txVoice()->voiceID());
  post(kTXVoiceInstallFailedNotification);
  if (voiceDownload.get() == download) voiceDownload.reset();
}

// Cancelling posts no notification. The voice stays recorded here too, and clearing voiceDownload
// lets install() accept another one.
void TXVoiceGlobals::voiceDownloadCancelled(VoiceDownload* download) {
  auto keep = download->shared_from_this();
  if (voiceDownload.get() == download) voiceDownload.reset();
}

// Both flags of success end in the same notification. The finished player stays in audioPlayer
// until the next stopPlaySample.
void TXVoiceGlobals::audioPlayerDidFinishPlaying_successfully(audio::AudioPlayer*, bool) {
  post(kTXVoiceSampleDoneNotification);
}

void TXVoiceGlobals::audioPlayerDecodeErrorDidOccur_error(audio::AudioPlayer*, const ns::Error*) {
  post(kTXVoiceSampleDoneNotification);
}

void TXVoiceGlobals::audioPlayerBeginInterruption(audio::AudioPlayer*) { post(kTXVoiceSampleDoneNotification); }

void TXVoiceGlobals::speak_succeededWithFile(Speak*, const std::optional<std::string>& path) {
  // Destroys the Speak within its own callback. That works because Speak forgets its speaker and
  // delegate before calling, so the destructor finds nothing left to undo.
  speak.reset();
  TXVoice::showErrorAlertWithTitle_message(
      "Created Sample File", ns::format("Sample file %@ was created.", lastPathComponent(path.value_or(""))));
}

void TXVoiceGlobals::speakInterrupted(Speak*) {
  speak.reset();
  TXVoice::showErrorAlertWithTitle_message("Sample File Creation Interrupted",
                                           "Creation of the sample file was interrupted.");
}

void TXVoiceGlobals::speakFailed(Speak*) {
  speak.reset();
  TXVoice::showErrorAlertWithTitle_message("Sample File Creation Failed", "Creation of the sample file failed.");
}

// ---------------------------------------------------------------------------------------------------------
// Download

std::shared_ptr<VoiceDownload> VoiceDownload::initWithTXVoice_delegate(std::shared_ptr<TXVoice> voice,
                                                                       VoiceDownloadDelegate* delegate) {
  // start() runs only once a shared_ptr owns the object, because the connection and alert
  // callbacks use shared_from_this.
  auto download = std::make_shared<VoiceDownload>();
  download->txVoice_ = std::move(voice);
  download->delegate_ = delegate;
  download->start();
  return download;
}

// For a download dropped without finishAndRemove: the connection and the alert still have this
// object as their delegate and would otherwise call into freed memory.
VoiceDownload::~VoiceDownload() {
  if (connection_) connection_->cancel();
  if (progressAlertView_) {
    progressAlertView_->setDelegate(nullptr);
    progressAlertView_->dismissWithClickedButtonIndex_animated(0, false);
  }
  idleTimerEnable();
}

void VoiceDownload::start() {
  AppShell::idleTimerDisable();
  progressAlertView_ = ProgressAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
      txVoice_->name(), "", this, LocStr("Cancel"), std::vector<std::string>{});
  if (progressAlertView_) progressAlertView_->show();

  const std::string deviceID = ui::Device::currentDevice().uniqueIdentifier();
  const std::string instance = gAppInstanceID;
  // The hash covers the file name, device ID and instance ID joined without separators, the same
  // values the URL carries. An empty instance ID adds nothing to the hash input, and its parameter
  // is left out of the URL.
  const std::string hash =
      Crypto::hashString_withKey(txVoice_->voiceFileName() + deviceID + instance, kVoiceRequestKey);
  url_ = ns::format("%@/get-voice-file-1/?file=%@&device-id=%@%@&product=%@&hash=%@",
                    EditionConfig::deviceRequestServerURL(), txVoice_->voiceFileName(), deviceID,
                    instance.empty() ? std::string() : "&app-instance-id=" + instance, GetAppName(), hash);
  // Offline nothing is requested; the progress alert stays until Cancel.
  connection_ = HTTPAsyncConnection::initWithURLString_delegate_start(url_, this, false);
  if (!connection_) return;
  zipFilePath_ = FilePathForNumberTmpFileWithFormat("f%d.zip");
  removeQuietly(zipFilePath_);
  // Output file, deadline and size limit have to be in place before start(), which is why the
  // connection was created unstarted.
  connection_->setDataOutputFilePath(zipFilePath_);
  connection_->setOverallTimeout(kVoiceDownloadDeadline);
  connection_->setMaximumBodyLength(kVoiceArchiveMaxBytes);
  connection_->start();
}

void VoiceDownload::cancel() {
  // With the delegate cleared, no outcome is reported any more. The alert and the partial file are
  // left to finishAndRemove, which ~TXVoiceGlobals calls next.
  delegate_ = nullptr;
  if (connection_) {
    auto closing = std::move(connection_);
    closing->cancel();
  }
  idleTimerEnable();
}

// Balances the single idleTimerDisable of start(). cancel, finishAndRemove and the destructor all
// come here, and the flag lets only the first through, so a late destructor does not end a hold
// taken by someone else, such as the one around unpacking.
void VoiceDownload::idleTimerEnable() {
  if (idleTimerEnableCalled_) return;
  idleTimerEnableCalled_ = true;
  AppShell::idleTimerEnable();
}

// Each part is moved out before it is closed, so a second call finds nothing left to do. The alert
// loses its delegate before it is dismissed, so that the dismissal is not taken for a tap on
// Cancel. The archive is kept when the caller still has to read or unpack it.
void VoiceDownload::finishAndRemove(bool deleteArchive) {
  if (progressAlertView_) {
    auto alert = std::move(progressAlertView_);
    alert->setDelegate(nullptr);
    alert->dismissWithClickedButtonIndex_animated(0, true);
  }
  if (connection_) {
    auto closing = std::move(connection_);
    closing->cancel();
  }
  idleTimerEnable();
  if (deleteArchive) removeFile();
}

void VoiceDownload::removeFile() { removeQuietly(zipFilePath_); }

void VoiceDownload::showFailureAlert(const std::string& message) {
  auto alert =
      std::make_shared<ui::AlertView>(txVoice_->name(), message, nullptr, LocStr("OK"), std::vector<std::string>{});
  alert->show();
}

void VoiceDownload::httpAsyncConnection_didReceiveStatusCode_responseHeaders(
    HTTPAsyncConnection*, int, const std::map<std::string, std::string>& responseHeaders) {
  auto it = responseHeaders.find("Content-Length");
  if (it == responseHeaders.end()) return;
  // Text that is not a number gives 0, which means an unknown length and leaves the bar still. A
  // length beyond 32 bits is clamped: 5000000000 becomes 4294967295, where a plain cast would wrap
  // it to 705032704.
  const unsigned long long length = std::strtoull(it->second.c_str(), nullptr, 10);
  contentLength_ = static_cast<std::uint32_t>(std::min<unsigned long long>(length, UINT32_MAX));
}

void VoiceDownload::httpAsyncConnection_didReceiveDataWithLength(HTTPAsyncConnection*, int length) {
  // With 20000000 bytes announced, 5000000 received shows as 0.25, and the full amount shows as
  // 0.95 because of the cap.
  if (length > 0) dataReceivedLength_ += static_cast<std::uint32_t>(length);
  // The last part of the bar stands for the unpacking.
  if (contentLength_ != 0 && progressAlertView_)
    progressAlertView_->setProgress(std::min(0.95f, static_cast<float>(dataReceivedLength_) / contentLength_));
}

void VoiceDownload::httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) {
  const char* tag = "VoiceDownload httpAsyncConnectionDidFinish";
  // The delegate drops its reference during the calls below, and the failure path goes on using
  // txVoice_ afterwards.
  auto self = shared_from_this();
  const int status = connection->statusCode();
  const std::string contentType = contentTypeOf(*connection);
  VoiceDownloadDelegate* delegate = delegate_;
  // An exact match, unlike the prefix tests for other types: "application/zip" followed by a
  // parameter counts as a failure.
  if (status == 200 && contentType == "application/zip") {
    applog(tag, "success, %@", url_);
    finishAndRemove(false);
    Analytics::logEvent("voiceDownload");
    if (delegate) delegate->voiceDownloadSucceeded(this);
    return;
  }
  finishAndRemove(false);
  std::string message;
  if (status == 200) {
    if (startsWith(contentType, "text/")) {
      // With an output file set, a textual answer was written to the zip path. It is read back as
      // the message for the alert, so removeFile has to wait until after this.
      const std::optional<ns::Data> bytes = ns::FileManager::defaultManager().contentsAtPath(zipFilePath_);
      if (bytes) message.assign(bytes->begin(), bytes->end());
      applog(tag, "message: %@", applogExcerpt(message));
    }
  } else {
    message = HTTPConnection::stringForHTTPStatus_message(status, std::nullopt);
  }
  applog(tag, "failed, %@, status=%d, contentType=\"%@\"", url_, status, applogExcerpt(contentType));
  removeFile();
  if (delegate) delegate->voiceDownloadFailed(this);
  showFailureAlert(ns::format(LocStr("VoiceDownloadFailedMessageFmt").c_str(), message));
}

void VoiceDownload::httpAsyncConnection_didFailWithError(HTTPAsyncConnection*, const ns::Error& error) {
  auto self = shared_from_this();
  applog("VoiceDownload httpAsyncConnection", "didFailWithError, %@, code=%d, domain=\"%@\", description=\"%@\"", url_,
         error.code, error.domain, applogExcerpt(error.localizedDescription));
  VoiceDownloadDelegate* delegate = delegate_;
  finishAndRemove(true);
  if (delegate) delegate->voiceDownloadFailed(this);
  // The alert comes last and needs only txVoice_, which self keeps alive after the delegate has
  // let go. Exceeding the size limit gets a message that names the limit instead of the
  // connection's own description.
  showFailureAlert(ns::format(
      LocStr("VoiceDownloadFailedMessageFmt").c_str(),
      error.code == net::kURLErrorDataLengthExceedsMaximum
          ? ns::format("The archive is larger than %lld bytes.", static_cast<long long>(kVoiceArchiveMaxBytes))
          : error.localizedDescription));
}

// Cancel is the only button, so the index is not looked at. The connection is closed and the
// partial archive deleted before the delegate hears of it and may install another voice.
void VoiceDownload::alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t) {
  auto self = shared_from_this();
  // The tapped alert goes away by itself.
  if (progressAlertView_) {
    progressAlertView_->setDelegate(nullptr);
    progressAlertView_.reset();
  }
  VoiceDownloadDelegate* delegate = delegate_;
  finishAndRemove(true);
  if (delegate) delegate->voiceDownloadCancelled(this);
}

// ---------------------------------------------------------------------------------------------------------
// Unpacking

namespace {

// Whether `path` lies in `folder` (ending in "/") as spelled: one that starts elsewhere or climbs out with
// ".." does not.
bool insideFolder(const std::string& path, const std::string& folder) {
  // With folder "/t/new/anna/", the path "/t/new/anna/x/../../b" leaves "x/../../b", which
  // normalises to "../b" and is refused; "/t/new/anna/x.db" leaves "x.db" and passes. The folder
  // itself leaves nothing and is refused too.
  if (path.compare(0, folder.size(), folder) != 0) return false;
  const std::filesystem::path rel = std::filesystem::path(path.substr(folder.size())).lexically_normal();
  return !rel.empty() && !rel.is_absolute() && *rel.begin() != ".." && *rel.begin() != ".";
}

// Whether the folder holds a voice and every voice in it opens in the engine; *problem names the first that does
// not. The engine reads a voice's databases whole when it opens it, so a damaged one shows here.
bool voicesOpen(const std::string& folder, std::string* problem) {
  // The walk reports errors through ec instead of throwing. An error ends the loop and is treated
  // like an empty archive, so a tree that could be read only in part is refused. The extension is
  // lowered first, so "ANNA.INI" counts as well.
  std::vector<std::string> inis;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".ini" && it->is_regular_file(ec)) inis.push_back(it->path().string());
  }
  if (ec || inis.empty()) {
    *problem = "the archive holds no voice";
    return false;
  }
  // Directory order is unspecified; sorting makes the first problem reported the same on each run.
  std::sort(inis.begin(), inis.end());
  for (const std::string& ini : inis) {
    // A list may name any file the process can read: a voice reads only what it brought.
    const std::string own = ini.substr(0, ini.rfind('/') + 1);
    std::vector<std::string> paths;
    // When the paths cannot be listed there is nothing to compare, and the attempt to open the
    // voice below decides.
    if (speech::BB_dbLsPaths(ini.c_str(), own.c_str(), &paths) != 0) paths.clear();
    for (const std::string& path : paths) {
      if (!insideFolder(path, own)) {
        const std::string named = path.compare(0, own.size(), own) == 0 ? path.substr(own.size()) : path;
        *problem = ns::format("the voice %@ names a file outside its folder: %@", ini.substr(folder.size() + 1), named);
        return false;
      }
    }
    if (const std::string why = speech::ZedTTS_OpenProblem(ini.c_str()); !why.empty()) {
      *problem = ns::format("the voice %@ does not open: %@", ini.substr(folder.size() + 1), why);
      return false;
    }
  }
  return true;
}

// The unpacking folder of the temporary directory: the archive unpacked ("new"), the entries of the voices
// folder it replaces, moved aside ("old"), and while its entries move into the voices folder, the list of
// what moves where ("placing": the voices folder, then each entry's name, NUL-separated, as a name may hold
// any other byte). Once the list is gone the install is done.
struct VoiceStaging {
  // The folder name is fixed, so a later start finds what an ended install left behind. root has
  // to stay the first member, since the other paths are built from it in declaration order.
  std::string root = ns::FileManager::scratchDirectory() + "voice-unpacking";
  std::string unpacked = root + "/new", replaced = root + "/old", placing = root + "/placing";
};

// Whether anything stands at the path, a link (even a dangling one) as itself: `exists` follows links.
bool present(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// One rename: an entry is in the voices folder whole or not at all.
bool renameEntry(const std::string& from, const std::string& to, std::string* why) {
  // A rename works only within one file system, so the scratch and voices directories have to
  // share one; across two it fails and the entry stays where it was.
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  if (ec)
    *why = ns::format("cannot move %@ to %@: %@", ns::pathThroughDescriptor(from), ns::pathThroughDescriptor(to),
                      ec.message());
  return !ec;
}

// For entries "anna" and "ben" the file holds the voices path, a NUL, "anna", a NUL and "ben". The
// separator is built as a one-character string because appending the literal would stop at its NUL
// and add nothing.
bool writePlacingList(const VoiceStaging& staging, const std::string& voices, const std::vector<std::string>& names) {
  std::string list = voices;
  for (const std::string& name : names) list += std::string(1, '\0') + name;
  ns::FileWriter writer(staging.placing);
  return writer.write(list) && writer.commit();
}

// Moves back what the listed install had moved into the voices folder, and the entries it replaced into
// their places, in the home's own voices folder as opened now. Each move is made only where the one before it
// left things, so an undo that is itself ended is done again from where it stopped. False (logged) when an
// entry could not be put back.
bool undoPlacing(const VoiceStaging& staging) {
  const std::optional<ns::Data> bytes = ns::FileManager::defaultManager().contentsAtPath(staging.placing);
  std::vector<std::string> list;
  if (bytes) {
    std::string text(bytes->begin(), bytes->end());
    // At the last name find returns npos, which min turns into the end of the text; at then passes
    // text.size() and the loop ends. An empty file gives one empty entry, which the test below
    // refuses.
    for (std::size_t at = 0; at <= text.size();) {
      const std::size_t end = std::min(text.find('\0', at), text.size());
      list.push_back(text.substr(at, end - at));
      at = end + 1;
    }
  }
  if (list.empty() || list[0].empty()) return false;
  const ns::HeldFolder folder(list[0], true, false);
  if (!folder.isOpen()) {
    applog("InstallVoiceArchive", "%@", folder.problem());
    return false;
  }
  const std::string voices = folder.path();
  bool undone = true;
  for (std::size_t i = 1; i < list.size(); ++i) {
    const std::string& name = list[i];
    const std::string placed = voices + "/" + name, unpacked = staging.unpacked + "/" + name,
                      replaced = staging.replaced + "/" + name;
    // Where an entry lies shows how far it got. If "anna" had moved in over an older one, the new
    // folder goes back to "new" and then the older one returns from "old". If the undo stopped
    // between these two renames, "anna" is already in "new", so only the second is made. An entry
    // that was never reached has nothing in "old" and is left alone.
    std::string why;
    // Still unpacked: this entry never moved in, and what it replaces (moved aside, or never) goes back.
    const bool out = present(unpacked) || !present(placed) || renameEntry(placed, unpacked, &why);
    if (!out || (present(replaced) && !renameEntry(replaced, placed, &why))) {
      applog("InstallVoiceArchive", "%@", why);
      undone = false;
    }
  }
  return undone;
}

}  // namespace

// Works in two phases. Up to the placing list, the voices folder is untouched, and a failure only
// removes the staging folder. From the list on, a failure has to go through undoPlacing first. The
// archive itself is left to the caller, and problem may be null.
bool InstallVoiceArchive(const std::string& zipPath, std::string* problem, const VoiceInstallFinishing& finishing) {
  const char* tag = "InstallVoiceArchive";
  auto refuse = [&](std::string why) {
    // The scratch folder by its own path, not the descriptor it is reached through.
    const std::string scratch = ns::FileManager::scratchDirectory();
    const std::string shown = ns::pathThroughDescriptor(scratch) + "/";
    // The search resumes behind each replacement, so a shown path that contains the scratch path
    // is not replaced again.
    for (std::size_t at = why.find(scratch); scratch != shown && at != std::string::npos;
         at = why.find(scratch, at + shown.size()))
      why.replace(at, scratch.size(), shown);
    applog(tag, "%@", why);
    if (problem) *problem = why;
    return false;
  };
  ns::FileManager& files = ns::FileManager::defaultManager();
  // Unpacked beside the archive first, so that a scan for voices never meets a half-unpacked one.
  ClearEndedVoiceInstall();
  const VoiceStaging staging;
  // ClearEndedVoiceInstall leaves the folder standing when its undo failed. It then still holds
  // voices that were moved aside, so this install must not reuse it.
  if (present(staging.root)) return refuse(ns::format("cannot clear %@", staging.root));
  if (!files.createDirectoryAtPath(staging.unpacked, true) || !files.createDirectoryAtPath(staging.replaced, true))
    return refuse(ns::format("cannot create %@", staging.root));
  UnzipLimits limits;
  limits.maxTotalBytes = kVoiceUnpackedMaxBytes;
  limits.maxRatio = kVoiceUnpackedMaxRatio;
  limits.ratioFloorBytes = kVoiceUnpackedRatioFloorBytes;
  std::string why;
  if (!UnzipFile(zipPath, staging.unpacked, limits, &why)) {
    removeQuietly(staging.root);
    return refuse(ns::format("cannot unpack %@: %@", zipPath, why));
  }
  ns::PausePoints::reach("voice-unpacked");
  if (!voicesOpen(staging.unpacked, &why)) {
    removeQuietly(staging.root);
    return refuse(ns::format("refused %@: %@", zipPath, why));
  }
  // The home's own voices folder, opened once: one exchanged for a link (to a user's folder) is refused, and
  // what moves in or aside below stays in the folder opened.
  const ns::HeldFolder voicesFolder(Speak::voicesDirectory(), true, false);
  if (!voicesFolder.isOpen()) {
    removeQuietly(staging.root);
    return refuse(voicesFolder.problem() + "; nothing was installed");
  }
  const std::string voices = voicesFolder.path();
  // Each entry (a voice's folder) moves in one rename; one of the same name goes aside just before, and back
  // should the install not finish, here or, after the process ended, at the next start.
  const std::vector<std::string> names = files.contentsOfDirectoryAtPath(staging.unpacked);
  // On disk before the first rename, so an install cut off at any later point can be undone. It
  // records the directory's ordinary path, as the path in voices may go through a descriptor that
  // means nothing to a later process.
  if (!writePlacingList(staging, Speak::voicesDirectory(), names)) {
    removeQuietly(staging.root);
    return refuse(ns::format("cannot write %@", staging.placing));
  }
  bool placed = true;
  for (const std::string& name : names) {
    const std::string target = voices + "/" + name;
    // A directory cannot be renamed onto one that is not empty, so an installed voice of the same
    // name has to be moved aside first.
    if (present(target)) {
      ns::PausePoints::reach("voice-placing");
      if (!renameEntry(target, staging.replaced + "/" + name, &why)) {
        placed = false;
        break;
      }
    }
    ns::PausePoints::reach("voice-placing");
    if (!renameEntry(staging.unpacked + "/" + name, target, &why)) {
      placed = false;
      break;
    }
  }
  ns::PausePoints::reach("voice-placing");
  if (!placed) {
    // The staging folder goes only when everything was put back. Otherwise it still holds replaced
    // voices and the list, and the next ClearEndedVoiceInstall tries again.
    if (undoPlacing(staging)) removeQuietly(staging.root);
    return refuse(why);
  }
  // The install is done once the list is gone; what it replaced goes with the rest.
  const auto finish = [&] { removeQuietly(staging.placing); };
  // A caller's finishing receives the entry names and the step that deletes the list, so it can do
  // work of its own first. Should the process end during that work, the list is still there and
  // the install is taken back.
  if (finishing)
    finishing(names, finish);
  else
    finish();
  // Comes after the list is gone. If the folder were deleted while the list still existed, an
  // interruption could leave a list whose undo takes the new voice out with no old one left to put
  // back.
  removeQuietly(staging.root);
  return true;
}

// A staging folder without a list comes from an install that had not begun to move entries or had
// already finished, so it can simply be deleted. With a list, the moves are undone before the
// folder goes.
void ClearEndedVoiceInstall() {
  const VoiceStaging staging;
  if (!present(staging.root)) return;
  if (present(staging.placing)) {
    // Kept for the next start to try again: it holds the voices that were replaced.
    if (!undoPlacing(staging)) return;
    applog("InstallVoiceArchive", "an install that ended on the way was taken back out of the voices");
  }
  removeQuietly(staging.root);
}

}  // namespace kelvo
