#pragma once
// UploadFile: the persistent queue of requests to the device-request server.
//
// A request is a small key file "<n>.upload2" in Documents; POST requests send a
// body file "<n>.upload2.postBody2" built beside it from their Input. A sending
// pass walks the queue in ascending number order, one request at a time on the
// main run loop, and deletes each request once it is done (a failed one stays
// when it asks for Keep-Upon-Failure). A 120 s timer and each launch start a pass.
//
// The object is one request being sent. gUploadFile holds the current one; an
// alert still on screen keeps a replaced one alive until it is answered.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/net/HTTPAsyncConnection.h"
#include "ns/Date.h"
#include "ns/Value.h"
#include "transfer/TransferRequest.h"
#include "ui/AlertView.h"

namespace kelvo {

class GTMProgressMonitorInputStream;

// Documents/<name>, and the saved copy, download temporary and request body beside it.
std::string FilePathForFile(const std::string& name);
std::string SaveFilePathForFile(const std::string& name);
std::string DownloadFilePathForFile(const std::string& name);
std::string PostBodyFilePathForFile(const std::string& name);
// "<name>.postBody2", the body file's name in Documents.
std::string PostBodyFileNameForFile(const std::string& name);
// The application bundle's resource folder + "/" + name.
std::string ResourcePathForFile(const std::string& name);

// A name that stays inside Documents: not empty, ".", "..", and no "/", "\\" or line break.
bool IsPlainFileName(const std::string& name);

// The multipart boundary of request bodies; the server parses by it.
inline constexpr const char* kUploadBoundary = "0xKeLvObOuNdArY";
// The keys of the request hashes; the device-request server holds the same three.
inline constexpr const char* kUploadRequestKey = "qrst4827mnbv3916";
inline constexpr const char* kUploadBodyKey = "bdyk5173wxyz2048";
inline constexpr const char* kDownloadRequestKey = "dnlk6392plmo7150";

class UploadFile : public HTTPAsyncConnectionDelegate,
                   public ui::AlertViewDelegate,
                   public std::enable_shared_from_this<UploadFile> {
 public:
  // A request's keys, as loaded ("URL", "Method", "Input", ...).
  using Keys = std::map<std::string, std::string>;

  static void classInit();
  static void classRelease();

  // What became of one request this process tried, told as it happens: a command says what it did from
  // these, never from the log, which rotates and holds whatever a server wrote.
  struct Outcome {
    enum class Kind {
      Started,    // a request is being tried (the others follow for it)
      Sent,       // the server said OK
      Answered,   // the server answered, not OK: status, contentType and answer say how
      Failed,     // no answer: error says why
      NoAddress,  // no web address can be made of its URL; it stays queued
      NoBody,     // its body could not be built; it stays queued
    };
    Kind kind = Kind::Started;
    std::string request;  // the request file's name
    std::string input;    // its Input
    std::string sentTo;   // Sent: where the server keeps it (or the Input)
    int status = 0;
    std::string contentType;
    // Answered: a bounded excerpt of the answer's text, safe for one line of the log.
    std::string answer;
    bool answerEmpty = true;
    ns::Error error;
    std::string url;  // NoAddress: the address it named
  };
  using OutcomeObserver = std::function<void(const Outcome&)>;
  // One observer at a time; an empty one stops the telling.
  static void setOutcomeObserver(OutcomeObserver observer);

  // Creators: each rewrites the queued request of the same Input (keeping its
  // number) unless that one is being sent, else takes a new number. They return
  // the request file name; nothing (logged) when it cannot be written. None sends.
  static std::optional<std::string> createRegisterUploadFile(const std::optional<std::string>& params);
  static std::optional<std::string> createStatsUploadFile(const std::optional<std::string>& params);
  // The whole log as "applog.txt"; defer holds it until the next launch.
  static std::optional<std::string> createApplogUploadFile_quiet(bool defer, bool errorsOnly);
  static std::optional<std::string> createDatabaseUploadFile(bool defer);
  // Writes the data to Documents/<fileName> (beside, then renamed over) and queues
  // its POST under that name. The name must be a plain file name.
  static std::optional<std::string> createDataUploadFile_data(const std::string& fileName, const ns::Data& data);
  // The same under its own Input `fileName`, the server receiving it as `outputName`: a mail of a kind the
  // server knows by its name ("runDoneEmail.txt") queued beside others of the kind, each sent as it was made.
  static std::optional<std::string> createDataUploadFile_data_outputName(const std::string& fileName,
                                                                         const ns::Data& data,
                                                                         const std::string& outputName);
  // A file name for one mail of the kind `outputName` ("runDoneEmail.txt" gives "runDoneEmail-3.txt"): no
  // file in Documents, no queued request and no earlier answer of this process has it, so no other mail,
  // queued or to come, replaces the one queued under it.
  static std::string newMailFileName(const std::string& outputName);

  // Body files of the requests not deferred to the next launch (the one being
  // sent is left alone). False when the body cannot be built: an Input that
  // exists but cannot be read whole leaves no body file and the request queued.
  static void createPostBodyFiles();
  static bool createPostBodyFileForUploadFile(const std::string& request);

  // Starts a pass from the start of the queue (nothing while one runs or offline).
  static void uploadFiles();
  // Continues a pass after the given request (from the start without one).
  static void processNextUpload(const std::optional<std::string>& after);
  // Makes the request the current upload; false when it could not be started.
  static bool processUpload_continueNextUpload(const std::string& request, bool continueNextUpload);

  // Makes requests deferred to this launch eligible (nothing while offline).
  static void promoteRestartUploads();
  // Deletes every request with its body file (and Input when Remove-Input is "yes").
  static void removeAllUploads();
  // Whether the database or the log is queued.
  static bool haveSupportUpload();
  // For queued registrations: each whose Params changes when its "&"-separated pieces are percent-escaped, by
  // name, with the text to save in its place (the database upgrade puts them in place).
  static std::vector<std::pair<std::string, std::string>> urlEncodeRegisterUploadFileParams();

  // Queue files. Names are "<n>.upload2"; numbers below 1 are never sent.
  static std::optional<std::string> haveUploadFile(const std::string& input);
  // Whether a request names the Input, the one being sent among them.
  static bool inputQueued(const std::string& input);
  static std::optional<std::string> nextUploadFile(const std::optional<std::string>& request);
  static std::string getNewUploadFile();
  static Keys loadUploadFile(const std::string& request);
  static bool saveUploadFile_dictionary(const std::string& request, const Keys& keys);
  // What saving `keys` as `request` writes: the keys in the order its file has them now, then the others.
  static std::string requestText(const std::string& request, const Keys& keys);
  // The request file's text: "Key: value" lines, each split at its first ":" and
  // the value trimmed. Writing leaves out (and names in *leftOut) a key or value
  // that holds a line break, or a key with a ":", which could not be read back.
  // Keys named in `order` come first, in that order (a rewrite keeps the file's lines).
  static Keys keysFromText(std::string_view text, std::vector<std::string>* order = nullptr);
  static std::string textFromKeys(const Keys& keys, std::vector<std::string>* leftOut,
                                  const std::vector<std::string>& order = {});
  static bool isUploadFileName(const std::string& name);

  static std::string fileTitleForFile(const std::string& input);
  static std::string alertTitleForFile(const std::string& input);
  static std::int64_t fileSize(const std::string& path);

  // The current upload, if any (a finished one stays until the next replaces it).
  static UploadFile* currentUpload();
  // Whether a pass is under way: an upload in flight or a continuation pending.
  static bool passInProgress();

  // Starts sending one request; nullptr when it cannot (no connection can be
  // made of its URL, or it has no usable body file): it stays queued.
  static std::shared_ptr<UploadFile> initWithUploadFile_continueNextUpload(const std::string& request,
                                                                           bool continueNextUpload);
  ~UploadFile() override;
  UploadFile(const UploadFile&) = delete;
  UploadFile& operator=(const UploadFile&) = delete;

  void finishWithStatus(bool success);
  bool finished() const { return transfer_.connection == nullptr; }
  void cancel();
  void processNextUpload();
  void showSuccessAlert();
  void showFailureAlert(const std::string& message);
  void closeAlert();
  void closeConnection();
  void idleTimerEnable();

  const std::string& uploadFilename() const { return uploadFilename_; }
  const std::string& inputFilename() const { return inputFilename_; }
  const Keys& uploadFileDict() const { return uploadFileDict_; }
  bool filesRemoved() const { return filesRemoved_; }

  void httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) override;
  void httpAsyncConnection_didFailWithError(HTTPAsyncConnection* connection, const ns::Error& error) override;
  void inputStream_hasDeliveredBytes_ofTotalBytes(GTMProgressMonitorInputStream* stream, std::uint64_t delivered,
                                                  std::uint64_t total);
  void alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) override;

  UploadFile() = default;  // use initWithUploadFile_continueNextUpload

 private:
  bool start(const std::string& request, bool continueNextUpload);
  void removeFiles();

  TransferRequest transfer_;
  std::string uploadFilename_;
  Keys uploadFileDict_;
  std::string inputFilename_;
  std::string alertTitle_;
  ns::Date startTime_;
  bool quiet_ = true;
  bool errorsOnly_ = false;
  bool keepUponFailure_ = false;
  bool removeInput_ = false;
  bool continueNextUpload_ = false;
  // Weak: a shown alert keeps this upload alive, not the other way round.
  std::weak_ptr<ui::AlertView> successAlertView_;
  std::weak_ptr<ui::AlertView> failureAlertView_;
  bool filesRemoved_ = false;
};

}  // namespace kelvo
