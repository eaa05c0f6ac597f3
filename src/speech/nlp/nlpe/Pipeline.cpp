#include "nlp/nlpe/Pipeline.h"

#include <algorithm>
#include <cstring>

#include "lang/nlpe_arm/nlpe_arm.h"
#include "lang/nlpe_cas/nlpe_cas.h"
#include "lang/nlpe_czc/nlpe_czc.h"
#include "lang/nlpe_dad/nlpe_dad.h"
#include "lang/nlpe_dub/nlpe_dub.h"
#include "lang/nlpe_dun/nlpe_dun.h"
#include "lang/nlpe_eng/nlpe_eng.h"
#include "lang/nlpe_eni/nlpe_eni.h"
#include "lang/nlpe_enu/nlpe_enu.h"
#include "lang/nlpe_fif/nlpe_fif.h"
#include "lang/nlpe_frc/nlpe_frc.h"
#include "lang/nlpe_frf/nlpe_frf.h"
#include "lang/nlpe_ged/nlpe_ged.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_grg/nlpe_grg.h"
#include "lang/nlpe_iti/nlpe_iti.h"
#include "lang/nlpe_non/nlpe_non.h"
#include "lang/nlpe_pob/nlpe_pob.h"
#include "lang/nlpe_poe/nlpe_poe.h"
#include "lang/nlpe_pop/nlpe_pop.h"
#include "lang/nlpe_rur/nlpe_rur.h"
#include "lang/nlpe_spm/nlpe_spm.h"
#include "lang/nlpe_sps/nlpe_sps.h"
#include "lang/nlpe_spu/nlpe_spu.h"
#include "lang/nlpe_sws/nlpe_sws.h"
#include "lang/nlpe_tut/nlpe_tut.h"
#include "nlp/bnx/AO.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Pitch.h"
#include "nlp/nlpe/Syllables.h"
#include "nlp/nlpe/Tones.h"
#include "nlp/nlpe/WordClass.h"

namespace speech {

namespace {

template <int (*F)(NLPE_Context*)>
int withoutResources(NLPE_Context* c, const BB_DbLsTag*) {
  return F(c);
}

#define KELVO_LNG(id, m) \
  { id, #m, m##_says_init, withoutResources<m##_init> }
const LngModule kModules[] = {
    {0x3356, "arm", arm_says_init, arm_init},
    KELVO_LNG(0x3456, czc),
    KELVO_LNG(0x3556, dub),
    KELVO_LNG(0x3656, dun),
    KELVO_LNG(0x3756, eng),
    KELVO_LNG(0x3856, enu),
    KELVO_LNG(0x3956, frf),
    KELVO_LNG(0x3A56, dad),
    KELVO_LNG(0x3B56, non),
    KELVO_LNG(0x3C56, fif),
    KELVO_LNG(0x3D56, spm),
    KELVO_LNG(0x3E56, spu),
    KELVO_LNG(0x3F56, rur),
    KELVO_LNG(0x4056, ged),
    KELVO_LNG(0x4156, grg),
    KELVO_LNG(0x4356, iti),
    KELVO_LNG(0x4456, pob),
    KELVO_LNG(0x4556, poe),
    KELVO_LNG(0x4656, sps),
    KELVO_LNG(0x4756, sws),
    KELVO_LNG(0x4856, tut),
    KELVO_LNG(0x4956, frc),
    KELVO_LNG(0x4B56, pop),
    KELVO_LNG(0x4D56, eni),
    KELVO_LNG(0x4E56, cas),
};
#undef KELVO_LNG

// Every module is asked, in this order, though most share one alloc function.
const LngAlloc kAllocs[25] = {arm_alloc, gen_alloc, gen_alloc, gen_alloc, gen_alloc, gen_alloc, gen_alloc,
                              gen_alloc, gen_alloc, gen_alloc, frf_alloc, gen_alloc, gen_alloc, gen_alloc,
                              gen_alloc, gen_alloc, gen_alloc, gen_alloc, gen_alloc, gen_alloc, gen_alloc,
                              gen_alloc, gen_alloc, gen_alloc, gen_alloc};

// Releases the chunk copy and the pre-processing layers taken after it.
void releaseChunk(NLPE_Context* c) {
  if (c->chunk) {
    X_FIFO_free(c->workArena, c->chunk);
  } else if (c->layers) {
    X_FIFO_free(c->workArena, c->layers);
  }
  c->chunk = nullptr;
  c->layers = nullptr;
  c->subMatchLog = nullptr;
}

int stage3(NLPE_Context* c, DLSTTS* s, std::int32_t* parserCount) {
  // The layers cover the copy's leading byte and its characters.
  const std::int32_t length = s->chunkLength + 1;
  const std::int32_t saved = s->chunkLength;
  s->chunkLength = length;
  c->layers = initBNXLayers(c->workArena, c->chunk, c, s);
  s->chunkLength = saved;
  if (!c->layers) {
    c->error = NLPE_ERR_NO_MEMORY;
    return -1;
  }
  locDicBNXMark(c->ldi, c, c->layers);
  const int r = workBNXLayers(c->workArena, c->bnx, c->layers, length, c->subMatchLog);
  *parserCount = r;
  if (r == -1) {
    c->error = -1;
    return -1;
  }
  if (r == -2) {
    c->error = -60;
    return -60;
  }
  return c->error;
}

int stage5(NLPE_Context* c, DLSTTS* s, std::int16_t* made) {
  const std::int16_t n = Creat_Words(c, s, c->layers);
  *made = n;
  if (n > 1) {
    // Word-ins left from an earlier chunk must not make the count run past this chunk's text.
    s->chunkLength = std::min<std::int32_t>(n - 1, s->chunkLength);
    return 0;
  }
  if (s->chunkLength > 0) return 0;
  if (n == 0) return -5;
  return n;
}

void cleanPhonemeCodes(NLPE_Context* c, DLSTTS* s) {
  const auto pause = static_cast<std::uint16_t>(c->phonemes ? c->phonemes->pauseIndex : 0);
  for (NLPE_Phoneme* p = s->phonemeHeader ? s->phonemeHeader->next : nullptr; p; p = p->next) {
    if (p->code > 0xFEFF) {
      p->code = 0;
    } else if (p->code & NLPE_CODE_PAUSE_FLAG) {
      p->code = pause;
    }
  }
}

// 1-or-0 steps: 0 means a layer element could not be made.
int okOrNoMemory(int r) { return r > 0 ? 0 : r == 0 ? -1 : r; }

int runStages(NLPE_Context* c, DLSTTS* s, const char* text) {
  LngHook* hooks = c->hooks ? c->hooks->hooks : nullptr;
  auto hook = [&](int slot, std::intptr_t extra) -> int { return hooks && hooks[slot] ? hooks[slot](c, s, extra) : 0; };
  auto failed = [](int stage, int r) { return r == -1 ? PIPELINE_NO_MEMORY : -stage; };
  for (int stage = 1; stage <= 16; ++stage) {
    const int pre = 2 * (stage - 1), post = pre + 1;
    const std::intptr_t preExtra = stage == 1 ? reinterpret_cast<std::intptr_t>(text) : 0;
    int r = hook(pre, preExtra);
    if (r < 0) return failed(stage, r);
    if (r == LNG_HOOK_SKIP) {
      if (stage == 5) releaseChunk(c);
      continue;
    }
    std::intptr_t postExtra = 0;
    r = 0;
    switch (stage) {
      case 1:
        r = txt_gen(c, s, text);
        postExtra = reinterpret_cast<std::intptr_t>(text);
        break;
      case 3: {
        std::int32_t count = 0;
        r = stage3(c, s, &count);
        postExtra = count + 1;
        break;
      }
      case 4: mkWordinLayer(s, c->layers, c, s->chunkLength + 1); break;
      case 5: {
        std::int16_t n = 0;
        r = stage5(c, s, &n);
        postExtra = n;
        break;
      }
      case 6: r = MorphologicalAnalysis(s, c); break;
      case 7: r = TreeDisambiguation(s, c); break;
      case 8: r = okOrNoMemory(Creat_PhonemesEx(c->layerArena, c, s)); break;
      case 11: r = SyllaberEx(c->layerArena, c, s, 0); break;
      case 12: r = ToneDico(c, s); break;
      case 13: r = DurationEx(c, s); break;
      case 14: r = GenereF0Ex(c, s); break;
      case 15: cleanPhonemeCodes(c, s); break;
      default: break;
    }
    if (r >= 0) r = hook(post, postExtra);
    if (stage == 5) releaseChunk(c);
    if (r < 0) return failed(stage, r);
  }
  return s->chunkLength + s->skipCount;
}

}  // namespace

const LngModule* findLngModule(std::uint16_t id) {
  for (const LngModule& m : kModules) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

const LngModule* lngModules(int* count) {
  if (count) *count = static_cast<int>(sizeof kModules / sizeof kModules[0]);
  return kModules;
}

int allocLngFrom(const LngAlloc* allocs, int count, const BB_DbLsTag* resources, std::uint32_t sizeHint,
                 std::uint32_t requirement[5]) {
  if (!requirement) return NLPE_ERR_ARGUMENT;
  int r = 0;
  for (int i = 0; i < count; ++i) {
    std::uint32_t asked[5] = {};
    r = allocs[i](resources, sizeHint, asked);
    if (r < 0) return r;
    for (int k = 0; k < 5; ++k) requirement[k] = std::max(requirement[k], asked[k]);
  }
  return r;
}

int allocLngSpecific(const BB_DbLsTag* resources, std::uint32_t sizeHint, std::uint32_t requirement[5]) {
  return allocLngFrom(kAllocs, 25, resources, sizeHint, requirement);
}

int initLngSpecific(NLPE_Context* c, const BB_DbLsTag* resources) {
  if (!c) return NLPE_ERR_ARGUMENT;
  if (!c->hooks) {
    c->hooks = static_cast<LngHookTable*>(X_FIFO_malloc(c->mainArena, sizeof(LngHookTable)));
    if (!c->hooks) return -1;
    std::memset(c->hooks, 0, sizeof(LngHookTable));
  }
  if (!c->says) {
    c->says = static_cast<LngSaysTable*>(X_FIFO_malloc(c->mainArena, sizeof(LngSaysTable)));
    if (!c->says) return -1;
    std::memset(c->says, 0, sizeof(LngSaysTable));
  }
  const LngModule* m = findLngModule(static_cast<std::uint16_t>(c->languageId));
  if (!m) return 0;
  m->saysInit(c);
  return m->init(c, resources);
}

int freeLngSpecific(NLPE_Context* c) {
  if (!c) return NLPE_ERR_ARGUMENT;
  int r = 0;
  if (c->hooks) {
    if (c->hooks->free) r = c->hooks->free(c);
    c->hooks = nullptr;
  }
  c->says = nullptr;
  // Both tables live in the main arena, which the object's own release rewinds.
  return r;
}

std::int32_t getValidLenExceptTags(const char* text, std::int32_t limit) {
  if (!text) return 0;
  const std::int32_t most = std::max<std::int32_t>(limit - 2, 1);
  std::int32_t n = 0, backslashes = 0, lastBackslash = -1;
  while (n < most && text[n]) {
    if (text[n] == '\\') {
      ++backslashes;
      lastBackslash = n;
    }
    ++n;
  }
  if (!text[n] || backslashes % 2 == 0) return n;
  if (lastBackslash > 0) return lastBackslash;
  // The text opens with a tag too long for a chunk: it is skipped through its closing backslash.
  const char* close = std::strchr(text + n, '\\');
  return close ? -static_cast<std::int32_t>(close - text + 1) : -static_cast<std::int32_t>(std::strlen(text));
}

namespace {

// A leading 0 byte, `length` characters and two 0 bytes. Characters go through the voice's character
// table; one it maps to 0 would end the copy early while the layers still count it, so it becomes a blank.
void AO_doCopy(char* copy, const char* from, std::int32_t length, const std::uint8_t* charVectors) {
  copy[0] = 0;
  for (std::int32_t i = 0; i < length; ++i) {
    const auto ch = static_cast<std::uint8_t>(from[i]);
    const std::uint8_t mapped = charVectors ? charVectors[ch] : ch;
    copy[i + 1] = static_cast<char>(mapped ? mapped : ' ');
  }
  copy[length + 1] = 0;
  copy[length + 2] = 0;
}

bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

// A chunk cut inside a word or a number would read its two halves as two: the cut moves back to the last
// blank before it. A word longer than the chunk is cut where the chunk ends.
std::int32_t wordBoundaryBefore(const char* text, std::int32_t length) {
  if (length <= 0 || !text[length] || isBlank(text[length]) || isBlank(text[length - 1]) || text[length] == '\\' ||
      text[length - 1] == '\\')
    return length;
  for (std::int32_t at = length - 1; at > 0; --at) {
    if (isBlank(text[at])) return at;
  }
  return length;
}

}  // namespace

int txt_gen(NLPE_Context* c, DLSTTS* s, const char* text) {
  c->chunk = nullptr;
  c->layers = nullptr;
  s->chunkLength = 0;
  s->skipCount = 0;
  s->cutAt = 0;
  s->cutWordTail = 0;
  c->error = 0;
  // The chunk's copy and its twelve pre-processing layers must leave the rule parser its work buffer in
  // the work arena (at least 2048 bytes and 256 to spare): at the largest chunk limit they would not, so a
  // chunk is cut shorter when the arena cannot hold more.
  // With sub-match lists the sub-rules' log takes two records a character besides.
  const auto logRecord = static_cast<std::int32_t>(sizeof(AO_SubMatchRecord));
  const std::int32_t log = c->subMatchLists ? 1 : 0;
  const std::int32_t perCharacter = 1 + (PREPRO_SLOTS - 3) + log * 2 * logRecord;
  const std::int32_t fixed = 2048 + 256 + PREPRO_SLOTS * static_cast<std::int32_t>(sizeof(void*)) +
                             (PREPRO_SLOTS + 1) * 2 * static_cast<std::int32_t>(X_FIFO_ALIGN) +
                             log * (static_cast<std::int32_t>(sizeof(AO_SubMatchLog)) + 4 * logRecord +
                                    2 * static_cast<std::int32_t>(X_FIFO_ALIGN));
  const std::int32_t room = (static_cast<std::int32_t>(X_LIFO_getFree(c->workArena)) - fixed) / perCharacter;
  std::int32_t limit = std::min<std::int32_t>(c->chunkLimit, room);
  if (c->chunkRetryLimit > 0) limit = std::min<std::int32_t>(limit, c->chunkRetryLimit);
  limit = std::max<std::int32_t>(3, limit);
  std::int32_t skip = 0;
  std::int32_t length = getValidLenExceptTags(text, limit);
  while (length < 0) {
    c->error = NLPE_WARN_TAG_SKIPPED;
    skip -= length;
    length = getValidLenExceptTags(text + skip, limit);
  }
  length = wordBoundaryBefore(text + skip, length);
  // A leading 0 byte, the characters, and two 0 bytes the rules may look at past the end.
  auto* copy = static_cast<char*>(X_FIFO_malloc(c->workArena, static_cast<std::uint32_t>(length + 3)));
  if (!copy) {
    c->error = -1;
    return -1;
  }
  AO_doCopy(copy, text + skip, length, c->charVectors);
  c->chunk = copy;
  s->chunkLength = length;
  c->cutCharacter = static_cast<std::uint8_t>(text[skip + length]);
  s->skipCount = skip;
  s->cutAt = length;
  s->cutWordTail = 0;
  if (length > 0 && text[skip + length] && !isBlank(text[skip + length]) && !isBlank(text[skip + length - 1]) &&
      text[skip + length] != '\\' && text[skip + length - 1] != '\\') {
    const char* tail = text + skip + length;
    while (tail[s->cutWordTail] && !isBlank(tail[s->cutWordTail]) && tail[s->cutWordTail] != '\\') ++s->cutWordTail;
  }
  return c->error;
}

int mininlpEx(NLPE_Context* c, DLSTTS* s, const char* text) {
  if (!c || !s || !text) return NLPE_ERR_ARGUMENT;
  const int r = runStages(c, s, text);
  // A chunk that fails keeps its layers but not its copy.
  releaseChunk(c);
  return r;
}

}  // namespace speech
