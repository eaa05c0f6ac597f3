/*
 * Stands in for the application's web services inside a test process. The constructor builds
 * certificates, points the configured host names at one local server and installs handlers. A
 * handler parses a request into fields, checks its hash against the test's clock, and then either
 * records it as accepted or passes the reason to refuse(). The test stocks files and reads the two
 * records from outside, so a single mutex guards both the records and the stocked downloads and
 * voice archives. playBrowser works from the other side, as a client that walks redirects through
 * the same routed names.
 */
#include "support/FakeServices.h"

#include <curl/curl.h>
#include <openssl/sha.h>

#include <cctype>
#include <cstdio>
#include <ctime>

#include "announcements/TXVoice.h"
#include "foundation/EditionConfig.h"
#include "net/NetworkConditions.h"
#include "ns/Clock.h"
#include "ns/URL.h"
#include "support/TestCertificates.h"
#include "transfer/UploadFile.h"
#include "ui/Application.h"

namespace kelvo::test {
namespace {

// Decodes form encoding: "+" becomes a space, and a "%" followed by two hex digits becomes one
// byte, so "a%2Bb+c" gives "a+b c". A "%" that is cut short or followed by other characters is
// copied unchanged, which also keeps std::stoi from throwing.
std::string percentDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i] == '+' ? ' ' : s[i];
    }
  }
  return out;
}

// "scheme:" before any "/", "?" or "#".
bool hasScheme(const std::string& url) {
  std::size_t colon = url.find(':');
  return colon != std::string::npos && colon > 0 && url.find_first_of("/?#") > colon &&
         std::isalpha(static_cast<unsigned char>(url[0]));
}

// Formats the UTC hour as ten digits, so 5 March 2024 07:45 gives "2024030507". Minutes are
// dropped, which makes every moment of one hour hash alike; tm counts years from 1900 and months
// from 0, hence the additions.
std::string hourText(ns::Date at) {
  std::time_t t = static_cast<std::time_t>(at.timeIntervalSince1970());
  std::tm utc{};
  gmtime_r(&t, &utc);
  char hour[32];
  std::snprintf(hour, sizeof hour, "%04d%02d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour);
  return hour;
}

// The body as the server reads it: parts in a fixed order, each
// "--B CRLF headers CRLF CRLF value", the file part last, "CRLF --B-- CRLF" at the very end.
bool parseMultipart(const std::string& body, FakeServices::Accepted* out, std::string* why) {
  // The three delimiters differ in their line breaks: the opening one has none before it, the
  // separator and the closing one do. That leading CRLF belongs to the delimiter and not to the
  // value before it.
  const std::string boundary = kUploadBoundary;
  const std::string opening = "--" + boundary + "\r\n";
  const std::string separator = "\r\n--" + boundary + "\r\n";
  const std::string closing = "\r\n--" + boundary + "--\r\n";
  if (body.compare(0, opening.size(), opening) != 0) return *why = "body does not open with the boundary", false;
  // The size test comes first because the subtraction below it is unsigned and would wrap on a
  // short body. It also stops one stretch of bytes from counting as both opening and closing.
  if (body.size() < opening.size() + closing.size() ||
      body.compare(body.size() - closing.size(), closing.size(), closing) != 0)
    return *why = "body does not end with the closing boundary", false;
  std::size_t pos = opening.size();
  // Offset where the closing delimiter starts, and so the limit for the parts.
  const std::size_t end = body.size() - closing.size();
  std::vector<std::string> names;
  for (;;) {
    std::size_t headEnd = body.find("\r\n\r\n", pos);
    if (headEnd == std::string::npos || headEnd > end) return *why = "part without a blank line", false;
    std::string head = body.substr(pos, headEnd - pos);
    const std::string prefix = "Content-Disposition: form-data; name=\"";
    if (head.compare(0, prefix.size(), prefix) != 0) return *why = "part without a form-data disposition", false;
    std::size_t nameEnd = head.find('"', prefix.size());
    if (nameEnd == std::string::npos) return *why = "unterminated part name", false;
    std::string name = head.substr(prefix.size(), nameEnd - prefix.size());
    // Names are kept in arrival order, duplicates included, since the fields map loses both and
    // the order check at the end needs them.
    names.push_back(name);
    std::size_t valueStart = headEnd + 4;
    if (name == "upload-file") {
      const std::string fileHead = "; filename=\"";
      if (head.compare(nameEnd + 1, fileHead.size(), fileHead) != 0)
        return *why = "file part without a filename", false;
      // The quote must be followed by CRLF, so the filename has to end its header line and another
      // header has to come after it. The offset of 3 used below skips the quote and that CRLF.
      std::size_t fileEnd = head.find("\"\r\n", nameEnd + 1 + fileHead.size());
      if (fileEnd == std::string::npos) return *why = "unterminated filename", false;
      out->fileName = head.substr(nameEnd + 1 + fileHead.size(), fileEnd - nameEnd - 1 - fileHead.size());
      if (head.substr(fileEnd + 3) != "Content-Type: application/octet-stream")
        return *why = "file part is not application/octet-stream", false;
      // The file runs up to the closing delimiter without a search for a separator, so its bytes
      // may contain the boundary text. Leaving the loop here is what makes the file part the last
      // one.
      out->fileBytes = body.substr(valueStart, end - valueStart);
      break;
    }
    // Nothing may follow the closing quote of the name, so a field part carrying its own
    // Content-Type is refused.
    if (nameEnd + 1 != head.size()) return *why = "field part with more than its name", false;
    std::size_t next = body.find(separator, valueStart);
    if (next == std::string::npos || next > end) return *why = "field part without a following part", false;
    out->fields[name] = body.substr(valueStart, next - valueStart);
    pos = next + separator.size();
  }
  // Comparing the whole list catches missing, repeated, unknown and misplaced parts at once. The
  // optional app-instance-id is accepted only in second place, between device-id and product.
  std::vector<std::string> expected = {"device-id", "product", "hash", "upload-file"};
  if (out->fields.count("app-instance-id")) expected.insert(expected.begin() + 1, "app-instance-id");
  if (names != expected) return *why = "parts out of order or missing", false;
  return true;
}

}  // namespace

FakeServices::FakeServices() : FakeServices(Options{}) {}

// The order matters: routed_ is filled before the certificate is made because it is the default
// list of names, and TLS is enabled before any host name is pointed at the server. caPEM_ is kept
// even when trustCA is false, since playBrowser verifies against it.
FakeServices::FakeServices(Options options) : options_(std::move(options)) {
  if (!options_.clock) options_.clock = [] { return ns::Clock::now(); };
  routed_ = EditionConfig::serviceHostNames();
  TestCertificates certificates =
      TestCertificates::make(options_.certificateNames.empty() ? routed_ : options_.certificateNames);
  caPEM_ = certificates.caPEM;
  server_.enableTls(certificates.certPEM, certificates.keyPEM);
  for (const std::string& name : routed_) net::NetworkConditions::setHostOverride(name, server_.port());
  if (options_.trustCA) net::NetworkConditions::setExtraTrustedCA(caPEM_);
  installDeviceRequestRoutes();
}

// The overrides and the extra CA are shared through NetworkConditions rather than held by this
// object, so they have to be undone here. This body runs before server_ is destroyed, so names
// stop leading to the port first.
FakeServices::~FakeServices() {
  net::NetworkConditions::clearHostOverrides();
  net::NetworkConditions::setExtraTrustedCA("");
}

// The certificate is not remade, so https with name checking works for a late name only if
// Options::certificateNames listed it. That list replaces the default one, so it must then hold
// the configured names as well. Adding to routed_ lets playBrowser reach the name too.
void FakeServices::route(const std::string& hostName) {
  routed_.push_back(hostName);
  net::NetworkConditions::setHostOverride(hostName, server_.port());
}

// Returns a copy taken under the lock, so a test can walk it while handlers keep appending.
std::vector<FakeServices::Accepted> FakeServices::accepted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accepted_;
}

std::vector<std::string> FakeServices::refused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refused_;
}

void FakeServices::serveDownload(const std::string& name, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  downloads_[name] = bytes;
}

void FakeServices::serveVoiceArchive(const std::string& fileName, const std::string& bytes,
                                     const std::string& contentType) {
  std::lock_guard<std::mutex> lock(mutex_);
  voiceArchives_[fileName] = {bytes, contentType};
}

// The reply is fixed when this is called, and requests for it appear in neither accepted() nor
// refused(). Any length other than kExact switches to 64-byte chunks; kShort adds a Content-Length
// beside them, so a client sees an announced size that the body exceeds.
void FakeServices::serveFile(const std::string& path, ServedFile file) {
  HttpTestServer::Response r;
  r.status = file.status;
  r.body = file.bytes;
  if (file.contentType) r.headers.emplace_back("Content-Type", *file.contentType);
  if (file.length != FileLength::kExact) r.chunkSize = 64;
  if (file.length == FileLength::kShort) r.headers.emplace_back("Content-Length", std::to_string(file.announced));
  server_.on(path, r);
}

// The text, key and hour are joined without separators, so the caller must pass the text's parts
// in the same order as the client. The 20 digest bytes become 40 lower-case hex digits; byte[3]
// holds two digits and the terminating null.
std::string FakeServices::hourlyHash(const std::string& text, const std::string& key, ns::Date at) {
  std::string input = text + key + hourText(at);
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
  std::string hex;
  char byte[3];
  for (unsigned char d : digest) {
    std::snprintf(byte, sizeof byte, "%02x", d);
    hex += byte;
  }
  return hex;
}

// Splits on "&" and the first "=" before decoding, so an encoded "%26" or "%3D" stays inside its
// value. A name without "=" maps to an empty text, empty pieces such as a trailing "&" are
// skipped, and a repeated name keeps its last value: "a=1&a=2" gives "2".
std::map<std::string, std::string> FakeServices::parseQuery(const std::string& query) {
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t amp = query.find('&', start);
    std::string piece = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    if (!piece.empty()) {
      std::size_t eq = piece.find('=');
      fields[percentDecode(piece.substr(0, eq))] = eq == std::string::npos ? "" : percentDecode(piece.substr(eq + 1));
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return fields;
}

// Checks the hash over device-id followed by app-instance-id, if there is one; product must be
// present but is not part of the hashed text. On failure *why holds the reason that callers pass
// to refuse().
bool FakeServices::hashMatches(const std::map<std::string, std::string>& fields, const std::string& key,
                               std::string* why) const {
  auto device = fields.find("device-id");
  auto hash = fields.find("hash");
  if (device == fields.end() || device->second.empty()) return *why = "no device-id", false;
  if (!fields.count("product") || fields.at("product").empty()) return *why = "no product", false;
  if (hash == fields.end()) return *why = "no hash", false;
  auto instance = fields.find("app-instance-id");
  std::string text = device->second + (instance == fields.end() ? "" : instance->second);
  ns::Date now = options_.clock();
  // The previous hour is tried as well, so a request hashed at 10:59:59 and checked at 11:00:01
  // still matches. The clock is read once, so both tries start from the same moment.
  for (double back : {0.0, -3600.0})
    if (hash->second == hourlyHash(text, key, now.dateByAddingTimeInterval(back))) return true;
  return *why = "hash of neither this hour nor the last", false;
}

// Takes mutex_ itself, and std::mutex is not recursive, so a handler must call this before it
// takes the lock.
HttpTestServer::Response FakeServices::refuse(const std::string& why) {
  std::lock_guard<std::mutex> lock(mutex_);
  refused_.push_back(why);
  return HttpTestServer::text(400, "refused: " + why);
}

// Common ending for requests whose fields are already parsed. A null `required` skips the extra
// field check; the lock is taken only after both possible calls to refuse().
HttpTestServer::Response FakeServices::answer(const std::string& path, const std::map<std::string, std::string>& fields,
                                              const std::string& hashKey, const char* required) {
  std::string why;
  if (required && !fields.count(required)) return refuse(std::string("no ") + required);
  if (!hashMatches(fields, hashKey, &why)) return refuse(why);
  Accepted a;
  a.path = path;
  a.fields = fields;
  std::lock_guard<std::mutex> lock(mutex_);
  accepted_.push_back(std::move(a));
  return HttpTestServer::text(200, "OK");
}

void FakeServices::installDeviceRequestRoutes() {
  for (const char* path : {"/register-2/", "/stats-3/"}) {
    // path is captured by value; it points to a string literal, so it remains valid long after the
    // loop has ended.
    server_.on(path, [this, path](const HttpTestServer::Request& r) {
      if (r.method != "GET") return refuse(r.method + " on " + path);
      return answer(path, parseQuery(r.query), kUploadRequestKey, nullptr);
    });
  }
  server_.on("/upload-3/", [this](const HttpTestServer::Request& r) {
    if (r.method != "POST") return refuse(r.method + " on /upload-3/");
    // The content type decides both the parser and the key: a form-encoded body is checked with
    // kUploadRequestKey, a multipart one with kUploadBodyKey. Both comparisons are exact, so an
    // added charset parameter is refused.
    std::string type = r.header("Content-Type");
    if (type == "application/x-www-form-urlencoded")
      return answer("/upload-3/", parseQuery(r.body), kUploadRequestKey, nullptr);
    if (type != std::string("multipart/form-data; boundary=") + kUploadBoundary) return refuse("content type " + type);
    Accepted a;
    a.path = "/upload-3/";
    std::string why;
    if (!parseMultipart(r.body, &a, &why)) return refuse(why);
    if (!hashMatches(a.fields, kUploadBodyKey, &why)) return refuse(why);
    std::lock_guard<std::mutex> lock(mutex_);
    accepted_.push_back(std::move(a));
    return HttpTestServer::text(200, "OK");
  });
  // The hashed text here starts with the file name, so hashMatches does not fit and its field and
  // hour checks are repeated. A request without a hash reads as an empty text, which never equals
  // 40 hex digits.
  server_.on("/get-voice-file-1/", [this](const HttpTestServer::Request& r) {
    if (r.method != "GET") return refuse(r.method + " on /get-voice-file-1/");
    auto fields = parseQuery(r.query);
    if (!fields.count("file")) return refuse("no file");
    if (!fields.count("device-id") || fields["device-id"].empty()) return refuse("no device-id");
    if (!fields.count("product") || fields["product"].empty()) return refuse("no product");
    auto instance = fields.find("app-instance-id");
    const std::string text =
        fields["file"] + fields["device-id"] + (instance == fields.end() ? std::string() : instance->second);
    bool hashed = false;
    for (double back : {0.0, -3600.0})
      hashed = hashed ||
               fields["hash"] == hourlyHash(text, kVoiceRequestKey, options_.clock().dateByAddingTimeInterval(back));
    if (!hashed) return refuse("voice hash of neither this hour nor the last");
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = voiceArchives_.find(fields["file"]);
    // The request was valid but nothing is stocked under that name, so the 404 is recorded neither
    // as accepted nor as refused.
    if (it == voiceArchives_.end()) return HttpTestServer::text(404, "no such voice");
    Accepted a;
    a.path = "/get-voice-file-1/";
    a.fields = fields;
    accepted_.push_back(std::move(a));
    return HttpTestServer::text(200, it->second.first, it->second.second);
  });
  // Checks run before the lookup, so a bad hash gets 400 even for an unknown file. As with voice
  // archives, a 404 leaves no record.
  server_.on("/download-2/", [this](const HttpTestServer::Request& r) {
    if (r.method != "GET") return refuse(r.method + " on /download-2/");
    auto fields = parseQuery(r.query);
    std::string why;
    if (!fields.count("file")) return refuse("no file");
    if (!hashMatches(fields, kDownloadRequestKey, &why)) return refuse(why);
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = downloads_.find(fields["file"]);
    if (it == downloads_.end()) return HttpTestServer::text(404, "no such file");
    HttpTestServer::Response response = HttpTestServer::text(200, it->second, "application/octet-stream");
    Accepted a;
    a.path = "/download-2/";
    a.fields = fields;
    accepted_.push_back(std::move(a));
    return response;
  });
}

std::optional<std::string> FakeServices::playBrowserForLastOpenedURL() {
  const auto& opened = ui::Application::sharedApplication().openedURLs();
  if (opened.empty()) return std::nullopt;
  return playBrowser(opened.back());
}

// Each hop is one GET on a fresh handle, and maxHops counts those requests. With the default of
// 10, a redirect to an application scheme may still arrive in the tenth reply.
std::optional<std::string> FakeServices::playBrowser(const std::string& startURL, int maxHops) {
  std::string url = startURL;
  for (int hop = 0; hop < maxHops; ++hop) {
    CURL* curl = curl_easy_init();
    if (!curl) return std::nullopt;
    curl_slist* connectTo = nullptr;
    for (const std::string& name : routed_)
      connectTo = curl_slist_append(connectTo, (name + "::127.0.0.1:" + std::to_string(port())).c_str());
    curl_blob ca{const_cast<char*>(caPEM_.data()), caPEM_.size(), CURL_BLOB_COPY};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo);
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &ca);
    // An empty proxy overrides proxy environment variables, which could otherwise take the request
    // away from the local server.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // Discards the body, which curl would print to stdout by default. Returning less than size * n
    // would make the transfer fail, and the "+" turns the lambda into the plain function pointer
    // that a variadic call needs.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t n, void*) { return size * n; });
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The Location as sent when it names its scheme (curl resolves only its own schemes), else resolved.
    std::string next;
    curl_header* field = nullptr;
    if (status >= 300 && status < 400 && curl_easy_header(curl, "Location", 0, CURLH_HEADER, -1, &field) == CURLHE_OK)
      next = field->value;
    if (!hasScheme(next)) {
      char* location = nullptr;
      curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
      next = location ? location : "";
    }
    // The header value and the redirect URL belong to the handle, so they were copied into next
    // before this. The connect list must outlive the transfer and is freed last.
    curl_easy_cleanup(curl);
    curl_slist_free_all(connectTo);
    if (code != CURLE_OK || next.empty()) {
      std::fprintf(stderr, "FakeServices playBrowser: %s ended with %ld (%s)\n", url.c_str(), status,
                   curl_easy_strerror(code));
      return std::nullopt;
    }
    std::string scheme = next.substr(0, next.find(':'));
    if (scheme != "http" && scheme != "https") {
      std::optional<ns::URL> opened = ns::URL::URLWithString(next);
      if (!opened) return std::nullopt;
      ui::Application::sharedApplication().injectOpenURL(*opened);
      return next;
    }
    url = next;
  }
  std::fprintf(stderr, "FakeServices playBrowser: more than %d hops from %s\n", maxHops, startURL.c_str());
  return std::nullopt;
}

}  // namespace kelvo::test
