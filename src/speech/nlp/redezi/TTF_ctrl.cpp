// The block pool, the control table and the language block's checked access.
#include <cstring>
#include <new>
#include <utility>

#include "nlp/redezi/TTF.h"

namespace speech {

namespace {

// Rounds up to a multiple of the pool alignment; a multiple stays as it is.
constexpr std::uint32_t align(std::uint32_t n) { return (n + TTF_POOL_ALIGN - 1) / TTF_POOL_ALIGN * TTF_POOL_ALIGN; }

// Blocks begin behind the pool header, whose size is rounded up so that an aligned pool gives an
// aligned data area.
std::uint8_t* dataArea(TTF_Pool* pool) { return reinterpret_cast<std::uint8_t*>(pool) + align(sizeof(TTF_Pool)); }

// Voices 0-4: word 0 sets the pitch range, the others are the per-track modifiers (64 is unity for the
// scaling filters).
std::int16_t builtinVoice(int voice, int word) {
  static const std::int16_t first[5] = {10, 4, 8, 14, 18};
  return word == 0 ? first[voice] : 64;
}

// Must run after any change to the three settings or to the voice's first value. The setting 50
// gives 0, 10 and 125 for the three. The pitch range bends at 9: a value of 9 gives 45 and 10
// gives 50.
void deriveValues(TTF_Engine* e) {
  e->pitchD = e->pitch * 3 - 150;
  e->aspirD = e->aspir >= 50 ? (e->aspir - 50) / 2 + 10 : e->aspir / 5;
  e->dynamD = e->dynam * 5 / 2;
  const int w = e->voiceValues[0];
  e->pitchRange = w > 9 ? w * 2 + 30 : w * 5;
}

// Voices 0 to 4 are built in and 5 to 9 come from the saved slots; callers keep the number within
// 0 to 9.
void loadVoice(TTF_Engine* e, int voice) {
  for (int i = 0; i < 32; ++i) e->voiceValues[i] = voice < 5 ? builtinVoice(voice, i) : e->savedVoices[voice - 5][i];
  deriveValues(e);
}

// Forgets all lists without walking them, then hands each element of the array to the free list.
// This works even if the links are in disarray, but drops whatever the lists held, so the sentence
// mark is cleared too.
void rebuildLists(TTF_Engine* e) {
  ttf_listInit(&e->freeList);
  ttf_listInit(&e->wordList);
  ttf_listInit(&e->sentList);
  ttf_listInit(&e->outList);
  e->sentMark = nullptr;
  for (std::int32_t i = 0; i < e->elementCount; ++i) ttf_linkBefore(&e->freeList, &e->elements[i]);
}

// Empties the word and sentence lists and clears the sync marks; finished output stays queued.
void charStartup(TTF_Engine* e) {
  e->sync1 = 0;
  e->sync2 = 0;
  free_wlist(e);
  free_slist(e);
}

// Returns modes and voice to their defaults. Pitch, aspiration and dynamics keep their settings;
// loading the voice derives their working values again.
void fullReset(TTF_Engine* e) {
  rebuildLists(e);
  e->mode = 8;
  e->idxChar = 1;
  e->phonChar = 2;
  e->phonType = 32;
  e->voice = 0;
  loadVoice(e, 0);
  e->clauseState = 0;
  e->framesLeft = 0;
}

// A relative step (-2..-7) or an absolute value, clamped; -1 queries.
std::intptr_t control(TTF_Engine* e, std::int32_t* value, std::intptr_t arg) {
  // Indexed by -arg - 2, so -2 adds 1 and -7 takes off 5. From 98, a request of -6 gives 103,
  // which is cut to 100. Other negative numbers are absolute values and end up as 0.
  static const int steps[6] = {1, -1, 2, -2, 5, -5};
  if (arg == -1) return *value;
  std::intptr_t v = arg <= -2 && arg >= -7 ? *value + steps[-arg - 2] : arg;
  if (v < 0) v = 0;
  if (v > 100) v = 100;
  *value = static_cast<std::int32_t>(v);
  e->controlsChanged = true;
  deriveValues(e);
  return *value;
}

// Stores what it is given, with no query form: -1 has no special meaning here, unlike in the
// settings.
template <class F>
std::intptr_t setCallback(F* slot, std::intptr_t arg) {
  *slot = reinterpret_cast<F>(arg);
  return 0;
}

std::uint16_t swap16(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }
std::uint32_t swap32(std::uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

// Swaps the two bytes of each word in place; an odd byte at the end is left alone.
void swapWords(std::uint8_t* p, std::uint32_t bytes) {
  for (std::uint32_t i = 0; i + 1 < bytes; i += 2) std::swap(p[i], p[i + 1]);
}

// Copies bytes instead of casting the pointer, so the address need not be aligned. The result is
// in the host's byte order.
std::uint32_t rd32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
std::uint16_t rdu16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Turns a block written in the other byte order into the host's; a block already in host order is left.
int swapLang(TTF_LangBlock* lang) {
  if (!lang || !lang->bytes || lang->size < TTF_LANG_HEADER) return -1;
  std::uint8_t* b = lang->bytes;
  const std::uint32_t magic = rd32(b);
  if (magic == TTF_LANG_MAGIC) return 0;
  // Only an exactly reversed magic number marks a foreign block; anything else is refused before a
  // byte has changed.
  if (magic != swap32(TTF_LANG_MAGIC)) return -1;
  // Steps through fields of 4 bytes, then 2 each at 4, 6, 8 and 10, then 4 again from 12, where
  // the offset and length pairs of the sections begin.
  for (std::uint32_t at = 0; at < TTF_LANG_HEADER; at += at == 0 ? 4 : (at < 12 ? 2 : 4)) {
    if (at == 4) continue;  // the name is bytes
    if (at == 0 || at >= 12) {
      const std::uint32_t v = swap32(rd32(b + at));
      std::memcpy(b + at, &v, 4);
    } else {
      const std::uint16_t v = swap16(rdu16(b + at));
      std::memcpy(b + at, &v, 2);
    }
  }
  // The flags and the section pairs are read after the header has been turned, as they would make
  // no sense before.
  const std::uint16_t flags = rdu16(b + 10);
  for (int s = 0; s < TTF_SECTION_COUNT; ++s) {
    const std::uint32_t off = rd32(b + 12 + s * 8), len = rd32(b + 16 + s * 8);
    // Absent sections and those reaching outside the block are passed over. Subtracting from the
    // size avoids the overflow that adding offset and length could cause.
    if (off == 0 || off > lang->size || len > lang->size - off) continue;
    switch (s) {
      case TTF_SEC_LEX_SORTED:
      case TTF_SEC_TRACK_NAMES:
      case TTF_SEC_TRANS: break;
      // At most the first 256 bytes are words here; what follows stays untouched.
      case TTF_SEC_LEX_INDEXED: swapWords(b + off, len < 256 ? len : 256); break;
      case TTF_SEC_CHARS:
        // This section is turned only if bit 0 of the flags is set.
        if (flags & 1) swapWords(b + off, len);
        break;
      default: swapWords(b + off, len);
    }
  }
  return 0;
}

}  // namespace

std::int16_t ttf_word(const std::uint8_t* p) {
  std::int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Builds the pool header inside the caller's memory, which must be aligned and outlive the pool. A
// block too small for the header is refused; one that just fits is accepted, but has no room to
// allocate.
TTF_Pool* ttf_poolCreate(void* block, std::uint32_t size) {
  if (!block || reinterpret_cast<std::uintptr_t>(block) % TTF_POOL_ALIGN || size < align(sizeof(TTF_Pool)))
    return nullptr;
  auto* pool = new (block) TTF_Pool{};
  pool->size = size;
  return pool;
}

// Tries a free record of exactly the right size, then the largest free one that is bigger, then
// new space at the end. Returns null for a zero size, a full table or lack of room. The memory is
// not cleared, so callers construct their objects in it.
void* xalloc(TTF_Pool* pool, std::uint32_t count, std::uint32_t size) {
  if (!pool) return nullptr;
  // Multiplying in 64 bits keeps a large count from wrapping round to a small size that would seem
  // to fit.
  const std::uint64_t bytes = std::uint64_t{count} * size;
  if (bytes == 0 || bytes > pool->size || pool->live >= TTF_POOL_RECORDS) return nullptr;
  const std::uint32_t words = align(static_cast<std::uint32_t>(bytes)) / 4;
  TTF_BlockRec* pick = nullptr;
  for (std::uint32_t i = 0; i < pool->records && !pick; ++i)
    if (!pool->table[i].inUse && pool->table[i].reserved == words) pick = &pool->table[i];
  for (std::uint32_t i = 0; i < pool->records && !pick; ++i)
    if (!pool->table[i].inUse && pool->table[i].reserved > words) {
      // A bigger block is given out whole, not split, and the rest of it stays unused until it is
      // freed.
      pick = &pool->table[i];
      for (std::uint32_t j = i + 1; j < pool->records; ++j)
        if (!pool->table[j].inUse && pool->table[j].reserved > pick->reserved) pick = &pool->table[j];
    }
  if (!pick) {
    if (pool->records >= TTF_POOL_RECORDS) return nullptr;
    // Records are kept in address order, so new space begins where the last one ends.
    const std::uint32_t start =
        pool->records ? pool->table[pool->records - 1].start + pool->table[pool->records - 1].reserved : 0;
    const std::uint64_t end = align(sizeof(TTF_Pool)) + (std::uint64_t{start} + words) * 4;
    if (end > pool->size) return nullptr;
    pick = &pool->table[pool->records++];
    pick->start = start;
    pick->reserved = words;
  }
  // `reserved` keeps the full size of the block, so a later request can be matched against it.
  pick->used = words;
  pick->inUse = 1;
  ++pool->live;
  return dataArea(pool) + std::size_t{pick->start} * 4;
}

// Accepts only the exact start of a block in use; null, a foreign address or a second free finds
// no record and does nothing.
void xfree(TTF_Pool* pool, void* block) {
  if (!pool || !block) return;
  const std::uint8_t* p = static_cast<const std::uint8_t*>(block);
  const std::uint8_t* data = dataArea(pool);
  if (p < data) return;
  const std::size_t at = static_cast<std::size_t>(p - data);
  for (std::uint32_t i = 0; i < pool->records && i < TTF_POOL_RECORDS; ++i) {
    TTF_BlockRec& r = pool->table[i];
    if (std::size_t{r.start} * 4 != at || !r.inUse) continue;
    r.inUse = 0;
    r.used = 0;
    --pool->live;
    // Freeing the last record also drops the free ones just before it, which makes their space one
    // piece again. A hole in the middle keeps its record and waits for reuse.
    if (i + 1 == pool->records)
      while (pool->records > 0 && !pool->table[pool->records - 1].inUse) pool->table[--pool->records] = {};
    return;
  }
}

std::uint32_t ttf_engineSize() { return sizeof(TTF_Engine); }

// Checks what the readers below take for granted: ttf_section does not test offsets again. The
// block must already be in host byte order.
bool ttf_langValid(const TTF_LangBlock* lang) {
  if (!lang || !lang->bytes || lang->size < TTF_LANG_HEADER) return false;
  const std::uint8_t* b = lang->bytes;
  if (rd32(b) != TTF_LANG_MAGIC) return false;
  const std::uint16_t tracks = rdu16(b + 8);
  if (tracks < 1 || tracks > TTF_MAX_TRACKS) return false;
  for (int s = 0; s < TTF_SECTION_COUNT; ++s) {
    const std::uint32_t off = rd32(b + 12 + s * 8), len = rd32(b + 16 + s * 8);
    if (off == 0) continue;
    // An odd offset is refused because sections are made of words.
    if (off > lang->size || len > lang->size - off || off % 2) return false;
  }
  // The element table's chain must stay inside its section and its records hold whole entries.
  const std::uint32_t off = rd32(b + 12), len = rd32(b + 16);
  if (off == 0) return true;
  // Element codes are offsets into this table and are stored in signed 16-bit fields, so the table
  // must not outgrow them.
  if (len > 32766) return false;
  std::uint32_t at = 0;
  while (at + 2 <= len) {
    const std::int16_t rl = ttf_word(b + off + at);
    if (rl == 0) break;
    // A record has at least its 12 fixed bytes, and its variable entries follow them.
    if (rl < 12 || rl % 2 || at + static_cast<std::uint32_t>(rl) > len) return false;
    std::uint32_t e = at + 12;
    while (e < at + static_cast<std::uint32_t>(rl)) {
      const int words = (ttf_word(b + off + e) & 0xFF) / 2;
      // An entry of length 0 would keep this loop from advancing.
      if (words < 1 || e + words * 2u > at + static_cast<std::uint32_t>(rl)) return false;
      e += words * 2u;
    }
    at += static_cast<std::uint32_t>(rl);
  }
  return true;
}

// Returns a pointer into the language block, so it is good only as long as that block is. The
// length is set to 0 first, so that a caller sees an empty section on failure.
const std::uint8_t* ttf_section(const TTF_Engine* engine, int section, std::uint32_t* length) {
  if (length) *length = 0;
  if (!engine || !engine->lang || section < 0 || section >= TTF_SECTION_COUNT) return nullptr;
  const std::uint8_t* b = engine->lang->bytes;
  const std::uint32_t off = rd32(b + 12 + section * 8);
  if (off == 0) return nullptr;
  if (length) *length = rd32(b + 16 + section * 8);
  return b + off;
}

// Walks the chain from the start until it reaches the offset `code`. With records of 12 and 16
// bytes, 0 and 12 are found, while 5 lies inside a record and gives null.
const std::uint8_t* ttf_elemRecord(const TTF_Engine* engine, int code, int* recordBytes) {
  std::uint32_t len = 0;
  const std::uint8_t* t = ttf_section(engine, TTF_SEC_ELEMENTS, &len);
  if (!t || code < 0) return nullptr;
  std::uint32_t at = 0;
  while (at + 2 <= len) {
    const std::int16_t rl = ttf_word(t + at);
    if (rl <= 0) return nullptr;
    if (at == static_cast<std::uint32_t>(code)) {
      if (recordBytes) *recordBytes = rl;
      return t + at;
    }
    if (at > static_cast<std::uint32_t>(code)) return nullptr;
    at += static_cast<std::uint32_t>(rl);
  }
  return nullptr;
}

// Returns how many characters it wrote, 0 to 2, without a closing zero.
int get_trans(TTF_Engine* engine, int character, char out[2]) {
  // Makes a character passed as a negative char usable: -64 becomes 0xC0.
  character &= 0xFF;
  std::uint32_t len = 0;
  const std::uint8_t* t = ttf_section(engine, TTF_SEC_TRANS, &len);
  // The table has two bytes for each character from 128 up, so it needs 256 bytes; a zero second
  // byte means a single character.
  if (t && character >= 128 && len >= 256) {
    out[0] = static_cast<char>(t[(character - 128) * 2]);
    out[1] = static_cast<char>(t[(character - 128) * 2 + 1]);
    return out[1] ? 2 : (out[0] ? 1 : 0);
  }
  // The built-in rows: Latin-1 letters folded to their base letter; the third row spells long vowels.
  const int language = engine && engine->lang ? rdu16(engine->lang->bytes + 6) : 0;
  if (language == 3) {
    if (character == 2 || character == 52) return out[0] = ':', 1;
    if (character == 3) return out[0] = 'u', 1;
    if (character == 53) return out[0] = 'U', 1;
  }
  static const char latin[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy";
  // The string covers 0xC0 to 0xFF: 0xC9 is index 9, an E. Characters from 128 to 191 fall through
  // to a blank.
  if (character >= 0xC0) return out[0] = latin[character - 0xC0], 1;
  if (character < 128) return out[0] = static_cast<char>(character), 1;
  out[0] = ' ';
  return 1;
}

// The single entry point for settings and life cycle. `finit` needs no engine and returns a new
// one as an integer, or 0. For most settings -1 asks for the current value; an unknown function
// returns -1.
std::intptr_t tts_ctrl(TTF_Engine* e, int function, std::intptr_t arg) {
  if (function == finit) {
    auto* pool = reinterpret_cast<TTF_Pool*>(arg);
    void* mem = xalloc(pool, 1, sizeof(TTF_Engine));
    if (!mem) return 0;
    auto* fresh = static_cast<TTF_Engine*>(mem);
    // The order matters: `fsetmem` constructs the engine in raw memory and notes the pool, from
    // which `finitnlp` then takes 2000 elements. If that fails, the engine's own block goes back.
    tts_ctrl(fresh, fsetmem, arg);
    if (tts_ctrl(fresh, finitnlp, 2000) != 0) {
      xfree(pool, mem);
      return 0;
    }
    return reinterpret_cast<std::intptr_t>(fresh);
  }
  if (!e) return -1;
  switch (function) {
    case finitnlp: {
      if (!e->pool || arg <= 0 || arg > 30000) return -1;
      auto* els = static_cast<TTF_Element*>(xalloc(e->pool, static_cast<std::uint32_t>(arg), sizeof(TTF_Element)));
      if (!els) return -1;
      e->elements = els;
      e->elementCount = static_cast<std::int32_t>(arg);
      for (std::int32_t i = 0; i < e->elementCount; ++i) new (&els[i]) TTF_Element{};
      e->phonCB = nullptr;
      e->idxCB = nullptr;
      e->errCB = nullptr;
      e->ulexCB = nullptr;
      e->codeCB = nullptr;
      e->yieldCB = nullptr;
      e->wordCB = nullptr;
      e->syncCB = nullptr;
      e->frameCount = e->yieldCount = e->wordPos = e->syncCounter = 0;
      for (auto& c : e->control) c = 50;
      // The saved slots begin as copies of voice 0, so voices 5 to 9 can be chosen before anything
      // is saved.
      for (int s = 0; s < 5; ++s)
        for (int i = 0; i < 32; ++i) e->savedVoices[s][i] = builtinVoice(0, i);
      // These come before the reset, which derives its working values from them.
      e->pitch = e->aspir = e->dynam = 50;
      fullReset(e);
      return 0;
    }
    case fsetmem: {
      if (!arg) return -1;
      // Wipes the whole engine, callbacks and language included, so the elements have to be set up
      // again afterwards.
      new (e) TTF_Engine{};
      e->pool = reinterpret_cast<TTF_Pool*>(arg);
      ttf_listInit(&e->freeList);
      ttf_listInit(&e->wordList);
      ttf_listInit(&e->sentList);
      ttf_listInit(&e->outList);
      return 0;
    }
    case fexit: {
      // The engine lives in the pool too and is freed last; the pool pointer is copied first, and
      // the caller's handle is dead afterwards.
      TTF_Pool* pool = e->pool;
      xfree(pool, e->elements);
      e->elements = nullptr;
      e->elementCount = 0;
      ttf_listInit(&e->freeList);
      xfree(pool, e);
      return 0;
    }
    case freset:
      // 0 resets everything, 2 also drops pending output but keeps the settings, and other values
      // clear just the text being worked on.
      if (arg == 0) fullReset(e);
      if (arg == 0 || arg == 2) {
        free_list(e, e->outList.next, &e->outList);
        e->clauseState = 0;
        e->framesLeft = 0;
        if (e->lang) op_init(e);
      }
      charStartup(e);
      return 0;
    case flang: {
      if (arg == -1) return reinterpret_cast<std::intptr_t>(e->lang);
      auto* lang = reinterpret_cast<TTF_LangBlock*>(arg);
      // A block named XX unloads the current language. It is recognised before the validity check,
      // so it needs no more than its first 6 bytes.
      if (lang && lang->bytes && lang->size >= 6 && lang->bytes[4] == 'X' && lang->bytes[5] == 'X') {
        charStartup(e);
        e->lang = nullptr;
        return 0;
      }
      if (!ttf_langValid(lang)) return -1;
      // Waiting elements hold codes that are offsets into the old table, so they are freed before
      // the language changes.
      charStartup(e);
      e->lang = lang;
      e->trackCount = rdu16(lang->bytes + 8);
      op_init(e);
      return 0;
    }
    case fxtbl:
      if (arg == -1) return e->xtbl;
      e->xtbl = static_cast<std::int32_t>(arg);
      return 0;
    case fmode: {
      if (arg == -1) return e->mode;
      std::int32_t m = static_cast<std::int32_t>(arg);
      // Some bits bring others along: 0 becomes 8, bit 0x02 adds 0x01, and bits within 0x1F0 add
      // 0x08 unless 0x04 is set. So 0x82 becomes 0x8B, with mode flag 1.
      if (m == 0) m = 8;
      if (m & 0x02) m |= 0x01;
      if ((m & 0x1F0) && !(m & 0x04)) m |= 0x08;
      e->modeFlags = ((m & 0x80) ? 1 : 0) | ((m & 0x100) ? 2 : 0);
      e->mode = m;
      return 0;
    }
    case fvoice:
      if (arg == -1) return e->voice;
      if (arg < 0 || arg > 9) return -1;
      e->voice = static_cast<std::int32_t>(arg);
      loadVoice(e, e->voice);
      e->controlsChanged = true;
      return 0;
    case fsavevo:
      if (arg < 5 || arg > 9) return -1;
      // Copies the values now in use; the slot takes effect when `fvoice` selects it.
      std::memcpy(e->savedVoices[arg - 5], e->voiceValues, sizeof e->voiceValues);
      return 0;
    case fpitch: return control(e, &e->pitch, arg);
    case faspir: return control(e, &e->aspir, arg);
    case fdynam: return control(e, &e->dynam, arg);
    case fvolume:
    // Both are accepted without any effect.
    case fspeed: return 0;
    case fparax: {
      // The upper part of the argument picks the control and the low 16 bits are its value:
      // 0x00020040 sets control 2 to 64.
      const std::intptr_t which = arg >> 16;
      if (which < 0 || which > 9) return -1;
      e->control[which] = static_cast<std::int16_t>(arg & 0xFFFF);
      return 0;
    }
    case fidxch:
      if (arg == -1) return e->idxChar;
      // Backspace and delete cannot serve as the index character and are stored as 0.
      e->idxChar = arg == 8 || arg == 127 ? 0 : static_cast<std::int32_t>(arg);
      return 0;
    case fphonch:
      if (arg == -1) return e->phonChar;
      e->phonChar = static_cast<std::int32_t>(arg);
      return 0;
    case fphontp:
      if (arg == -1) return e->phonType;
      e->phonType = static_cast<std::int32_t>(arg);
      return 0;
    case fphoncb: return setCallback(&e->phonCB, arg);
    case fidxcb: return setCallback(&e->idxCB, arg);
    case ferrcb: return setCallback(&e->errCB, arg);
    case fulexcb: return setCallback(&e->ulexCB, arg);
    case fcodecb: return setCallback(&e->codeCB, arg);
    case fcbptr: e->cbData = reinterpret_cast<void*>(arg); return 0;
    case ffrmcnt: return e->frameCount;
    case fyldcb: return setCallback(&e->yieldCB, arg);
    case fyldcnt: e->yieldCount = static_cast<std::int32_t>(arg); return 0;
    case fwordcb: return setCallback(&e->wordCB, arg);
    case fwordpos: return e->wordPos;
    case foutvec:
      // Returns the vector whether or not the selection changes.
      if (arg != -1) e->outVecSel = static_cast<std::int32_t>(arg);
      return reinterpret_cast<std::intptr_t>(e->nameVec);
    case fbatch: e->batch = static_cast<std::int32_t>(arg); return 0;
    case fsynccb: return setCallback(&e->syncCB, arg);
    case TTF_FSYNC:
      // The elements made from now on carry the counter, which comes back as an index mark.
      e->syncCounter = static_cast<std::int32_t>(arg) + 1;
      e->sync2 = static_cast<std::int16_t>(e->syncCounter);
      return 0;
    // Works in place and needs no language loaded. A foreign block has to pass through here before
    // `flang` will accept it.
    case fswaplang: return swapLang(reinterpret_cast<TTF_LangBlock*>(arg));
    case fversion: return TTF_VERSION;
    case ffree_elem: return free_el(e);
    default: return -1;
  }
}

}  // namespace speech
