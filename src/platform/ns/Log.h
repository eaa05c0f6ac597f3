#pragma once
// ns::Log: one time-stamped line on stderr (the platform's console log). Tests
// can capture the lines.

#include <functional>
#include <string>

#include "ns/Format.h"

namespace ns {

void logLine(const std::string& message);
// Replaces where lines go (nullptr restores stderr); returns the previous sink.
using LogSink = std::function<void(const std::string&)>;
void setLogSink(LogSink sink);

template <class... Args>
void Log(const char* fmt, const Args&... args) {
  logLine(format(fmt, args...));
}

}  // namespace ns
