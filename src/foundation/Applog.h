#pragma once
// The application log: one time-stamped line per event in rotating files
// "applog.01".."applog.04" in Documents, applog.01 being the one written.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/Exception.h"
#include "ns/Format.h"

namespace kelvo {

inline constexpr std::int32_t kApplogMaxFileSize = 524288;

void applogInit();
void applogRelease();
// Why the log's file could not be opened when it is no regular file (a FIFO, a folder in its place), which is
// never waited on: "PATH: it is a FIFO, not a regular file". "" when it is open, or failed for another reason.
std::string applogOpenProblem();
// The longest message a line keeps; a longer one, or one with a line break, is kept as its excerpt.
inline constexpr std::size_t kApplogMaxMessageBytes = 16384;

// Writes one line: "<stamp> <tag>, <message>" or "<stamp> <tag>" for an empty message.
void applogLine(const char* tag, const std::string& message);

// Bytes of a text from outside (an answer, a header, a post, a name) the log keeps.
inline constexpr std::size_t kApplogExcerptBytes = 1024;

// A text from outside as the log may hold it: its first `maxBytes` bytes, cut where a character begins, with
// line breaks, control characters and backslashes escaped (a line break reads \n, ESC \x1b, a backslash \\) so
// it can never add or end a line, and when cut, its whole size. Costs what the excerpt does, however long the text.
std::string applogExcerpt(std::string_view text, std::size_t maxBytes = kApplogExcerptBytes);

template <class... Args>
void applog(const char* tag, const char* fmt, const Args&... args) {
  applogLine(tag, fmt ? ns::format(fmt, args...) : std::string());
}

// Logs "<tag> Exception", shows the debug alert, records the error and throws kelvo::Exception.
[[noreturn]] void applogExceptionLine(const char* tag, const std::string& message);

template <class... Args>
[[noreturn]] void applogWithException(const char* tag, const char* fmt, const Args&... args) {
  applogExceptionLine(tag, fmt ? ns::format(fmt, args...) : std::string());
}

// Copies every line to stderr as well (the command line's --verbose), as `shown` makes it when given: the
// file keeps what was logged, a terminal may be shown it otherwise.
void applogSetEchoToStderr(bool echo, std::function<std::string(const std::string&)> shown = nullptr);

void applogStackTrace();
std::string applogText(std::uint32_t lineCount);
std::string applogPathname(int fileNumber);

}  // namespace kelvo
