#pragma once
// TXVoice: the voices the speech engine can speak with. Keeps every known voice
// (rows of the "voice" table and entries of the server's catalogue), fetches the
// catalogue, plays a voice's spoken sample (cached 7 days in the voices
// directory), downloads a voice archive with a signed request, unpacks it into
// the voices directory and selects the voice the engine speaks with (saved as
// kelvo.selectedVoiceID). At most one download runs. Class state lives from
// classInit to classRelease; main thread only. Outcomes are posted as the
// notifications below, with no object.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "announcements/Speak.h"
#include "audio/AudioPlayer.h"
#include "foundation/net/HTTPAsyncConnection.h"
#include "ns/PerformQueue.h"
#include "ns/Value.h"
#include "ui/AlertView.h"

namespace kelvo {

inline constexpr const char* kTXVoiceInstallSucceededNotification = "TXVoiceInstallSucceededNotification";
inline constexpr const char* kTXVoiceInstallFailedNotification = "TXVoiceInstallFailedNotification";
inline constexpr const char* kTXVoiceUninstallNotification = "TXVoiceUninstallNotification";
inline constexpr const char* kTXVoiceLoadRemoteDataSucceededNotification = "TXVoiceLoadRemoteDataSucceededNotification";
inline constexpr const char* kTXVoiceLoadRemoteDataFailedNotification = "TXVoiceLoadRemoteDataFailedNotification";
inline constexpr const char* kTXVoiceSamplePlayingNotification = "TXVoiceSamplePlayingNotification";
inline constexpr const char* kTXVoiceSampleDoneNotification = "TXVoiceSampleDoneNotification";

// The server operator's key of the voice archive request's hash.
inline constexpr const char* kVoiceRequestKey = "vcex5284hqzt9061";

class TXVoiceGlobals;
class TXVoice;
class VoiceDownload;
class ProgressAlertView;

struct VoiceDownloadDelegate {
  virtual ~VoiceDownloadDelegate() = default;
  virtual void voiceDownloadSucceeded(VoiceDownload* download) = 0;
  virtual void voiceDownloadFailed(VoiceDownload* download) = 0;
  virtual void voiceDownloadCancelled(VoiceDownload* download) = 0;
};

class TXVoice : public std::enable_shared_from_this<TXVoice> {
 public:
  static void classInit();
  static void classRelease();
  static TXVoiceGlobals* globals();

  // Fetches the catalogue (nothing while offline).
  static void loadRemoteData();
  // Every known voice, in the order it became known.
  static std::vector<std::shared_ptr<TXVoice>> voiceArray();
  // The interface language's voices first, then by description and name.
  static std::vector<std::shared_ptr<TXVoice>> sortedVoiceArray();
  static std::map<std::string, std::shared_ptr<TXVoice>> voiceDictionary();
  static std::shared_ptr<TXVoice> selectedVoice();
  static std::string selectedVoiceID();
  static void setSelectedVoiceID(const std::string& voiceID);
  // The sample's file in the voices directory; nothing for a name that is not a plain file name.
  static std::optional<std::string> pathForVoiceSampleName(const std::string& name);
  static void stopPlaySample();
  // Forgets every voice, empties the voices directory and unloads the engine.
  static void deleteVoices();
  static void showErrorAlertWithTitle_message(const std::string& title, const std::string& message);

  TXVoice() = default;
  TXVoice(const TXVoice&) = delete;
  TXVoice& operator=(const TXVoice&) = delete;

  // True when a download started.
  bool install();
  void uninstall();
  void select();
  bool selected() const;
  // 0 fetching it, 1 playing, 2 it cannot be played.
  std::int32_t playSample();
  void updateRecord();
  // Speaks the sample text into "<sample name>.aiff" in Documents (simulator only; a tool for the sample files).
  void makeSample();

  std::string voiceLanguage() const;
  std::string voiceLanguageDescription() const;
  std::string voiceLocaleDescription() const;
  // <0, 0, >0: this voice before, beside or after the other in the sorted list.
  int voiceLanguageCompare(const TXVoice& other, const std::string& currentLanguage) const;

  const std::string& voiceID() const { return voiceID_; }
  const std::string& voiceLocale() const { return voiceLocale_; }
  const std::string& voiceFileName() const { return voiceFileName_; }
  const std::string& voiceSampleFileName() const { return voiceSampleFileName_; }
  const std::string& voiceSampleText() const { return voiceSampleText_; }
  const ns::Value& nameDict() const { return nameDict_; }
  const ns::Value& descriptionDict() const { return descriptionDict_; }
  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }
  bool installed() const { return installed_; }
  bool recorded() const { return recorded_; }

 private:
  friend class TXVoiceGlobals;
  std::string voiceID_, voiceLocale_, voiceFileName_, voiceSampleFileName_, voiceSampleText_;
  ns::Value nameDict_ = ns::Value(ns::Dict{}), descriptionDict_ = ns::Value(ns::Dict{});
  std::string name_, description_;
  bool installed_ = false;
  bool recorded_ = false;
};

// One voice archive download behind a progress alert with Cancel. The archive
// goes to a "f%d.zip" file of the temporary directory; a complete 200
// "application/zip" reply is a success and keeps it for unpacking.
class VoiceDownload : public HTTPAsyncConnectionDelegate,
                      public ui::AlertViewDelegate,
                      public std::enable_shared_from_this<VoiceDownload> {
 public:
  // Starts at once.
  static std::shared_ptr<VoiceDownload> initWithTXVoice_delegate(std::shared_ptr<TXVoice> voice,
                                                                 VoiceDownloadDelegate* delegate);
  ~VoiceDownload() override;
  VoiceDownload(const VoiceDownload&) = delete;
  VoiceDownload& operator=(const VoiceDownload&) = delete;

  // Detaches the delegate, closes the connection and lets the device sleep again.
  void cancel();
  void finishAndRemove(bool deleteArchive);
  void removeFile();
  void showFailureAlert(const std::string& message);

  const std::shared_ptr<TXVoice>& txVoice() const { return txVoice_; }
  const std::string& zipFilePath() const { return zipFilePath_; }
  const std::string& url() const { return url_; }
  ProgressAlertView* progressAlertView() const { return progressAlertView_.get(); }
  std::uint32_t contentLength() const { return contentLength_; }
  std::uint32_t dataReceivedLength() const { return dataReceivedLength_; }

  void httpAsyncConnection_didReceiveStatusCode_responseHeaders(
      HTTPAsyncConnection*, int statusCode, const std::map<std::string, std::string>& responseHeaders) override;
  void httpAsyncConnection_didReceiveDataWithLength(HTTPAsyncConnection*, int length) override;
  void httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) override;
  void httpAsyncConnection_didFailWithError(HTTPAsyncConnection*, const ns::Error& error) override;
  void alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) override;

  VoiceDownload() = default;  // use initWithTXVoice_delegate

 private:
  void start();
  void idleTimerEnable();

  std::shared_ptr<TXVoice> txVoice_;
  std::string zipFilePath_, url_;
  VoiceDownloadDelegate* delegate_ = nullptr;
  std::shared_ptr<HTTPAsyncConnection> connection_;
  std::shared_ptr<ProgressAlertView> progressAlertView_;
  std::uint32_t contentLength_ = 0, dataReceivedLength_ = 0;
  bool idleTimerEnableCalled_ = false;
};

// The shared state of the voices (one instance from TXVoice::classInit).
class TXVoiceGlobals : public HTTPAsyncConnectionDelegate,
                       public VoiceDownloadDelegate,
                       public audio::AudioPlayerDelegate,
                       public SpeakDelegate {
 public:
  TXVoiceGlobals();
  ~TXVoiceGlobals() override;
  TXVoiceGlobals(const TXVoiceGlobals&) = delete;
  TXVoiceGlobals& operator=(const TXVoiceGlobals&) = delete;

  void loadLocalData();
  void loadRemoteData();
  // After every change of the installed voices: marks them and keeps the selection on one.
  void validate();
  void installNext();
  std::string localizedStringFromDictionary(const ns::Value& dict) const;
  // 1 playing, 2 it cannot be played.
  std::int32_t playSampleFileName(const std::string& path);
  void loadRemoteDataSucceeded(const std::string& text);
  void loadRemoteDataFailed(const std::string& message);
  void stopPlaySample();

  std::vector<std::shared_ptr<TXVoice>> voiceArray;
  std::map<std::string, std::shared_ptr<TXVoice>> voiceDict;
  std::shared_ptr<TXVoice> selectedVoice;
  std::shared_ptr<HTTPAsyncConnection> connectionVoicesJSON, connectionSample;
  std::shared_ptr<VoiceDownload> voiceDownload;
  std::string appName;
  std::string currentLanguage;
  std::unique_ptr<Speak> speak;
  std::shared_ptr<audio::AudioPlayer> audioPlayer;
  // The sample file the running sample request writes.
  std::string samplePath;

  void httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) override;
  void httpAsyncConnection_didFailWithError(HTTPAsyncConnection* connection, const ns::Error& error) override;
  void voiceDownloadSucceeded(VoiceDownload* download) override;
  void voiceDownloadFailed(VoiceDownload* download) override;
  void voiceDownloadCancelled(VoiceDownload* download) override;
  void audioPlayerDidFinishPlaying_successfully(audio::AudioPlayer*, bool) override;
  void audioPlayerDecodeErrorDidOccur_error(audio::AudioPlayer*, const ns::Error*) override;
  void audioPlayerBeginInterruption(audio::AudioPlayer*) override;
  void speak_succeededWithFile(Speak*, const std::optional<std::string>& path) override;
  void speakInterrupted(Speak*) override;
  void speakFailed(Speak*) override;

  ns::PerformQueue perform;
};

// The largest voice archive taken, and what one may unpack to: in all, and as
// a multiple of the archive's size (voice data packs to a few times less).
inline constexpr std::int64_t kVoiceArchiveMaxBytes = 512LL << 20;
inline constexpr std::int64_t kVoiceUnpackedMaxBytes = 512LL << 20;
inline constexpr std::int64_t kVoiceUnpackedMaxRatio = 100;
inline constexpr std::int64_t kVoiceUnpackedRatioFloorBytes = 8LL << 20;  // a small archive may unpack to this
// A catalogue voice's download ends within this time (seconds), its archive held to kVoiceArchiveMaxBytes
// counted as decoded.
inline constexpr double kVoiceDownloadDeadline = 1800;

// Unpacks a voice archive into the voices directory, whole or not at all: the
// entries go to a folder of the temporary directory first, within the bounds
// above; every voice in them must open in the engine, and only then do they
// move into place, each in one rename, replacing folders of the same names. False (logged) when
// the archive is refused, cannot be unpacked or holds a voice that does not
// open; nothing of it is left behind and the voices already there stay.
// *problem (when given) then says why, without the log line's stamp and tag.
// `finishing`, when given, is handed the names of the folders placed and the step that makes the install whole
// (once it has run the voices are in place for good), and runs that step: a caller holds signals back around it
// and notes what was installed.
using VoiceInstallFinishing =
    std::function<void(const std::vector<std::string>& names, const std::function<void()>& finish)>;
bool InstallVoiceArchive(const std::string& zipPath, std::string* problem = nullptr,
                         const VoiceInstallFinishing& finishing = nullptr);
// Takes back out of the voices directory what an install that never finished (its process ended on the way)
// had moved in, puts back what it replaced, and removes what it left in the temporary directory. Only for
// the process that holds the home: an install under way elsewhere would be undone.
void ClearEndedVoiceInstall();

}  // namespace kelvo
