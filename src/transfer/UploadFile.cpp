#include "transfer/UploadFile.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/codec/Crypto.h"
#include "foundation/net/GTMProgressMonitorInputStream.h"
#include "foundation/net/HTTPConnection.h"
#include "history/RegisterVC.h"
#include "net/NetworkConditions.h"
#include "ns/Bundle.h"
#include "ns/Clock.h"
#include "ns/DirectoryStamp.h"
#include "ns/DirectoryWatch.h"
#include "ns/FileManager.h"
#include "ns/FileWriter.h"
#include "ns/HomeFiles.h"
#include "ns/PausePoints.h"
#include "ns/PerformQueue.h"
#include "ns/RegularFile.h"
#include "ns/Stream.h"
#include "ns/Timer.h"
#include "ns/URL.h"
#include "storage/SQLStatement.h"
#include "ui/Device.h"

namespace kelvo {

namespace {

constexpr const char* kUploadFileExtension = "upload2";
constexpr std::size_t kBodyChunkSize = 102400;
// A request file is a handful of short lines; anything far larger is not one.
constexpr std::int64_t kMaxRequestFileSize = 64 * 1024;
constexpr double kRetryInterval = 120.0;
constexpr double kContinueDelay = 1.0;
// A server answers an upload with a short text ("OK", or why not): a longer answer is refused as it comes,
// counted as decoded, and the request stays queued.
constexpr std::int64_t kMaxAnswerBytes = 64 * 1024;
// The slowest upload a request's whole time allows for its body.
constexpr double kSlowestUploadBytesPerSecond = 16 * 1024;

UploadFile::OutcomeObserver& outcomeObserver() {
  static auto* observer = new UploadFile::OutcomeObserver();
  return *observer;
}

// The retry timer and the delayed continuation of a pass: class-level, so a
// continuation survives the upload that scheduled it.
struct UploadFileTimer {
  std::unique_ptr<ns::Timer> timer;
  ns::PerformQueue perform;
};

// The current upload and the retry timer. Never destroyed at exit: an upload still under
// way then must not call into a platform already torn down.
std::shared_ptr<UploadFile>& gUploadFile() {
  static auto* slot = new std::shared_ptr<UploadFile>();
  return *slot;
}
std::unique_ptr<UploadFileTimer>& gUploadFileTimer() {
  static auto* slot = new std::unique_ptr<UploadFileTimer>();
  return *slot;
}

std::string trimmed(const std::string& s) {
  const char* space = " \t\r\n";
  std::size_t b = s.find_first_not_of(space);
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(space) - b + 1);
}

bool equalsIgnoringCase(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string valueOf(const UploadFile::Keys& keys, const char* key) {
  auto it = keys.find(key);
  return it == keys.end() ? std::string() : it->second;
}

// The integer value of the name's first part, as the text's integer value reads it.
std::int64_t requestNumber(const std::string& name) {
  errno = 0;
  long long n = std::strtoll(name.c_str(), nullptr, 10);
  if (errno == ERANGE)
    return n < 0 ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
  return std::clamp<long long>(n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}

// The host a request goes to; "" for an address that is not one.
std::string hostOfRequestURL(const std::string& url) {
  std::optional<ns::URL> parsed = ns::URL::URLWithString(url);
  return parsed ? parsed->host() : std::string();
}

// The hosts a request found no way to (no network, or a host the network policy refuses): until the retry
// timer's next tick, or until what may be reached is set again, passes go by their requests.
std::set<std::string>& hostsUnreachable() {
  static auto* hosts = new std::set<std::string>();
  static std::uint64_t asOf = 0;
  if (const std::uint64_t now = net::NetworkConditions::changes(); now != asOf) {
    hosts->clear();
    asOf = now;
  }
  return *hosts;
}

// The queue as this process knows it: its request files by number, and the Input each names (read once).
// A pass lists the folder when it starts and keeps the index current with its own changes (the process holds
// the home, so no other writes its queue meanwhile): a request costs the same however long the queue is.
// Outside a pass the folder's changes are taken as the system tells them (a request written by hand included),
// so that queueing a request costs the same however many files the folder holds; where the system watches
// nothing, the folder is listed again whenever its entries may have changed.
class QueueIndex {
 public:
  static QueueIndex& shared() {
    static auto* index = new QueueIndex();
    return *index;
  }

  // Listed again at the next use.
  void forget() {
    built_ = false;
    passListed_ = false;
    watch_.reset();
  }
  // A pass begins (listing the queue) or has found nothing more to send.
  void setPassListed(bool listed) { passListed_ = listed; }
  bool passListed() const { return passListed_; }

  // Current for the Documents in use; `midPass`: trusted as kept, without a look at the folder.
  QueueIndex& refreshed(bool midPass) {
    const std::string folder = ns::FileManager::documentsDirectoryInUse();
    if (built_ && folder == folder_) {
      if (midPass) return *this;
      if (watch_) {
        if (std::optional<std::vector<ns::DirectoryWatch::Change>> changes = watch_->changes()) {
          for (const ns::DirectoryWatch::Change& change : *changes) apply(change);
          return *this;
        }
      } else {
        const std::optional<ns::DirectoryStamp> stamp = ns::directoryStampAtPath(folder);
        if (stamp && stamp_ == stamp) return *this;
      }
    }
    // Both taken before the listing: a change made meanwhile shows in the next look.
    watch_ = ns::DirectoryWatch::watch(folder);
    stamp_ = ns::directoryStampAtPath(folder);
    folder_ = folder;
    entries_.clear();
    listed_.clear();
    byInput_.clear();
    byNumber_.clear();
    unread_.clear();
    requestsByHost_.clear();
    for (const std::string& name : ns::FileManager::defaultManager().contentsOfDirectoryAtPath(folder))
      if (UploadFile::isUploadFileName(name)) add(name);
    built_ = true;
    return *this;
  }

  // The request files in the folder's listing order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    out.reserve(listed_.size());
    for (const auto& [seq, name] : listed_) out.push_back(name);
    return out;
  }
  // The request with the smallest number above `number` (the first listed of that number), or none.
  std::optional<std::string> after(std::int64_t number) const {
    auto it = byNumber_.upper_bound(number);
    if (it == byNumber_.end()) return std::nullopt;
    return it->second.begin()->second;
  }
  std::int64_t largestNumber() const {
    return byNumber_.empty() ? 0 : std::max<std::int64_t>(0, byNumber_.rbegin()->first);
  }
  // The Input the request names (read from its file the first time it is asked); "" for no request.
  std::string inputOf(const std::string& name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return std::string();
    return read(name, it->second).input;
  }
  // The requests that name this Input, in the folder's listing order.
  std::vector<std::string> namingInput(const std::string& input) {
    readAll();
    std::map<std::uint64_t, std::string> found;
    auto [from, to] = byInput_.equal_range(input);
    for (auto it = from; it != to; ++it) found.emplace(entries_.at(it->second).seq, it->second);
    std::vector<std::string> out;
    for (const auto& [seq, name] : found) out.push_back(name);
    return out;
  }
  // Whether a queued request goes to a host other than these.
  bool queuesForHostOtherThan(const std::set<std::string>& hosts) {
    readAll();
    for (const auto& [host, count] : requestsByHost_)
      if (!hosts.count(host)) return true;
    return false;
  }

  // This process wrote or removed a request file.
  void written(const std::string& name, const UploadFile::Keys& keys) {
    if (!built_) return;
    if (!entries_.count(name)) add(name);
    Entry& entry = entries_.at(name);
    dropSummary(name, entry);
    know(name, entry, Summary{valueOf(keys, "Input"), hostOfRequestURL(valueOf(keys, "URL"))});
    stamp_.reset();  // the folder changed: outside a pass, and unwatched, it is listed again
  }
  void removed(const std::string& name) {
    if (!built_) return;
    erase(name);
    stamp_.reset();
  }

 private:
  // What the index keeps of a request's keys.
  struct Summary {
    std::string input, host;
  };
  struct Entry {
    std::uint64_t seq;
    std::optional<Summary> summary;  // none until read
  };

  void add(const std::string& name) {
    const std::uint64_t seq = nextSeq_++;
    entries_.emplace(name, Entry{seq, std::nullopt});
    listed_.emplace(seq, name);
    unread_.insert(name);
    byNumber_[requestNumber(name)].emplace(seq, name);
  }
  const Summary& read(const std::string& name, Entry& entry) {
    if (!entry.summary) {
      const UploadFile::Keys keys = UploadFile::loadUploadFile(name);
      know(name, entry, Summary{valueOf(keys, "Input"), hostOfRequestURL(valueOf(keys, "URL"))});
    }
    return *entry.summary;
  }
  void readAll() {
    while (!unread_.empty()) {
      const std::string name = *unread_.begin();
      read(name, entries_.at(name));
    }
  }
  void know(const std::string& name, Entry& entry, Summary summary) {
    entry.summary = std::move(summary);
    byInput_.emplace(entry.summary->input, name);
    ++requestsByHost_[entry.summary->host];
    unread_.erase(name);
  }
  // To be read again.
  void dropSummary(const std::string& name, Entry& entry) {
    if (!entry.summary) return;
    auto [from, to] = byInput_.equal_range(entry.summary->input);
    for (auto it = from; it != to; ++it)
      if (it->second == name) {
        byInput_.erase(it);
        break;
      }
    if (auto it = requestsByHost_.find(entry.summary->host); it != requestsByHost_.end() && --it->second == 0)
      requestsByHost_.erase(it);
    entry.summary.reset();
    unread_.insert(name);
  }
  void erase(const std::string& name) {
    auto found = entries_.find(name);
    if (found == entries_.end()) return;
    dropSummary(name, found->second);
    unread_.erase(name);
    const std::uint64_t seq = found->second.seq;
    listed_.erase(seq);
    entries_.erase(found);
    if (auto it = byNumber_.find(requestNumber(name)); it != byNumber_.end()) {
      it->second.erase(seq);
      if (it->second.empty()) byNumber_.erase(it);
    }
  }
  // A change the watch told, ours or another's: the changes come in order, so after the last the index is
  // the folder as it stands. A request written (again) is read again when it is next asked about.
  void apply(const ns::DirectoryWatch::Change& change) {
    if (!UploadFile::isUploadFileName(change.name)) return;
    if (change.kind == ns::DirectoryWatch::Change::Kind::Removed) {
      erase(change.name);
      return;
    }
    auto found = entries_.find(change.name);
    if (found == entries_.end())
      add(change.name);
    else
      dropSummary(change.name, found->second);
  }

  bool built_ = false;
  bool passListed_ = false;
  std::string folder_;
  std::unique_ptr<ns::DirectoryWatch> watch_;
  std::optional<ns::DirectoryStamp> stamp_;
  std::uint64_t nextSeq_ = 0;
  std::map<std::string, Entry> entries_;
  std::map<std::uint64_t, std::string> listed_;  // by listing order
  std::multimap<std::string, std::string> byInput_;
  std::map<std::string, std::size_t> requestsByHost_;  // of the requests read
  std::set<std::string> unread_;                       // requests not read yet
  // By number, then listing order: of two files of one number (a stray copy) the first listed goes.
  std::map<std::int64_t, std::map<std::uint64_t, std::string>> byNumber_;
};

// The queue's request files, in the folder's listing order.
std::vector<std::string> requestFileNames() { return QueueIndex::shared().refreshed(false).names(); }

// The mail file names this life of the application handed out: one not written yet (a run-done e-mail waits
// for its ride's commit) is taken.
std::vector<std::string>& mailFileNamesGiven() {
  static auto* given = new std::vector<std::string>();
  return *given;
}

// The request the current upload is sending: never rewritten or given a new body meanwhile.
bool isBeingSent(const std::string& request) {
  return gUploadFile() && !gUploadFile()->finished() && gUploadFile()->uploadFilename() == request;
}

bool isMultipartPost(const UploadFile::Keys& keys) {
  return equalsIgnoringCase(valueOf(keys, "Method"), "POST") && valueOf(keys, "PostParams").empty();
}

std::string deviceIdentifier() { return ui::Device::currentDevice().uniqueIdentifier(); }

std::string bodyTrailer() { return ns::format("\r\n--%@--\r\n", kUploadBoundary); }

// Whether the body file is there and ends as every body we write ends (a cut file does not).
bool bodyFileIsWhole(const std::string& path) {
  std::string trailer = bodyTrailer();
  std::FILE* f = ns::openRegularFileStream(path);
  if (!f) return false;
  bool whole = false;
  if (std::fseek(f, -static_cast<long>(trailer.size()), SEEK_END) == 0) {
    std::string end(trailer.size(), '\0');
    whole = std::fread(end.data(), 1, end.size(), f) == end.size() && end == trailer;
  }
  std::fclose(f);
  return whole;
}

// Whether the body's hash still reads as this hour's. The server takes only this hour and
// the last; a kept request retried hours after its body was written would be refused
// every time until the next launch or return to the foreground.
bool bodyFileIsOfThisHour(const std::string& path) {
  std::optional<ns::Date> written = ns::FileManager::defaultManager().modificationDateAtPath(path);
  if (!written) return false;
  return std::floor(written->timeIntervalSince1970() / 3600) ==
         std::floor(ns::Clock::now().timeIntervalSince1970() / 3600);
}

void removeBodyFile(const std::string& request) {
  ns::FileManager& fm = ns::FileManager::defaultManager();
  const std::string path = PostBodyFilePathForFile(request);
  if (fm.fileExistsAtPath(path)) fm.removeItemAtPath(path);
}

// What a body holds before the Input's bytes: the device, instance, product, this hour's hash and the part's head.
std::string bodyHead(const UploadFile::Keys& keys) {
  const std::string deviceID = deviceIdentifier();
  const std::string instance = valueOf(keys, "App-Instance-ID");
  auto part = [](const std::string& disposition) {
    return ns::format("--%@\r\n%@\r\n\r\n", kUploadBoundary, disposition);
  };
  std::string head = part("Content-Disposition: form-data; name=\"device-id\"") + deviceID;
  if (keys.count("App-Instance-ID"))
    head += "\r\n" + part("Content-Disposition: form-data; name=\"app-instance-id\"") + instance;
  head += "\r\n" + part("Content-Disposition: form-data; name=\"product\"") + GetAppName();
  head += "\r\n" + part("Content-Disposition: form-data; name=\"hash\"") +
          Crypto::hashString_withKey(deviceID + instance, kUploadBodyKey);
  head += ns::format("\r\n--%@\r\nContent-Disposition: form-data; name=\"upload-file\"; filename=\"%@\"\r\n",
                     kUploadBoundary, valueOf(keys, "Output"));
  head += "Content-Type: application/octet-stream\r\n\r\n";
  return head;
}

// Whether the request's body is the one it would be written as now: the same head (so of this hour), the
// Input's length and the trailer. Its Input's bytes are not read again: whoever replaces a queued Input takes
// its body away first, so a body that is there was made of the Input that is there. The log and the
// database change under their requests, so theirs are never taken as they are.
bool bodyIsUpToDate(const std::string& request, const UploadFile::Keys& keys) {
  const std::string input = valueOf(keys, "Input");
  if (input == "applog.txt" || input == "Kelvo.db" || !IsPlainFileName(input)) return false;
  struct stat inputStat {};
  if (ns::statInputFile(ns::FileManager::documentsPathInUse(input), &inputStat) != 0 || !S_ISREG(inputStat.st_mode))
    return false;
  const std::string head = bodyHead(keys), trailer = bodyTrailer();
  std::FILE* f = ns::openRegularFileStream(ns::FileManager::documentsPathInUse(PostBodyFileNameForFile(request)));
  if (!f) return false;
  bool same = false;
  struct stat bodyStat {};
  // An Input written again after its body, by whatever wrote it, makes the body stale whatever its length.
  // (The file system's clock ticks coarsely: a body written in the Input's own tick counts as after it.)
  const auto newer = [](const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
  };
  if (::fstat(::fileno(f), &bodyStat) == 0 && !newer(inputStat, bodyStat) &&
      bodyStat.st_size == static_cast<off_t>(head.size() + trailer.size()) + inputStat.st_size) {
    std::string start(head.size(), '\0'), end(trailer.size(), '\0');
    same = std::fread(start.data(), 1, start.size(), f) == start.size() && start == head &&
           std::fseek(f, -static_cast<long>(trailer.size()), SEEK_END) == 0 &&
           std::fread(end.data(), 1, end.size(), f) == end.size() && end == trailer;
  }
  std::fclose(f);
  return same;
}

// The creators' common part: the request of the same Input is rewritten unless it is being sent.
std::optional<std::string> saveRequest(const char* tag, UploadFile::Keys keys) {
  if (!gAppInstanceID.empty()) keys["App-Instance-ID"] = gAppInstanceID;
  const std::optional<std::string> queued = UploadFile::haveUploadFile(keys["Input"]);
  const std::string name = queued.value_or(UploadFile::getNewUploadFile());
  // A body left under a new number by a request gone before must not pass for this one's.
  if (!queued) removeBodyFile(name);
  if (!UploadFile::saveUploadFile_dictionary(name, keys)) {
    applog(tag, "cannot save %@", name);
    return std::nullopt;
  }
  return name;
}

std::string deviceRequestURL(const char* path) { return EditionConfig::deviceRequestServerURL() + path; }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Paths

std::string FilePathForFile(const std::string& name) {
  return ns::format("%@/%@", ns::FileManager::documentsDirectory(), name);
}
std::string SaveFilePathForFile(const std::string& name) { return FilePathForFile(ns::format("%@.%@", name, "save")); }
std::string DownloadFilePathForFile(const std::string& name) {
  return FilePathForFile(ns::format("%@.%@", name, "download"));
}
std::string PostBodyFileNameForFile(const std::string& name) { return ns::format("%@.%@", name, "postBody2"); }
std::string PostBodyFilePathForFile(const std::string& name) { return FilePathForFile(PostBodyFileNameForFile(name)); }
std::string ResourcePathForFile(const std::string& name) {
  return ns::format("%@/%@", ns::Bundle::main().resourcePath(), name);
}

bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\r\n\0", 5)) == std::string::npos;
}

// ---------------------------------------------------------------------------------------------------------
// Queue files

bool UploadFile::isUploadFileName(const std::string& name) {
  std::size_t dot = name.find('.');
  return dot != std::string::npos && name.find('.', dot + 1) == std::string::npos &&
         name.compare(dot + 1, std::string::npos, kUploadFileExtension) == 0;
}

UploadFile::Keys UploadFile::keysFromText(std::string_view text, std::vector<std::string>* order) {
  Keys keys;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string key(line.substr(0, colon));
    if (order && !keys.count(key)) order->push_back(key);
    keys[key] = trimmed(std::string(line.substr(colon + 1)));
  }
  return keys;
}

std::string UploadFile::textFromKeys(const Keys& keys, std::vector<std::string>* leftOut,
                                     const std::vector<std::string>& order) {
  std::string text;
  auto add = [&](const std::string& key, const std::string& value) {
    // A line break would end the value early and turn the rest into keys of its own.
    if (key.find_first_of(":\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
      if (leftOut) leftOut->push_back(key);
      return;
    }
    text += ns::format("%@: %@\n", key, value);
  };
  std::vector<std::string> written;
  for (const std::string& key : order) {
    auto it = keys.find(key);
    if (it == keys.end() || std::find(written.begin(), written.end(), key) != written.end()) continue;
    add(key, it->second);
    written.push_back(key);
  }
  for (const auto& [key, value] : keys)
    if (std::find(written.begin(), written.end(), key) == written.end()) add(key, value);
  return text;
}

UploadFile::Keys UploadFile::loadUploadFile(const std::string& request) {
  const std::string path = ns::FileManager::documentsPathInUse(request);
  std::int64_t size = ns::FileManager::defaultManager().fileSizeAtPath(path).value_or(-1);
  if (size > kMaxRequestFileSize) {
    applog("UploadFile loadUploadFile", "%@ is %lld bytes, not a request", request, static_cast<long long>(size));
    return Keys();
  }
  std::optional<ns::Data> data = ns::FileManager::defaultManager().contentsAtPath(path);
  if (!data) return Keys();
  return keysFromText(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
}

std::string UploadFile::requestText(const std::string& request, const Keys& keys) {
  std::vector<std::string> order, leftOut;
  if (std::optional<std::string> old = ns::stringWithContentsOfFile(ns::FileManager::documentsPathInUse(request)))
    if (static_cast<std::int64_t>(old->size()) <= kMaxRequestFileSize) keysFromText(*old, &order);
  std::string text = textFromKeys(keys, &leftOut, order);
  for (const std::string& key : leftOut)
    applog("UploadFile saveUploadFile", "%@: key \"%@\" left out, it holds a line break", request, key);
  return text;
}

bool UploadFile::saveUploadFile_dictionary(const std::string& request, const Keys& keys) {
  // Written beside and renamed over: a crash leaves the old request whole.
  if (!ns::writeStringToFile(FilePathForFile(request), requestText(request, keys), true)) return false;
  QueueIndex::shared().written(request, keys);
  return true;
}

std::optional<std::string> UploadFile::haveUploadFile(const std::string& input) {
  for (const std::string& name : QueueIndex::shared().refreshed(passInProgress()).namingInput(input))
    if (!isBeingSent(name)) return name;
  return std::nullopt;
}

bool UploadFile::inputQueued(const std::string& input) {
  return !QueueIndex::shared().refreshed(passInProgress()).namingInput(input).empty();
}

std::string UploadFile::getNewUploadFile() {
  const std::int64_t largest = QueueIndex::shared().refreshed(passInProgress()).largestNumber();
  return ns::format("%lld.%@", static_cast<long long>(largest + 1), kUploadFileExtension);
}

std::optional<std::string> UploadFile::nextUploadFile(const std::optional<std::string>& request) {
  // Numbers below 1 are never sent; a stray "0.upload2" must not hold up the rest.
  const std::int64_t after = request ? std::max<std::int64_t>(requestNumber(*request), 0) : 0;
  // A pass lists the queue as it starts; going on after a request, it takes the queue as it kept it.
  QueueIndex& index = QueueIndex::shared();
  return index.refreshed(request.has_value() && index.passListed()).after(after);
}

std::int64_t UploadFile::fileSize(const std::string& path) {
  return ns::FileManager::defaultManager().fileSizeAtPath(path).value_or(0);
}

std::string UploadFile::fileTitleForFile(const std::string& input) {
  if (input == "Kelvo.db") return LocStr("UploadDownloadFileDB");
  if (input == "applog.txt") return LocStr("UploadDownloadFileApplog");
  return LocStr("UploadDownloadFileData");
}

std::string UploadFile::alertTitleForFile(const std::string& input) {
  return ns::format(LocStr("UploadAlertTitle").c_str(), fileTitleForFile(input));
}

// ---------------------------------------------------------------------------------------------------------
// Creators

std::optional<std::string> UploadFile::createRegisterUploadFile(const std::optional<std::string>& params) {
  Keys keys = {{"URL", deviceRequestURL("/register-2/")},
               {"Method", "GET"},
               {"Quiet", "yes"},
               {"Keep-Upon-Failure", "yes"},
               {"Restart", "no"},
               {"Input", "register"}};
  if (params) keys["Params"] = *params;
  return saveRequest("UploadFile createRegisterUploadFile", keys);
}

std::optional<std::string> UploadFile::createStatsUploadFile(const std::optional<std::string>& params) {
  Keys keys = {{"URL", deviceRequestURL("/stats-3/")},
               {"Method", "GET"},
               {"Quiet", "yes"},
               {"Keep-Upon-Failure", "no"},
               {"Restart", "no"},
               {"Input", "stats"}};
  if (params) keys["Params"] = *params;
  return saveRequest("UploadFile createStatsUploadFile", keys);
}

std::optional<std::string> UploadFile::createApplogUploadFile_quiet(bool defer, bool errorsOnly) {
  return saveRequest("UploadFile createApplogUploadFile", {{"URL", deviceRequestURL("/upload-3/")},
                                                           {"Method", "POST"},
                                                           {"Quiet", errorsOnly ? "errors-only" : "no"},
                                                           {"Keep-Upon-Failure", "no"},
                                                           {"Restart", defer ? "yes" : "no"},
                                                           {"Input", "applog.txt"},
                                                           {"Output", "applog.txt"}});
}

std::optional<std::string> UploadFile::createDatabaseUploadFile(bool defer) {
  return saveRequest("UploadFile createDatabaseUploadFile", {{"URL", deviceRequestURL("/upload-3/")},
                                                             {"Method", "POST"},
                                                             {"Quiet", "no"},
                                                             {"Keep-Upon-Failure", "no"},
                                                             {"Restart", defer ? "yes" : "no"},
                                                             {"Input", "Kelvo.db"},
                                                             {"Output", "Kelvo.db"}});
}

std::optional<std::string> UploadFile::createDataUploadFile_data(const std::string& fileName, const ns::Data& data) {
  return createDataUploadFile_data_outputName(fileName, data, fileName);
}

std::optional<std::string> UploadFile::createDataUploadFile_data_outputName(const std::string& fileName,
                                                                            const ns::Data& data,
                                                                            const std::string& outputName) {
  // The name becomes a path in Documents and a line of the request file; it must
  // not stand for the database or a queue file either.
  if (!IsPlainFileName(fileName) || fileName == "Kelvo.db" || fileName == "applog.txt" || isUploadFileName(fileName) ||
      fileName.find(".upload2.") != std::string::npos || !IsPlainFileName(outputName)) {
    applog("UploadFile createDataUploadFile", "refused file name \"%@\"", fileName);
    return std::nullopt;
  }
  // The body made of the Input's earlier bytes goes first: one left beside the new bytes would be taken as theirs.
  if (std::optional<std::string> queued = haveUploadFile(fileName)) removeBodyFile(*queued);
  // Beside and renamed over, so a request being sent never meets half a file.
  if (!ns::FileManager::defaultManager().createFileAtPath_contents(FilePathForFile(fileName), data)) {
    applog("UploadFile createDataUploadFile", "cannot write %@", fileName);
    return std::nullopt;
  }
  std::optional<std::string> request =
      saveRequest("UploadFile createDataUploadFile", {{"URL", deviceRequestURL("/upload-3/")},
                                                      {"Method", "POST"},
                                                      {"Quiet", "yes"},
                                                      {"Keep-Upon-Failure", "yes"},
                                                      {"Restart", "no"},
                                                      {"Input", fileName},
                                                      {"Output", outputName},
                                                      {"Remove-Input", "yes"}});
  if (!request) {
    // Without a request nothing would ever send or remove the file, unless another request names it.
    if (QueueIndex::shared().refreshed(false).namingInput(fileName).empty())
      ns::FileManager::defaultManager().removeItemAtPath(FilePathForFile(fileName));
  }
  return request;
}

std::string UploadFile::newMailFileName(const std::string& outputName) {
  std::vector<std::string>* given = &mailFileNamesGiven();
  const std::size_t dot = outputName.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? outputName : outputName.substr(0, dot);
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : outputName.substr(dot);
  std::vector<std::string> inputs;
  for (const std::string& name : requestFileNames()) inputs.push_back(QueueIndex::shared().inputOf(name));
  ns::FileManager& fm = ns::FileManager::defaultManager();
  for (long long n = 1;; ++n) {
    std::string name = ns::format("%@-%lld%@", stem, n, extension);
    if (std::find(given->begin(), given->end(), name) != given->end() ||
        std::find(inputs.begin(), inputs.end(), name) != inputs.end() || fm.fileExistsAtPath(FilePathForFile(name)))
      continue;
    given->push_back(name);
    return name;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Body files

void UploadFile::createPostBodyFiles() {
  // Only the bodies that are missing or out of date are written: every launch writing every queued body again
  // would cost as much as the queue holds.
  for (const std::string& name : requestFileNames()) {
    const Keys keys = loadUploadFile(name);
    if (equalsIgnoringCase(valueOf(keys, "Restart"), "yes")) continue;
    if (isMultipartPost(keys) && bodyIsUpToDate(name, keys)) continue;
    createPostBodyFileForUploadFile(name);
  }
}

bool UploadFile::createPostBodyFileForUploadFile(const std::string& request) {
  const char* tag = "UploadFile createPostBodyFileForUploadFile";
  if (isBeingSent(request)) return true;
  Keys keys = loadUploadFile(request);
  const std::string input = valueOf(keys, "Input");
  if (input.empty() || !isMultipartPost(keys)) return true;  // nothing to send as a body
  ns::FileManager& fm = ns::FileManager::defaultManager();
  const std::string bodyPath = PostBodyFilePathForFile(request);
  auto fail = [&](const std::string& why, int error = 0) {
    applog(tag, "%@: %@", request, why);
    // On a full disk the earlier body stays as it was: a command that cannot write changes nothing.
    if (error != ENOSPC && error != EDQUOT) fm.removeItemAtPath(bodyPath);
    return false;
  };
  if (input != "applog.txt" && !IsPlainFileName(input))
    return fail(ns::format("Input \"%@\" is not a file name", input));

  const std::string head = bodyHead(keys);

  // Written whole or not at all: a request is never sent with part of its body.
  ns::FileWriter out(bodyPath);
  if (!out.isOpen())
    return fail(ns::format("cannot create the body file: %s", std::strerror(out.error())), out.error());
  bool ok = out.write(head);
  std::string why = "cannot write the body file";
  if (ok && input == "applog.txt") {
    ok = out.write(applogText(2147483647u));
  } else if (ok) {
    const std::string inputPath = ns::FileManager::documentsPathInUse(input);
    std::FILE* in = ns::openRegularFileStream(inputPath);
    if (!in && errno != ENOENT) {
      // What is there but no regular file (a folder, a FIFO, which is never waited on) is said as such.
      const int error = errno;
      std::string reason = ns::readProblem(inputPath);
      if (const std::string said = "cannot read " + ns::pathThroughDescriptor(inputPath) + ": ";
          reason.rfind(said, 0) == 0)
        reason = reason.substr(said.size());
      ok = false;
      why = ns::format("reading the Input %@ failed: %@", input, reason.empty() ? std::strerror(error) : reason);
    }
    // A missing Input uploads an empty part; one that is there is copied whole or not at all.
    if (in) {
      std::vector<char> chunk(kBodyChunkSize);
      while (ok) {
        std::size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
        if (n > 0 && !out.write(chunk.data(), n)) ok = false;
        if (n < chunk.size()) {
          if (std::ferror(in)) {
            ok = false;
            why = ns::format("reading the Input %@ failed", input);
          }
          break;
        }
      }
      std::fclose(in);
    }
  }
  if (ok) ok = out.write(bodyTrailer());
  if (ok && !out.commit()) {
    ok = false;
    why = "cannot replace the body file";
  }
  if (!ok) {
    if (out.error() != 0 && why == "cannot write the body file") why += ns::format(": %s", std::strerror(out.error()));
    return fail(why, out.error());
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Launch and maintenance

void UploadFile::promoteRestartUploads() {
  if (gAppOffline) return;
  for (const std::string& name : requestFileNames()) {
    Keys keys = loadUploadFile(name);
    if (!equalsIgnoringCase(valueOf(keys, "Restart"), "yes")) continue;
    keys["Restart"] = "no";
    if (!saveUploadFile_dictionary(name, keys)) applog("UploadFile promoteRestartUploads", "cannot save %@", name);
  }
}

void UploadFile::removeAllUploads() {
  ns::FileManager& fm = ns::FileManager::defaultManager();
  for (const std::string& name : requestFileNames()) {
    Keys keys = loadUploadFile(name);
    const std::string input = valueOf(keys, "Input");
    if (equalsIgnoringCase(valueOf(keys, "Remove-Input"), "yes") && IsPlainFileName(input) && input != "Kelvo.db")
      fm.removeItemAtPath(FilePathForFile(input));
    fm.removeItemAtPath(FilePathForFile(name));
    fm.removeItemAtPath(PostBodyFilePathForFile(name));
    QueueIndex::shared().removed(name);
  }
}

bool UploadFile::haveSupportUpload() {
  for (const std::string& name : requestFileNames()) {
    std::string input = valueOf(loadUploadFile(name), "Input");
    if (input == "Kelvo.db" || input == "applog.txt") return true;
  }
  return false;
}

std::vector<std::pair<std::string, std::string>> UploadFile::urlEncodeRegisterUploadFileParams() {
  std::vector<std::pair<std::string, std::string>> rewritten;
  for (const std::string& name : requestFileNames()) {
    Keys keys = loadUploadFile(name);
    std::string params = valueOf(keys, "Params");
    if (valueOf(keys, "Input") != "register" || params.empty()) continue;
    std::string escaped;
    std::size_t start = 0;
    while (true) {
      std::size_t amp = params.find('&', start);
      std::string piece = params.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
      escaped += (start ? "&" : "") + ns::stringByAddingPercentEscapes(piece);
      if (amp == std::string::npos) break;
      start = amp + 1;
    }
    if (escaped == params) continue;
    keys["Params"] = escaped;
    rewritten.emplace_back(name, requestText(name, keys));
  }
  return rewritten;
}

// ---------------------------------------------------------------------------------------------------------
// Class state and the sending pass

void UploadFile::setOutcomeObserver(OutcomeObserver observer) { outcomeObserver() = std::move(observer); }

namespace {
void tell(UploadFile::Outcome outcome) {
  // A copy: the observer may set another while it is told.
  if (UploadFile::OutcomeObserver observer = outcomeObserver()) observer(outcome);
}
}  // namespace

void UploadFile::classInit() {
  QueueIndex::shared().forget();
  hostsUnreachable().clear();
  gUploadFileTimer() = std::make_unique<UploadFileTimer>();
  gUploadFileTimer()->timer = ns::Timer::scheduled(kRetryInterval, true, [] {
    hostsUnreachable().clear();  // the network may be back
    UploadFile::uploadFiles();
  });
}

void UploadFile::classRelease() {
  if (gUploadFile()) {
    auto upload = std::move(gUploadFile());
    upload->continueNextUpload_ = false;
    // A request still on its way did not fail at the server, it was cut here: it stays queued, whatever it
    // asks of a failure, and the next pass sends it again.
    if (!upload->finished()) {
      applog("UploadFile classRelease", "%@ cut before its answer, left queued", upload->inputFilename_);
      upload->keepUponFailure_ = true;
    }
    upload->finishWithStatus(false);
  }
  gUploadFileTimer().reset();
  mailFileNamesGiven().clear();
  QueueIndex::shared().forget();
  hostsUnreachable().clear();
}

UploadFile* UploadFile::currentUpload() { return gUploadFile().get(); }

bool UploadFile::passInProgress() {
  return (gUploadFile() && !gUploadFile()->finished()) ||
         (gUploadFileTimer() && gUploadFileTimer()->perform.pendingCount() > 0);
}

void UploadFile::uploadFiles() { processNextUpload(std::nullopt); }

void UploadFile::processNextUpload(const std::optional<std::string>& after) {
  // A process that changes nothing in the home (a demo) could not take a sent request off the queue.
  if (gAppOffline || ns::homeReadOnly()) return;
  // A command that found no room for its own writes leaves the queue as it is: a pass deletes requests that
  // fail (statistics) and the rewrites that would stand in for them cannot be made.
  if (SQLStatement::skippedFullDiskWrites() > 0) return;
  if (gUploadFile() && !gUploadFile()->finished()) return;
  QueueIndex& index = QueueIndex::shared();
  if (!after) index.setPassListed(false);  // a new pass: the queue as it is now
  // Every request waiting for a host found unreachable: nothing to try before the retry timer's next tick
  // (a ride queued starts a pass each).
  const std::set<std::string>& unreachable = hostsUnreachable();
  if (!unreachable.empty() &&
      !index.refreshed(after.has_value() && index.passListed()).queuesForHostOtherThan(unreachable)) {
    index.setPassListed(false);
    return;
  }
  std::optional<std::string> next = nextUploadFile(after);
  index.setPassListed(true);
  for (; next; next = nextUploadFile(next)) {
    if (!ns::FileManager::defaultManager().fileExistsAtPath(ns::FileManager::documentsPathInUse(*next))) {
      QueueIndex::shared().removed(*next);  // taken off the queue by another hand meanwhile
      continue;
    }
    const Keys keys = loadUploadFile(*next);
    if (equalsIgnoringCase(valueOf(keys, "Restart"), "yes")) continue;
    if (unreachable.count(hostOfRequestURL(valueOf(keys, "URL")))) continue;
    // A request that cannot be started is passed over; the others still go.
    if (processUpload_continueNextUpload(*next, true)) return;
  }
  index.setPassListed(false);
}

bool UploadFile::processUpload_continueNextUpload(const std::string& request, bool continueNextUpload) {
  if (gUploadFile()) {
    auto previous = std::move(gUploadFile());
    previous->cancel();
  }
  gUploadFile() = initWithUploadFile_continueNextUpload(request, continueNextUpload);
  return gUploadFile() != nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// One upload

std::shared_ptr<UploadFile> UploadFile::initWithUploadFile_continueNextUpload(const std::string& request,
                                                                              bool continueNextUpload) {
  auto upload = std::make_shared<UploadFile>();
  if (!upload->start(request, continueNextUpload)) return nullptr;
  return upload;
}

bool UploadFile::start(const std::string& request, bool continueNextUpload) {
  const char* tag = "UploadFile initWithUploadFile";
  uploadFilename_ = request;
  uploadFileDict_ = loadUploadFile(request);
  inputFilename_ = valueOf(uploadFileDict_, "Input");
  alertTitle_ = alertTitleForFile(inputFilename_);
  startTime_ = ns::Date::date();
  continueNextUpload_ = continueNextUpload;
  for (const auto& [key, value] : uploadFileDict_) applog(tag, "%@=\"%@\"", key, value);
  tell({.kind = Outcome::Kind::Started, .request = request, .input = inputFilename_});

  const bool post = equalsIgnoringCase(valueOf(uploadFileDict_, "Method"), "POST");
  const std::string postParams = valueOf(uploadFileDict_, "PostParams");
  const bool multipart = post && postParams.empty();
  // Read (and sent) from the Documents the command holds.
  const std::string bodyPath = ns::FileManager::documentsPathInUse(PostBodyFileNameForFile(request));
  // A body cut short (a crash while it was written) or written in an earlier hour is built
  // again; one that cannot be is not sent, and the request waits for a body.
  if (multipart && !(bodyFileIsWhole(bodyPath) && bodyFileIsOfThisHour(bodyPath)) &&
      !createPostBodyFileForUploadFile(request)) {
    applog(tag, "%@ has no body file, left queued", request);
    tell({.kind = Outcome::Kind::NoBody, .request = request, .input = inputFilename_});
    return false;
  }

  transfer_.holdIdleTimer();
  keepUponFailure_ = equalsIgnoringCase(valueOf(uploadFileDict_, "Keep-Upon-Failure"), "yes");
  removeInput_ = equalsIgnoringCase(valueOf(uploadFileDict_, "Remove-Input"), "yes");
  auto quiet = uploadFileDict_.find("Quiet");
  if (quiet == uploadFileDict_.end() || equalsIgnoringCase(quiet->second, "yes")) {
    quiet_ = true;
  } else if (equalsIgnoringCase(quiet->second, "errors-only")) {
    quiet_ = errorsOnly_ = true;
  } else {
    quiet_ = errorsOnly_ = false;
  }
  if (!quiet_) transfer_.showProgressAlert(alertTitle_, this);

  const std::string deviceID = deviceIdentifier();
  const std::string instance = valueOf(uploadFileDict_, "App-Instance-ID");
  const std::string product = GetAppName();
  const std::string hash = Crypto::hashString_withKey(deviceID + instance, kUploadRequestKey);
  const std::string fields = "device-id=" + deviceID + (instance.empty() ? "" : "&app-instance-id=" + instance) +
                             "&product=" + product + "&hash=" + hash;
  std::string url = valueOf(uploadFileDict_, "URL");
  if (!post) {
    const std::string params = valueOf(uploadFileDict_, "Params");
    url += "?" + params + (params.empty() ? "" : "&") + fields;
  }

  // Only a whole http(s) address can be sent; anything else is a broken request.
  std::optional<ns::URL> parsed = ns::URL::URLWithString(url);
  if (parsed && (parsed->scheme() == "http" || parsed->scheme() == "https") && !parsed->host().empty())
    transfer_.connection = HTTPAsyncConnection::initWithURL_delegate_start(*parsed, this, false);
  std::shared_ptr<HTTPAsyncConnection> connection = transfer_.connection;
  if (!connection) {
    // It cannot be sent as it stands, but it is the user's (a registration, say): it stays queued, and the pass
    // goes on with the next one.
    applog(tag, "connection creation failed, url=\"%@\"; %@ left queued", applogExcerpt(url), request);
    tell({.kind = Outcome::Kind::NoAddress, .request = request, .input = inputFilename_, .url = url});
    keepUponFailure_ = true;
    continueNextUpload_ = false;
    finishWithStatus(false);
    return false;
  }
  // The server's "OK" counts only from the server the request was made for, to the request as it was made.
  connection->setFollowsOnlySameRequestRedirects();
  if (post && !postParams.empty()) {
    std::string body = postParams + "&" + fields;
    connection->setMethod("POST");
    connection->setValue_forHeaderField("application/x-www-form-urlencoded", "Content-Type");
    connection->setValue_forHeaderField(std::to_string(body.size()), "Content-Length");
    connection->setBody(ns::Data(body.begin(), body.end()));
  } else if (post) {
    const std::int64_t length = fileSize(bodyPath);
    std::shared_ptr<ns::InputStream> stream = ns::InputStream::inputStreamWithFileAtPath(bodyPath);
    if (!quiet_ && stream) {
      auto monitored =
          GTMProgressMonitorInputStream::inputStreamWithStream_length(stream, static_cast<std::uint64_t>(length));
      std::weak_ptr<UploadFile> weak = weak_from_this();
      monitored->setMonitorDelegate_selector(
          this, [weak](GTMProgressMonitorInputStream* s, std::uint64_t delivered, std::uint64_t total) {
            if (auto self = weak.lock()) self->inputStream_hasDeliveredBytes_ofTotalBytes(s, delivered, total);
          });
      stream = monitored;
    }
    connection->setMethod("POST");
    connection->setValue_forHeaderField(ns::format("multipart/form-data; boundary=%@", kUploadBoundary),
                                        "Content-Type");
    connection->setValue_forHeaderField(std::to_string(length), "Content-Length");
    connection->setBodyInputStream(stream);
  }
  connection->setMaximumBodyLength(kMaxAnswerBytes);
  // A big body may take long on a slow link: the bound on the whole request grows with it.
  connection->setOverallTimeout(net::NetworkConditions::defaultOverallTimeout() +
                                static_cast<double>(std::max<std::int64_t>(0, fileSize(bodyPath))) /
                                    kSlowestUploadBytesPerSecond);
  connection->start();
  return true;
}

UploadFile::~UploadFile() {
  for (auto* weak : {&successAlertView_, &failureAlertView_})
    if (auto alert = weak->lock()) alert->setDelegate(nullptr);
}

void UploadFile::cancel() { closeConnection(); }
void UploadFile::closeConnection() { transfer_.closeConnection(); }
void UploadFile::closeAlert() { transfer_.closeAlert(); }
void UploadFile::idleTimerEnable() { transfer_.releaseIdleTimer(); }

void UploadFile::finishWithStatus(bool success) {
  closeAlert();
  closeConnection();
  idleTimerEnable();
  if ((!success && keepUponFailure_) || filesRemoved_) return;
  removeFiles();
}

void UploadFile::removeFiles() {
  ns::FileManager& fm = ns::FileManager::defaultManager();
  QueueIndex& index = QueueIndex::shared().refreshed(QueueIndex::shared().passListed());
  if (removeInput_) {
    bool stillNamed = false;
    for (const std::string& name : index.namingInput(inputFilename_))
      if (name != uploadFilename_) stillNamed = true;
    if (stillNamed) {
      applog("UploadFile finishWithStatus", "%@ kept, a queued request still sends it", inputFilename_);
    } else if (IsPlainFileName(inputFilename_) && inputFilename_ != "Kelvo.db") {
      fm.removeItemAtPath(FilePathForFile(inputFilename_));
    }
  }
  fm.removeItemAtPath(FilePathForFile(uploadFilename_));
  fm.removeItemAtPath(PostBodyFilePathForFile(uploadFilename_));
  index.removed(uploadFilename_);
  filesRemoved_ = true;
}

void UploadFile::processNextUpload() {
  if (continueNextUpload_) UploadFile::processNextUpload(uploadFilename_);
}

void UploadFile::showSuccessAlert() {
  if (quiet_) {
    processNextUpload();
    return;
  }
  auto alert = std::make_shared<ui::AlertView>(alertTitle_, LocStr("UploadSucceeded"), this, LocStr("OK"),
                                               std::vector<std::string>{});
  alert->keepAlive(shared_from_this());
  successAlertView_ = alert;
  alert->show();
}

void UploadFile::showFailureAlert(const std::string& message) {
  if (quiet_ && !errorsOnly_) {
    processNextUpload();
    return;
  }
  auto alert = std::make_shared<ui::AlertView>(alertTitle_, ns::format("%@\n\n%@", LocStr("UploadFailed"), message),
                                               this, LocStr("OK"), std::vector<std::string>{});
  alert->keepAlive(shared_from_this());
  failureAlertView_ = alert;
  alert->show();
}

void UploadFile::httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) {
  const char* tag = "UploadFile httpAsyncConnectionDidFinish";
  auto self = shared_from_this();  // a quiet pass goes on from here and replaces this upload
  const int status = connection->statusCode();
  auto type = connection->responseHeaders().find("Content-Type");
  const std::string contentType = type == connection->responseHeaders().end() ? std::string() : type->second;
  const std::size_t dataLength = connection->data() ? connection->data()->size() : 0;
  std::string message;
  if (dataLength > 0 && startsWith(contentType, "text/"))
    message.assign(connection->data()->begin(), connection->data()->end());
  if (message != "OK") applog(tag, "message: %@", applogExcerpt(message));

  if (status == 200 && startsWith(contentType, "text/plain") && startsWith(message, "OK")) {
    finishWithStatus(true);
    if (inputFilename_ == "register") RegisterVC::registrationSucceeded();
    std::string what = inputFilename_;
    if (inputFilename_ != "register" && inputFilename_ != "stats" && inputFilename_ != "Kelvo.db" &&
        inputFilename_ != "applog.txt") {
      if (auto directory = GetServerDataDirectoryURL("http")) what = *directory + "/" + inputFilename_;
    }
    applog(tag, "success, %@", what);
    tell({.kind = Outcome::Kind::Sent, .request = uploadFilename_, .input = inputFilename_, .sentTo = what});
    Analytics::logEvent("upload");
    ns::PausePoints::reach("upload-answered");
    showSuccessAlert();
    return;
  }
  finishWithStatus(false);
  applog(tag, "failed, %@, status=%d, contentType=\"%@\", dataLength=%d", inputFilename_, status,
         applogExcerpt(contentType), static_cast<int>(dataLength));
  tell({.kind = Outcome::Kind::Answered,
        .request = uploadFilename_,
        .input = inputFilename_,
        .status = status,
        .contentType = applogExcerpt(contentType),
        .answer = applogExcerpt(message),
        .answerEmpty = message.empty()});
  ns::PausePoints::reach("upload-answered");
  showFailureAlert(status == 200 ? message : HTTPConnection::stringForHTTPStatus_message(status, std::nullopt));
}

void UploadFile::httpAsyncConnection_didFailWithError(HTTPAsyncConnection*, const ns::Error& error) {
  auto self = shared_from_this();
  applog("UploadFile httpAsyncConnection", "didFailWithError, %@, code=%d, domain=\"%@\", description=\"%@\"",
         inputFilename_, error.code, error.domain, applogExcerpt(error.localizedDescription));
  tell({.kind = Outcome::Kind::Failed, .request = uploadFilename_, .input = inputFilename_, .error = error});
  // No network (or a host the network policy refuses): every other request to that host would fail alike, each
  // with its lines in the log, so they wait for the retry timer as they would offline.
  if (error.code == ns::kURLErrorNotConnectedToInternet) {
    const std::string host = hostOfRequestURL(valueOf(uploadFileDict_, "URL"));
    if (hostsUnreachable().insert(host).second)
      applog("UploadFile httpAsyncConnection", "%@ is not reached: its requests wait for the retry timer", host);
  }
  // An answer too long to be the server's: whether the request arrived is not known, so it stays queued.
  if (error.code == net::kURLErrorDataLengthExceedsMaximum) {
    applog("UploadFile httpAsyncConnection",
           "%@: the answer is longer than %lld bytes, so it was not read; the "
           "request stays queued",
           inputFilename_, static_cast<long long>(kMaxAnswerBytes));
    keepUponFailure_ = true;
  }
  finishWithStatus(false);
  ns::PausePoints::reach("upload-answered");
  showFailureAlert(error.localizedDescription);
}

void UploadFile::inputStream_hasDeliveredBytes_ofTotalBytes(GTMProgressMonitorInputStream*, std::uint64_t delivered,
                                                            std::uint64_t total) {
  if (total == 0) return;
  transfer_.setProgress(std::min(1.0f, static_cast<float>(static_cast<double>(delivered) / total)));
}

void UploadFile::alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t) {
  auto self = shared_from_this();
  if (transfer_.isProgressAlert(alertView)) {
    // Cancel drops the request as if it had been sent.
    transfer_.forgetProgressAlert();
    finishWithStatus(true);
  } else if (alertView == successAlertView_.lock().get()) {
    successAlertView_.reset();
  } else if (alertView == failureAlertView_.lock().get()) {
    failureAlertView_.reset();
  }
  if (continueNextUpload_ && gUploadFileTimer()) {
    std::string after = uploadFilename_;
    gUploadFileTimer()->perform.after(kContinueDelay, "processNextUpload",
                                      [after] { UploadFile::processNextUpload(after); });
  }
}

}  // namespace kelvo
