#pragma once
// A diphone synthesizer over a kit database, driven the way the engine core drives it: the memory
// requests, the caller's blocks, the tag list, then reads in chunks until nothing more comes.
#include <cstring>
#include <string>
#include <vector>

#include "core/diphone/MBRE.h"
#include "core/phostrm/PHOSTRM.h"
#include "support/voicekit/VoiceKit.h"

namespace speech::test {

struct DiphoneSynth {
  std::vector<std::uint8_t> bytes;
  BB_DbIdTag desc{};
  BB_DbLsTag tags[2]{};
  BB_MemRec table[MBRE_NUM_BLOCKS]{};
  std::vector<std::vector<std::uint64_t>> blocks;
  MBRE_InitRec request{16, 0, nullptr, nullptr, 0};
  MBRE_Obj* o = nullptr;

  explicit DiphoneSynth(std::vector<std::uint8_t> db, std::uint16_t flags = 0) : bytes(std::move(db)) {
    desc = BB_DbIdTag{bytes.data(), {}, BB_DB_MEMORY | BB_DB_BOUNDED, 0, static_cast<std::uint32_t>(bytes.size())};
    std::memcpy(tags[0].tag, "MBR", 4);
    tags[0].db = &desc;
    request.memFlags = flags;
    request.tags = tags;
    if (MBRE_alloc(&request, table) != MBRE_NUM_BLOCKS) return;
    for (BB_MemRec& r : table) {
      if (r.size == 0) continue;
      blocks.emplace_back((r.size + 7) / 8);
      r.base = blocks.back().data();
    }
    o = MBRE_init(table, tags, &request);
  }
  explicit DiphoneSynth(const kit::DiphoneDbSpec& spec, std::uint16_t flags = 0)
      : DiphoneSynth(kit::diphoneDatabase(spec), flags) {}
  ~DiphoneSynth() {
    if (o) MBRE_free(o, table);
  }
  DiphoneSynth(const DiphoneSynth&) = delete;
  DiphoneSynth& operator=(const DiphoneSynth&) = delete;

  bool ok() { return o && MBRE_lastError(o) == 0; }

  // Renders a whole phoneme stream; *last gets the last read's result.
  kit::Samples render(std::vector<std::uint8_t> stream, int flags = 0, std::int32_t capacity = 1024,
                      std::int32_t* last = nullptr) {
    stream.push_back(0);
    BB_MmIdTag mm{stream.data(), {}, static_cast<std::int32_t>(stream.size()), BB_MM_MEMORY | BB_MM_READ};
    BB_MmHndlTag* h = BB_mmOpen(&mm, 1);
    kit::Samples out;
    std::vector<std::int16_t> buf(static_cast<std::size_t>(capacity));
    for (int guard = 0; guard < 100000; ++guard) {
      std::int32_t n = 0;
      const std::int32_t r = MBRE_readEx(o, h, buf.data(), capacity, &n, flags);
      if (last) *last = r;
      out.insert(out.end(), buf.begin(), buf.begin() + n);
      if (r < 0 || n == 0) break;
    }
    BB_mmClose(h);
    return out;
  }
};

// A binary phoneme stream of the given phonemes, ended by an end-of-text record.
inline std::vector<std::uint8_t> phonemeStream(const std::vector<kit::Phoneme>& phonemes, bool flush = true) {
  std::vector<std::uint8_t> out;
  for (const auto& p : phonemes) {
    const auto b = kit::phonemeBytes(p);
    out.insert(out.end(), b.begin(), b.end());
  }
  if (flush) {
    const auto b = kit::infoBytes(PHOSTRM_INFO_FLUSH, {});
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

inline std::vector<std::uint8_t> commandBytes(const std::string& text) {
  return kit::infoBytes(PHOSTRM_INFO_COMMAND, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace speech::test
