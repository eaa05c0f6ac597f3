// A server's answer logged as the services log it, at 4 MB and 16 MB beside a short one: each should cost about
// what the short one does, and the log should grow by about a line each, on the real monotonic clock.
//
//   answer_log_bench [rounds=20]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/Applog.h"
#include "platform/Environment.h"

namespace {

using Clock = std::chrono::steady_clock;

// An answer that forges a log line every 80 bytes or so.
std::string forgingAnswer(std::size_t bytes) {
  const std::string line = "refused\n2011-05-01 08:00:00.000 UploadFile httpAsyncConnectionDidFinish, success, a\r\n";
  std::string text;
  text.reserve(bytes + line.size());
  while (text.size() < bytes) text += line;
  text.resize(bytes);
  return text;
}

std::uintmax_t logBytes() {
  std::uintmax_t total = 0;
  for (int n = 1; n <= 4; ++n) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(kelvo::applogPathname(n), ec);
    if (!ec) total += size;
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const std::string home = std::filesystem::temp_directory_path() / "kelvo-answer-log-bench";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home + "/Documents");
  platform::Environment::current().home = home;
  kelvo::applogInit();
  for (const std::size_t bytes : {std::size_t{100}, std::size_t{4} << 20, std::size_t{16} << 20}) {
    const std::string answer = forgingAnswer(bytes);
    const std::uintmax_t before = logBytes();
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
      kelvo::applog("OAuth httpAsyncConnectionDidFinish", "response, %@", kelvo::applogExcerpt(answer));
      kelvo::applog("AutoMessage twitterApiFailed", "%@", kelvo::applogExcerpt(answer));
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
    std::printf("answer %9zu bytes: %8.3f ms a request, log +%llu bytes a request\n", bytes, ms,
                static_cast<unsigned long long>((logBytes() - before) / static_cast<std::uintmax_t>(rounds)));
  }
  kelvo::applogRelease();
  std::filesystem::remove_all(home);
  return 0;
}
