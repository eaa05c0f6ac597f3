// Any bytes read as a phoneme stream, in binary and in text form. Every binary record that reads must
// write back and read again to the same record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/phostrm/PHOSTRM.h"

using namespace speech;

namespace {

// Reads a phoneme stream record by record from memory and, in binary mode, sends phoneme records
// through a write and a second read to compare them. Each Record owns the name and pitch storage
// that its rec points to, so a copied Record would still point into the first one. The entry runs
// the same bytes through both modes, each with its own handle.
struct Record {
  char name[256];
  PHOSTRM_PitchPoint pitch[255];
  PHOSTRM_PhoRec rec{255, 255, 0, name, pitch, 0};
};

void sameRecord(const PHOSTRM_PhoRec& a, const PHOSTRM_PhoRec& b) {
  if (std::strcmp(a.name, b.name) != 0 || a.duration != b.duration || a.pitchCount != b.pitchCount) std::abort();
  for (int i = 0; i < a.pitchCount; ++i) {
    if (a.pitch[i].position != b.pitch[i].position || a.pitch[i].value != b.pitch[i].value) std::abort();
  }
}

void readAll(const std::uint8_t* data, std::size_t size, int mode) {
  std::vector<std::uint8_t> bytes(data, data + size);
  BB_MmIdTag desc{bytes.data(), {}, static_cast<std::int32_t>(size), BB_MM_MEMORY | BB_MM_READ};
  BB_MmHndlTag* h = BB_mmOpen(&desc, 1);
  if (!h) return;
  std::vector<std::uint8_t> copy(size * 2 + 16);
  BB_MmIdTag copyDesc{
      copy.data(), {}, static_cast<std::int32_t>(copy.size()), BB_MM_MEMORY | BB_MM_READ | BB_MM_WRITE | BB_MM_BOUNDED};
  Record r, again;
  std::uint8_t info[64];
  // Each record must take at least one byte, so size + 1 passes are enough: three bytes hold at
  // most three records, and the fourth pass meets the end.
  for (int guard = 0; guard <= static_cast<int>(size); ++guard) {
    const std::int32_t before = BB_mmTell(h);
    std::int32_t consumed = 0;
    int result = PHOSTRM_readPho(&r.rec, mode, h, &consumed);
    // The next record is an info record, so it is read with its own call; that result and count
    // replace the first ones for the checks below.
    if (result == PHOSTRM_INFO_NEXT) {
      PHOSTRM_InfoRec rec{sizeof info, 0, 0, info};
      result = PHOSTRM_readInfo(&rec, mode, h, &consumed);
      if (result == 0 && rec.length > sizeof info) std::abort();
    } else if (result >= 0 && mode == PHOSTRM_BINARY && r.rec.duration != 0xFFFF) {
      BB_MmHndlTag* w = BB_mmOpen(&copyDesc, 3);
      if (PHOSTRM_writePho(&r.rec, PHOSTRM_BINARY, w, 0) > 0) {
        // Back to the start, or the second read would begin behind the record just written.
        BB_mmSeekSet(w, 0);
        std::int32_t n = 0;
        if (PHOSTRM_readPho(&again.rec, PHOSTRM_BINARY, w, &n) < 0) std::abort();
        sameRecord(r.rec, again.rec);
      }
    }
    if (result < 0) break;
    if (BB_mmTell(h) <= before || consumed <= 0) std::abort();  // every record read moves on
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  readAll(data, size, PHOSTRM_BINARY);
  readAll(data, size, PHOSTRM_TEXT);
  return 0;
}
