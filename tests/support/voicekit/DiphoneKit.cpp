// The voice kit's "DIPH/E" writer and its diphone voice.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "support/voicekit/KitBytes.h"
#include "support/voicekit/VoiceKit.h"

namespace speech::kit {

// Drops the sample to 13 bits, finds its segment and keeps four bits within it. For 1000, pcm is
// 125, the segment is 2 and the code 0x2F, which the mask turns into 0xFA.
std::uint8_t linearToAlaw(std::int16_t sample) {
  int pcm = sample >> 3;
  int mask = 0xD5;
  if (pcm < 0) {
    mask = 0x55;
    // One's complement, so that -1 becomes 0 and the lowest sample, -4096 after the shift, becomes
    // 4095 and still fits the last segment.
    pcm = -pcm - 1;
  }
  static constexpr int kSegmentEnd[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
  int seg = 0;
  while (seg < 8 && pcm > kSegmentEnd[seg]) ++seg;
  if (seg >= 8) return static_cast<std::uint8_t>(0x7F ^ mask);
  int code = seg << 4;
  // Segments 0 and 1 share a step of two, hence the fixed shift; from segment 2 on the step
  // doubles with each segment.
  code |= seg < 2 ? (pcm >> 1) & 0x0F : (pcm >> seg) & 0x0F;
  return static_cast<std::uint8_t>(code ^ mask);
}

// The key's bytes are summed into four lanes of a 32-bit word: "a" and "m" give 0x6D61. Only the
// joined string counts, so "a" + "bc" and "ab" + "c" share a bucket.
std::uint32_t diphoneBucket(const std::string& left, const std::string& right, std::uint16_t H) {
  const std::string key = left + right;
  std::uint32_t K = 0;
  for (std::size_t i = 0; i < key.size(); ++i)
    K += static_cast<std::uint32_t>(static_cast<std::uint8_t>(key[i])) << (8 * (i % 4));
  // (K x 0x9E3779B9486E) / 65536, kept to 32 bits.
  // Bits 16..47 of the 79-bit product, from its two halves.
  const std::uint64_t low = static_cast<std::uint64_t>(K) * 0x79B9486Eu;
  const std::uint64_t high = static_cast<std::uint64_t>(K) * 0x9E37u;
  const auto h = static_cast<std::uint32_t>((low >> 16) + (high << 16));
  // Scales the hash to 0..H-1 without a division: 0x80000000 with 8 buckets gives 4.
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(h) * H) >> 32);
}

// Lays the database out front to back and fills in offsets as each part's place is known. Offsets
// count from the start of the buffer, so with a page header they include pageBase. The phoneme
// list must contain spec.silence and each diphone's two names, since index.at throws on a missing
// one.
std::vector<std::uint8_t> diphoneDatabase(const DiphoneDbSpec& spec) {
  const int N = spec.N;
  Out o;
  if (spec.page) {
    if (spec.pageSwapped) {
      o.b = {'E', 'G', 'A', 'P'};
      o.u32(0xFFFFFFFF);
      // The base goes out high byte first to match the reversed tag; the word of ones reads the
      // same either way.
      for (int i = 3; i >= 0; --i) o.u8(spec.pageBase >> (8 * i));
    } else {
      o.b = {'P', 'A', 'G', 'E'};
      o.u32(0xFFFFFFFF);
      o.u32(spec.pageBase);
    }
    // Pads the page up to pageBase, where the header proper starts. The base has to be at least
    // 12, or this would cut off the page fields just written.
    o.b.resize(spec.pageBase, 0);
  }
  // Header; the offsets are patched once the parts are placed.
  o.u32(0x4B495444);
  o.u32(0);
  o.u32(0);
  o.u32(0);
  // Cut or zero-filled to exactly 32 bytes, because the fields after it sit at fixed distances
  // from the header's start.
  std::string info = spec.info.substr(0, 32);
  info.resize(32, '\0');
  o.b.insert(o.b.end(), info.begin(), info.end());
  const std::string magic = "DIPH/E";
  o.b.insert(o.b.end(), magic.begin(), magic.end());
  o.u16(0);
  for (int i = 0; i < 4; ++i) o.u16(0);
  o.u8(0x80 | spec.coding);
  o.u8(static_cast<std::uint32_t>(N));
  o.u16(static_cast<std::uint32_t>(spec.rate));
  o.u16(0);
  std::size_t maxFrames = 0;
  for (const auto& d : spec.diphones) maxFrames = std::max(maxFrames, d.frames.size());
  // The pad frames are not counted here, and the count has one byte, so a diphone may hold at most
  // 255 frames.
  o.u8(static_cast<std::uint32_t>(maxFrames));
  const std::size_t words = o.b.size();  // offset 71: ten words patched below
  for (int i = 0; i < 10; ++i) o.u32(0);
  o.u32(spec.defaultFlag ? 1 : 0);
  if (spec.defaultFlag) {
    o.u32(0);
  } else {
    o.u16(spec.defaultPitch);
    o.u16(spec.defaultSpeed);
  }
  // Patches word i of the ten reserved above. Word 3 is never patched and stays 0.
  auto word = [&](int i, std::uint32_t v) { o.put32(words + 4 * i, v); };

  // Phoneme names.
  std::map<std::string, std::uint16_t> index;
  word(0, o.at());
  o.u16(static_cast<std::uint32_t>(spec.phonemes.size()));
  for (const auto& p : spec.phonemes) {
    // The right side is evaluated before the new entry is made, so the first name gets 0 and
    // numbers follow the order in the file. A repeated name would break that match.
    index[p] = static_cast<std::uint16_t>(index.size());
    o.str(p);
  }

  // Window: the rising half of a Hann window of 2N points, peak 65535 at N.
  word(2, o.at());
  for (int i = 0; i <= N; ++i) {
    const double s = std::sin(std::numbers::pi * i / (2.0 * N));
    o.u16(static_cast<std::uint32_t>(std::lround(65535 * s * s)));
  }

  // Frames, and for coding 2 the codebook gathered from them.
  std::vector<std::uint32_t> dataPos;
  std::vector<Samples> codebook;
  std::map<Samples, std::uint16_t> vectorIndex;
  const int D = 16;
  // Returns the number of a vector, adding it only when it is new. Numbers are written into frames
  // before the codebook itself is stored, so the codebook may only grow at its end.
  auto vectorOf = [&](const Samples& v) {
    auto it = vectorIndex.find(v);
    if (it != vectorIndex.end()) return it->second;
    const auto i = static_cast<std::uint16_t>(codebook.size());
    codebook.push_back(v);
    vectorIndex[v] = i;
    return i;
  };
  std::vector<std::vector<std::uint16_t>> codedFrames;  // per stored frame, in order
  std::uint32_t strideWord = 0;
  if (spec.coding != 2) {
    strideWord = o.at();
    // The stride is the size of one stored frame in bytes: two per sample for coding 1, one for
    // A-law.
    o.u32(spec.coding == 1 ? 2u * N : static_cast<std::uint32_t>(N));
  }
  // Cuts or zero-fills a frame to N samples, so that each frame of a coding takes the same space.
  // In coding 2 a frame is one word plus a vector number per 16 samples, 10 bytes for N = 64; N
  // should be a multiple of 16, as a remainder is not stored.
  auto frameBytes = [&](const Samples& f) {
    Samples s = f;
    s.resize(N, 0);
    if (spec.coding == 1) {
      for (std::int16_t v : s) o.u16(static_cast<std::uint16_t>(v));
    } else if (spec.coding == 4) {
      for (std::int16_t v : s) o.u8(linearToAlaw(v));
    } else {
      o.u16(0x1000);  // one stage, decay 0, filter 0
      for (int v = 0; v < N / D; ++v) {
        const Samples part(s.begin() + v * D, s.begin() + (v + 1) * D);
        o.u16(vectorOf(part));
      }
    }
  };
  for (const auto& d : spec.diphones) {
    // Taken before the frames are written, in diphone order; the records look their data up by the
    // same index. A pad follows the last frame but enters neither the frame count nor the marks.
    dataPos.push_back(o.at());
    for (const auto& f : d.frames) frameBytes(f);
    if (!d.pad.empty()) frameBytes(d.pad);
  }
  // A trailing frame so that any frame's successor can be read.
  frameBytes(Samples(N, 0));

  std::uint32_t codedHeader = 0;
  // The codebook can be written only now, once the frames have contributed their vectors.
  if (spec.coding == 2) {
    // Rounded up to a power of two, since the header stores its exponent: 5 vectors give size 8
    // and shift 3, and the three spare entries are silence.
    std::uint16_t size = 1;
    while (size < codebook.size()) size = static_cast<std::uint16_t>(size * 2);
    int shift = 0;
    while ((1u << shift) < size) ++shift;
    codedHeader = o.at();
    o.u16(static_cast<std::uint32_t>(N));
    o.u16(D);
    o.u16(static_cast<std::uint32_t>(shift));
    o.u16(1);     // filter entries
    o.u16(size);  // codebook size
    o.u16(1);     // decay entries
    o.u16(1);     // gain entries
    const std::size_t offs = o.b.size();
    // Four pairs of table position and entry size in bytes, in the order of the counts above:
    // filter, codebook, decay, gain.
    for (int i = 0; i < 8; ++i) o.u32(0);
    o.put32(offs + 0, o.at());
    o.put32(offs + 4, 4);
    o.u16(0);
    o.u16(0);
    o.put32(offs + 8, o.at());
    o.put32(offs + 12, 2 * D);
    for (std::uint16_t i = 0; i < size; ++i) {
      const Samples v = i < codebook.size() ? codebook[i] : Samples(D, 0);
      for (std::int16_t x : v) o.u16(static_cast<std::uint16_t>(x));
    }
    o.put32(offs + 16, o.at());
    o.put32(offs + 20, 2);
    o.u16(0);
    o.put32(offs + 24, o.at());
    o.put32(offs + 28, 2);
    o.u16(512);  // unit gain: (512 x v) >> 9 = v
  }
  word(1, spec.coding == 2 ? codedHeader : strideWord);

  // Hash: record b heads bucket b; further records of a chain follow the H heads.
  const std::uint16_t H = spec.buckets;
  // H must be at least 1, because each diphone is filed under a bucket below H.
  std::vector<std::vector<std::size_t>> chains(H);
  for (std::size_t i = 0; i < spec.diphones.size(); ++i) {
    chains[diphoneBucket(spec.diphones[i].left, spec.diphones[i].right, H)].push_back(i);
  }
  struct Rec {
    std::size_t diphone;
    std::uint16_t next = 0xFFFF;
    bool end = true;
  };
  // The first H records are fixed as bucket heads, so a bucket number is also a record number.
  // With H = 16 and bucket 3 the first to overflow, holding diphones 10, 25 and 40, record 3 is
  // diphone 10 and links to 16, which links to 17, the end.
  std::vector<Rec> recs(H);
  std::size_t silenceDiphone = 0;
  for (std::size_t i = 0; i < spec.diphones.size(); ++i) {
    if (spec.diphones[i].left == spec.silence && spec.diphones[i].right == spec.silence) silenceDiphone = i;
  }
  for (std::uint16_t b = 0; b < H; ++b) {
    if (chains[b].empty()) {
      // Its position and marks still have to point at real data, so they are borrowed from the
      // silence pair, or from diphone 0 if there is none.
      recs[b].diphone = silenceDiphone;  // an empty bucket's head matches nothing of its own
      continue;
    }
    recs[b].diphone = chains[b][0];
    std::size_t prev = b;
    for (std::size_t j = 1; j < chains[b].size(); ++j) {
      // The size before the push is the number the next record will get, so the link has to be set
      // first.
      recs[prev].next = static_cast<std::uint16_t>(recs.size());
      recs[prev].end = false;
      prev = recs.size();
      recs.push_back(Rec{chains[b][j]});
    }
  }
  word(4, o.at());
  o.u16(H);
  o.u16(0);

  // Frame marks: one byte per counted frame, unit size 1.
  std::vector<std::uint32_t> markIndex;
  std::vector<std::uint8_t> marks;
  for (const auto& d : spec.diphones) {
    // The start of this diphone's marks, in bytes, because a mark takes one byte.
    markIndex.push_back(static_cast<std::uint32_t>(marks.size()));
    marks.insert(marks.end(), d.marks.begin(), d.marks.end());
  }

  word(5, o.at());
  // The record size: two words, four 16-bit fields and two bytes, 18 in all. It has to change with
  // the fields written in the loop below.
  word(6, 18);
  // Records go out in the order of recs, because the next links are positions in that vector.
  for (std::size_t r = 0; r < recs.size(); ++r) {
    const DiphoneEntry& d = spec.diphones[recs[r].diphone];
    const bool emptyHead = r < H && chains[r].empty();
    o.u32(dataPos[recs[r].diphone]);
    o.u32(markIndex[recs[r].diphone]);
    o.u16(d.boundary);
    o.u16(recs[r].next);
    o.u16(index.at(emptyHead ? spec.silence : d.left));
    // An empty head names a pair no lookup asks for in this bucket.
    o.u16(index.at(emptyHead ? spec.silence : d.right));
    o.u8(static_cast<std::uint32_t>(d.frames.size()));
    o.u8(recs[r].end ? 0xFF : 0);
  }
  word(7, o.at());
  word(8, 1);
  o.b.insert(o.b.end(), marks.begin(), marks.end());
  word(9, static_cast<std::uint32_t>(marks.size()));
  o.str(spec.silence);
  return o.b;
}

std::vector<Formant> kitPhonemeFormants(char phoneme) {
  if (phoneme == 'm') return {{250, 60, 1.0}, {1200, 150, 0.15}, {2300, 200, 0.08}};
  return vowelFormants(phoneme);
}

// Makes a pair of each two phonemes except i-s and s-i, 23 diphones in all. Lookups for those two
// find nothing in this voice.
DiphoneDbSpec kitDiphoneSpec(int coding) {
  DiphoneDbSpec spec;
  spec.coding = coding;
  spec.phonemes = {"_", "a", "i", "m", "s"};
  const int N = spec.N;
  // One period at this pitch lasts N samples, so a voiced frame is one whole period.
  const double f0 = static_cast<double>(spec.rate) / N;
  auto halfFrames = [](const std::string& p) { return p == "_" ? 2 : p == "m" ? 2 : 3; };
  auto voiced = [](const std::string& p) { return p == "a" || p == "i" || p == "m"; };
  std::uint32_t seed = 7;
  auto frame = [&](const std::string& p) -> Samples {
    if (p == "_") return silence(static_cast<std::size_t>(N));
    // The seed moves on with each noise frame, so no two use the same one, and the result depends
    // on the order of the calls below.
    if (p == "s") return noise(seed++, static_cast<std::size_t>(N), 0.15);
    Samples s = vowelPeriod(f0, spec.rate, kitPhonemeFormants(p[0]), 0.5);
    s.resize(static_cast<std::size_t>(N), 0);
    return s;
  };
  for (const auto& l : spec.phonemes) {
    for (const auto& r : spec.phonemes) {
      if ((l == "i" && r == "s") || (l == "s" && r == "i")) continue;
      DiphoneEntry d;
      d.left = l;
      d.right = r;
      for (int i = 0; i < halfFrames(l); ++i) {
        d.frames.push_back(frame(l));
        d.marks.push_back(voiced(l) ? 2 : 0);
      }
      // An unvoiced run followed by voiced frames stores its second period as a frame of its own.
      if (!voiced(l) && voiced(r)) {
        d.frames.push_back(frame(l));
        d.marks.push_back(2);
      }
      // The boundary is in samples and includes the extra frame: s-a has 3 + 1 frames on the left,
      // so it lies at 4N, with marks 0 0 0 2 and then 2 2 2.
      d.boundary = static_cast<std::uint16_t>(d.frames.size() * N);
      for (int i = 0; i < halfFrames(r); ++i) {
        d.frames.push_back(frame(r));
        d.marks.push_back(voiced(r) ? 2 : 0);
      }
      // Built after the right half, so a noise pad takes a seed of its own.
      if (!voiced(r)) d.pad = frame(r);
      spec.diphones.push_back(d);
    }
  }
  return spec;
}

}  // namespace speech::kit
