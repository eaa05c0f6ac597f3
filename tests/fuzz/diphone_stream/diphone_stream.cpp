// Any bytes as a phoneme stream, binary or text, into the kit's diphone voice: samples or an error
// code, never more samples than the buffer holds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/diphone/MBRE.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

namespace {

// The members are initialised in the order they are declared, so bytes must come before desc,
// which points into it. The tag list points at desc inside this same object, so a Voice must not
// be copied or moved.
struct Voice {
  std::vector<std::uint8_t> bytes = kit::diphoneDatabase(kit::kitDiphoneSpec());
  BB_DbIdTag desc{bytes.data(), {}, BB_DB_MEMORY | BB_DB_BOUNDED, 0, static_cast<std::uint32_t>(bytes.size())};
  BB_DbLsTag tags[2]{};
  BB_MemRec table[MBRE_NUM_BLOCKS]{};
  std::vector<std::vector<std::uint64_t>> blocks;
  MBRE_Obj* o = nullptr;
  Voice() {
    std::memcpy(tags[0].tag, "MBR", 4);
    tags[0].db = &desc;
    MBRE_InitRec request{16, 0, tags, nullptr, 0};
    // The database here is the kit's own and not fuzz input, so any failure to load it aborts.
    if (MBRE_alloc(&request, table) != MBRE_NUM_BLOCKS) std::abort();
    for (BB_MemRec& r : table) {
      blocks.emplace_back((r.size + 7) / 8);
      r.base = r.size ? blocks.back().data() : nullptr;
    }
    o = MBRE_init(table, tags, &request);
    if (!o || MBRE_lastError(o) != 0) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Voice voice;
  if (size < 1) return 0;
  // The first byte holds the options: bit 0 the read flag, bit 1 smoothing, the upper six bits the
  // buffer size. With 0x0B the flag is 0x20, smoothing is on and the capacity is 160 + 2 * 16 =
  // 192 samples; the largest is 1168.
  const int flags = (data[0] & 1) ? 0x20 : 0;
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  // The added zero ends a text stream and keeps the buffer from being empty when the input is a
  // single byte.
  bytes.push_back(0);
  // The voice is shared between inputs, so its state and last error are cleared to make a result
  // depend on this input alone.
  MBRE_reset(voice.o);
  MBRE_resetError(voice.o);
  MBRE_setSmoothing(voice.o, (data[0] >> 1) & 1);
  BB_MmIdTag mm{bytes.data(), {}, static_cast<std::int32_t>(bytes.size()), BB_MM_MEMORY | BB_MM_READ};
  BB_MmHndlTag* h = BB_mmOpen(&mm, 1);
  const std::int32_t capacity = 160 + (data[0] >> 2) * 16;
  std::vector<std::int16_t> out(static_cast<std::size_t>(capacity));
  for (int i = 0; i < 2000; ++i) {
    std::int32_t n = 0;
    const std::int32_t r = MBRE_readEx(voice.o, h, out.data(), capacity, &n, flags);
    if (n < 0 || n > capacity) std::abort();
    if (r < 0 || n == 0) break;
  }
  BB_mmClose(h);
  return 0;
}
