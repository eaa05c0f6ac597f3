// The RED EZI text-processing object over the rule engine.
#include "nlp/redezi/ZIV_TTF.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/phostrm/PHOSTRM.h"
#include "nlp/redezi/DanishNorm.h"

namespace speech {

namespace {

// Turns text into phoneme-stream records by driving a rule engine, with all working memory carved
// from one block supplied by the caller. Initialisation builds a pool in that block, reads the
// rule database and the phoneme table, and a text object must then be created before text is
// processed. Processing feeds characters to the engine, collects its frames as phonemes on a
// linked list, rewrites that list by the table's rules and notes where index marks fall. Reading
// then writes the list out, over several calls if the output is small. Phonemes move between a
// free list and an in-use list, and a frame clock ties marks to phonemes.
constexpr int DEFAULT_ELEMENTS = 2000;
constexpr std::uint32_t DB_HEADER = 16;
constexpr std::uint32_t PHTB_HEADER = 20;
// Sizes the index array and also caps the marks kept for one chunk of text; a mark past the 64th
// is dropped without an error.
constexpr int MAX_INDEXES = 64;

// Copies the bytes because table fields need not lie on an even address. No byte order is
// converted, so the phoneme table has to be swapped before it is read through here.
std::uint16_t rd16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Takes a long so that the range check happens before the value is narrowed to int.
int clampi(long v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : static_cast<int>(v)); }

// For 2000 elements this gives 152000 + 1000 + 10000 + 31816 = 194816 bytes. The allocation
// request uses the larger of this and poolSize.
std::uint32_t requestSize(int elements) {
  return static_cast<std::uint32_t>(elements) * 76 + static_cast<std::uint32_t>(elements) / 2 +
         static_cast<std::uint32_t>(elements) * 20 / 4 + 31816;
}

// Our pool holds larger records than the quoted sizes; the block the caller gives is sized for them.
std::uint32_t poolSize(int elements) {
  return static_cast<std::uint32_t>(sizeof(TTF_Pool)) + 64 * 1024 +
         static_cast<std::uint32_t>(elements) * (sizeof(TTF_Element) + sizeof(ZIV_Phoneme) + 1 + 32) +
         static_cast<std::uint32_t>(sizeof(TTF_Engine) + sizeof(ZIV_TTF) + sizeof(ZIV_TTF_Text));
}

// Swaps a big-endian "PHTB" table to host order once, checking every rule against the table's size.
bool init_phoneme_map(ZIV_TTF* o) {
  // The table is changed in place, in the memory of the resource itself, so that memory must be
  // writable. A table already marked "1HTB" is checked again but not swapped a second time.
  std::uint8_t* t = o->phtb;
  const std::uint32_t size = o->phtbSize;
  if (!t || size < PHTB_HEADER) return false;
  const bool swapped = std::memcmp(t, "1HTB", 4) == 0;
  if (!swapped && std::memcmp(t, "PHTB", 4) != 0) return false;
  // Reads a field in whichever order the table had on entry. The choice is fixed by the tag seen
  // then, so it does not follow the swapping done further down.
  auto word = [&](std::uint32_t at) -> std::uint16_t {
    return swapped ? rd16(t + at) : static_cast<std::uint16_t>((t[at] << 8) | t[at + 1]);
  };
  const int version = word(4);
  const int rules = word(6);
  // Walk (and check) first; swap only a table that is whole.
  std::uint32_t at = PHTB_HEADER;
  for (int r = 0; r < rules; ++r) {
    if (at + 12 > size || std::memcmp(t + at, "RULE", 4) != 0) return false;
    // Counts the 16-bit units after the 12-byte rule head; a replacement takes two, its code and
    // its percentage. One left, one focus, no right and two replacement phonemes give 1 + 1 + 0 +
    // 4 = 6 units, so the rule spans 24 bytes.
    const std::uint32_t n = std::uint32_t{word(at + 4)} + word(at + 6) + word(at + 8) + 2u * word(at + 10);
    // An empty focus is rejected because such a rule would match without using up a phoneme, and
    // the rule loop could stay at the same place forever.
    if (word(at + 6) == 0 || at + 12 + 2 * n > size) return false;
    at += 12 + 2 * n;
  }
  if (!swapped) {
    for (std::uint32_t i = 4; i + 1 < PHTB_HEADER; i += 2) std::swap(t[i], t[i + 1]);
    for (std::uint32_t r = 0, p = PHTB_HEADER; r < static_cast<std::uint32_t>(rules); ++r) {
      // The counts must be read before the next loop swaps them, since word still reads big-endian
      // here.
      const std::uint32_t n = std::uint32_t{word(p + 4)} + word(p + 6) + word(p + 8) + 2u * word(p + 10);
      for (std::uint32_t q = p + 4; q < p + 12 + 2 * n; q += 2) std::swap(t[q], t[q + 1]);  // "RULE" stays
      p += 12 + 2 * n;
    }
    // The mark is written last, once the header and all rules are in host order, so that a later
    // initialisation on the same table leaves the bytes alone.
    std::memcpy(t, "1HTB", 4);
  }
  // A table with a version above 7 is still accepted, but none of its rules are applied.
  o->ruleCount = version > 7 ? 0 : rules;
  return true;
}

// Only the first two characters count: "ab" gives 0x6162, and "a" gives 0x6100 with the low byte
// zero.
std::uint16_t phonemeCode(const char* name) {
  const auto a = static_cast<std::uint8_t>(name[0]);
  const auto b = a ? static_cast<std::uint8_t>(name[1]) : 0;
  return static_cast<std::uint16_t>(b ? (a << 8) | b : a << 8);
}

// Brings a one-character code to the form phonemeCode produces, so 0x0061 becomes 0x6100 and the
// two compare equal.
std::uint16_t cmpCode(std::uint16_t c) { return c < 256 ? static_cast<std::uint16_t>(c << 8) : c; }

// Writes three bytes, so out needs room for them. A one-character code leaves a zero as the second
// byte, which ends the name there.
void codeName(std::uint16_t c, char* out) {
  c = cmpCode(c);
  out[0] = static_cast<char>(c >> 8);
  out[1] = static_cast<char>(c & 0xFF);
  out[2] = '\0';
}

// Takes the head of the free list and clears it, so frames and pitchCount start at zero. The
// result is on no list until linkBefore places it; null means that the pool of phonemes is used
// up.
ZIV_Phoneme* takePhoneme(ZIV_TTF* o) {
  ZIV_Phoneme* p = o->freeList.next;
  if (p == &o->freeList) return nullptr;
  p->prev->next = p->next;
  p->next->prev = p->prev;
  *p = ZIV_Phoneme{};
  return p;
}

// The lists are circular with a sentinel, so passing the sentinel as the position appends at the
// end, and an empty list needs no special case.
void linkBefore(ZIV_Phoneme* at, ZIV_Phoneme* p) {
  p->next = at;
  p->prev = at->prev;
  at->prev->next = p;
  at->prev = p;
}

// Every phoneme on the free list, none in use.
void init_pho_lists(ZIV_TTF* o, int elements) {
  // An empty list is a sentinel pointing to itself. Both sentinels are members of the object, so
  // the object must not be moved or copied once its lists are set up.
  o->freeList.next = o->freeList.prev = &o->freeList;
  o->inUse.next = o->inUse.prev = &o->inUse;
  for (int i = 0; i < elements; ++i) linkBefore(&o->freeList, new (&o->phonemes[i]) ZIV_Phoneme{});
}

// An index record of a kind, not yet placed in time nor written.
ZIV_Index CreateIndex(int kind, std::int32_t value, std::int32_t number) {
  // Position -1 means that the engine has not reported the mark yet; drainFrames fills in only
  // records in that state.
  return ZIV_Index{kind, -1, value, number, false};
}

// The record must be on a list when this is called. Its links are overwritten, so a caller walking
// the list has to fetch the next pointer first.
void releasePhoneme(ZIV_TTF* o, ZIV_Phoneme* p) {
  p->prev->next = p->next;
  p->next->prev = p->prev;
  linkBefore(&o->freeList, p);
}

void releaseAll(ZIV_TTF* o) {
  while (o->inUse.next != &o->inUse) releasePhoneme(o, o->inUse.next);
}

// Applies the table's rules to the phoneme list; false when nothing is left.
// Tries one rule of the phoneme map at *cursor: false when its focus or contexts do not match; else the
// focus phonemes are replaced and *cursor stands after the replacement.
bool phmap_applyrule(ZIV_TTF* o, const std::uint8_t* rule, ZIV_Phoneme** cursor) {
  // The four counts are followed by the left, focus, right and replacement codes and then the
  // percentages, all addressed by offsets from these counts.
  const int nl = rd16(rule + 4), nf = rd16(rule + 6), nr = rd16(rule + 8), nx = rd16(rule + 10);
  const std::uint8_t* codes = rule + 12;
  ZIV_Phoneme* p = *cursor;
  auto matchFrom = [&](ZIV_Phoneme* q, const std::uint8_t* c, int n, bool back) {
    for (int i = 0; i < n; ++i) {
      // Reaching the sentinel is a mismatch, so a context or focus that runs past either end of
      // the list makes the rule fail.
      if (q == &o->inUse) return false;
      // Left contexts are stored in reading order but matched outwards from the focus. For codes A
      // B, B is compared with the phoneme just before the focus, then A with the one before that.
      const std::uint16_t want = cmpCode(rd16(c + 2 * (back ? n - 1 - i : i)));
      if (phonemeCode(q->name) != want) return false;
      q = back ? q->prev : q->next;
    }
    return true;
  };
  ZIV_Phoneme* after = p;
  // Finds the phoneme behind the focus, which is also the insertion point for the replacements.
  // With too few phonemes left it stops at the sentinel, and the focus match then fails.
  for (int i = 0; i < nf && after != &o->inUse; ++i) after = after->next;
  if (!matchFrom(p, codes + 2 * nl, nf, false) || !matchFrom(p->prev, codes, nl, true) ||
      !matchFrom(after, codes + 2 * (nl + nf), nr, false))
    return false;
  // Replace the focus; the replacements share its frames by the rule's percentages.
  int total = 0;
  const std::int32_t start = p->start;
  // The copy is needed because the record goes back to the free list below and may be handed out
  // again as one of the replacements.
  ZIV_Phoneme first = *p;
  for (ZIV_Phoneme* q = p; q != after;) {
    total += q->frames;
    // Releasing q relinks it into the free list, so its successor is saved beforehand.
    ZIV_Phoneme* n = q->next;
    releasePhoneme(o, q);
    q = n;
  }
  const std::uint8_t* repl = codes + 2 * (nl + nf + nr);
  int used = 0;
  std::int32_t time = start;
  for (int i = 0; i < nx; ++i) {
    ZIV_Phoneme* n = takePhoneme(o);
    if (!n) break;
    *n = first;
    // The copy of the first focus phoneme supplies pitch values and pitch count; the name, times
    // and links are replaced here and below.
    codeName(rd16(repl + 2 * i), n->name);
    // The last replacement gets the remainder, so rounding loses no frames: 10 frames at 33 and 67
    // percent become 3 and 10 - 3 = 7.
    const int share = i + 1 < nx ? total * rd16(repl + 2 * (nx + i)) / 100 : total - used;
    // Each replacement lasts at least one frame, so a very short focus can grow: one frame split
    // 50/50 becomes two phonemes of one frame each.
    n->frames = share < 1 ? 1 : share;
    // The first focus phoneme's highest and lowest frames, at the same place within this one's frames
    // (left as they were, they could lie past its end).
    const auto within = [&](std::int32_t at) {
      // Scales by last frame index, so the ends map onto the ends: a peak at frame 10 of 11 lands
      // at frame 5 when the replacement has 6 frames. A one-frame source gives 0 and avoids
      // dividing by zero.
      return first.frames > 1 ? at * (n->frames - 1) / (first.frames - 1) : 0;
    };
    n->highAt = within(first.highAt);
    n->lowAt = within(first.lowAt);
    n->start = time;
    time += n->frames;
    used += n->frames;
    linkBefore(after, n);
  }
  *cursor = after;
  // The cursor now stands behind the replacements, so they are not rewritten again as a focus,
  // though they can serve as left context for what follows. With no replacements the focus is
  // simply deleted.
  return true;
}

int apply_phoneme_map_rules(ZIV_TTF* o) {
  const std::uint8_t* t = o->phtb;
  for (ZIV_Phoneme* p = o->inUse.next; p != &o->inUse;) {
    bool applied = false;
    std::uint32_t at = PHTB_HEADER;
    // The first matching rule wins at each place, and the search starts again from the first rule
    // at the next place.
    for (int r = 0; r < o->ruleCount && !applied; ++r) {
      const std::uint8_t* rule = t + at;
      // The offset is moved on before the rule is tried, using the same size formula as the check
      // in init_phoneme_map, which has already shown that these reads stay inside the table.
      at += 12 + 2u * (rd16(rule + 4) + rd16(rule + 6) + rd16(rule + 8) + 2u * rd16(rule + 10));
      applied = phmap_applyrule(o, rule, &p);
    }
    // After a match the cursor has already been advanced by phmap_applyrule; stepping again would
    // skip a phoneme.
    if (!applied) p = p->next;
  }
  // Rules without replacements can empty the list, and that is reported as an error.
  return o->inUse.next == &o->inUse ? ZIV_NO_PHONEME : 0;
}

// Turns the engine's finished clause into phonemes, frame by frame.
void drainFrames(ZIV_TTF* o) {
  TTF_Engine* e = o->engine;
  ZIV_TTF_Text* t = o->text;
  ZIV_Phoneme* current = nullptr;
  int kind = -1;
  long value = -1;
  while (const std::int16_t* frame = tts_frame(e, &kind, &value)) {
    (void)frame;
    // A new phoneme begins at an element start. If none was free, current stays null and the next
    // frame tries again.
    if (e->elementStart || !current) {
      current = takePhoneme(o);
      if (current) {
        // A space as the first label character becomes the pause name '_', while a space in second
        // place shortens the name to one character.
        current->name[0] = e->label[0] == ' ' ? '_' : e->label[0];
        current->name[1] = e->label[1] == ' ' ? '\0' : e->label[1];
        current->start = o->clock;
        linkBefore(&o->inUse, current);
      }
    }
    // The engine reports a mark where the element that carries its number starts.
    if (kind == 0 && t)
      for (int i = 0; i < t->indexCount; ++i)
        if (t->indexes[i].number == (value & 0xFFFF) - 1 && t->indexes[i].position < 0)
          t->indexes[i].position = o->clock;
    if (current) {
      // Track 0 stands for "no pitch track found", in which case a constant 120 is used.
      const int pitch = o->pitchTrack > 0 ? e->outVec[o->pitchTrack] * 2 : 120;
      if (current->frames == 0) {
        current->firstPitch = current->highPitch = current->lowPitch = static_cast<std::int16_t>(pitch);
        current->highAt = current->lowAt = 0;
      }
      // The comparison is strict, so among equal peaks the earliest frame is kept.
      if (pitch > current->highPitch)
        current->highPitch = static_cast<std::int16_t>(pitch), current->highAt = current->frames;
      if (pitch < current->lowPitch)
        current->lowPitch = static_cast<std::int16_t>(pitch), current->lowAt = current->frames;
      current->lastPitch = static_cast<std::int16_t>(pitch);
      ++current->frames;
      ++current->pitchCount;
    }
    // The clock advances even when no phoneme could be taken, so later start times and mark
    // positions stay in step with the engine's frames.
    ++o->clock;
  }
}

// Passes the result through and records only negative ones; a zero or positive result clears the
// last error. A null object is tolerated, so callers can use this on their argument checks.
int store(ZIV_TTF* o, int result) {
  if (o) o->lastError = result < 0 ? result : 0;
  return result;
}

// The pause has no pitch count, which makes the writer give it a flat contour. With no phoneme
// free nothing is added.
void appendPause(ZIV_TTF* o) {
  ZIV_Phoneme* p = takePhoneme(o);
  if (!p) return;
  p->name[0] = '_';
  p->frames = 1;
  p->start = o->clock++;
  p->firstPitch = p->lastPitch = p->highPitch = p->lowPitch = 100;
  linkBefore(&o->inUse, p);
}

}  // namespace

// Gives ceil(10 x 93.1^(index/100)) for indexes below 96, for example 97 at index 50, and listed
// values above that. The small subtraction keeps floating-point noise just above a whole number
// from rounding up to the next one.
int ZIV_TTF_rate(int index) {
  static const int tail[5] = {779, 814, 851, 890, 931};
  index = clampi(index, 0, 100);
  if (index >= 96) return tail[index - 96];
  return static_cast<int>(std::ceil(10.0 * std::exp(std::log(93.1) * index / 100.0) - 1e-9));
}

// Clears all the records but sets a size in the first alone, and returns count on success. An
// element count of 0, or no options, means 2000.
int ZIV_TTF_alloc(const ZIV_TTF_Options* options, BB_MemRec* requests, int count) {
  if (!requests) return ZIV_BAD_ARGS;
  if (count <= 0) return ZIV_NO_MEMORY;
  const int elements = options && options->elements ? options->elements : DEFAULT_ELEMENTS;
  if (elements < 1200) return ZIV_TOO_FEW_ELEMENTS;
  for (int i = 0; i < count; ++i) requests[i] = BB_MemRec{};
  std::uint32_t size = requestSize(elements);
  if (size < poolSize(elements)) size = poolSize(elements);
  requests[0].size = size;
  requests[0].attr[2] = 1;
  return count;
}

// The object and everything it allocates live in the caller's block, so the block must outlast it.
// Resource order matters: the rule database first, the phoneme table second. The resource bytes
// are referenced and not copied, so they must stay in place too.
ZIV_TTF* ZIV_TTF_init(BB_MemRec* memory, const ZIV_TTF_Options* options, const BB_DbLsTag* resources, int* errorOut,
                      void* user) {
  int dummy = 0;
  if (!errorOut) errorOut = &dummy;
  *errorOut = 0;
  if (!memory || !memory->base || !resources) return *errorOut = ZIV_BAD_ARGS, nullptr;
  const int elements = options && options->elements ? options->elements : DEFAULT_ELEMENTS;
  if (elements < 1200) return *errorOut = ZIV_TOO_FEW_ELEMENTS, nullptr;
  TTF_Pool* pool = ttf_poolCreate(memory->base, memory->size);
  if (!pool) return *errorOut = ZIV_NO_MEMORY, nullptr;
  auto* o = static_cast<ZIV_TTF*>(xalloc(pool, 1, sizeof(ZIV_TTF)));
  if (!o) return *errorOut = ZIV_NO_MEMORY, nullptr;
  new (o) ZIV_TTF{};
  o->magic = ZIV_TTF_MAGIC;
  o->user = user;
  o->memory = *memory;
  o->pool = pool;
  // A percentage applied to durations when records are written; 100 leaves them unchanged.
  o->timeFactor = 100;
  o->elements = static_cast<std::int16_t>(elements);
  if (options) std::memcpy(o->flags, options->flags, 2);
  // The rule database, then the phoneme table; a kind-2 resource ends the list early.
  int found = 0;
  for (const BB_DbLsTag* r = resources; r->tag[0] && found < 2; ++r) {
    const BB_DbIdTag* db = r->db;
    if (!db) break;
    if ((db->flags & 0xFF) == 2) break;
    const auto* bytes = static_cast<std::uint8_t*>(db->source);
    if ((db->flags & 0xFF) != 12 || !bytes) return *errorOut = ZIV_BAD_ARGS, nullptr;
    if (found == 0) {
      if (db->size < DB_HEADER + TTF_LANG_HEADER || rd16(bytes) != 0) return *errorOut = ZIV_BAD_ARGS, nullptr;
      o->database = bytes;
      o->databaseSize = db->size;
      o->languageId = static_cast<std::int16_t>(rd16(bytes + 2));
      o->pitchDefault = static_cast<std::int16_t>(rd16(bytes + 4));
      o->dynamDefault = static_cast<std::int16_t>(rd16(bytes + 6));
      o->rateDefault = static_cast<std::int16_t>(rd16(bytes + 8));
      auto* engine = static_cast<TTF_Engine*>(xalloc(pool, 1, ttf_engineSize()));
      // The pool is handed to the engine before its NLP setup is requested; the || chain keeps
      // that order and stops at the first failure.
      if (!engine || tts_ctrl(engine, fsetmem, reinterpret_cast<std::intptr_t>(pool)) != 0 ||
          tts_ctrl(engine, finitnlp, elements) != 0)
        return *errorOut = ZIV_NO_MEMORY, nullptr;
      o->engine = engine;
    } else {
      // Only the tag is checked here; the rules are checked by init_phoneme_map once the phoneme
      // lists exist.
      if (db->size < 4 || (std::memcmp(bytes, "PHTB", 4) != 0 && std::memcmp(bytes, "1HTB", 4) != 0))
        return *errorOut = ZIV_BAD_ARGS, nullptr;
      o->phtb = static_cast<std::uint8_t*>(db->source);
      o->phtbSize = db->size;
    }
    ++found;
  }
  if (found < 2) return *errorOut = ZIV_BAD_ARGS, nullptr;
  o->phonemes = static_cast<ZIV_Phoneme*>(xalloc(pool, static_cast<std::uint32_t>(elements), sizeof(ZIV_Phoneme)));
  if (!o->phonemes) return *errorOut = ZIV_PHONEME_LISTS, nullptr;
  init_pho_lists(o, elements);
  if (!init_phoneme_map(o)) return *errorOut = ZIV_PHONEME_MAP, nullptr;
  // Only these two language ids switch on the normaliser, which the text object later registers
  // with the engine.
  o->normaliser = o->languageId == 14934 || o->languageId == 30052;
  return o;
}

// Clearing the magic makes a second call fail with ZIV_BAD_ARGS. The memory block itself is left
// to the caller.
int ZIV_TTF_free(ZIV_TTF* o, BB_MemRec*) {
  if (!o || o->magic != ZIV_TTF_MAGIC) return ZIV_BAD_ARGS;
  if (o->engine) tts_ctrl(o->engine, fexit, 0);
  o->engine = nullptr;
  o->magic = 0;
  return 0;
}

// An object has one text object at a time; asking again returns the existing one together with
// ZIV_TEXT_EXISTS.
ZIV_TTF_Text* ZIV_TTF_initTextProcessingObj(ZIV_TTF* o, const void*, int* errorOut) {
  int dummy = 0;
  if (!errorOut) errorOut = &dummy;
  if (!o || o->magic != ZIV_TTF_MAGIC) return *errorOut = ZIV_BAD_ARGS, nullptr;
  if (o->text) return *errorOut = ZIV_TEXT_EXISTS, o->text;
  if (!o->engine) return *errorOut = ZIV_NO_ENGINE, nullptr;
  auto* t = static_cast<ZIV_TTF_Text*>(xalloc(o->pool, 1, sizeof(ZIV_TTF_Text)));
  char* buffer = static_cast<char*>(xalloc(o->pool, static_cast<std::uint32_t>(o->elements / 2), 1));
  auto* indexes = static_cast<ZIV_Index*>(xalloc(o->pool, MAX_INDEXES, sizeof(ZIV_Index)));
  if (!t || !buffer || !indexes) return *errorOut = ZIV_NO_MEMORY, nullptr;
  new (t) ZIV_TTF_Text{};
  t->magic = ZIV_TTF_MAGIC;
  t->engine = o->engine;
  t->buffer = buffer;
  t->indexes = indexes;
  TTF_Engine* e = o->engine;
  tts_ctrl(e, fxtbl, 2);
  tts_ctrl(e, fphonch, 2);
  // The language block starts behind the database's 16-byte header. Its descriptor is a member
  // because the engine is given its address.
  o->lang = {const_cast<std::uint8_t*>(o->database) + DB_HEADER, o->databaseSize - DB_HEADER};
  tts_ctrl(e, fswaplang, reinterpret_cast<std::intptr_t>(&o->lang));
  if (tts_ctrl(e, flang, reinterpret_cast<std::intptr_t>(&o->lang)) != 0)
    return *errorOut = ZIV_ENGINE_REFUSED, nullptr;
  o->pitchTrack = 0;
  // The search starts at 1 so that pitchTrack 0 can mean "none".
  for (int j = 1; j < e->trackCount; ++j)
    if (e->kind[j] == 128) {
      o->pitchTrack = j;
      break;
    }
  if (o->normaliser) {
    void* ws = xalloc(o->pool, 1, sizeof(NormWorkspace));
    if (!ws) return *errorOut = ZIV_NO_MEMORY, nullptr;
    t->normWorkspace = new (ws) NormWorkspace{};
    tts_ctrl(e, fcodecb, reinterpret_cast<std::intptr_t>(&norm));
  }
  // Published only after every step has succeeded, so a failed call leaves the object without a
  // text object.
  o->text = t;
  *errorOut = 0;
  return t;
}

// Frees the old text object and builds a new one, so pointers to the old one become invalid and
// the caller must go on with the one in out, which is null on failure.
int ZIV_TTF_reInitTextProcessingObj(ZIV_TTF* o, ZIV_TTF_Text** out, const void*) {
  if (!o || o->magic != ZIV_TTF_MAGIC) return ZIV_BAD_ARGS;
  releaseAll(o);
  if (o->text) {
    xfree(o->pool, o->text->normWorkspace);
    xfree(o->pool, o->text->indexes);
    xfree(o->pool, o->text->buffer);
    xfree(o->pool, o->text);
    // Must be cleared before the call below, which refuses to build a text object while one is
    // set.
    o->text = nullptr;
  }
  int error = 0;
  ZIV_TTF_Text* t = ZIV_TTF_initTextProcessingObj(o, nullptr, &error);
  if (out) *out = t;
  return error;
}

// Returns how many input bytes were taken, while consumedOut receives the number of phonemes
// produced. A long text takes several calls, each starting where the last one stopped, and the
// phonemes of one call must be read before the next call releases them.
int ZIV_TTF_textProcessing(ZIV_TTF* o, ZIV_TTF_Text* t, const char* input, std::int32_t* consumedOut) {
  if (!o || o->magic != ZIV_TTF_MAGIC || !t || t->magic != ZIV_TTF_MAGIC) return store(o, ZIV_ENGINE_REFUSED);
  // Empty input leaves the phonemes and marks of the previous call in place.
  if (!input || !*input) return 0;
  TTF_Engine* e = o->engine;
  releaseAll(o);
  t->indexCount = 0;
  t->consumed = 0;
  t->readAt = nullptr;
  t->held = false;
  // Start times and mark positions therefore count from the beginning of this chunk; markNumber is
  // not reset and keeps running across chunks.
  o->clock = 0;
  tts_ctrl(e, fcbptr, reinterpret_cast<std::intptr_t>(o));
  auto feed = [&](int c) {
    for (;;) {
      // Result 0 means the character was accepted, 1 accepted with frames to collect, and 2 that
      // frames must be collected before the same character is offered again. Other results make
      // the call fail.
      const int r = tts_char(e, c);
      if (r == 1 || r == 2) drainFrames(o);
      if (r == 0 || r == 1) return true;
      if (r != 2) return false;
    }
  };
  bool inSequence = false;
  std::int32_t sequenceStart = 0;
  std::int32_t i = 0;
  for (; input[i]; ++i) {
    // Stops while some elements are still free, or when the buffer is nearly full; with 2000
    // elements that is after 999 characters.
    if (tts_ctrl(e, ffree_elem, 0) <= 40 || t->consumed >= o->elements / 2 - 1) {
      // A control sequence is never cut between two chunks: the next one would read its tail as text and
      // its closing backslash as an opening one. The next chunk starts at its backslash instead; one longer
      // than a whole chunk is passed over to its end.
      if (inSequence && sequenceStart > 0) {
        // Only taken when text precedes the sequence. Going back to position 0 would return 0 and
        // the caller would make no progress, so that case skips ahead instead.
        i = sequenceStart;
        t->consumed = static_cast<std::uint16_t>(i);
      } else if (inSequence) {
        while (input[i] && input[i] != '\\') ++i;
        if (input[i]) ++i;
      }
      break;
    }
    const auto c = static_cast<std::uint8_t>(input[i]);
    t->buffer[t->consumed++] = static_cast<char>(c);
    // With flags[1] clear a backslash is fed to the engine like any other character.
    if (o->flags[1] && c == '\\') {
      if (!inSequence) sequenceStart = i;
      if (inSequence) {
        // "\mrk=N\" becomes a mark; the engine learns its running number.
        const char* body = input + i;
        while (body > input && body[-1] != '\\') --body;
        int value = 0;
        // For "\mrk=7\" the body starts behind the opening backslash and value becomes 7. Other
        // control sequences are passed over without effect.
        if (std::sscanf(body, "mrk=%d", &value) == 1 && t->indexCount < MAX_INDEXES) {
          // The index stores the same running number that the engine is given next; drainFrames
          // compares it with the reported value less one to find the position.
          t->indexes[t->indexCount++] = CreateIndex(257, value, o->markNumber);
          tts_ctrl(e, TTF_FSYNC, o->markNumber++);
        }
      }
      inSequence = !inSequence;
      continue;
    }
    if (inSequence) continue;
    if (!feed(c)) return store(o, ZIV_ENGINE_REFUSED);
  }
  // Sent after the last character of each chunk, also when the loop stopped early; frames still
  // waiting are then collected below.
  if (!feed(23)) return store(o, ZIV_ENGINE_REFUSED);
  drainFrames(o);
  // Text that produced no sound gets a pause before the rules run, since an empty list would be
  // reported as ZIV_NO_PHONEME.
  if (o->inUse.next == &o->inUse) appendPause(o);
  const int mapped = apply_phoneme_map_rules(o);
  if (mapped < 0) return store(o, mapped);
  // The two closing pauses are added after the mapping, so the rules cannot change or remove them.
  appendPause(o);
  appendPause(o);
  int count = 0;
  for (ZIV_Phoneme* p = o->inUse.next; p != &o->inUse; p = p->next) ++count;
  if (consumedOut) *consumedOut = count;
  t->readAt = o->inUse.next;
  return store(o, i);
}

// When the output fills, the whole records written so far are reported by their size and the rest comes
// first on the next read: behind an error code the caller could not know how many bytes to keep, and the
// records already taken off the list would be lost. Only an output that takes nothing answers "full".
int ZIV_TTF_readTextProcessingObj(ZIV_TTF* o, ZIV_TTF_Text* t, int mode, void* buffer, std::int32_t size) {
  // Returns the bytes written, 0 once everything has been read, or a negative error. Progress is
  // kept in readAt and in each mark's written flag, so repeated calls continue where the last one
  // ended.
  if (!o || o->magic != ZIV_TTF_MAGIC || !t || !buffer || size <= 0) return store(o, ZIV_BAD_ARGS);
  BB_MmIdTag desc{};
  desc.source = buffer;
  desc.size = size;
  desc.flags = BB_MM_MEMORY | BB_MM_WRITE | BB_MM_BOUNDED;
  BB_MmHndlTag* h = BB_mmOpen(&desc, 2);
  if (!h) return store(o, ZIV_BAD_ARGS);
  const int kind = mode == 0 || mode == 4 ? PHOSTRM_TEXT : (mode == 2 ? PHOSTRM_TEXT | 1 : (mode == 3 ? 1 : 0));
  std::int32_t written = 0;
  auto ZIV_writeInfo = [&](std::int32_t until, bool all) {
    for (int i = 0; i < t->indexCount; ++i) {
      ZIV_Index& x = t->indexes[i];
      // Normally a mark is written once its position has been reached; with all set, marks that
      // the engine never reported are written too.
      if (x.written || (!all && (x.position < 0 || x.position > until))) continue;
      char text[24];
      std::snprintf(text, sizeof text, "M %d", x.value);
      std::uint8_t data[24];
      PHOSTRM_InfoRec rec{};
      if (mode == 5 || mode == 3 || mode == 1) {
        // Modes 1, 3 and 5 carry the mark value as four bytes, lowest first; the others carry the
        // text "M" and the number, without a terminating zero.
        data[0] = static_cast<std::uint8_t>(x.value);
        data[1] = static_cast<std::uint8_t>(x.value >> 8);
        data[2] = static_cast<std::uint8_t>(x.value >> 16);
        data[3] = static_cast<std::uint8_t>(x.value >> 24);
        rec = {sizeof data, 4, PHOSTRM_INFO_MARK, data};
      } else {
        const auto n = static_cast<std::uint16_t>(std::strlen(text));
        std::memcpy(data, text, n);
        rec = {sizeof data, n, PHOSTRM_INFO_TEXT, data};
      }
      const int r = PHOSTRM_writeInfo(&rec, kind & PHOSTRM_TEXT, h, size - written);
      if (r < 0) return false;
      written += r;
      // Set only after the record was accepted, so a refused mark is tried again on the next read
      // and a written one is not repeated.
      x.written = true;
    }
    return true;
  };
  // One phoneme record: its duration at the time factor and its pitch points.
  auto writeToPhoStream = [&](const ZIV_Phoneme* p) {
    // 20 frames at a time factor of 50 become 10, and the record then carries 10 x 10 = 100 as its
    // duration.
    const long frames = static_cast<long>(p->frames) * o->timeFactor / 100;
    PHOSTRM_PitchPoint points[4];
    std::uint8_t n = 0;
    if (p->pitchCount == 0) {
      points[n++] = {0, 100};
      points[n++] = {100, 100};
    } else {
      points[n++] = {0, static_cast<std::uint16_t>(p->firstPitch)};
      // Positions are percentages of the last frame index: a peak at frame 5 of 11 is 5 x 100 / 10
      // = 50. A one-frame phoneme divides by 1 instead of 0.
      const int f = p->frames > 1 ? p->frames - 1 : 1;
      // Orders the two extremes by time so that the four points never run backwards.
      const bool highFirst = p->highAt <= p->lowAt;
      const PHOSTRM_PitchPoint high{static_cast<std::uint8_t>(p->highAt * 100 / f),
                                    static_cast<std::uint16_t>(p->highPitch)};
      const PHOSTRM_PitchPoint low{static_cast<std::uint8_t>(p->lowAt * 100 / f),
                                   static_cast<std::uint16_t>(p->lowPitch)};
      points[n++] = highFirst ? high : low;
      points[n++] = highFirst ? low : high;
      points[n++] = {100, static_cast<std::uint16_t>(p->lastPitch)};
    }
    char name[13];
    std::memcpy(name, p->name, sizeof name);
    name[12] = '\0';
    PHOSTRM_PhoRec rec{4, 13, static_cast<std::uint16_t>(clampi(frames * 10, 0, 65535)), name, points, n};
    return PHOSTRM_writePho(&rec, kind, h, size - written);
  };
  for (ZIV_Phoneme* p = t->readAt; p && p != &o->inUse; p = p->next) {
    // Marks due at or before this phoneme's start are written ahead of it.
    if (!ZIV_writeInfo(p->start, false)) {
      t->readAt = p;
      BB_mmClose(h);
      return store(o, written > 0 ? written : ZIV_OUTPUT_FULL);
    }
    const int r = writeToPhoStream(p);
    if (r < 0) {
      t->readAt = p;
      t->held = true;
      BB_mmClose(h);
      return store(o, written == 0 ? ZIV_TOO_SMALL : written);
    }
    written += r;
    // Moved on after each whole record, so stopping at the next one neither loses nor repeats
    // anything.
    t->readAt = p->next;
  }
  t->held = false;
  // Flushes the marks still pending once the phonemes are through.
  const bool ok = ZIV_writeInfo(0, true);
  BB_mmClose(h);
  return store(o, ok || written > 0 ? written : ZIV_OUTPUT_FULL);
}

int ZIV_TTF_getSetting(ZIV_TTF* o, int id, std::int32_t* out) {
  if (!o || !out) return ZIV_BAD_ARGS;
  TTF_Engine* e = o->engine;
  if (!e) return store(o, ZIV_NO_ENGINE);
  switch (id) {
    case 2: {
      // A speed set earlier is reported exactly. Otherwise the engine's pitch is converted back,
      // with 26 giving 30 and 100 giving 250.
      const int p = static_cast<int>(tts_ctrl(e, fpitch, -1));
      *out = o->speed ? o->speed : (p >= 26 ? (p - 26) * 220 / 74 + 30 : 30);
      break;
    }
    case 3: {
      // Expresses setting 4 as a percentage of the database's default rate, or 0 when that default
      // is 0.
      std::int32_t s4 = 0;
      ZIV_TTF_getSetting(o, 4, &s4);
      *out = o->rateDefault ? s4 * 100 / o->rateDefault : 0;
      break;
    }
    // Inverts the time factor onto a scale where 150 is normal: factor 100 gives 150 and factor 50
    // gives 300.
    case 4: *out = clampi(10000 / (o->timeFactor ? o->timeFactor : 1), 10, 931) * 150 / 100; break;
    case 5: *out = static_cast<std::int32_t>(tts_ctrl(e, fdynam, -1)); break;
    case 6: {
      // The lower bound of 1 prevents a division by zero when the database gives no dynamics
      // default.
      const int base = clampi(o->dynamDefault, 1, 100);
      *out = static_cast<std::int32_t>(tts_ctrl(e, fdynam, -1)) * 100 / base;
      break;
    }
    case 21: *out = (e->mode & 0x80) ? 100 : 500; break;
    case 36: *out = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(o->user)); break;
    case 37: *out = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(o->errorData)); break;
    case 38: *out = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(o->indexData)); break;
    case 40: *out = o->languageId; break;
    case 41:
      if (e->mode & 0x08)
        *out = 0;
      else if (e->mode & 0x04)
        *out = 1;
      else if (e->mode & 0x01)
        *out = 2;
      else
        return store(o, ZIV_NO_MODE);
      break;
    default: return store(o, ZIV_UNKNOWN);
  }
  return store(o, 0);
}

namespace {

void setRate(ZIV_TTF* o, long v, bool keepWhenFirstMeets) {
  // Scales 150 to 100 and picks the first table entry not below it. For v = 150 the target is 100,
  // the entry found is 101, and the time factor becomes 10000 / 101 = 99, so reading the setting
  // back can differ slightly.
  const long target = v * 100 / 150;
  int i = 0;
  while (i < 101 && ZIV_TTF_rate(i) < target) ++i;
  // A target of 10 or less meets the first entry at once; when defaults are applied, the time
  // factor then stays as it was.
  if (i == 0 && keepWhenFirstMeets) return;
  // Targets above the table use its last entry, 931, which gives a time factor of 10.
  if (i > 100) i = 100;
  o->timeFactor = 10000 / ZIV_TTF_rate(i);
}

}  // namespace

int ZIV_TTF_setSetting(ZIV_TTF* o, int id, std::intptr_t v) {
  if (!o) return ZIV_BAD_ARGS;
  TTF_Engine* e = o->engine;
  if (!e) return store(o, ZIV_NO_ENGINE);
  // Beyond 32 bits a value means nothing here, and the rate and dynamics products would overflow.
  const long n = static_cast<long>(std::clamp<std::intptr_t>(v, INT32_MIN, INT32_MAX));
  switch (id) {
    case 2: {
      const int s = clampi(v, 30, 250);
      o->speed = s;
      // Maps 30..250 linearly onto 26..100, so 140 gives 8140 / 220 + 26 = 63.
      tts_ctrl(e, fpitch, (s * 74 - 2220) / 220 + 26);
      break;
    }
    case 3: setRate(o, o->rateDefault * n / 100, false); break;
    case 4: setRate(o, n, false); break;
    case 5: tts_ctrl(e, fdynam, clampi(v, 0, 100)); break;
    case 6: {
      const int base = clampi(o->dynamDefault, 0, 100);
      // The value is a percentage of the default: with a default of 80, 50 gives 40. Results are
      // held to 0..100.
      tts_ctrl(e, fdynam, clampi(n < 0 ? 0 : n * base / 100, 0, 100));
      break;
    }
    case 21:
      if (v <= 499)
        e->mode |= 0x80;
      else
        e->mode &= ~0x80;
      break;
    case 36: o->user = reinterpret_cast<void*>(v); break;
    case 37: o->errorData = reinterpret_cast<void*>(v); break;
    case 38:
      o->indexData = reinterpret_cast<void*>(v);
      tts_ctrl(e, fcbptr, reinterpret_cast<std::intptr_t>(o));
      tts_ctrl(e, fulexcb, v);
      break;
    case 41: {
      // Keeps the unrelated mode bits, so that only the bits 1, 4 and 8, which exclude one another
      // here, are replaced.
      const std::int32_t carry = e->mode & (0x02 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100);
      // Value 1 selects bit 4, value 2 bit 1 and anything else bit 8; getSetting 41 translates the
      // bits back to 1, 2 and 0.
      std::int32_t m = v == 1 ? 4 : (v == 2 ? 1 : 8);
      if (v != 1 && v != 2) o->modeFlag = 1;
      e->mode = m | carry;
      break;
    }
    default: return store(o, ZIV_UNKNOWN);
  }
  return store(o, 0);
}

int ZIV_TTF_setDefaultSettings(ZIV_TTF* o) {
  if (!o) return ZIV_BAD_ARGS;
  if (!o->engine) return store(o, ZIV_NO_ENGINE);
  tts_ctrl(o->engine, fpitch, o->pitchDefault);
  tts_ctrl(o->engine, fdynam, o->dynamDefault);
  // Passing true lets a missing or very low default rate leave the current time factor alone.
  setRate(o, o->rateDefault, true);
  return store(o, 0);
}

// Writes a single entry however large n is, and returns that count. Reading the error does not
// clear it.
int ZIV_TTF_getError(ZIV_TTF* o, std::int32_t* out, int n) {
  if (!o || !out || n < 1) return ZIV_BAD_ARGS;
  out[0] = o->lastError;
  return 1;
}

int ZIV_TTF_resetError(ZIV_TTF* o) {
  if (!o) return ZIV_BAD_ARGS;
  o->lastError = 0;
  return 0;
}

}  // namespace speech
