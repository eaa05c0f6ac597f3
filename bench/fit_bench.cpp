// Decodes a 10-hour activity file recorded at 1 Hz (36,000 records, made by
// the test FIT writer) with the streaming FIT decoder, whole and in the 512-byte
// pieces a download arrives in, and reports MB/s and records/s.
//
//   fit_bench [hours=10] [repeats=20]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fit/FitConvert.h"
#include "support/FitWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Decodes the file once; returns the number of messages, or -1 when it did not end with a good CRC.
long decode(const std::vector<std::uint8_t>& file, std::size_t piece) {
  long messages = 0;
  sl::FitConvert_Init(true);
  for (std::size_t at = 0; at < file.size(); at += piece) {
    const std::size_t n = file.size() - at < piece ? file.size() - at : piece;
    int r;
    while ((r = sl::FitConvert_Read(file.data() + at, n)) == sl::kFitConvertMessage) ++messages;
    if (r == sl::kFitConvertEndOfFile) return messages;
    if (r != sl::kFitConvertNeedMore) return -1;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int hours = argc > 1 ? std::atoi(argv[1]) : 10;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 20;
  const int records = hours * 3600;
  const std::vector<std::uint8_t> file = kelvo::test::fitRide(records);
  const double mb = static_cast<double>(file.size()) / 1e6;
  std::printf("file: %d h at 1 Hz, %d records, %.2f MB\n", hours, records, mb);
  for (std::size_t piece : {file.size(), static_cast<std::size_t>(512)}) {
    long messages = 0;
    const auto start = Clock::now();
    for (int i = 0; i < repeats; ++i) messages = decode(file, piece);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count() / repeats;
    if (messages < records) {
      std::fprintf(stderr, "decoding failed\n");
      return 1;
    }
    std::printf("%-14s %8.2f ms per file  %8.1f MB/s  %10.0f records/s\n",
                piece == file.size() ? "whole file" : "512-byte pieces", seconds * 1e3, mb / seconds,
                records / seconds);
  }
  return 0;
}
