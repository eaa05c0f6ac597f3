/*
 * Builds, signs and sends one request, then turns its end into a success or failure call on the
 * delegate. Parameter values are percent-encoded first, the protocol values are added, and the
 * signature is computed over both sets together before any connection exists. The same encoded
 * strings then go into the header and the query or body, so what is sent matches what was signed.
 * The current connection is the shared state: starting, cancelling and destroying all pass through
 * cancelObjs(), which detaches it before letting it go.
 */
#include "social/OAuth.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/Applog.h"
#include "foundation/Helpers.h"
#include "foundation/codec/Crypto.h"
#include "ns/Date.h"
#include "ns/Format.h"
#include "ns/Redact.h"
#include "ns/Text.h"

namespace kelvo {

namespace {

// The lambda takes an unsigned char because std::toupper is undefined for negative values, which a
// plain char can hold.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Only values are encoded, so a name must already consist of characters that need no escaping.
OAuth::Params encoded(const OAuth::Params& params) {
  OAuth::Params out;
  for (const auto& [name, value] : params) out[name] = RFC3986encode(value);
  return out;
}

}  // namespace

// Matching by prefix lets a type with a suffix through, such as "text/html; charset=utf-8"; an
// empty type gives false.
bool OAuthReplyIsText(const std::string& contentType, bool formEncodedToo) {
  return StringBeginsWithString(contentType, "text/") || StringBeginsWithString(contentType, "application/json") ||
         (formEncodedToo && StringBeginsWithString(contentType, "application/x-www-form-urlencoded"));
}

OAuth::~OAuth() {
  delegate_ = nullptr;
  cancelObjs();
}

std::string OAuth::nonce() {
  // Whole microseconds, so 1.5 seconds becomes 1500000; the random number appended below separates
  // two requests made within the same microsecond.
  const double micros = std::round(ns::Date::date().timeIntervalSinceReferenceDate() * 1000000.0);
  const std::string text = ns::format("%.0f", micros) + ns::format("%d", KelvoRandom());
  return Crypto::sha1HashString(text);
}

std::string OAuth::timestamp() { return ns::format("%.0f", std::round(ns::Date::date().timeIntervalSince1970())); }

std::string OAuth::stringFromParams_sortKeys(const Params& params, bool) const {
  // The map keeps its keys in plain string order, the order signing needs.
  std::string out;
  for (const auto& [name, value] : params) {
    // The separator goes in only once something has been written, so a=1 and b=2 give "a=1&b=2"
    // and an empty map gives an empty string.
    if (!out.empty()) out += '&';
    out += name + "=" + value;
  }
  return out;
}

// The values arrive encoded and are encoded again here with the whole parameter string: "a b"
// comes in as "a%20b" and ends up as "a%2520b". The separators inside that string are escaped too,
// which leaves just two bare ampersands, between method, URL and parameters.
std::string OAuth::signatureBaseStringWithEncodedParams_method_url(const Params& encodedParams,
                                                                   const std::string& method,
                                                                   const std::string& url) const {
  return RFC3986encode(method) + "&" + RFC3986encode(url) + "&" +
         RFC3986encode(stringFromParams_sortKeys(encodedParams, true));
}

std::string OAuth::signString_consumerSecret_tokenSecret(const std::string& text, const std::string& consumerSecret,
                                                         const std::optional<std::string>& tokenSecret) const {
  // The ampersand stays even without a token secret, as OAuth requires: the consumer secret "abc"
  // alone gives the key "abc&".
  const std::string key = RFC3986encode(consumerSecret) + "&" + RFC3986encode(tokenSecret.value_or(""));
  std::optional<ns::Data> digest = Crypto::hmacHashString_strIn_strKey(Crypto::kHmacSHA1, text, key);
  return digest ? Crypto::base64Encode_withNewLines(*digest, false) : std::string();
}

std::string OAuth::authorizationHeaderWithEncodedOAuthParams_url(const Params& encodedOAuthParams,
                                                                 const std::string& url) const {
  // Values are placed between the quotes without escaping, so they must be percent-encoded
  // beforehand.
  std::string header = "OAuth realm=\"" + url + "\"";
  for (const auto& [name, value] : encodedOAuthParams) header += ", " + name + "=\"" + value + "\"";
  return header;
}

void OAuth::connectWithRequestParams_oAuthParams_consumerSecret_tokenSecret_method_url(
    const std::optional<Params>& requestParams, const Params& oAuthParams, const std::string& consumerSecret,
    const std::optional<std::string>& tokenSecret, const std::string& method, const std::string& url) {
  const std::string httpMethod = upper(method);
  const std::string lowerURL = ns::asciiLower(url);
  // Whatever writes the request hides its credentials, however they are encoded there.
  ns::addSecretValue(consumerSecret);
  if (tokenSecret) ns::addSecretValue(*tokenSecret);
  if (auto token = oAuthParams.find("oauth_token"); token != oAuthParams.end()) ns::addSecretValue(token->second);

  const Params encodedRequestParams = requestParams ? encoded(*requestParams) : Params();
  Params encodedOAuthParams = encoded(oAuthParams);
  // Set after the caller's values are copied, so these four replace entries of the same name.
  encodedOAuthParams["oauth_nonce"] = RFC3986encode(nonce());
  encodedOAuthParams["oauth_timestamp"] = RFC3986encode(timestamp());
  encodedOAuthParams["oauth_signature_method"] = "HMAC-SHA1";
  encodedOAuthParams["oauth_version"] = "1.0";

  // Merging into a copy keeps request parameters out of the header and protocol values out of the
  // query or body.
  Params merged = encodedRequestParams;
  for (const auto& [name, value] : encodedOAuthParams) merged[name] = value;
  const std::string base = signatureBaseStringWithEncodedParams_method_url(merged, httpMethod, lowerURL);
  // Added only after the base string is built, since the signature cannot cover itself. Base64 can
  // contain "+", "/" and "=", hence the encoding.
  encodedOAuthParams["oauth_signature"] =
      RFC3986encode(signString_consumerSecret_tokenSecret(base, consumerSecret, tokenSecret));

  std::optional<std::string> paramString;
  if (!encodedRequestParams.empty()) paramString = stringFromParams_sortKeys(encodedRequestParams, false);
  const bool post = httpMethod == "POST";
  // The URL passed in must carry no query of its own, because "?" is always added: "/list" with
  // a=1 becomes "/list?a=1". The signed URL stays without the query.
  const std::string requestURL = !post && paramString ? lowerURL + "?" + *paramString : lowerURL;

  cancelObjs();
  // Created unstarted, so that the header, method and body are in place before start().
  connection_ = HTTPAsyncConnection::initWithURLString_delegate_start(requestURL, this, false);
  if (!connection_) return;
  connection_->setFollowsOnlySameRequestRedirects();
  if (timeLimit_ > 0) connection_->setOverallTimeout(timeLimit_);
  connection_->setValue_forHeaderField(authorizationHeaderWithEncodedOAuthParams_url(encodedOAuthParams, lowerURL),
                                       "Authorization");
  if (post) {
    connection_->setMethod("POST");
    connection_->setValue_forHeaderField("application/x-www-form-urlencoded", "Content-Type");
    if (paramString) connection_->setBody(ns::Data(paramString->begin(), paramString->end()));
  }
  connection_->start();
}

// The delegate stays cleared afterwards, so setDelegate() must be called again before a later
// request on this object can report anything.
void OAuth::cancel() {
  delegate_ = nullptr;
  cancelObjs();
}

// Leaves the OAuth delegate in place, because a new request calls this to replace the old one and
// still has to report. The connection loses its delegate before it is cancelled, so cancelling
// cannot call back into this object.
void OAuth::cancelObjs() {
  if (!connection_) return;
  connection_->setDelegate(nullptr);
  connection_->cancel();
  connection_.reset();
}

void OAuth::httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) {
  // The delegate may drop this object from its callback.
  std::shared_ptr<HTTPAsyncConnection> keep = connection_;
  const int status = connection->statusCode();
  const auto& headers = connection->responseHeaders();
  auto type = headers.find("Content-Type");
  const std::string contentType = type == headers.end() ? std::string() : type->second;
  const std::optional<ns::Data>& data = connection->data();
  const std::size_t length = data ? data->size() : 0;
  std::optional<std::string> text;
  if (length > 0 && OAuthReplyIsText(contentType, true)) text = std::string(data->begin(), data->end());
  // Only 200 counts as success, even with no readable text; 201 or 204 takes the failure path.
  if (status == 200) {
    if (delegate_) delegate_->oAuthSucceeded_response(this, text);
    return;
  }
  const char* tag = "OAuth httpAsyncConnectionDidFinish";
  applog(tag, "response, %@", applogExcerpt(text.value_or("")));
  applog(tag, "failed, status=%d, contentType=\"%@\", length=%d", status, applogExcerpt(contentType),
         static_cast<int>(length));
  // No error object tells the delegate that a reply did arrive, with a status other than 200.
  if (delegate_) delegate_->oAuthFailed_error_textResponse_textContentType(this, std::nullopt, text, contentType);
}

void OAuth::httpAsyncConnection_didFailWithError(HTTPAsyncConnection*, const ns::Error& error) {
  // Holds the connection through the callback, as above, in case the delegate destroys this
  // object.
  std::shared_ptr<HTTPAsyncConnection> keep = connection_;
  applog("OAuth didFailWithError", "failed, code=%d, domain=\"%@\", description=\"%@\"", error.code, error.domain,
         applogExcerpt(error.localizedDescription));
  if (delegate_) delegate_->oAuthFailed_error_textResponse_textContentType(this, error, std::nullopt, std::nullopt);
}

}  // namespace kelvo
