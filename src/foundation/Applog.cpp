// Placeholder bodies until the rotating log lands: lines go to stderr.
#include "foundation/Applog.h"

#include <cstdio>

namespace kelvo {
void applogInit() {}
void applogRelease() {}
void applogLine(const char* tag, const std::string& message) {
  std::fprintf(stderr, "%s%s%s\n", tag ? tag : "", message.empty() ? "" : ", ", message.c_str());
}
void applogExceptionLine(const char* tag, const std::string& message) {
  applogLine((std::string(tag ? tag : "") + " Exception").c_str(), message);
  throw Exception(tag ? tag : "", message);
}
void applogStackTrace() {}
std::string applogText(std::uint32_t) { return {}; }
std::string applogPathname(int) { return {}; }
}  // namespace kelvo
