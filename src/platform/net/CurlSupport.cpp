/*
 * Sets curl up once for the process and turns its failures into the platform's URL loading errors.
 * A caller maps a curl result with urlErrorCodeForCurl, then passes that code and the URL to
 * urlError, which adds the wording. The two steps are separate, so a failure that curl did not
 * report can get the same kind of error from its code alone.
 */
#include "net/CurlSupport.h"

#include <mutex>

#include "net/URLConnection.h"

namespace net::detail {

void ensureCurlGlobal() {
  static std::once_flag once;
  // Threads that arrive during the first call wait until it has finished, so none goes on with
  // curl half set up.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Many curl results fold into one platform code, so the exact cause cannot be recovered from the
// return value. A refused connection gives kURLErrorCannotConnectToHost, while a reply cut short
// counts as a lost connection.
int urlErrorCodeForCurl(CURLcode code) {
  switch (code) {
    case CURLE_OK: return 0;
    case CURLE_URL_MALFORMAT: return ns::kURLErrorBadURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ns::kURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT: return ns::kURLErrorCannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT: return ns::kURLErrorTimedOut;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING: return ns::kURLErrorNetworkConnectionLost;
    case CURLE_UNSUPPORTED_PROTOCOL:  // schemes are checked before; here it is a reply without a status line
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return ns::kURLErrorBadServerResponse;
    // A callback that aborts the transfer is reported like a request body that could not be read.
    case CURLE_READ_ERROR:
    case CURLE_ABORTED_BY_CALLBACK: return ns::kURLErrorRequestBodyStreamExhausted;
    case CURLE_WRITE_ERROR: return ns::kURLErrorCannotWriteToFile;
    case CURLE_SSL_CONNECT_ERROR: return ns::kURLErrorSecureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return ns::kURLErrorServerCertificateUntrusted;
    // Results not listed here end up as unknown. urlError has wording for further codes, such as
    // cancelled or too many redirects, that this mapping does not produce.
    default: return ns::kURLErrorUnknown;
  }
}

ns::Error urlError(int code, const std::string& url) {
  const char* text;
  switch (code) {
    case ns::kURLErrorCancelled: text = "cancelled"; break;
    case ns::kURLErrorBadURL: text = "bad URL"; break;
    case ns::kURLErrorTimedOut: text = "The request timed out."; break;
    case ns::kURLErrorUnsupportedURL: text = "unsupported URL"; break;
    case ns::kURLErrorCannotFindHost: text = "A server with the specified hostname could not be found."; break;
    case ns::kURLErrorCannotConnectToHost: text = "Could not connect to the server."; break;
    case ns::kURLErrorNetworkConnectionLost: text = "The network connection was lost."; break;
    case ns::kURLErrorHTTPTooManyRedirects: text = "too many HTTP redirects"; break;
    case ns::kURLErrorNotConnectedToInternet: text = "The Internet connection appears to be offline."; break;
    case ns::kURLErrorBadServerResponse: text = "The server returned a bad response."; break;
    case ns::kURLErrorRequestBodyStreamExhausted: text = "The request body could not be read."; break;
    case ns::kURLErrorCannotWriteToFile: text = "The file could not be written."; break;
    case kURLErrorDataLengthExceedsMaximum: text = "The resource exceeds the maximum size."; break;
    case ns::kURLErrorSecureConnectionFailed: text = "A secure connection to the server could not be made."; break;
    case ns::kURLErrorServerCertificateUntrusted: text = "The certificate for this server is not trusted."; break;
    // Only the wording is generic: the error still carries the code it was given.
    default: text = "An unknown error occurred."; break;
  }
  ns::Error e;
  e.code = code;
  e.domain = ns::kURLErrorDomain;
  e.localizedDescription = text;
  // The description is stored twice, in the error's own field and under its userInfo key, so
  // readers of either find the same text. The failing URL is only in userInfo.
  e.userInfo = ns::Value(ns::Dict{{"NSErrorFailingURLStringKey", ns::Value(url)},
                                  {"NSLocalizedDescription", ns::Value(std::string(text))}});
  return e;
}

}  // namespace net::detail
