#include "foundation/Applog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "foundation/Analytics.h"
#include "foundation/ApplogConsole.h"
#include "foundation/Globals.h"
#include "foundation/ui/ApplogExceptionAlert.h"
#include "ns/AppendFile.h"
#include "ns/Clock.h"
#include "ns/DateFormatter.h"
#include "ns/FileManager.h"
#include "ns/HomeFiles.h"
#include "ns/Locale.h"
#include "ns/Log.h"
#include "ns/Process.h"
#include "ns/Redact.h"
#include "ns/StringEncoding.h"
#include "ns/TimeZone.h"

namespace kelvo {
namespace {

struct ApplogState {
  ns::AppendFile file;
  std::int32_t byteCount = 0;
  ns::DateFormatter stamp;
  bool writeFailing = false;
};

std::unique_ptr<ApplogState> gApplog;
bool gApplogEcho = false;
std::function<std::string(const std::string&)> gApplogEchoShown;
// The console log's lines come here from any thread: one writer at a time.
std::recursive_mutex gApplogMutex;

// Each file in the home's own Documents, never through a link in its place; failures are passed over (nothing
// here may log).
void rotate(ApplogState& s) {
  s.file.close();
  ns::removeFileQuietly(applogPathname(4));
  for (int n = 3; n >= 1; --n) {
    ns::removeFileQuietly(applogPathname(n + 1));
    ns::renameFileOver(applogPathname(n), applogPathname(n + 1));
  }
  s.file = ns::AppendFile(applogPathname(1));
  s.byteCount = 0;
}

void writeBytes(const std::string& bytes) {
  int error = 0;
  std::string path;
  {
    std::lock_guard<std::recursive_mutex> lock(gApplogMutex);
    if (!gApplog) return;
    ApplogState& s = *gApplog;
    if (static_cast<std::int64_t>(s.byteCount) + static_cast<std::int64_t>(bytes.size()) > kApplogMaxFileSize) {
      rotate(s);
    }
    if (gApplogEcho) {
      const std::string shown = gApplogEchoShown ? gApplogEchoShown(bytes) : bytes;
      std::fwrite(shown.data(), 1, shown.size(), stderr);
    }
    if (!s.file.isOpen()) return;  // lines are dropped silently when the file cannot be opened
    // Each line reaches storage at once: the log must survive a crash.
    if (s.file.append(bytes, &error)) {
      s.writeFailing = false;
      std::int64_t count = static_cast<std::int64_t>(s.byteCount) + static_cast<std::int64_t>(bytes.size());
      s.byteCount = count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count);
      return;
    }
    if (s.writeFailing) return;
    // The path as the echo shows the log's lines (a home's name may hold control characters).
    path = gApplogEchoShown ? gApplogEchoShown(applogPathname(1)) : applogPathname(1);
  }
  // The log cannot report its own failure: say so once on the console, until the disk recovers. Said
  // outside the lock, as the console's lines may be routed back here (and then reach stderr).
  ns::Log("applog: cannot write %@: %s", path, std::strerror(error));
  std::lock_guard<std::recursive_mutex> lock(gApplogMutex);
  if (gApplog) gApplog->writeFailing = true;
}

std::size_t countLines(const std::string& text) {
  if (text.empty()) return 0;
  std::size_t n = 0;
  for (char c : text) n += c == '\n';
  if (text.back() != '\n') ++n;
  return n;
}

}  // namespace

std::string applogPathname(int fileNumber) {
  return ns::format("%@/Documents/applog.%02d", ns::FileManager::homeDirectory(), fileNumber);
}

void applogInit() {
  std::lock_guard<std::recursive_mutex> lock(gApplogMutex);
  applogRelease();  // a second init must not leave the first handle open
  auto s = std::make_unique<ApplogState>();
  s->file = ns::AppendFile(applogPathname(1));
  std::int64_t end = s->file.sizeAtOpen();
  s->byteCount = static_cast<std::int32_t>(end > INT32_MAX ? INT32_MAX : end);
  s->stamp.setLocale(ns::Locale::localeWithLocaleIdentifier("en_US"));
  s->stamp.setTimeZone(ns::TimeZone::defaultTimeZone());
  s->stamp.setDateFormat("yyyy-MM-dd HH:mm:ss.SSS");
  gApplog = std::move(s);
}

std::string applogOpenProblem() {
  std::lock_guard<std::recursive_mutex> lock(gApplogMutex);
  if (!gApplog || gApplog->file.isOpen() || gApplog->file.problem().empty()) return "";
  return applogPathname(1) + ": " + gApplog->file.problem();
}

void applogSetEchoToStderr(bool echo, std::function<std::string(const std::string&)> shown) {
  std::lock_guard<std::recursive_mutex> lock(gApplogMutex);
  gApplogEcho = echo;
  gApplogEchoShown = std::move(shown);
}

void applogRelease() {
  std::lock_guard<std::recursive_mutex> lock(gApplogMutex);
  gApplog.reset();
}

void applogTakeConsoleLog() {
  ns::setLogSink([](const std::string& line) {
    bool open;
    {
      std::lock_guard<std::recursive_mutex> lock(gApplogMutex);
      open = gApplog != nullptr;
    }
    if (open)
      applogLine("Console", line);
    else
      ns::logLine(line);  // from inside the sink: stderr
  });
}

namespace {
char hexDigit(unsigned value) { return "0123456789abcdef"[value & 0xF]; }

// A control character (a tab aside) or a C1 control, which could end the line or steer a terminal showing it.
bool breaksOrSteersALine(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}
}  // namespace

std::string applogExcerpt(std::string_view whole, std::size_t maxBytes) {
  // Credentials are hidden before the escapes, which would hide them from the log's own redaction, and before the
  // cut, which would leave one that begins in the excerpt no longer known as one.
  constexpr std::size_t kRedactSlack = 4096;
  const std::string redacted = ns::redactSecrets(whole.substr(0, maxBytes + kRedactSlack));
  const std::string_view text = redacted;
  const bool cut = text.size() > maxBytes || whole.size() > maxBytes + kRedactSlack;
  std::size_t end = std::min(text.size(), maxBytes);
  if (end < text.size())
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  std::string out;
  out.reserve(end + 32);
  for (std::size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += hexDigit(c >> 4);
      out += hexDigit(c & 0xF);
    } else if (c == 0xC2 && i + 1 < end && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // The C1 controls, and the line and paragraph separators below, break or steer a line as well.
      const auto code = static_cast<unsigned char>(text[++i]);
      out += "\\u00";
      out += hexDigit(code >> 4);
      out += hexDigit(code & 0xF);
    } else if (c == 0xE2 && i + 2 < end && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (cut) out += ns::format("... (%lld bytes in all)", static_cast<long long>(whole.size()));
  return out;
}

void applogLine(const char* tag, const std::string& rawMessage) {
  // Whatever a caller passed on unescaped, a message stays one line of a bounded size.
  std::string_view message = rawMessage;
  while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
  std::string guarded;
  if (message.size() > kApplogMaxMessageBytes || breaksOrSteersALine(message)) {
    guarded = applogExcerpt(message, kApplogMaxMessageBytes);
    message = guarded;
  }
  std::string stamp;
  {
    std::lock_guard<std::recursive_mutex> lock(gApplogMutex);
    if (!gApplog) return;
    stamp = gApplog->stamp.stringFromDate(ns::Clock::now());
  }
  std::string line = message.empty() ? ns::format("%@ %s\n", stamp, tag ? tag : "")
                                     : ns::format("%@ %s, %@\n", stamp, tag ? tag : "", std::string(message));
  writeBytes(ns::redactSecrets(line));
}

void applogExceptionLine(const char* tag, const std::string& message) {
  std::string name = tag ? tag : "";
  std::string title = ns::format("%s Exception", name.c_str());
  applog(title.c_str(), "%s", message);
  if (gDebugMode) ApplogExceptionAlert::alertWithTitle_andMessage(title, "See console and applog files.");
  Analytics::logError_message_exception(name, message, nullptr);
  throw Exception(name, message);
}

void applogStackTrace() {
  auto frames = ns::Process::backtraceLines(128);
  if (!frames) {
    applog("Stack Trace", "no strings");
    return;
  }
  applog("Stack Trace", nullptr);
  for (const std::string& frame : *frames) writeBytes(ns::format("%s\n", frame));
}

std::string applogText(std::uint32_t lineCount) {
  std::string result;
  result.reserve(static_cast<std::size_t>(kApplogMaxFileSize));
  std::uint32_t remaining = lineCount;
  for (int n = 1; n <= 4 && remaining != 0; ++n) {
    auto text = ns::homeFileText(applogPathname(n));
    if (!text) continue;
    std::size_t lines = countLines(*text);
    if (lines > remaining) {
      std::size_t skip = lines - remaining;
      std::size_t pos = 0;
      for (std::size_t i = 0; i < skip; ++i) pos = text->find('\n', pos) + 1;
      result.insert(0, text->substr(pos));
      remaining = 0;
    } else {
      result.insert(0, *text);
      remaining -= static_cast<std::uint32_t>(lines);
    }
  }
  // Lines written before credentials were kept out of the log are not shown or sent with them.
  return ns::redactSecrets(result);
}

}  // namespace kelvo
