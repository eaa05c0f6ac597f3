#include "ns/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "ns/Redact.h"

namespace ns {
namespace {
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
LogSink& sink() {
  static LogSink s;
  return s;
}
// A line logged from inside the sink, on the thread that runs it (the sink's own store failing, say),
// goes to stderr: a sink cannot loop.
thread_local bool tInSink = false;

void writeToStderr(const std::string& message) {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  std::fprintf(stderr, "%s.%03d kelvo: %s\n", stamp, ms, message.c_str());
}
}  // namespace

void setLogSink(LogSink s) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  sink() = std::move(s);
}

void logLine(const std::string& text) {
  const std::string message = redactSecrets(text);
  if (tInSink) return writeToStderr(message);
  std::lock_guard<std::mutex> lock(sinkMutex());
  if (!sink()) return writeToStderr(message);
  struct InSink {
    InSink() { tInSink = true; }
    ~InSink() { tInSink = false; }
  } inSink;
  sink()(message);
}

}  // namespace ns
