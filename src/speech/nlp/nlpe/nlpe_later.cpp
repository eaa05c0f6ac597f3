/*
 * Two independent helpers: one builds a transcription that is just a pause, the other sorts a
 * single byte into a small character kind.
 */
#include "nlp/nlpe/nlpe_later.h"

#include <cctype>
#include <cstring>

#include "nlp/nlpe/NLPE.h"

namespace speech {

std::uint16_t* spellWord(X_FIFO* arena, NLPE_Context* context, NLPE_Word*) {
  auto* codes = static_cast<std::uint16_t*>(X_FIFO_malloc(arena, 2 * sizeof(std::uint16_t)));
  if (!codes) return nullptr;
  // Without a phoneme table the first code is 0, which makes the transcription empty.
  codes[0] = context && context->phonemes ? static_cast<std::uint16_t>(context->phonemes->pauseIndex + 0x800) : 0;
  codes[1] = 0;
  return codes;
}

int sayNature(NLPE_Context*, std::uint8_t c) {
  if (std::isdigit(c)) return 3;
  // strchr also finds the terminating zero, so the extra test on c keeps byte 0 out of the vowels;
  // it ends up as 10.
  if (std::strchr("aeiouyAEIOUY", c) && c) return 0;
  if (std::isalpha(c)) return 1;
  if (std::ispunct(c)) return 2;
  return 10;
}

}  // namespace speech
