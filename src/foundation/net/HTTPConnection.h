#pragma once
// HTTPConnection: a blocking GET (30 s timeout) whose result the object holds,
// and the readable wording of an HTTP status that callers use for logs and
// alerts. It blocks the calling thread for up to the timeout.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ns/Error.h"
#include "ns/Object.h"
#include "ns/URL.h"
#include "ns/Value.h"

namespace kelvo {

class HTTPConnection : public ns::Object {
  KELVO_CLASS(HTTPConnection, ns::Object)

 public:
  // nullptr while the application is offline (gAppOffline); else the finished request.
  static std::shared_ptr<HTTPConnection> initWithURL(const ns::URL& url);
  // nullptr also for an empty or unusable URL text.
  static std::shared_ptr<HTTPConnection> initWithURLString(const std::string& urlString);

  // "%d", then " - " and the localised "HTTPStatus%d" text when the string table has
  // one, then " - " and the message when one is given (not empty).
  static std::string stringForHTTPStatus_message(int status, const std::optional<std::string>& message);

  const std::optional<ns::Error>& error() const { return error_; }
  int statusCode() const { return statusCode_; }
  const std::map<std::string, std::string>& responseHeaders() const { return responseHeaders_; }
  // The body; nullopt when the request failed.
  const std::optional<ns::Data>& data() const { return data_; }
  // Real seconds the request took.
  double connectionTime() const { return connectionTime_; }

  HTTPConnection() = default;  // use the factories

 private:
  std::optional<ns::Error> error_;
  int statusCode_ = 0;
  std::map<std::string, std::string> responseHeaders_;
  std::optional<ns::Data> data_;
  double connectionTime_ = 0;
};

}  // namespace kelvo
