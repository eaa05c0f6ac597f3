// The firmware image parser on images of 256 KB and 1 MB (the largest `kelvo hex` reads): plain 16-byte
// records, a 1-byte record before 2-byte records that follow on, and a linker's image whose 15-byte
// record at 0x0001 stands before 16-byte records. The last two join record to record until a line is
// too long for a firmware data frame and are refused there. Each parse runs in a process of its own, so
// its peak memory is its own: the processor seconds and the peak resident memory, then what the larger
// size costs against the smaller (the goal: the ratio of the sizes, about 4, in time and in memory above
// an empty process's).
//
//   hex_bench [--kb N,N]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "firmware/SLHexParser.h"

namespace {

struct Figures {
  double cpu = -1;  // processor seconds, -1 when the child failed
  double peakMB = 0;
  int status = 0;  // 0 parsed, 1 refused
};

// Runs `work` in a child process; its processor seconds and peak resident memory.
Figures inChild(const std::function<int()>& work) {
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) ::_exit(work());
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return {};
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return {seconds(usage.ru_utime) + seconds(usage.ru_stime), static_cast<double>(usage.ru_maxrss) / 1024.0,
          WEXITSTATUS(status)};
}

// Records of `thenBytes` after one of `firstBytes` at `start`, each following on, until the text
// would pass `bytes`.
std::string image(std::uint32_t start, std::uint32_t firstBytes, std::uint32_t thenBytes, std::size_t bytes) {
  std::string text = ";00380000010203\n";
  std::uint32_t address = start;
  char head[16];
  for (bool first = true;; first = false) {
    const std::uint32_t n = first ? firstBytes : thenBytes;
    std::snprintf(head, sizeof head, ":%02X%04X00", n, address & 0xFFFF);
    const std::string record = head + std::string(2 * n, 'A') + "00\n";
    if (text.size() + record.size() > bytes) break;
    text += record;
    address += n;
  }
  return text;
}

struct Kind {
  const char* name;
  std::uint32_t start, firstBytes, thenBytes;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizesKB = {256, 1024};
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--kb") == 0) {
      sizesKB.clear();
      for (const char* p = argv[++i]; *p;) {
        char* end = nullptr;
        sizesKB.push_back(std::strtoul(p, &end, 10));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p) break;
      }
    }
  }
  const Kind kinds[] = {
      {"16-byte records", 0, 16, 16},
      {"1 byte, then 2-byte records", 1, 1, 2},
      {"15 bytes at 0x0001, then 16", 1, 15, 16},
  };
  const std::string dir = std::filesystem::temp_directory_path() / ("hex_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);

  const Figures floor = inChild([] { return 0; });
  std::printf("empty process: %.1f MB peak\n", floor.peakMB);
  std::printf("%-30s %8s %9s %8s %10s %10s\n", "image", "KB", "result", "cpu s", "peak MB", "above MB");
  for (const Kind& kind : kinds) {
    std::vector<Figures> figures;
    for (std::size_t kb : sizesKB) {
      // At most the largest file the parser reads.
      const std::size_t bytes = std::min<std::size_t>(kb * 1024, sl::SLHexParser::kMaxFileBytes);
      const std::string path = dir + "/image.hex";
      std::ofstream(path, std::ios::binary) << image(kind.start, kind.firstBytes, kind.thenBytes, bytes);
      const Figures f = inChild([&] {
        sl::SLHexParser parser;
        return parser.parseHexFile(path) ? 0 : 1;
      });
      figures.push_back(f);
      if (f.cpu < 0) {
        std::printf("%-30s %8zu    failed\n", kind.name, kb);
        continue;
      }
      std::printf("%-30s %8zu %9s %8.3f %10.1f %10.1f\n", kind.name, kb, f.status == 0 ? "parsed" : "refused", f.cpu,
                  f.peakMB, f.peakMB - floor.peakMB);
    }
    if (figures.size() >= 2 && figures.front().cpu >= 0 && figures.back().cpu >= 0) {
      const double sizeRatio = static_cast<double>(sizesKB.back()) / static_cast<double>(sizesKB.front());
      const double above0 = std::max(0.1, figures.front().peakMB - floor.peakMB);
      const double above1 = std::max(0.1, figures.back().peakMB - floor.peakMB);
      std::printf("%-30s %8s x%.1f in size: x%.1f in cpu, x%.1f in memory above the empty process\n", "", "", sizeRatio,
                  figures.back().cpu / std::max(1e-3, figures.front().cpu), above1 / above0);
    }
  }
  std::filesystem::remove_all(dir);
  return 0;
}
