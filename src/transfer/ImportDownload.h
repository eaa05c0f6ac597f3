#pragma once
// ImportDownload: fetches a file to import from an http or https address into
// a numbered temporary file ("f%d.import") behind a progress alert with
// Cancel, and tells its delegate whether it succeeded. The file is deleted on
// every failure, on Cancel and when the object goes; after success it lives
// as long as the object, which ImportGlobals keeps until the next download.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/net/HTTPAsyncConnection.h"
#include "ns/URL.h"
#include "transfer/TransferRequest.h"
#include "ui/AlertView.h"

namespace kelvo {

class ImportDownloadDelegate;

class ImportDownload : public HTTPAsyncConnectionDelegate,
                       public ui::AlertViewDelegate,
                       public std::enable_shared_from_this<ImportDownload> {
 public:
  // The download, already running.
  static std::shared_ptr<ImportDownload> initWithURL_delegate(const ns::URL& url, ImportDownloadDelegate* delegate);
  ~ImportDownload() override;
  ImportDownload(const ImportDownload&) = delete;
  ImportDownload& operator=(const ImportDownload&) = delete;

  // Forgets the delegate and closes the connection; the alert and the file
  // stay until the object goes.
  void cancel();
  bool finished() const { return transfer_.connection == nullptr; }

  const ns::URL& url() const { return url_; }
  const ns::URL& fileURL() const { return fileURL_; }
  const std::string& filePathStr() const { return filePathStr_; }
  // The reply's Content-Type; nothing without the header, "" without any header.
  const std::optional<std::string>& mimeType() const { return mimeType_; }
  std::uint32_t contentLength() const { return contentLength_; }
  std::uint32_t dataReceivedLength() const { return dataReceivedLength_; }
  float progress() const { return progress_; }

  void httpAsyncConnection_didReceiveStatusCode_responseHeaders(
      HTTPAsyncConnection*, int statusCode, const std::map<std::string, std::string>& responseHeaders) override;
  void httpAsyncConnection_didReceiveDataWithLength(HTTPAsyncConnection*, int length) override;
  void httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) override;
  void httpAsyncConnection_didFailWithError(HTTPAsyncConnection*, const ns::Error& error) override;
  void alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) override;

  ImportDownload(const ns::URL& url, ImportDownloadDelegate* delegate);  // use initWithURL_delegate

 private:
  void start();
  void closeAll();
  void deleteFile();

  ns::URL url_;
  ImportDownloadDelegate* delegate_;
  std::string filePathStr_;
  ns::URL fileURL_;
  std::optional<std::string> mimeType_;
  TransferRequest transfer_;
  std::uint32_t contentLength_ = 0;
  std::uint32_t dataReceivedLength_ = 0;
  float progress_ = 0;
};

}  // namespace kelvo
