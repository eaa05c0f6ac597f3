// Any bytes as an "F0_" pitch model, loaded and, when accepted, laid over a chunk of four syllables.
#include <cstdint>
#include <cstring>
#include <vector>

#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Pitch.h"

using namespace speech;

// Opens the input as a memory database and builds a pitch model from it inside a fresh context. An
// accepted model supplies its own default base, low and high pitch, then four linked phoneme and
// syllable pairs are laid out for GenereF0Ex to work on. A refused model goes straight to closing
// the handle.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  std::vector<std::uint8_t> bytes(data, data + size);
  BB_DbIdTag desc{};
  desc.source = bytes.data();
  desc.flags = BB_DB_MEMORY;
  desc.size = static_cast<std::uint32_t>(bytes.size());
  BB_DbHndlTag* h = BB_dbOpen(&desc, 1);
  if (!h) return 0;
  // Static blocks keep 128 KB off the stack; createFIFO sets up both arenas again for each input.
  alignas(16) static std::uint8_t mainBlock[64 * 1024], layerBlock[64 * 1024];
  X_FIFO_Desc md{sizeof mainBlock, 0, mainBlock}, ld{sizeof layerBlock, 0, layerBlock};
  NLPE_Context c{};
  NLPE_Prosody prosody{};
  c.magic = NLPE_MAGIC;
  c.mainArena = createFIFO(&md);
  c.layerArena = createFIFO(&ld);
  c.f0 = h;
  c.prosody = &prosody;
  prosody.speed = 100;
  prosody.f0 = CreatRomF0Base(c.mainArena, h);
  if (prosody.f0) {
    prosody.basePitch = prosody.f0->defaultBase;
    prosody.lowPitch = prosody.f0->defaultLow;
    prosody.highPitch = prosody.f0->defaultHigh;
    prosody.s30 = prosody.s31 = 50;
    DLSTTS* s = Creat_DLSTTSEx(&c, "fuzz");
    NLPE_Phoneme* p = s ? s->phonemeHeader : nullptr;
    NLPE_Syllable* y = s ? s->syllableHeader : nullptr;
    const std::uint8_t tones[] = {0, 2, 15, 4};
    for (int i = 0; s && i < 4; ++i) {
      NLPE_Phoneme* q = Creat_NewPhoEx(&c, c.layerArena, nullptr, p, nullptr, nullptr, 1, 0, 80, 0, 0, 0, 1);
      NLPE_Syllable* z =
          Creat_NewSyllable(c.layerArena, nullptr, y, nullptr, nullptr, q, 1, 1, 3, tones[i], 80, nullptr, "");
      // A failed allocation ends the chain at the last complete pair, and GenereF0Ex still runs on
      // that shorter chain.
      if (!q || !z) break;
      // The constructor receives the previous phoneme; the forward link and the link to the
      // syllable are set here.
      p->next = q;
      q->syllable = z;
      p = q;
      y = z;
    }
    if (s) GenereF0Ex(&c, s);
  }
  BB_dbClose(h);
  return 0;
}
