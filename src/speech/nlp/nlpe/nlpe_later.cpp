#include "nlp/nlpe/nlpe_later.h"

#include <cctype>
#include <cstring>

#include "nlp/nlpe/NLPE.h"

namespace speech {

RomF0Base* CreatRomF0Base(X_FIFO* arena, BB_DbHndlTag* stream) {
  std::uint8_t b[10];
  if (!stream || BB_dbSeekSet(stream, 0) != 0 || BB_dbReadMultiU8(stream, b, 10) != 0) return nullptr;
  std::uint32_t magic;
  std::memcpy(&magic, b, 4);
  if (stream->swap) BB_swab4(&magic);
  if (magic != F0_MAGIC) return nullptr;
  auto word = [&](int at) {
    std::uint16_t v;
    std::memcpy(&v, b + at, 2);
    if (stream->swap) BB_swab2(&v);
    return static_cast<std::int16_t>(v);
  };
  const std::int16_t base = word(4);
  if (base <= 0) return nullptr;
  auto* f = static_cast<RomF0Base*>(X_FIFO_malloc(arena, sizeof(RomF0Base)));
  if (!f) return nullptr;
  *f = {base, word(6), word(8)};
  return f;
}

std::uint16_t* spellWord(X_FIFO* arena, NLPE_Context* context, NLPE_Word*) {
  auto* codes = static_cast<std::uint16_t*>(X_FIFO_malloc(arena, 2 * sizeof(std::uint16_t)));
  if (!codes) return nullptr;
  codes[0] = context && context->phonemes ? static_cast<std::uint16_t>(context->phonemes->pauseIndex + 0x800) : 0;
  codes[1] = 0;
  return codes;
}

int sayNature(NLPE_Context*, std::uint8_t c) {
  if (std::isdigit(c)) return 3;
  if (std::strchr("aeiouyAEIOUY", c) && c) return 0;
  if (std::isalpha(c)) return 1;
  if (std::ispunct(c)) return 2;
  return 10;
}

int mininlpEx(NLPE_Context* context, DLSTTS*, const char* text) {
  if (!context || !text) return NLPE_ERR_ARGUMENT;
  return static_cast<int>(std::strlen(text));
}

int allocLngSpecific(const BB_DbLsTag*, std::uint32_t, std::uint32_t*) { return 0; }
int initLngSpecific(NLPE_Context* context, const BB_DbLsTag*) { return context ? 0 : -38; }
int freeLngSpecific(NLPE_Context*) { return 0; }

}  // namespace speech
