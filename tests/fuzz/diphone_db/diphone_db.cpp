// Any bytes as a diphone database: the load fails cleanly or the voice speaks a fixed phoneme stream
// to its end, whatever the header, hash chains, records, marks and frames say.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/diphone/MBRE.h"
#include "core/phostrm/PHOSTRM.h"

using namespace speech;

namespace {

// Writes the phonemes through the library's own binary writer into a zeroed buffer of 4096 bytes.
// The whole buffer is returned, so zeros follow the last record. The writer holds a pointer into
// the vector, which must not be resized before the close.
std::vector<std::uint8_t> fixedStream() {
  std::vector<std::uint8_t> out(4096, 0);
  BB_MmIdTag desc{out.data(), {}, static_cast<std::int32_t>(out.size()), BB_MM_MEMORY | BB_MM_READ | BB_MM_WRITE};
  BB_MmHndlTag* h = BB_mmOpen(&desc, 3);
  struct P {
    const char* name;
    std::uint16_t ms;
    std::uint16_t hz;
  };
  // An hz of 0 means the phoneme gets no pitch point: "a" at 150 is written with one point, at
  // position 50, and "m" at 0 with none.
  const P ps[] = {{"_", 120, 0}, {"a", 90, 150}, {"m", 40, 0},    {"i", 70, 600}, {"s", 60, 0},
                  {"x", 30, 90}, {"a", 50, 0},   {"_", 250, 100}, {"_", 20, 0}};
  for (const P& p : ps) {
    char name[8];
    std::strcpy(name, p.name);
    PHOSTRM_PitchPoint pitch[1] = {{50, p.hz}};
    PHOSTRM_PhoRec rec{1, 8, p.ms, name, pitch, static_cast<std::uint8_t>(p.hz ? 1 : 0)};
    PHOSTRM_writePho(&rec, PHOSTRM_BINARY, h, 0);
  }
  // The flush record comes after the last phoneme and closes the sequence.
  PHOSTRM_InfoRec end{0, 0, PHOSTRM_INFO_FLUSH, nullptr};
  PHOSTRM_writeInfo(&end, PHOSTRM_BINARY, h, 0);
  BB_mmClose(h);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  BB_DbIdTag desc{bytes.data(), {}, BB_DB_MEMORY | BB_DB_BOUNDED, 0, static_cast<std::uint32_t>(size)};
  // The second, zeroed entry ends the tag list.
  BB_DbLsTag tags[2]{};
  std::memcpy(tags[0].tag, "MBR", 4);
  tags[0].db = &desc;
  // The lowest bit of the last byte picks between the two flag sets, so both get fuzzed. Empty
  // input takes 0.
  const std::uint16_t flags = size > 0 && (data[size - 1] & 1) ? 0x45DF : 0;
  MBRE_InitRec request{16, flags, tags, nullptr, 0};
  BB_MemRec table[MBRE_NUM_BLOCKS];
  if (MBRE_alloc(&request, table) != MBRE_NUM_BLOCKS) return 0;
  std::vector<std::vector<std::uint64_t>> blocks;
  for (BB_MemRec& r : table) {
    if (r.size > (64u << 20)) std::abort();  // the sizes come from bounded header fields
    // The size is rounded up to whole 64-bit words, which also aligns the block: 20 bytes become 3
    // words, or 24 bytes. A block of size 0 gets a null base.
    blocks.emplace_back((r.size + 7) / 8);
    r.base = r.size ? blocks.back().data() : nullptr;
  }
  MBRE_Obj* o = MBRE_init(table, tags, &request);
  if (!o) return 0;
  if (MBRE_lastError(o) == 0) {
    static const std::vector<std::uint8_t> stream = fixedStream();
    // The stream is built once, and each input reads its own copy, so the shared one stays as it
    // was.
    std::vector<std::uint8_t> copy = stream;
    BB_MmIdTag mm{copy.data(), {}, static_cast<std::int32_t>(copy.size()), BB_MM_MEMORY | BB_MM_READ};
    BB_MmHndlTag* h = BB_mmOpen(&mm, 1);
    std::vector<std::int16_t> out(1024);
    // At most 400 reads of up to 1024 samples, so a database that makes speech very long still
    // ends. An error or an empty read stops it sooner.
    for (int i = 0; i < 400; ++i) {
      std::int32_t n = 0;
      const std::int32_t r = MBRE_readEx(o, h, out.data(), static_cast<std::int32_t>(out.size()), &n, 0);
      if (n < 0 || n > static_cast<std::int32_t>(out.size())) std::abort();
      if (r < 0 || n == 0) break;
    }
    BB_mmClose(h);
  }
  MBRE_free(o, table);
  return 0;
}
