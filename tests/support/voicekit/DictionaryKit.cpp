/*
 * Builds pronunciation dictionaries for tests, as text and as binary images in the opposite byte
 * order. Word lists are turned into a dictionary spec and then printed by the one text writer, so
 * there is a single place that decides the line format. The byte-order conversion is separate: it
 * takes a finished little-endian image and swaps its fields in a copy.
 */
#include <cstring>
#include <string>
#include <vector>

#include "support/voicekit/VoiceKit.h"

namespace speech::kit {

std::string textDictionary(const TextDictSpec& spec) {
  std::string out;
  for (const std::string& h : spec.headers) out += h + "\n";
  for (const TextDictEntry& e : spec.entries) {
    out += e.key + "\t" + std::to_string(e.number) + "\t" + e.transcription;
    for (const auto& [nature, probability] : e.pairs) {
      out += "\t(" + std::to_string(nature) + "," + std::to_string(probability) + ")";
    }
    for (const std::string& a : e.alternatives) out += "\t" + a;
    out += "\n";
  }
  return out;
}

std::string wordDictionary(const std::string& header, const std::vector<TestWord>& words) {
  TextDictSpec d;
  if (!header.empty()) d.headers = {header};
  d.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,!?"}};
  for (const TestWord& w : words) {
    TextDictEntry e{w.key, w.nature, w.phonemes};
    // Nature 1 on its own gets no pair. Nature 5 with second 7 prints "(5,100)" and "(7,100)"
    // after the phonemes.
    if (w.nature != 1) e.pairs = {{w.nature, 100}};
    if (w.second) e.pairs.push_back({w.second, 100});
    d.entries.push_back(e);
  }
  return textDictionary(d);
}

namespace {

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is widened before its shift, because a value of 0x80 or more shifted by 24 would
  // not fit a signed int.
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<std::uint32_t>(b[at + 3])
                                                                                    << 24;
}

}  // namespace

// Offsets, sizes and counts are read from the untouched image while only the copy is swapped, so
// no field is read after its bytes have moved. Any swap past the end clears ok, and the result is
// then empty, as it is for a short image or another magic.
std::vector<std::uint8_t> bigEndianDictionary(const std::vector<std::uint8_t>& image) {
  if (image.size() < 36) return {};
  const std::uint32_t magic = le32(image, 0);
  if (magic != 0x41434944 && magic != 0x43434944) return {};
  std::vector<std::uint8_t> out = image;
  bool ok = true;
  auto swap2 = [&](std::size_t at) {
    if (at + 2 > out.size()) return void(ok = false);
    std::swap(out[at], out[at + 1]);
  };
  auto swap4 = [&](std::size_t at) {
    if (at + 4 > out.size()) return void(ok = false);
    std::swap(out[at], out[at + 3]);
    std::swap(out[at + 1], out[at + 2]);
  };
  const int version = image[6];
  const std::uint32_t recordSize = image[7];
  const std::uint32_t symbols = le32(image, 8), index = le32(image, 12), features = le32(image, 32);
  // Below version 32 the count is the 16 bits at offset 4; from 32 on it is the word at 28.
  const std::uint32_t count = version < 32 ? static_cast<std::uint32_t>(image[4] | image[5] << 8) : le32(image, 28);
  swap4(0);
  swap2(4);
  swap4(8);
  swap4(12);
  swap2(16);
  swap2(18);
  swap4(20);
  swap4(24);
  swap4(28);
  swap4(32);
  for (std::uint32_t i = 0; i < count && ok; ++i) swap4(index + i * recordSize);
  if (symbols) swap4(symbols);
  if (version >= 48 && features && features + 20 <= image.size()) {
    const std::uint32_t n = le32(image, features + 8), records = le32(image, features + 12);
    const std::uint32_t size = le32(image, features + 4);
    for (int k = 0; k < 5; ++k) swap4(features + 4 * k);
    for (std::uint32_t i = 0; i < n && ok; ++i) {
      // Six 16-bit fields open each feature record; later bytes are left as they are.
      for (int w = 0; w < 6; ++w) swap2(features + records + i * size + 2 * w);
    }
  }
  return ok ? out : std::vector<std::uint8_t>{};
}

}  // namespace speech::kit
