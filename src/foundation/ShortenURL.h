#pragma once
// ShortenURL: one request to the URL shortening service. Only the surface the
// recorder uses is here so far: the request is kept pending and never sent;
// answer() hands a scripted outcome to its delegate.

#include <string>

namespace kelvo {

class ShortenURL;

struct ShortenURLDelegate {
  virtual ~ShortenURLDelegate() = default;
  virtual void shortenURLSucceeded_userHash(ShortenURL* request, const std::string& userHash) = 0;
  virtual void shortenURLFailed(ShortenURL* request) = 0;
};

class ShortenURL {
 public:
  ShortenURL();
  ~ShortenURL();
  ShortenURL(const ShortenURL&) = delete;
  ShortenURL& operator=(const ShortenURL&) = delete;

  void setDelegate(ShortenURLDelegate* d) { delegate_ = d; }
  ShortenURLDelegate* delegate() const { return delegate_; }
  void setShowAlertOnError(bool show) { showAlertOnError_ = show; }
  void shortenURL(const std::string& longURL);
  void cancel();
  const std::string& longURL() const { return longURL_; }
  bool pending() const { return pending_; }

  // The newest request still pending, null when none (tests answer it).
  static ShortenURL* newestPending();
  // A scripted answer: success with the user hash, or failure when it is empty.
  void answer(const std::string& userHash);

 private:
  ShortenURLDelegate* delegate_ = nullptr;
  bool showAlertOnError_ = false;
  bool pending_ = false;
  std::string longURL_;
};

}  // namespace kelvo
