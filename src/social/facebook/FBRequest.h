#pragma once
// FBRequest: one call of Facebook's REST or Graph interface. It serialises its
// arguments into the URL (and, for POST, into a multipart body as well), runs
// the exchange and turns the reply into a result or an error of the domain
// "facebookErrDomain". Its delegate is not retained; a caller whose delegate may
// go away before the reply hands the request a keep-alive. While loading, the
// connection keeps the request alive, so a request the session no longer
// references runs on to its end.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "gfx/Image.h"
#include "net/URLConnection.h"
#include "ns/Error.h"
#include "ns/Value.h"

namespace kelvo {

class FBRequest;

inline constexpr const char* kFacebookErrorDomain = "facebookErrDomain";
inline constexpr int kFacebookGeneralErrorCode = 10000;

// Every operation is optional.
struct FBRequestDelegate {
  virtual ~FBRequestDelegate() = default;
  virtual void requestLoading(FBRequest*) {}
  virtual void request_didReceiveResponse(FBRequest*, const net::URLResponse&) {}
  virtual void request_didLoadRawResponse(FBRequest*, const ns::Data&) {}
  // result: an array, a dictionary, or the raw data (ns::Data) when the reply is not JSON.
  virtual void request_didLoad(FBRequest*, const ns::Value& /*result*/) {}
  virtual void request_didFailWithError(FBRequest*, const ns::Error&) {}
};

// An argument: text, an image (sent as PNG) or raw data. Images and data travel only in a POST body.
using FBParam = std::variant<std::string, std::shared_ptr<gfx::Image>, ns::Data>;
using FBParams = std::map<std::string, FBParam>;

// A reply's scalar as text: a string as it is, a number in its decimal form; "" for anything else.
std::string FBValueText(const ns::Value& value);

class FBRequest : public net::URLConnectionDelegate, public std::enable_shared_from_this<FBRequest> {
 public:
  static std::shared_ptr<FBRequest> getRequestWithParams_httpMethod_delegate_requestURL(FBParams params,
                                                                                        const std::string& httpMethod,
                                                                                        FBRequestDelegate* delegate,
                                                                                        const std::string& url);
  static std::string serializeURL_params(const std::string& baseURL, const FBParams& params);
  static std::string serializeURL_params_httpMethod(const std::string& baseURL, const FBParams& params,
                                                    const std::string& httpMethod);
  ~FBRequest() override;
  FBRequest(const FBRequest&) = delete;
  FBRequest& operator=(const FBRequest&) = delete;

  void connect();
  // Seconds the whole exchange may take, set before connect (0: only the connection's own timeout).
  void setTimeLimit(double seconds) { timeLimit_ = seconds; }
  ns::Data generatePostBody() const;
  // Stops the exchange; no delegate call follows.
  void cancel();

  FBRequestDelegate* delegate() const { return delegate_; }
  void setDelegate(FBRequestDelegate* d) { delegate_ = d; }
  // Held until the request ends (or is cancelled), so the delegate outlives it.
  void keepDelegateAlive(std::shared_ptr<void> owner) { delegateOwner_ = std::move(owner); }
  const std::string& url() const { return url_; }
  const std::string& httpMethod() const { return httpMethod_; }
  const FBParams& params() const { return params_; }
  bool loading() const { return connection_ != nullptr; }
  // Requests of the process started and not yet ended.
  static int inFlightCount();
  // Stops every request in flight (the client's release); no delegate call follows.
  static void cancelAll();

  void connection_didReceiveResponse(net::URLConnection*, const net::URLResponse& response) override;
  void connection_didReceiveData(net::URLConnection*, const ns::Data& data) override;
  void connectionDidFinishLoading(net::URLConnection*) override;
  void connection_didFailWithError(net::URLConnection*, const ns::Error& error) override;

  // The reply turned into a result or an error, as the delegate gets it.
  struct Reply {
    std::optional<ns::Value> result;
    std::optional<ns::Error> error;
  };
  static Reply parseResponseData(const ns::Data& data);
  // As parseResponseData, but an HTTP error status whose body names no error of
  // the service's own is an error too, never a result.
  static Reply parseResponseData_status(const ns::Data& data, int status);

 private:
  FBRequest() = default;
  void handleResponseData(const ns::Data& data);
  void finish();

  FBRequestDelegate* delegate_ = nullptr;
  std::shared_ptr<void> delegateOwner_;
  std::string url_;
  std::string httpMethod_;
  FBParams params_;
  std::shared_ptr<net::URLConnection> connection_;
  ns::Data responseText_;
  int statusCode_ = 0;
  double timeLimit_ = 0;
};

}  // namespace kelvo
