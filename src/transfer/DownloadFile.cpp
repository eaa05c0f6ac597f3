/*
 * Fetches a named file over HTTP into a temporary and swaps it over the live file, and also
 * resets, saves or restores such a file on the device. One shared slot owns the current download:
 * downloadFile fills it, start opens the connection, and the connection's callbacks or the
 * progress alert's button then end it through finishAndRemove. The live file is replaced by
 * renaming a complete file over it, and its stale journal is removed only after that. Downloads,
 * resets and explicit saves share one saved copy per file, which RestoreFile copies back.
 */
#include "transfer/DownloadFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/codec/Crypto.h"
#include "foundation/net/HTTPConnection.h"
#include "ns/FileManager.h"
#include "ns/HomeFiles.h"
#include "storage/SeedDatabase.h"
#include "transfer/UploadFile.h"
#include "ui/Device.h"

namespace kelvo {

namespace {

// The current download, never destroyed at exit (a download still under way must not call into a torn-down platform).
std::shared_ptr<DownloadFile>& gDownloadFile() {
  static auto* slot = new std::shared_ptr<DownloadFile>();
  return *slot;
}

bool exists(const std::string& path) { return ns::FileManager::defaultManager().fileExistsAtPath(path); }

// A missing file is fine, and a failed removal is neither reported nor logged, so callers can use
// this on any cleanup path.
void removeQuietly(const std::string& path) {
  if (exists(path)) ns::FileManager::defaultManager().removeItemAtPath(path);
}

// A new file beside `to`, complete before it is renamed over `to`: `to` is never missing or half written.
bool copyOver(const char* tag, const std::string& from, const std::string& to) {
  // The part file sits in the same directory as the target, so the final step is a plain rename. A
  // leftover from an interrupted copy is cleared first.
  const std::string part = to + ".part";
  removeQuietly(part);
  ns::Error error;
  if (!ns::FileManager::defaultManager().copyItemAtPath_toPath(from, part, &error)) {
    applog(tag, "cannot copy %@ to %@: %@", from, part, error.localizedDescription);
    removeQuietly(part);
    return false;
  }
  // The result is 0 or an error number that strerror can word. On failure the target still has its
  // old content and only the part file is dropped.
  if (const int failure = ns::renameFileOver(part, to); failure != 0) {
    applog(tag, "cannot move %@ over %@: %s", part, to, std::strerror(failure));
    removeQuietly(part);
    return false;
  }
  return true;
}

// A rollback journal left beside the old file belongs to it, never to its replacement.
void removeStaleJournal(const std::string& path) { removeQuietly(path + "-journal"); }

void showAlert(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<ui::AlertView>(title, message, nullptr, LocStr("OK"), std::vector<std::string>{});
  alert->show();
}

// The success text of operations that take effect at the next start.
std::string restartMessage(const char* fmtKey, const char* plainKey) {
  // The text under fmtKey is a format that takes the application's name; the one under plainKey is
  // shown as it stands.
  return gBackgroundSupported ? ns::format(LocStr(fmtKey).c_str(), GetAppName()) : LocStr(plainKey);
}

std::string titleFor(const char* key, const std::string& name) {
  return ns::format(LocStr(key).c_str(), UploadFile::fileTitleForFile(name));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Download

void DownloadFile::classInit() {}

// The slot is emptied before the download is torn down, so currentDownload() already gives null
// while finishAndRemove runs. The partial temporary is deleted as well.
void DownloadFile::classRelease() {
  if (!gDownloadFile()) return;
  auto download = std::move(gDownloadFile());
  download->finishAndRemove(true);
}

// The slot keeps ownership, so the pointer is good only until the next downloadFile or
// classRelease. It is null before the first download and after a refused name; a download that has
// finished stays here until it is replaced.
DownloadFile* DownloadFile::currentDownload() { return gDownloadFile().get(); }

std::string DownloadFile::alertTitleForFile(const std::string& name) { return titleFor("DownloadAlertTitle", name); }

// Ends the previous download before starting another. Its connection has to be closed first,
// because a second request for the same name writes to the same temporary path. A refused name
// leaves the slot null, with the previous download ended all the same.
void DownloadFile::downloadFile(const std::string& name) {
  if (gDownloadFile()) {
    auto previous = std::move(gDownloadFile());
    previous->cancel();
    previous->finishAndRemove(false);  // its temporary is rewritten by the new request
  }
  gDownloadFile() = initWithFile(name);
}

// The name goes into both the request URL and the local paths, so it is checked before either is
// built. A refusal is only logged, with no alert. The object must be owned by a shared_ptr, since
// the callbacks call shared_from_this.
std::shared_ptr<DownloadFile> DownloadFile::initWithFile(const std::string& name) {
  if (!IsPlainFileName(name)) {
    applog("DownloadFile initWithFile", "refused file name \"%@\"", name);
    return nullptr;
  }
  auto download = std::make_shared<DownloadFile>();
  download->start(name);
  return download;
}

// The title is set before the progress alert that shows it, and the alert is up before the
// connection is made, so Cancel is available from the beginning.
void DownloadFile::start(const std::string& name) {
  downloadFilename_ = name;
  alertTitle_ = alertTitleForFile(name);
  startTime_ = ns::Date::date();
  transfer_.holdIdleTimer();
  transfer_.showProgressAlert(alertTitle_, this);

  const std::string deviceID = ui::Device::currentDevice().uniqueIdentifier();
  const std::string instance = gAppInstanceID;
  // The hash is taken over the device ID directly followed by the instance ID. With an empty
  // instance ID it covers the device ID alone, and the app-instance-id parameter is left out of
  // the URL to match.
  const std::string hash = Crypto::hashString_withKey(deviceID + instance, kDownloadRequestKey);
  const std::string url =
      ns::format("%@/download-2/?file=%@&device-id=%@%@&product=%@&hash=%@", EditionConfig::deviceRequestServerURL(),
                 name, deviceID, instance.empty() ? std::string() : "&app-instance-id=" + instance, GetAppName(), hash);
  // Offline nothing is requested; the progress alert stays until Cancel.
  transfer_.connection = HTTPAsyncConnection::initWithURLString_delegate_start(url, this, false);
  // The local pointer keeps the connection alive through the calls below even if transfer_ lets go
  // of it meanwhile. The connection is created unstarted so that the output path is set before
  // data can arrive.
  std::shared_ptr<HTTPAsyncConnection> connection = transfer_.connection;
  if (!connection) return;
  connection->setDataOutputFilePath(DownloadFilePathForFile(name));
  connection->start();
}

void DownloadFile::cancel() { closeConnection(); }
void DownloadFile::closeConnection() { transfer_.closeConnection(); }
void DownloadFile::closeAlert() { transfer_.closeAlert(); }
void DownloadFile::idleTimerEnable() { transfer_.releaseIdleTimer(); }

// The common end of a download. The connection is closed before the temporary is deleted, so
// nothing is still writing to it. Pass false when the temporary is still needed, as when it is
// about to be moved into place or read for a message.
void DownloadFile::finishAndRemove(bool deleteTemporary) {
  closeAlert();
  closeConnection();
  idleTimerEnable();
  if (deleteTemporary) removeQuietly(DownloadFilePathForFile(downloadFilename_));
}

void DownloadFile::showSuccessAlert() {
  showAlert(alertTitle_, restartMessage("DownloadSucceededMultitaskingFmt", "DownloadSucceeded"));
}

void DownloadFile::showFailureAlert(const std::string& message) {
  showAlert(alertTitle_, ns::format("%@\n\n%@", LocStr("DownloadFailed"), message));
}

// Takes the expected size for the progress bar. Text that is not a number parses as 0, which
// counts as unknown, and sizes beyond 32 bits are capped: 5000000000 becomes 4294967295.
void DownloadFile::httpAsyncConnection_didReceiveStatusCode_responseHeaders(
    HTTPAsyncConnection*, int, const std::map<std::string, std::string>& responseHeaders) {
  auto it = responseHeaders.find("Content-Length");
  if (it == responseHeaders.end()) return;
  unsigned long long length = std::strtoull(it->second.c_str(), nullptr, 10);
  contentLength_ = static_cast<std::uint32_t>(std::min<unsigned long long>(length, UINT32_MAX));
}

// Progress is received over expected, so 250000 of 1000000 bytes gives 0.25. It is capped at 1 in
// case more arrives than was announced. With an unknown length of 0 the bar is not moved, which
// also avoids dividing by zero.
void DownloadFile::httpAsyncConnection_didReceiveDataWithLength(HTTPAsyncConnection*, int length) {
  if (length > 0) dataReceivedLength_ += static_cast<std::uint32_t>(length);
  if (contentLength_ != 0)
    transfer_.setProgress(std::min(1.0f, static_cast<float>(dataReceivedLength_) / contentLength_));
}

// Puts the finished temporary in place of the live file; on false the live file is unchanged. The
// saved copy is overwritten on the way, so a later restore brings back the file as it was just
// before this download. A size that cannot be read counts as empty.
bool DownloadFile::replaceFile() {
  const char* tag = "DownloadFile httpAsyncConnectionDidFinish";
  const std::string file = FilePathForFile(downloadFilename_);
  const std::string temporary = DownloadFilePathForFile(downloadFilename_);
  if (!exists(temporary)) return true;
  // An empty reply holds no database: taking it would leave the application nothing to open.
  if (ns::FileManager::defaultManager().fileSizeAtPath(temporary).value_or(0) == 0) {
    applog(tag, "empty download of %@, the file stays as it was", downloadFilename_);
    return false;
  }
  // The previous file becomes the saved copy before the new one takes its place.
  if (exists(file) && !copyOver(tag, file, SaveFilePathForFile(downloadFilename_))) return false;
  if (const int failure = ns::renameFileOver(temporary, file); failure != 0) {
    applog(tag, "cannot move the download over %@: %s", downloadFilename_, std::strerror(failure));
    return false;
  }
  // Comes after the rename on purpose: had the rename failed, the old file would still be in use
  // and might need its journal.
  removeStaleJournal(file);
  return true;
}

// Decides from status and content type whether the reply is the file or a failure. Status and type
// are copied out before finishAndRemove closes the connection they come from, and self keeps this
// object alive to the end.
void DownloadFile::httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) {
  const char* tag = "DownloadFile httpAsyncConnectionDidFinish";
  auto self = shared_from_this();
  const int status = connection->statusCode();
  auto type = connection->responseHeaders().find("Content-Type");
  const std::string contentType = type == connection->responseHeaders().end() ? std::string() : type->second;
  const std::string temporary = DownloadFilePathForFile(downloadFilename_);
  // The type must match exactly: a 200 reply typed "application/octet-stream; charset=binary"
  // takes the failure path below, with an empty message.
  if (status == 200 && contentType == "application/octet-stream") {
    applog(tag, "success, %@", downloadFilename_);
    finishAndRemove(false);
    Analytics::logEvent("download");
    if (replaceFile()) {
      showSuccessAlert();
    } else {
      removeQuietly(temporary);
      showFailureAlert(std::string());
    }
    return;
  }
  finishAndRemove(false);
  std::string message;
  if (status == 200) {
    // A 200 reply of a text type carries a message in place of the file. Only the prefix is
    // tested, so "text/plain; charset=utf-8" matches too. The body is in the temporary, which is
    // why that is deleted only at the very end.
    if (contentType.rfind("text/", 0) == 0) {
      message = ns::stringWithContentsOfFile(temporary).value_or("");
      applog(tag, "message: %@", applogExcerpt(message));
    }
  } else {
    message = HTTPConnection::stringForHTTPStatus_message(status, std::nullopt);
  }
  applog(tag, "failed, %@, status=%d, contentType=\"%@\"", downloadFilename_, status, applogExcerpt(contentType));
  showFailureAlert(message);
  removeQuietly(temporary);
}

// A partial temporary is thrown away, so a new attempt starts from the beginning. The live file
// has not been touched at this point.
void DownloadFile::httpAsyncConnection_didFailWithError(HTTPAsyncConnection*, const ns::Error& error) {
  auto self = shared_from_this();
  applog("DownloadFile httpAsyncConnection", "didFailWithError, %@, code=%d, domain=\"%@\", description=\"%@\"",
         downloadFilename_, error.code, error.domain, applogExcerpt(error.localizedDescription));
  finishAndRemove(true);
  showFailureAlert(error.localizedDescription);
}

// Any button of the progress alert cancels, whatever its index; other alerts are ignored. The
// alert is forgotten before finishAndRemove, which would otherwise try to close it again. No
// further alert is shown.
void DownloadFile::alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t) {
  if (!transfer_.isProgressAlert(alertView)) return;
  auto self = shared_from_this();
  transfer_.forgetProgressAlert();  // already going away
  finishAndRemove(true);
}

// ---------------------------------------------------------------------------------------------------------
// Reset, save, restore

std::string ResetFile::alertTitleForFile(const std::string& name) { return titleFor("ResetAlertTitle", name); }
std::string SaveFile::alertTitleForFile(const std::string& name) { return titleFor("SaveAlertTitle", name); }
std::string RestoreFile::alertTitleForFile(const std::string& name) { return titleFor("RestoreAlertTitle", name); }

// Only asks; nothing changes until a button is pressed. The alert holds a strong reference to the
// reset object, so the caller may drop the result, while the object refers back only weakly and no
// ownership cycle arises.
std::shared_ptr<ResetFile> ResetFile::initWithFile(const std::string& name) {
  auto reset = std::make_shared<ResetFile>();
  reset->fileID_ = name;
  auto alert = std::make_shared<ui::AlertView>(alertTitleForFile(name), LocStr("ResetWarningMessage"), reset.get(),
                                               LocStr("Cancel"), std::vector<std::string>{LocStr("Yes"), LocStr("No")});
  alert->keepAlive(reset);
  reset->warningAlertView_ = alert;
  alert->show();
  return reset;
}

// The alert knows its delegate by a raw pointer, so it is cleared here in case the alert outlives
// this object.
ResetFile::~ResetFile() {
  if (auto alert = warningAlertView_.lock()) alert->setDelegate(nullptr);
}

// Both answers reset the file: Yes (1) saves the current one first, No (2) does not. Cancel
// matches neither index and leaves everything alone.
void ResetFile::alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) {
  if (buttonIndex == 1) resetFile_saveFile(fileID_, true);
  if (buttonIndex == 2) resetFile_saveFile(fileID_, false);
}

// Prepares the replacement, then saves the current file if asked, then swaps. A failure at any
// step shows the alert, returns false and leaves the live file as it was.
bool ResetFile::resetFile_saveFile(const std::string& name, bool saveFirst) {
  const char* tag = "ResetFile resetFile";
  const std::string title = alertTitleForFile(name);
  auto failed = [&] {
    showAlert(title, LocStr("ResetFailed"));
    return false;
  };
  if (!IsPlainFileName(name)) {
    applog(tag, "refused file name \"%@\"", name);
    return failed();
  }
  const std::string file = FilePathForFile(name);
  // The shipped copy is made complete beside the file first.
  const std::string replacement = file + ".reset";
  // Leftovers of an interrupted reset. An old journal under this name could otherwise be taken for
  // the new database's own.
  removeQuietly(replacement);
  removeQuietly(replacement + "-journal");
  if (name == "Kelvo.db") {
    std::string error;
    // Made by the database library, which opens it (and its journal) by a path: the one through the Documents
    // the command holds.
    if (!createSeedDatabaseAtPath(ns::FileManager::documentsPathInUse(name + ".reset"), &error)) {
      applog(tag, "cannot build the seed: %@", error);
      removeQuietly(replacement);
      return failed();
    }
  } else if (!copyOver(tag, ResourcePathForFile(name), replacement)) {
    return failed();
  }
  // Saved only once the replacement is ready, so a failed build or copy does not cost the user the
  // earlier saved copy. If there is no live file the save is skipped and the reset goes on.
  if (saveFirst && exists(file) && !copyOver(tag, file, SaveFilePathForFile(name))) {
    removeQuietly(replacement);
    return failed();
  }
  if (const int failure = ns::renameFileOver(replacement, file); failure != 0) {
    applog(tag, "cannot move the shipped copy over %@: %s", name, std::strerror(failure));
    removeQuietly(replacement);
    return failed();
  }
  removeStaleJournal(file);
  applog(tag, "%@ reset%@", name, saveFirst ? std::string(", saved first") : std::string());
  showAlert(title, restartMessage("ResetSucceededMultitaskingFmt", "ResetSucceeded"));
  return true;
}

// Overwrites any earlier saved copy. The live file is only read, so the success text asks for no
// restart. The name is checked first, and the short-circuit keeps a refused name from reaching the
// copy.
bool SaveFile::saveFile(const std::string& name) {
  const char* tag = "SaveFile saveFile";
  const std::string title = alertTitleForFile(name);
  if (!IsPlainFileName(name) || !exists(FilePathForFile(name)) ||
      !copyOver(tag, FilePathForFile(name), SaveFilePathForFile(name))) {
    applog(tag, "%@ not saved", name);
    showAlert(title, LocStr("SaveFailed"));
    return false;
  }
  showAlert(title, LocStr("SaveSucceeded"));
  return true;
}

// Copies the saved file back instead of moving it, so it can be restored again later. If the copy
// fails, the live file and its journal both stay.
bool RestoreFile::restoreFile(const std::string& name) {
  const char* tag = "RestoreFile restoreFile";
  const std::string title = alertTitleForFile(name);
  const std::string file = FilePathForFile(name);
  if (!IsPlainFileName(name) || !exists(SaveFilePathForFile(name)) || !copyOver(tag, SaveFilePathForFile(name), file)) {
    applog(tag, "%@ not restored", name);
    showAlert(title, LocStr("RestoreFailed"));
    return false;
  }
  removeStaleJournal(file);
  showAlert(title, restartMessage("RestoreSucceededMultitaskingFmt", "RestoreSucceeded"));
  return true;
}

}  // namespace kelvo
