// Unit-selection voices: RIFF/WAVE waveforms, the "NUUL" unit database and the Ogg page index, written
// from the file layouts alone. The page index walks the Ogg pages with libogg; no encoder is linked here.
#include <ogg/ogg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "support/voicekit/KitBytes.h"
#include "support/voicekit/VoiceKit.h"

namespace speech::kit {

namespace {

// An unknown name gives 127. unitSelRecording turns that into silence, but unitSelDatabase uses
// the code as an index into the phonemes, so there every recorded name has to be listed.
std::size_t codeOf(const UnitSelSpec& spec, const std::string& name) {
  for (std::size_t i = 0; i < spec.phonemes.size(); ++i)
    if (spec.phonemes[i].name == name) return i;
  return 127;
}

}  // namespace

// Splits the biased magnitude into a 3-bit exponent, taken from its highest set bit, and the 4
// bits below that, then inverts the byte. 1000 becomes 1132, exponent 3, mantissa 1, so 0xCE;
// -1000 gives 0x4E and 0 gives 0xFF.
std::uint8_t linearToUlaw(std::int16_t sample) {
  constexpr int kBias = 0x84, kClip = 32635;
  int s = sample;
  const int sign = s < 0 ? 0x80 : 0;
  if (s < 0) s = -s;
  // The clip keeps the sum at 32767 or less, within 15 bits, and the bias makes sure bit 7 or a
  // higher one is set for the search below.
  s = std::min(s, kClip) + kBias;
  int exponent = 7;
  for (int mask = 0x4000; (s & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
  const int mantissa = (s >> (exponent + 3)) & 0x0F;
  return static_cast<std::uint8_t>(~(sign | (exponent << 4) | mantissa));
}

// Every channel repeats the same sample. Type 1 is 16-bit PCM, 6 is A-law, and any other type is
// coded as mu-law, though the format field still carries the number given.
std::vector<std::uint8_t> riffWave(const Samples& s, int rate, int type, int channels, bool listBeforeFmt,
                                   bool listAfterFmt) {
  const int bps = type == 1 ? 2 : 1;
  Out data;
  for (std::int16_t v : s)
    for (int c = 0; c < channels; ++c) {
      if (type == 1)
        data.u16(static_cast<std::uint16_t>(v));
      else if (type == 6)
        data.u8(linearToAlaw(v));
      else
        data.u8(linearToUlaw(v));
    }
  // A small LIST chunk of 12 bytes with no entries, to put extra data before or after the format
  // chunk.
  Out list;
  list.id("LIST");
  list.u32(4);
  list.id("INFO");
  Out o;
  o.id("RIFF");
  o.u32(0);
  o.id("WAVE");
  if (listBeforeFmt) o.b.insert(o.b.end(), list.b.begin(), list.b.end());
  o.id("fmt ");
  o.u32(16);
  o.u16(static_cast<std::uint32_t>(type));
  o.u16(static_cast<std::uint32_t>(channels));
  o.u32(static_cast<std::uint32_t>(rate));
  o.u32(static_cast<std::uint32_t>(rate * channels * bps));
  o.u16(static_cast<std::uint32_t>(channels * bps));
  o.u16(static_cast<std::uint32_t>(bps * 8));
  if (listAfterFmt) o.b.insert(o.b.end(), list.b.begin(), list.b.end());
  o.id("data");
  o.u32(static_cast<std::uint32_t>(data.b.size()));
  o.b.insert(o.b.end(), data.b.begin(), data.b.end());
  // The RIFF size leaves out its own 8-byte chunk head, so it can be filled in only when
  // everything is written.
  o.put32(4, static_cast<std::uint32_t>(o.b.size() - 8));
  return o.b;
}

UnitSelSpec kitUnitSelSpec() {
  UnitSelSpec s;
  // Tones well apart, so Goertzel tells every unit's phoneme from its neighbours.
  s.phonemes = {
      {"_", 5, 0, 0, 5, 1},    {"a", 1, 1, 500, 0, 2},  {"i", 1, 1, 1000, 0, 2},
      {"m", 3, 0, 1500, 0, 1}, {"s", 4, 0, 2000, 0, 1},
  };
  s.recording = {"_", "a", "m", "i", "s", "a", "_", "m", "a", "s", "i", "_",
                 "s", "a", "m", "a", "i", "m", "_", "i", "a", "s", "_"};
  // n, depth, phonetic, two spare, tone, delta tone, marks, features 13-15, features 7-12, spectrum,
  // energy, pitch jump, pitch slope, duration.
  s.coefficients = {10, 2, 4, 0, 0, 1, 1, 1, 2, 1, 1, 1, 1, 1, 3};
  return s;
}

// Units count from 1, so unit 1 starts at sample 0. Passing 0 would wrap to a huge number, which
// is why callers clamp to 1.
std::int64_t unitSelStart(const UnitSelSpec& spec, std::uint32_t n) {
  return static_cast<std::int64_t>(n - 1) * spec.unitSamples;
}

Samples unitSelRecording(const UnitSelSpec& spec) {
  Samples out;
  for (const std::string& name : spec.recording) {
    const std::size_t code = codeOf(spec, name);
    const double f = code < spec.phonemes.size() ? spec.phonemes[code].tone : 0;
    for (int i = 0; i < spec.unitSamples; ++i) {
      // The phase follows the sample's place in the whole recording, not in the unit.
      const double phase = 2 * M_PI * f * static_cast<double>(out.size()) / spec.rate;
      out.push_back(f > 0 ? static_cast<std::int16_t>(std::lround(8000 * std::sin(phase))) : 0);
    }
  }
  // Room for the tail read after the last unit.
  out.resize(out.size() + static_cast<std::size_t>(spec.unitSamples), 0);
  return out;
}

std::vector<std::uint8_t> unitSelDatabase(const UnitSelSpec& spec) {
  const auto N = static_cast<std::uint32_t>(spec.phonemes.size());
  const auto U = static_cast<std::uint32_t>(spec.recording.size());
  Out o;
  const char* magic = spec.version == 216 ? "NUUL216vqfp" : "NUUL214vqfp";
  // The text has 11 characters, so copying 12 takes in the closing NUL.
  o.b.insert(o.b.end(), magic, magic + 12);
  const std::uint32_t offsets = o.at();
  const int slots = spec.version == 216 ? 10 : 8;
  for (int i = 0; i < slots; ++i) o.u32(0);
  o.u16(12);
  o.u16(0);
  o.u16(static_cast<std::uint32_t>(spec.rate));
  o.u16(spec.step);
  o.u32(U);
  o.u32(0);
  o.b.insert(o.b.end(), spec.name.begin(), spec.name.end());
  o.u8(0);
  // Stores the current position in a slot of the offset table; call it just before writing that
  // part. Slots never marked stay 0, as slot 8 does without a page index.
  auto mark = [&](int slot) { o.put32(offsets + 4u * static_cast<std::uint32_t>(slot), o.at()); };

  // Candidate lists: every unit of the phoneme, in recording order (the gaps must rise).
  std::vector<std::uint8_t> features;
  // Pairs whose first phoneme is never recorded keep this empty entry.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> table(static_cast<std::size_t>(N) * N, {0xFFFFFFFFu, 0});
  auto usable = [&](std::uint32_t n) {
    return std::find(spec.unusable.begin(), spec.unusable.end(), n) == spec.unusable.end();
  };
  for (std::uint32_t p = 0; p < N; ++p) {
    for (std::uint32_t q = 0; q < N; ++q) {
      std::vector<std::uint32_t> units;
      for (std::uint32_t n = 1; n <= U; ++n)
        if (codeOf(spec, spec.recording[n - 1]) == p) units.push_back(n);
      if (units.empty()) continue;
      // The offset counts within the features bytes, not within the file. The list depends on p
      // alone, so it is stored again for each q.
      table[p * N + q] = {static_cast<std::uint32_t>(features.size()), static_cast<std::uint32_t>(units.size())};
      std::uint32_t previous = 0;
      for (std::uint32_t n : units) {
        // Only the units skipped since the last one are stored. The kit's "a" units 2, 6, 9, 14,
        // 16 and 21 give 1, 3, 2, 4, 1, 4.
        std::uint32_t gap = n - previous - 1;
        previous = n;
        std::uint8_t groups[5];
        int k = 0;
        do {
          groups[k++] = gap & 0x7F;
          gap >>= 7;
        } while (gap);
        // Seven bits per byte, highest group first, with the top bit set on all but the last: a
        // gap of 200 becomes 0x81, 0x48. A gap of 0 still takes one byte.
        for (int i = k - 1; i >= 0; --i) features.push_back(static_cast<std::uint8_t>(groups[i] | (i ? 0x80 : 0)));
      }
    }
  }

  mark(0);  // phonetic alphabet
  o.u8(N);
  for (const auto& p : spec.phonemes) {
    // The name takes at most 19 characters, so a NUL always closes its 20 bytes. The 14 words fill
    // bytes 20 to 75 and the rest stays 0.
    std::uint8_t rec[100] = {};
    std::memcpy(rec, p.name.c_str(), std::min<std::size_t>(p.name.size(), 19));
    Out r;
    r.u32(static_cast<std::uint32_t>(p.classA));
    r.u32(static_cast<std::uint32_t>(p.classB));
    const std::uint32_t triples[12] = {1, 100, 500, 1, 100, 600, 1, 5, 50, 1, 5, 100};
    for (std::uint32_t v : triples) r.u32(v);
    std::memcpy(rec + 20, r.b.data(), r.b.size());
    o.b.insert(o.b.end(), rec, rec + 100);
  }
  for (const auto& [offset, length] : table) {
    o.u32(offset);
    o.u32(length);
  }
  mark(1);  // tones
  o.u8(4);
  o.u8(4);
  for (int i = 0; i < 4; ++i) o.u8(static_cast<std::uint32_t>(i));
  mark(2);  // features
  o.u8(0);
  o.u8(0);
  mark(3);  // cepstral codebook: one vector per phoneme
  o.u8(2);
  o.u8(N);
  // N + 1 bounds: phoneme p owns the vectors from entry p up to entry p + 1, here exactly one.
  for (std::uint32_t p = 0; p <= N; ++p) o.u16(p);
  for (std::uint32_t p = 0; p < N; ++p) {
    o.u8(p * 10);
    o.u8(p * 20);
  }
  mark(4);  // units, record 0 unusable
  for (int i = 0; i < 12; ++i) o.u8(0);
  for (std::uint32_t n = 1; n <= U; ++n) {
    const std::size_t code = codeOf(spec, spec.recording[n - 1]);
    const auto& p = spec.phonemes[code];
    const std::int64_t start = unitSelStart(spec, n);
    // The start is stored relative to the nearest index unit at or below n. With step 8, unit 11
    // counts from unit 8 and unit 5 from unit 1. The distance has to fit 16 bits, which limits
    // step times unitSamples.
    const std::int64_t base = unitSelStart(spec, std::max<std::uint32_t>(n / spec.step * spec.step, 1));
    const std::uint32_t half = static_cast<std::uint32_t>(spec.unitSamples / 2);
    o.u16(half);
    // An unusable unit stays in the candidate lists and is known only by this 0.
    o.u16(usable(n) ? static_cast<std::uint32_t>(spec.unitSamples) - half : 0);
    o.u16(static_cast<std::uint32_t>((p.unitClass << 13) | code));
    o.u16(static_cast<std::uint32_t>((p.marks << 14) | 120));
    o.u16(static_cast<std::uint32_t>(start - base));
    o.u8(static_cast<std::uint32_t>(p.tone > 0 ? 60 : 0));
    o.u8(0);
  }
  mark(5);  // index: the start of every step-th unit (unit 0 stands for unit 1)
  for (std::uint32_t k = 0; k <= U / spec.step; ++k)
    o.u32(static_cast<std::uint32_t>(unitSelStart(spec, std::max<std::uint32_t>(k * spec.step, 1))));
  mark(6);
  o.u32(static_cast<std::uint32_t>(features.size()));
  o.b.insert(o.b.end(), features.begin(), features.end());
  mark(7);
  for (std::int32_t w : spec.coefficients) o.u32(static_cast<std::uint32_t>(w));
  // oggPageIndex has to fill the spec before this call for the index to be written.
  if (spec.version == 216 && spec.pageIndex) {
    mark(8);
    o.u32(spec.oggSerial);
    o.u32(static_cast<std::uint32_t>(spec.pageSmall.size()));
    o.u16(spec.step);
    o.align4();
    for (std::uint32_t v : spec.pageLarge) o.u32(v);
    for (std::uint16_t v : spec.pageSmall) o.u16(v);
  }
  if (spec.version == 216 && spec.toneMatrix) {
    mark(9);
    o.u32(4);
    o.align4();
    for (std::uint32_t a = 0; a < 4; ++a)
      for (std::uint32_t b = 0; b < 4; ++b) o.u32(a == b ? 0 : 512);
  }
  return o.b;
}

// Finds for each unit the Ogg page where its start can be read and stores the page offsets in the
// spec. Granules are compared directly with sample numbers, so both must count at the same rate.
bool oggPageIndex(const std::vector<std::uint8_t>& ogg, UnitSelSpec* spec) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(ogg.size()));
  std::memcpy(buffer, ogg.data(), ogg.size());
  ogg_sync_wrote(&sync, static_cast<long>(ogg.size()));
  // (offset, first sample the page's packets complete after: the previous page's granule)
  std::vector<std::pair<std::uint32_t, std::int64_t>> pages;
  ogg_page page;
  std::uint32_t offset = 0;
  std::int64_t previousGranule = 0;
  bool any = false;
  for (;;) {
    const long r = ogg_sync_pageseek(&sync, &page);
    // All the data was handed over at once, so 0 means the end. A negative result is the number of
    // bytes skipped, which must be added to keep offset true to the file.
    if (r == 0) break;
    if (r < 0) {
      offset += static_cast<std::uint32_t>(-r);
      continue;
    }
    if (!any) spec->oggSerial = static_cast<std::uint32_t>(ogg_page_serialno(&page));
    any = true;
    const std::int64_t granule = ogg_page_granulepos(&page);
    // Audio pages only: the header pages carry granule 0.
    if (granule > 0) pages.emplace_back(offset, previousGranule);
    // A page on which no packet ends carries granule -1; it is not listed and leaves the last
    // granule as it was.
    if (granule >= 0) previousGranule = std::max(previousGranule, granule);
    offset += static_cast<std::uint32_t>(r);
  }
  ogg_sync_clear(&sync);
  if (!any || pages.empty()) return false;
  const auto U = static_cast<std::uint32_t>(spec->recording.size());
  std::vector<std::uint32_t> pageOf(U + 1, pages.front().first);
  for (std::uint32_t n = 1; n <= U; ++n) {
    const std::int64_t start = unitSelStart(*spec, n);
    // Pages come in file order, so the last match wins: with first samples 0, 960 and 1920, a unit
    // starting at 1000 gets the second page.
    for (const auto& [at, first] : pages)
      if (first <= start) pageOf[n] = at;
  }
  spec->pageIndex = true;
  spec->pageLarge.clear();
  spec->pageSmall.assign(U, 0);
  for (std::uint32_t k = 0; k <= U / spec->step; ++k) {
    std::uint32_t lowest = 0xFFFFFFFFu;
    for (std::uint32_t i = k * spec->step; i < std::min<std::uint32_t>((k + 1) * spec->step, U); ++i)
      lowest = std::min(lowest, pageOf[i]);
    // Each group keeps its lowest page offset, so the differences below are never negative; they
    // have to fit 16 bits. If U is a multiple of step, the last group is empty and gets 0.
    spec->pageLarge.push_back(lowest == 0xFFFFFFFFu ? 0 : lowest);
  }
  for (std::uint32_t i = 0; i < U; ++i)
    spec->pageSmall[i] = static_cast<std::uint16_t>(pageOf[i] - spec->pageLarge[i / spec->step]);
  return true;
}

}  // namespace speech::kit
