#pragma once
// Four operations on a named file of Documents, offered by the support screen
// for the database: download it from the device-request server, reset it to
// the shipped copy, save a copy beside it ("<name>.save") and restore that copy.
// Each tells its outcome in an alert.
//
// The file is only ever replaced by renaming a complete new file over it, so
// the old one stays whole until the new one is; a step that fails leaves
// everything as it was and shows the failure alert.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/net/HTTPAsyncConnection.h"
#include "ns/Date.h"
#include "transfer/TransferRequest.h"
#include "ui/AlertView.h"

namespace kelvo {

// One download at a time (gDownloadFile), behind a progress alert with Cancel.
// The reply goes to "<name>.download"; a complete application/octet-stream
// reply with status 200 replaces the file, whose previous content becomes the
// saved copy.
class DownloadFile : public HTTPAsyncConnectionDelegate,
                     public ui::AlertViewDelegate,
                     public std::enable_shared_from_this<DownloadFile> {
 public:
  static void classInit();
  // Ends the current download with its temporary deleted.
  static void classRelease();
  // Cancels a running download and starts this one.
  static void downloadFile(const std::string& name);
  static std::string alertTitleForFile(const std::string& name);
  // The current download, if any.
  static DownloadFile* currentDownload();

  // Starts the request; nullptr for a name that is not a plain file name.
  static std::shared_ptr<DownloadFile> initWithFile(const std::string& name);
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  void finishAndRemove(bool deleteTemporary);
  bool finished() const { return transfer_.connection == nullptr; }
  void cancel();
  void closeAlert();
  void closeConnection();
  void idleTimerEnable();
  void showSuccessAlert();
  void showFailureAlert(const std::string& message);

  std::uint32_t contentLength() const { return contentLength_; }
  std::uint32_t dataReceivedLength() const { return dataReceivedLength_; }

  void httpAsyncConnection_didReceiveStatusCode_responseHeaders(
      HTTPAsyncConnection*, int statusCode, const std::map<std::string, std::string>& responseHeaders) override;
  void httpAsyncConnection_didReceiveDataWithLength(HTTPAsyncConnection*, int length) override;
  void httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) override;
  void httpAsyncConnection_didFailWithError(HTTPAsyncConnection*, const ns::Error& error) override;
  void alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) override;

  DownloadFile() = default;  // use initWithFile

 private:
  void start(const std::string& name);
  // Moves the temporary over the file, keeping the old file as the saved copy.
  bool replaceFile();

  TransferRequest transfer_;
  std::string downloadFilename_;
  std::string alertTitle_;
  ns::Date startTime_;
  std::uint32_t contentLength_ = 0;
  std::uint32_t dataReceivedLength_ = 0;
};

// One pending reset question: Yes resets after saving a copy, No without one,
// Cancel does nothing. The alert keeps the object until it is answered.
class ResetFile : public ui::AlertViewDelegate, public std::enable_shared_from_this<ResetFile> {
 public:
  static std::shared_ptr<ResetFile> initWithFile(const std::string& name);
  // Replaces the file by the shipped copy ("Kelvo.db": a fresh seed database).
  // False (with the failure alert) when any step fails; the file is then unchanged.
  static bool resetFile_saveFile(const std::string& name, bool saveFirst);
  static std::string alertTitleForFile(const std::string& name);

  ~ResetFile() override;
  void alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) override;
  const std::string& fileID() const { return fileID_; }

  ResetFile() = default;  // use initWithFile

 private:
  std::string fileID_;
  std::weak_ptr<ui::AlertView> warningAlertView_;
};

class SaveFile {
 public:
  // Copies the file to its saved copy; false (with the failure alert) when it cannot.
  static bool saveFile(const std::string& name);
  static std::string alertTitleForFile(const std::string& name);
};

class RestoreFile {
 public:
  // Copies the saved copy over the file (the copy stays); false (RestoreFailed)
  // without a saved copy or when the copy fails, the file then unchanged.
  static bool restoreFile(const std::string& name);
  static std::string alertTitleForFile(const std::string& name);
};

}  // namespace kelvo
