#pragma once
// net::CookieStore: the one cookie jar of the process. Every URL connection reads
// and fills it (through curl's shared cookie engine); the web view uses it too.
// Thread-safe: a blocking request may run on another thread.

#include <cstdint>
#include <string>
#include <vector>

#include "ns/URL.h"

namespace net {

struct Cookie {
  std::string domain;    // without a leading "."
  bool hostOnly = true;  // false: sent to sub-domains as well
  std::string path = "/";
  bool secure = false;
  bool httpOnly = false;
  std::int64_t expires = 0;  // seconds since 1970; 0 for a session cookie
  std::string name;
  std::string value;
};

class CookieStore {
 public:
  static CookieStore& sharedCookieStore();

  std::vector<Cookie> cookies() const;
  // The cookies a request for the URL would carry (domain, path and secure rules).
  std::vector<Cookie> cookiesForURL(const ns::URL& url) const;
  void setCookie(const Cookie& cookie);
  // Removes the cookie with the same domain, path and name.
  void deleteCookie(const Cookie& cookie);
  void deleteAllCookies();

  // The curl share handle (CURLSH*) connections attach to.
  void* curlShareHandle() const;

 private:
  CookieStore() = default;
};

}  // namespace net
