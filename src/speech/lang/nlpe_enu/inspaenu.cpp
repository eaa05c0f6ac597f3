// Pauses between numbers that follow one another, so that "1999 42" is not heard as one number.
#include <cstring>

#include "lang/nlpe_enu/nlpe_enu.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

namespace {

constexpr std::uint8_t kKindAmount = 9;
constexpr std::uint8_t kKindNumber = 10;
constexpr std::uint8_t kKindDate = 4;
constexpr std::uint8_t kNaturePause = 44;

bool blank(const NLPE_WordIn* t) { return t->text && std::strcmp(t->text, " ") == 0; }

}  // namespace

int InsertPauseEx_UsEnglish(X_FIFO* arena, NLPE_Context* c, DLSTTS* s) {
  if (!arena || !c || !s || !s->wordHeader) return 1;
  std::uint16_t pause[2];
  pauseTranscription_gen(c, pause);
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    NLPE_WordIn* t = w->wordIn;
    NLPE_WordIn* u = t ? t->next : nullptr;
    if (!u) continue;
    bool insert = false;
    if (t->type == kKindNumber || (t->type == kKindDate && t->text && std::strlen(t->text) == 4)) {
      insert = u->type == kKindNumber;
    } else if (t->type == kKindAmount && u->type == kKindNumber) {
      insert = !blank(t) && !blank(u);
    }
    if (!insert || !u->firstWord || !u->firstWord->previous) continue;
    // The pause belongs to T; its phonemes are counted when the phoneme layer is built.
    NLPE_Word* comma =
        Insert_NewWordEx(c, arena, u->firstWord->previous, nullptr, nullptr, t, 0, 0, kNaturePause, 0, pause, ",");
    if (comma) w = comma;
  }
  return 1;
}

}  // namespace speech
