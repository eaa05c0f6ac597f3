#pragma once
// What the engine core reads of a text: its samples, or, in its phonemes-only form, the stream's records as
// text, one a line, and the phonemes, durations and pitch they hold.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/zedile/ZEDILE.h"

namespace speech::test {

struct Analysed {
  std::vector<std::string> phonemes;
  std::vector<int> ms;
  int pitch = 0;  // the last pitch point's Hz
  long totalMs() const {
    long n = 0;
    for (int m : ms) n += m;
    return n;
  }
};

// The whole text read through `z`, then the drain, into one run of samples.
inline std::vector<std::int16_t> readSamples(ZEDILE* z, const std::string& text) {
  std::vector<std::int16_t> out, buffer(4096);
  std::size_t at = 0;
  for (int guard = 0; guard < 1000; ++guard) {
    std::int32_t n = 0;
    const int r = ZEDILE_readText(z, text.c_str() + at, buffer.data(), 4096, &n);
    if (r < 0) break;
    at += static_cast<std::size_t>(r);
    out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    if (r == 0 && n == 0) break;
  }
  for (int guard = 0; guard < 1000; ++guard) {
    std::int32_t n = 0;
    if (ZEDILE_readText(z, nullptr, buffer.data(), 4096, &n) < 0 || n == 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  }
  return out;
}

// The whole text read through `z`, already set to phonemes only, in the stream's text form; what came
// before a read error.
inline std::string readPhonemeText(ZEDILE* z, const std::string& text) {
  std::string out;
  std::vector<std::int16_t> buffer(4096);
  std::size_t at = 0;
  for (int guard = 0; guard < 100; ++guard) {
    std::int32_t n = 0;
    const int r = ZEDILE_readText(z, text.c_str() + at, buffer.data(), 4096, &n);
    if (r < 0) break;
    at += static_cast<std::size_t>(r);
    out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    if (r == 0 && n == 0) break;
  }
  return out;
}

// The phoneme records of that text form ("name duration position value ..."); comment lines are left out.
inline Analysed analysedPhonemes(const std::string& lines) {
  Analysed a;
  std::size_t start = 0;
  while (start < lines.size()) {
    const std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) break;
    const std::string line = lines.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == ';') continue;
    char name[16] = {};
    int ms = 0, position = 0, hz = 0;
    const int got = std::sscanf(line.c_str(), "%15s %d %d %d", name, &ms, &position, &hz);
    if (got < 2) continue;
    a.phonemes.push_back(name);
    a.ms.push_back(ms);
    if (got == 4) a.pitch = hz;
  }
  return a;
}

}  // namespace speech::test
