#pragma once
// Internal to net: curl set-up shared by the run-loop connections and the
// blocking request. Not for use outside src/platform/net.

#include <curl/curl.h>

#include <string>

#include "ns/Error.h"

namespace net::detail {

// curl_global_init, once per process.
void ensureCurlGlobal();
// An error of the URL loading domain with the platform's wording, for the URL.
ns::Error urlError(int code, const std::string& url);
// The URL loading code for a curl result.
int urlErrorCodeForCurl(CURLcode code);

}  // namespace net::detail
