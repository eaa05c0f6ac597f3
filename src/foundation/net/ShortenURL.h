#pragma once
// ShortenURL: asks the URL shortening service for a short link to a long URL.
// One request at a time (a new one cancels the one before); the outcome goes
// to the delegate, which is not retained: cancel() clears it first, so no
// callback follows. The service answers with a user hash; the run store forms
// the short link from it.

#include <memory>
#include <string>

#include "foundation/net/HTTPAsyncConnection.h"

namespace kelvo {

class ShortenURL;

struct ShortenURLDelegate {
  virtual ~ShortenURLDelegate() = default;
  virtual void shortenURLSucceeded_userHash(ShortenURL* request, const std::string& userHash) = 0;
  virtual void shortenURLFailed(ShortenURL* request) = 0;
};

class ShortenURL : public HTTPAsyncConnectionDelegate {
 public:
  ShortenURL();
  ~ShortenURL() override;
  ShortenURL(const ShortenURL&) = delete;
  ShortenURL& operator=(const ShortenURL&) = delete;

  void setDelegate(ShortenURLDelegate* d) { delegate_ = d; }
  ShortenURLDelegate* delegate() const { return delegate_; }
  bool showAlertOnError() const { return showAlertOnError_; }
  void setShowAlertOnError(bool show) { showAlertOnError_ = show; }
  const std::shared_ptr<HTTPAsyncConnection>& connection() const { return connection_; }
  // Seconds the whole of each later request may take (0: only the connection's own timeout, which a
  // trickling answer never reaches).
  void setTimeLimit(double seconds) { timeLimit_ = seconds; }

  // Starts the request at once; while the application is offline nothing is sent
  // and no callback follows.
  void shortenURL(const std::string& longURL);
  void cancel();
  void cancelObjs();
  void showErrorAlertWithMessage(const std::string& message);

  const std::string& longURL() const { return longURL_; }
  // A request was started and has not ended.
  bool pending() const { return connection_ && !connection_->finished(); }
  // The newest request still pending, null when none.
  static ShortenURL* newestPending();

  void httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) override;
  void httpAsyncConnection_didFailWithError(HTTPAsyncConnection* connection, const ns::Error& error) override;

  // The service's request constants.
  static constexpr const char* kVersion = "2.0.1";
  static constexpr const char* kLogin = "kelvoapp";
  static constexpr const char* kAPIKey = "R_5d0c3e1f9a7b24c6e8f0a1b3c5d7e9f2";

 private:
  void failed();

  std::shared_ptr<HTTPAsyncConnection> connection_;
  ShortenURLDelegate* delegate_ = nullptr;
  bool showAlertOnError_ = false;
  double timeLimit_ = 0;
  std::string longURL_;
};

}  // namespace kelvo
