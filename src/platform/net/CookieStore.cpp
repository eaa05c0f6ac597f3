/*
 * Keeps the process's cookies in curl's own shared jar and holds no copy of them. Each operation
 * opens a short-lived curl handle on the share and passes cookies through it as text lines, which
 * toLine writes and fromLine parses. Connections that attach to the same share see the changes,
 * and the lock callbacks let them do so from several threads.
 */
#include "net/CookieStore.h"

#include <mutex>
#include <sstream>

#include "net/CurlSupport.h"
#include "ns/Format.h"
#include "ns/Log.h"

namespace net {
namespace {

// curl asks to lock each kind of shared data separately; one mutex per kind.
std::mutex gShareLocks[CURL_LOCK_DATA_LAST];
std::mutex gEditMutex;  // a delete's read-erase-refill is one step

// The access kind is ignored, so readers exclude one another too. The unlock callback is not told
// the kind, and a plain mutex does not need it.
void lockShare(CURL*, curl_lock_data data, curl_lock_access, void*) { gShareLocks[data].lock(); }
void unlockShare(CURL*, curl_lock_data data, void*) { gShareLocks[data].unlock(); }

// Built once, on first use, and never cleaned up, so handles can attach for as long as the process
// runs. The lock callbacks are installed before cookies are shared.
CURLSH* share() {
  static CURLSH* sh = [] {
    detail::ensureCurlGlobal();
    CURLSH* s = curl_share_init();
    curl_share_setopt(s, CURLSHOPT_LOCKFUNC, lockShare);
    curl_share_setopt(s, CURLSHOPT_UNLOCKFUNC, unlockShare);
    curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    return s;
  }();
  return sh;
}

// A handle on the share, only to read and edit the jar.
struct JarHandle {
  CURL* easy;
  JarHandle() : easy(curl_easy_init()) {
    curl_easy_setopt(easy, CURLOPT_SHARE, share());
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
  }
  // Only the handle goes; the cookies belong to the share and stay.
  ~JarHandle() { curl_easy_cleanup(easy); }
};

// A secure cookie id=7 for example.com and its sub-domains becomes ".example.com", TRUE, "/",
// TRUE, the expiry, "id" and "7", joined by tabs.
std::string toLine(const Cookie& c, std::int64_t expires) {
  // Netscape cookie-file form, which curl's cookie list takes and gives.
  std::string domain = (c.httpOnly ? "#HttpOnly_" : "") + std::string(c.hostOnly ? "" : ".") + c.domain;
  return ns::format("%@\t%@\t%@\t%@\t%lld\t%@\t%@", domain, c.hostOnly ? "FALSE" : "TRUE", c.path,
                    c.secure ? "TRUE" : "FALSE", static_cast<long long>(expires), c.name, c.value);
}

bool fromLine(std::string line, Cookie* out) {
  Cookie c;
  const std::string httpOnly = "#HttpOnly_";
  if (line.compare(0, httpOnly.size(), httpOnly) == 0) {
    c.httpOnly = true;
    line = line.substr(httpOnly.size());
  }
  std::vector<std::string> f;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    // Empty fields are kept, so a cookie with an empty value still yields seven fields.
    f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (f.size() < 7) return false;
  c.domain = f[0];
  if (!c.domain.empty() && c.domain[0] == '.') c.domain.erase(0, 1);
  // The file's flag says whether sub-domains are included, the opposite of hostOnly.
  c.hostOnly = f[1] != "TRUE";
  c.path = f[2];
  c.secure = f[3] == "TRUE";
  c.expires = std::strtoll(f[4].c_str(), nullptr, 10);
  c.name = f[5];
  c.value = f[6];
  *out = c;
  return true;
}

bool domainMatches(const Cookie& c, const std::string& host) {
  if (host == c.domain) return true;
  if (c.hostOnly || host.size() <= c.domain.size()) return false;
  return host.compare(host.size() - c.domain.size(), c.domain.size(), c.domain) == 0 &&
         host[host.size() - c.domain.size() - 1] == '.';
}

// A prefix counts only at a segment boundary: "/docs" covers "/docs" and "/docs/a" but not
// "/docsearch".
bool pathMatches(const Cookie& c, const std::string& path) {
  if (c.path.empty() || c.path == "/") return true;
  if (path.compare(0, c.path.size(), c.path) != 0) return false;
  return path.size() == c.path.size() || c.path.back() == '/' || path[c.path.size()] == '/';
}

}  // namespace

CookieStore& CookieStore::sharedCookieStore() {
  static CookieStore store;
  return store;
}

void* CookieStore::curlShareHandle() const { return share(); }

std::vector<Cookie> CookieStore::cookies() const {
  JarHandle jar;
  curl_slist* list = nullptr;
  std::vector<Cookie> out;
  // On success the list belongs to the caller and is freed below. A failure looks the same to
  // callers as an empty jar.
  if (curl_easy_getinfo(jar.easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return out;
  for (curl_slist* l = list; l; l = l->next) {
    Cookie c;
    if (fromLine(l->data, &c)) out.push_back(c);
  }
  curl_slist_free_all(list);
  return out;
}

std::vector<Cookie> CookieStore::cookiesForURL(const ns::URL& url) const {
  std::string host = url.host();
  // The domain comparison is case-sensitive, so the host is lowered first.
  for (char& ch : host) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string path = url.rawPath().empty() ? "/" : url.rawPath();
  std::vector<Cookie> out;
  for (const Cookie& c : cookies()) {
    if (c.secure && url.scheme() != "https") continue;
    if (domainMatches(c, host) && pathMatches(c, path)) out.push_back(c);
  }
  return out;
}

void CookieStore::setCookie(const Cookie& cookie) {
  JarHandle jar;
  curl_easy_setopt(jar.easy, CURLOPT_COOKIELIST, toLine(cookie, cookie.expires).c_str());
}

void CookieStore::deleteCookie(const Cookie& cookie) {
  // curl's cookie list can only be emptied as a whole, so the rest goes back in.
  std::lock_guard<std::mutex> lock(gEditMutex);
  // Must be read before the erase. cookies() must not take gEditMutex, which is already held here
  // and is not recursive.
  std::vector<Cookie> keep = cookies();
  JarHandle jar;
  curl_easy_setopt(jar.easy, CURLOPT_COOKIELIST, "ALL");
  // hostOnly is not compared, so a host-only cookie and a sub-domain one that share domain, path
  // and name both go.
  for (const Cookie& c : keep)
    if (c.domain != cookie.domain || c.path != cookie.path || c.name != cookie.name)
      curl_easy_setopt(jar.easy, CURLOPT_COOKIELIST, toLine(c, c.expires).c_str());
}

void CookieStore::deleteAllCookies() {
  JarHandle jar;
  curl_easy_setopt(jar.easy, CURLOPT_COOKIELIST, "ALL");
}

}  // namespace net
