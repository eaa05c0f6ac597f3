/*
 * Downloads one import file over an asynchronous connection while a progress alert is up. The
 * static factory builds the object and starts it; connection callbacks then record the length,
 * move the progress bar and end in one of two outcomes, finish or error. Both close the alert,
 * connection and idle timer hold first and then tell the delegate, and a failure also deletes the
 * file and shows its own alert. Cancelling from the alert ends the transfer without telling the
 * delegate.
 */
#include "transfer/ImportDownload.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/net/HTTPConnection.h"
#include "ns/FileManager.h"
#include "transfer/Import.h"

namespace kelvo {

namespace {

void showFailure(const std::string& reason) {
  auto alert = std::make_shared<ui::AlertView>(LocStr("ImportFailedTitle"),
                                               ns::format(LocStr("ImportDownloadFailedMessageFmt").c_str(), reason),
                                               nullptr, LocStr("OK"), std::vector<std::string>{});
  alert->show();
}

}  // namespace

std::shared_ptr<ImportDownload> ImportDownload::initWithURL_delegate(const ns::URL& url,
                                                                     ImportDownloadDelegate* delegate) {
  // start() and the callbacks call shared_from_this(), which needs an owning shared_ptr, so
  // starting can't move into the constructor.
  auto download = std::make_shared<ImportDownload>(url, delegate);
  download->start();
  return download;
}

// fileURL_ is built from filePathStr_, so filePathStr_ must stay declared before it in the class.
ImportDownload::ImportDownload(const ns::URL& url, ImportDownloadDelegate* delegate)
    : url_(url),
      delegate_(delegate),
      filePathStr_(FilePathForNumberTmpFileWithFormat("f%d.import")),
      fileURL_(ns::URL::fileURLWithPath(filePathStr_)) {}

ImportDownload::~ImportDownload() {
  // Cleared first, so that nothing set off by the closing can reach a delegate from a
  // half-destroyed object.
  delegate_ = nullptr;
  closeAll();
  deleteFile();
}

void ImportDownload::start() {
  transfer_.holdIdleTimer();
  transfer_.showProgressAlert(LocStr("ImportDownloadTitle"), this);
  transfer_.connection = HTTPAsyncConnection::initWithURL_delegate_start(url_, this, false);
  // The numbered path may still hold an earlier file; it has to go before the connection is given
  // the path to write to.
  deleteFile();
  std::shared_ptr<HTTPAsyncConnection> connection = transfer_.connection;
  if (!connection) {
    // Offline (the one case the connection is not made) nothing is asked of the network: the download must
    // not stand as running, and the rider is told why nothing came.
    auto self = shared_from_this();
    applog("ImportDownload start", "not started, %@: offline", url_.absoluteString());
    closeAll();
    if (delegate_) delegate_->importDownloadFailed(this);
    IsAppOffline(true);
    return;
  }
  connection->setDataOutputFilePath(filePathStr_);
  connection->setOverallTimeout(kImportDownloadDeadline);
  connection->setMaximumBodyLength(kImportMaxFileBytes);
  connection->start();
}

void ImportDownload::cancel() {
  delegate_ = nullptr;
  transfer_.closeConnection();
}

void ImportDownload::closeAll() {
  transfer_.closeAlert();
  transfer_.closeConnection();
  transfer_.releaseIdleTimer();
}

void ImportDownload::deleteFile() {
  auto& fm = ns::FileManager::defaultManager();
  if (fm.fileExistsAtPath(filePathStr_)) fm.removeItemAtPath(filePathStr_);
}

void ImportDownload::httpAsyncConnection_didReceiveStatusCode_responseHeaders(
    HTTPAsyncConnection*, int, const std::map<std::string, std::string>& responseHeaders) {
  auto it = responseHeaders.find("Content-Length");
  if (it == responseHeaders.end()) return;
  auto length = ImportNumberFromString(it->second);
  // The cap comes before the cast, because converting a double beyond the 32-bit range is
  // undefined. Unreadable, zero or negative lengths become 0, which means unknown.
  contentLength_ = length && *length > 0 ? static_cast<std::uint32_t>(std::min(*length, 4294967295.0)) : 0;
}

void ImportDownload::httpAsyncConnection_didReceiveDataWithLength(HTTPAsyncConnection*, int length) {
  if (length > 0) dataReceivedLength_ += static_cast<std::uint32_t>(length);
  if (contentLength_ == 0) return;
  // With 250000 of 1000000 bytes received this gives 0.25. The cap at 1 covers a body longer than
  // its header announced.
  progress_ = std::min(1.0f, static_cast<float>(dataReceivedLength_) / static_cast<float>(contentLength_));
  transfer_.setProgress(progress_);
}

void ImportDownload::httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) {
  // The delegate may drop its last reference during the call below; self keeps the object alive
  // until this method returns.
  auto self = shared_from_this();
  const char* tag = "ImportDownload httpAsyncConnectionDidFinish";
  const auto& headers = connection->responseHeaders();
  auto type = headers.find("Content-Type");
  if (type != headers.end())
    mimeType_ = type->second;
  else if (headers.empty())
    mimeType_ = std::string();
  else
    mimeType_.reset();
  const int status = connection->statusCode();
  if (status == 200) {
    applog(tag, "success, %@", url_.absoluteString());
    // Closing precedes the delegate call because finished() looks at the connection. The file is
    // left in place here for the delegate to read.
    closeAll();
    Analytics::logEvent("importDownload");
    if (delegate_) delegate_->importDownloadSucceeded(this);
    return;
  }
  closeAll();
  applog(tag, "failed, %@, status=%d, contentType=\"%@\"", url_.absoluteString(), status,
         applogExcerpt(mimeType_.value_or("")));
  deleteFile();
  if (delegate_) delegate_->importDownloadFailed(this);
  showFailure(HTTPConnection::stringForHTTPStatus_message(status, std::nullopt));
}

void ImportDownload::httpAsyncConnection_didFailWithError(HTTPAsyncConnection*, const ns::Error& error) {
  auto self = shared_from_this();
  applog("ImportDownload httpAsyncConnection", "didFailWithError, %@, code=%d, domain=\"%@\", description=\"%@\"",
         url_.absoluteString(), error.code, error.domain, applogExcerpt(error.localizedDescription));
  closeAll();
  deleteFile();
  if (delegate_) delegate_->importDownloadFailed(this);
  // The size limit gets a text naming the limit in bytes; other errors show their own description.
  showFailure(error.code == net::kURLErrorDataLengthExceedsMaximum
                  ? ns::format("The file is larger than %lld bytes.", static_cast<long long>(kImportMaxFileBytes))
                  : error.localizedDescription);
}

void ImportDownload::alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t) {
  // Only the progress alert counts, since its button is the one that cancels.
  if (!transfer_.isProgressAlert(alertView)) return;
  auto self = shared_from_this();
  transfer_.forgetProgressAlert();  // already going away
  closeAll();
  deleteFile();
}

}  // namespace kelvo
