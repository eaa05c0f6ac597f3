#pragma once
// OAuth: one HTTP request signed with OAuth 1.0a (HMAC-SHA1), its reply handed
// to a delegate. The owner makes one object per request kind; a new request on
// the object cancels the one before. The delegate is not retained: cancel()
// clears it first, so no callback follows.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/net/HTTPAsyncConnection.h"
#include "ns/Error.h"

namespace kelvo {

class OAuth;

struct OAuthDelegate {
  virtual ~OAuthDelegate() = default;
  // Status 200; the text is nil unless the reply is textual and not empty.
  virtual void oAuthSucceeded_response(OAuth* request, const std::optional<std::string>& response) = 0;
  // A transport error (then no text nor type), or another status with the reply's text and type.
  virtual void oAuthFailed_error_textResponse_textContentType(OAuth* request, const std::optional<ns::Error>& error,
                                                              const std::optional<std::string>& textResponse,
                                                              const std::optional<std::string>& textContentType) = 0;
};

class OAuth : public HTTPAsyncConnectionDelegate {
 public:
  // Name to value; names are sent as they are, values percent-encoded.
  using Params = std::map<std::string, std::string>;

  OAuth() = default;
  ~OAuth() override;
  OAuth(const OAuth&) = delete;
  OAuth& operator=(const OAuth&) = delete;

  OAuthDelegate* delegate() const { return delegate_; }
  void setDelegate(OAuthDelegate* delegate) { delegate_ = delegate; }
  const std::shared_ptr<HTTPAsyncConnection>& connection() const { return connection_; }
  // Seconds the whole of each later request may take (0: only the connection's own timeout).
  void setTimeLimit(double seconds) { timeLimit_ = seconds; }
  void setConnection(std::shared_ptr<HTTPAsyncConnection> connection) { connection_ = std::move(connection); }

  // Signs and starts the request. oAuthParams carries "oauth_consumer_key" and,
  // when there is one, "oauth_token"; the rest of the protocol values are added
  // here. GET parameters travel in the query, POST parameters in the body. While
  // the application is offline nothing is sent and no callback follows.
  void connectWithRequestParams_oAuthParams_consumerSecret_tokenSecret_method_url(
      const std::optional<Params>& requestParams, const Params& oAuthParams, const std::string& consumerSecret,
      const std::optional<std::string>& tokenSecret, const std::string& method, const std::string& url);
  void cancel();
  void cancelObjs();

  // Virtual so that a test can fix them to a published example's values.
  virtual std::string nonce();
  virtual std::string timestamp();
  std::string stringFromParams_sortKeys(const Params& params, bool sortKeys) const;
  std::string signatureBaseStringWithEncodedParams_method_url(const Params& encodedParams, const std::string& method,
                                                              const std::string& url) const;
  std::string signString_consumerSecret_tokenSecret(const std::string& text, const std::string& consumerSecret,
                                                    const std::optional<std::string>& tokenSecret) const;
  std::string authorizationHeaderWithEncodedOAuthParams_url(const Params& encodedOAuthParams,
                                                            const std::string& url) const;

  void httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) override;
  void httpAsyncConnection_didFailWithError(HTTPAsyncConnection* connection, const ns::Error& error) override;

 private:
  std::shared_ptr<HTTPAsyncConnection> connection_;
  OAuthDelegate* delegate_ = nullptr;
  double timeLimit_ = 0;
};

// True for the content types whose bodies are read as UTF-8 text.
bool OAuthReplyIsText(const std::string& contentType, bool formEncodedToo);

}  // namespace kelvo
