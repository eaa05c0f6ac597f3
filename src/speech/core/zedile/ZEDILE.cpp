/*
 * Turns text into samples through a ring of phoneme and info records: the text analysis writes at
 * one end, and the diphone synthesizer, the unit-selection synthesizer or a plain phoneme-text
 * writer reads at the other. ZEDILE_init builds the parts in memory sized by ZEDILE_alloc, and
 * ZEDILE_readText then alternates between analysing a chunk and reading the synthesizer until the
 * buffer is filled or nothing more sounds. The high byte of mode names the synthesizer in force
 * and the low byte the one asked for; readText moves the request into force just before it
 * analyses. Settings, errors and tags are routed to whichever part they concern.
 */
#include "core/zedile/ZEDILE.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/phostrm/PHOSTRM.h"
#include "core/support/BBANSI.h"
#include "core/support/X_FIFO.h"
#include "nlp/redezi/ZIV_TTF.h"

namespace speech {

namespace {

constexpr std::int16_t kNlpInitVersion = 32;
// Stands in when the init record's unitSelOption is 0; ZEDILE_alloc and ZEDILE_init must both fall
// back to it, or the sizes would describe another configuration.
constexpr std::uint32_t kDefaultUnitSelOption = 0x21800032;
constexpr std::int32_t kStreamFlushRoom = 140;  // at or below: flush before analysing more
// Two bytes each for ";;", the type and the length, which is why followRecords finds a record's
// data at offset 6, and one for the end mark.
constexpr std::int32_t kFlushRecordRoom = 7;    // ";;", type, length and the stream's end mark
constexpr std::int32_t kStreamAnalyseRoom = 128;
constexpr int kNlpStreamFull = -39;     // the NLPE front end's "the stream is full"
constexpr int kRulesOutputFull = -105;  // the rule-based front end's

// Adding one less than the step and clearing the low bits rounds up and leaves multiples alone:
// round4(13) is 16, round4(16) stays 16.
std::uint32_t round4(std::uint32_t n) { return (n + 3) & ~3u; }
std::uint32_t round16(std::uint32_t n) { return (n + 15) & ~15u; }

// Three characters at most are copied over a cleared field, so a shorter name is followed by
// zeros.
void setName(BB_MemRec* r, const char* name) {
  std::memset(r->name, 0, sizeof r->name);
  std::memcpy(r->name, name, std::min<std::size_t>(std::strlen(name), 3));
}

// The high byte of mode is what the reading side obeys now; the low byte is a request. A mode of
// 0x0102 means 1 is in force and 2 takes over at the next analysis in ZEDILE_readText.
std::uint16_t inForce(const ZEDILE* z) { return static_cast<std::uint16_t>(z->mode >> 8); }
bool unitSelInForce(const ZEDILE* z) { return (inForce(z) & ZEDILE_UNITSEL) != 0; }
bool phonemesInForce(const ZEDILE* z) { return (inForce(z) & ZEDILE_PHONEMES) != 0; }

// The diphone side's third argument is dropped: the user's callback gets position 0 and no data,
// and its answer is ignored.
void mbreAdapter(int event, int value, int, void* user) {
  auto* z = static_cast<ZEDILE*>(user);
  if (z && z->userCallback) z->userCallback(event, value, 0, z->userContext, nullptr);
}

// Unlike mbreAdapter this hands on the position and the data, and gives the user's answer back to
// the synthesizer; without a user callback the answer is 0.
int selAdapter(int event, int value, std::int32_t position, void* user, const void* data) {
  auto* z = static_cast<ZEDILE*>(user);
  return z && z->userCallback ? z->userCallback(event, value, position, z->userContext, data) : 0;
}

// Used both for sizing in ZEDILE_alloc and for starting in ZEDILE_MBREinit, so that the memory
// asked for fits the options the synthesizer is started with.
MBRE_InitRec mbreRequest(const ZEDILE_InitRec* init) {
  return MBRE_InitRec{16, static_cast<std::uint16_t>(init->diphoneOption == 10 ? 0 : 216), init->synthList, nullptr, 0};
}

// The texts the core is given carry tags and marks between backslashes: the rule front end must read them
// as control sequences, never speak them.
const ZIV_TTF_Options kRuleFrontOptions{0, {0, 1}};

// Shared by ZEDILE_alloc and ZEDILE_init for the same reason as mbreRequest. The options pointer
// refers to a constant with static lifetime, so it outlives the returned record; the cast is there
// because the record's field is not const.
BBNLP_InitRecord nlpRequest(const ZEDILE_InitRec* init) {
  void* engineInit = init->nlpType == 1 ? const_cast<ZIV_TTF_Options*>(&kRuleFrontOptions) : nullptr;
  return BBNLP_InitRecord{kNlpInitVersion, static_cast<std::uint16_t>(init->nlpType), init->nlpList, engineInit};
}

// An nlpType of -1 turns the text analysis off even when a database list is given. Sizing and
// starting both ask here, so they cannot disagree.
bool wantsNlp(const ZEDILE_InitRec* init) { return init->nlpList && init->nlpType != -1; }

// The text analysis' own error code (its engine's word), 0 when none.
std::int32_t nlpCode(ZEDILE* z) {
  if (!z->nlp) return 0;
  std::int32_t errors[2] = {0, 0};
  BBNLP_getError(z->nlp, errors, 2);
  return errors[1];
}

int writeFlush(ZEDILE* z) {
  PHOSTRM_InfoRec flush{0, 0, PHOSTRM_INFO_FLUSH, nullptr};
  return PHOSTRM_writeInfo(&flush, PHOSTRM_BINARY, z->writer, 0);
}

// A name that begins with an underscore counts as silence whatever follows it; the database's own
// silence name is compared in full, and just when there is a diphone synthesizer to ask.
bool silentPhoneme(ZEDILE* z, const char* name) {
  const char* silence = z->mbre ? MBRE_getSilence(z->mbre) : nullptr;
  return name[0] == '_' || (silence && BBANSI_strcmp(name, silence) == 0);
}

// The text analysis' word marks count from the start of their chunk (from 1); in the stream they count
// from the first character the core took since it was reset, and the token each begins is kept with its
// length until the synthesizer reports the mark.
void rebaseMark(ZEDILE* z, std::uint8_t* data) {
  const int mark = data[0] | (data[1] << 8);
  // Marks count from 1, hence the -1: with a chunk that began at character 20, mark 5 becomes 24.
  // The new id is written back over the two data bytes, low byte first.
  const auto id = static_cast<std::uint16_t>((z->chunkBase + mark - 1) & ZEDILE_MARK_MASK);
  data[0] = static_cast<std::uint8_t>(id & 0xFF);
  data[1] = static_cast<std::uint8_t>(id >> 8);
  // A mark repeated directly after itself keeps its one span; its bytes in the record have been
  // rewritten by now, which has to happen either way.
  if (z->spanCount > 0 && z->spans[(z->spanHead + z->spanCount - 1) % ZEDILE_MAX_SPANS].mark == id) return;
  const int length = BBNLP_markedLength(z->nlp, z->textObj, mark);
  // When the list is full the oldest span gives way, and ZEDILE_markedLength can no longer answer
  // for it.
  if (z->spanCount == ZEDILE_MAX_SPANS) {
    z->spanHead = static_cast<std::uint16_t>((z->spanHead + 1) % ZEDILE_MAX_SPANS);
    --z->spanCount;
  }
  // A missing or negative length is stored as 0, which ZEDILE_markedLength turns into -1.
  z->spans[(z->spanHead + z->spanCount) % ZEDILE_MAX_SPANS] = {id, static_cast<std::uint16_t>(length > 0 ? length : 0)};
  ++z->spanCount;
}

// Follows the records about to go into the stream: whether it ends in a silence (closeText), how many
// phonemes sound, and the word marks (rebaseMark).
void followRecords(ZEDILE* z, std::uint8_t* records, std::int32_t size) {
  // The records are read through a handle of their own over the buffer, so the stream's reader
  // does not move. rebaseMark changes the bytes in place, which is why this must run before
  // readAnalysed copies them into the ring.
  BB_MmIdTag desc{records, {}, size, static_cast<std::uint16_t>(BB_MM_MEMORY | BB_MM_READ)};
  BB_MmHndlTag* in = BB_mmOpen(&desc, 1);
  if (!in) return;
  char name[64];
  PHOSTRM_PitchPoint point[1];
  for (;;) {
    PHOSTRM_PhoRec pho{1, sizeof name, 0, name, point, 0};
    std::int32_t consumed = 0;
    // The start of the record is noted before anything is read from it, because the mark's data is
    // addressed from there and not from where the reading stops.
    const std::int32_t at = BB_mmTell(in);
    const int r = PHOSTRM_readPho(&pho, PHOSTRM_BINARY, in, &consumed);
    if (r == 0 || r == 1) {
      const bool silent = silentPhoneme(z, name);
      // The flag serves closeText, which acts for the diphone synthesizer alone, so without one it
      // keeps its value.
      if (z->mbre) z->streamEndsSilent = silent;
      if (!silent) ++z->phonemesSounded;
      continue;
    }
    std::uint8_t data[2];
    PHOSTRM_InfoRec info{sizeof data, 0, 0, data};
    // Whatever is neither a phoneme nor a readable info record ends the scan, the end of the
    // buffer included.
    if (r != PHOSTRM_INFO_NEXT || PHOSTRM_readInfo(&info, PHOSTRM_BINARY, in, &consumed) != 0) break;
    // ";;", the type and the length come before the data.
    if (z->nlpType == 0 && info.type == PHOSTRM_INFO_MARK && info.length == 2) rebaseMark(z, records + at + 6);
  }
  BB_mmClose(in);
}

// The records the analysis holds, written into the stream within its free room less the room of a flush
// record: phonemes whose pitch lies ahead wait for a later point or a flush, so a stream filled to its
// last byte with them could take neither, and neither side could move again. The records go through a
// buffer of that size and are copied into the ring.
int readAnalysed(ZEDILE* z, int kind) {
  std::uint8_t buffer[ZEDILE_RING_SIZE];
  // With 200 bytes free the analysis may fill 200 - 1 - 7 = 192. With 8 or fewer free nothing is
  // asked of it and the records stay where they are until the synthesizer has made room.
  const std::int32_t room = std::min<std::int32_t>(BB_mmGetFreeSpace(z->writer) - 1 - kFlushRecordRoom, sizeof buffer);
  if (room <= 0) return 0;
  const int r = BBNLP_readTextProcessingObj(z->nlp, z->textObj, kind, buffer, room);
  if (r > 0) followRecords(z, buffer, r);
  // A negative r skips the loop and is returned as it is, so the caller sees the analysis' own
  // code.
  for (int i = 0; i < r; ++i) {
    if (BB_mmWriteU8(z->writer, buffer[i]) != 1) return ZEDILE_ERR_NLP;
  }
  return r;
}

// A diphone runs from the middle of one phoneme to the middle of the next, so the last phoneme of a text
// sounds only once a silence follows it, as the pause of a closing punctuation mark does. A text whose
// records end in any other phoneme gets a silence of no length after them, and a flush, so that the
// synthesizer need not wait for pitch ahead of it; the silence and the flush go in together or not yet.
void closeText(ZEDILE* z) {
  // ZEDILE_SFinit starts the flag as true, so a stream that has had no phoneme gets no closing
  // silence. The other two synthesizer kinds are left out because the rule about half phonemes
  // concerns diphones.
  if (z->streamEndsSilent || !z->mbre || unitSelInForce(z) || phonemesInForce(z)) return;
  const char* silence = MBRE_getSilence(z->mbre);
  if (!silence || !*silence) return;
  char name[64];
  BBANSI_strncpy(name, silence, sizeof name - 1);
  name[sizeof name - 1] = 0;
  PHOSTRM_PitchPoint none[1];
  const PHOSTRM_PhoRec rec{1, sizeof name, 0, name, none, 0};
  // The name, its end, the duration and the count of pitch points, then the flush and the stream's end.
  const auto needed = static_cast<std::int32_t>(BBANSI_strlen(name)) + 4 + kFlushRecordRoom;
  // A one-character silence name needs 1 + 4 + 7 = 12 bytes, so 13 must be free. With less,
  // nothing is written and streamEndsSilent stays false, so the next call that finds no text left
  // tries again.
  if (BB_mmGetFreeSpace(z->writer) - 1 < needed) return;
  if (PHOSTRM_writePho(&rec, PHOSTRM_BINARY, z->writer, 0) < 0) return;
  writeFlush(z);
  // Set by hand because this record goes straight to the writer and does not pass through
  // followRecords.
  z->streamEndsSilent = true;
}

// Analyses more text into the stream (mode 5): the records already analysed first, then, once none are
// pending and the stream has room, the next chunk of text. 0 or a negative text-analysis code.
int ZEDILE_textToPhoStr(ZEDILE* z, const char* text, std::int32_t* consumed) {
  *consumed = 0;
  // Without a text analysis nothing is taken and nothing fails; the synthesizer is then left with
  // what the stream already holds.
  if (!z->nlp || !z->textObj) return 0;
  const int kind = (unitSelInForce(z) || phonemesInForce(z)) ? 9 : 5;
  if (BB_mmGetFreeSpace(z->writer) <= kStreamFlushRoom) {
    writeFlush(z);
    // Not a failure but a signal: ZEDILE_readText sees it after an empty read and goes round again
    // instead of returning to its caller. The text is untouched, as consumed is still 0.
    z->error = ZEDILE_FLUSHED;
    return 0;
  }
  int r = readAnalysed(z, kind);
  if (r < 0) return r;
  // Nothing held and no text left: the stream's end is the text's.
  if (r == 0 && (!text || !*text)) closeText(z);
  if (r == 0 && text && *text && BB_mmGetFreeSpace(z->writer) > kStreamAnalyseRoom) {
    std::int32_t taken = 0;
    // The base changes once the previous chunk's records are all out (r is 0), so its marks cannot
    // be numbered from the new base. It must be set before the readAnalysed below, whose marks
    // rebaseMark counts from it.
    z->chunkBase = z->consumed;
    const int c = BBNLP_textProcessing(z->nlp, z->textObj, text, &taken);
    if (c < 0) return c;
    *consumed = c;
    r = readAnalysed(z, kind);
    if (r < 0) return r;
  }
  return 0;
}

// One read from the synthesizer in force; the samples in *n.
int readSynth(ZEDILE* z, std::int16_t* out, std::int32_t room, std::int32_t* n) {
  *n = 0;
  // Phoneme output outranks unit selection when both bits are set. A positive result is a count of
  // stream bytes and is turned into 0 here; n then holds characters of text, not samples.
  if (phonemesInForce(z)) {
    const int r = ZEDILE_NONE_readEx(z, out, room, n);
    return r < 0 ? r : 0;
  }
  if (unitSelInForce(z)) {
    if (!z->bbsel) return ZEDILE_ERR_NULL;
    const std::int32_t r = BBSEL_readEx(z->bbsel, z->reader, out, room, n, 0);
    if (r < 0) {
      // The synthesizer's own code is kept for ZEDILE_getError, since the value returned says no
      // more than which synthesizer failed.
      z->synthError = r;
      return ZEDILE_ERR_UNITSEL;
    }
    return 0;
  }
  if (!z->mbre) return ZEDILE_ERR_NULL;
  const std::int32_t r = MBRE_readEx(z->mbre, z->reader, out, room, n, 0);
  if (r < 0) {
    // Here, unlike for unit selection, the synthesizer's code is also what the caller gets back.
    z->synthError = r;
    return r;
  }
  return 0;
}

void scale(ZEDILE* z, std::int16_t* samples, std::int32_t n) {
  // With phonemes in force the buffer holds text, which scaling would garble.
  if (!phonemesInForce(z)) BB_volumeControl(samples, n, z->volumeStep);
}

int nlpGet(ZEDILE* z, int id, std::intptr_t* value) {
  if (!z->nlp) return ZEDILE_ERR_NULL;
  // A missing analysis and a refused id or value give different codes: ZEDILE_ERR_NULL and
  // ZEDILE_ERR_ARGUMENT.
  return BBNLP_getSetting(z->nlp, id, value) < 0 ? ZEDILE_ERR_ARGUMENT : 0;
}

int nlpSet(ZEDILE* z, int id, std::intptr_t value) {
  if (!z->nlp) return ZEDILE_ERR_NULL;
  return BBNLP_setSetting(z->nlp, id, value) < 0 ? ZEDILE_ERR_ARGUMENT : 0;
}

int selGet(ZEDILE* z, int id, std::intptr_t* value) {
  if (!z->bbsel) return ZEDILE_ERR_NO_UNITSEL;
  std::int32_t v = 0;
  if (BBSEL_getSetting(z->bbsel, id, &v) < 0) {
    // Cleared so that a refused setting does not turn up later in ZEDILE_getError as a failure of
    // the synthesizer.
    BBSEL_resetError(z->bbsel);
    return ZEDILE_ERR_ARGUMENT;
  }
  *value = v;
  return 0;
}

int selSet(ZEDILE* z, int id, std::intptr_t value) {
  if (!z->bbsel) return ZEDILE_ERR_NO_UNITSEL;
  if (BBSEL_setSetting(z->bbsel, id, static_cast<std::int32_t>(value)) < 0) {
    BBSEL_resetError(z->bbsel);
    return ZEDILE_ERR_ARGUMENT;
  }
  return 0;
}

int mbreGet(ZEDILE* z, int (*get)(MBRE_Obj*), std::intptr_t* value) {
  if (!z->mbre) return ZEDILE_ERR_NO_DIPHONE;
  const int v = get(z->mbre);
  // Values and errors share the return value, so a negative one is taken as an error and value is
  // left unset.
  if (v < 0) return ZEDILE_ERR_ARGUMENT;
  *value = v;
  return 0;
}

int mbreSet(ZEDILE* z, int (*set)(MBRE_Obj*, int), std::intptr_t value) {
  if (!z->mbre) return ZEDILE_ERR_NO_DIPHONE;
  return set(z->mbre, static_cast<int>(value)) < 0 ? ZEDILE_ERR_ARGUMENT : 0;
}

// The three blocks a Zedile object lives in, sized by ZEDILE_alloc and taken with malloc.
bool takeBlocks(BB_MemRec* records, int count) {
  for (int i = 0; i < count; ++i) {
    records[i].base = nullptr;
    // Empty records and those marked 0xFF get no memory and keep a null base, which the clean-up
    // below and freeBlocks can pass over.
    if (records[i].size == 0 || records[i].attr[1] == 0xFF) continue;
    records[i].base = std::calloc(1, records[i].size);
    if (!records[i].base) {
      // All or nothing: the blocks taken before the failure are released here, so the caller has
      // just its table to free.
      for (int j = 0; j < i; ++j) std::free(records[j].attr[1] == 0xFF ? nullptr : records[j].base);
      return false;
    }
  }
  return true;
}

void freeBlocks(BB_MemRec* records, int count) {
  for (int i = 0; i < count; ++i) {
    if (records[i].attr[1] != 0xFF) std::free(records[i].base);
  }
}

}  // namespace

// Records 0 to 2 belong to this layer and unit selection fills from 3 on, so its count is added to
// 4. The init record is not looked at: the answer is the same for any configuration.
int ZEDILE_numAlloc(ZEDILE_InitRec*) { return std::max({4, MBRE_numAlloc(), BBSEL_numAlloc() + 4, BBNLP_numalloc()}); }

int ZEDILE_alloc(ZEDILE_InitRec* init, BB_MemRec* records) {
  if (!init || !records) return ZEDILE_ERR_NULL;
  const int n = ZEDILE_numAlloc(init);
  // Clears as many records as ZEDILE_numAlloc says, so the caller's table must be at least that
  // long.
  std::memset(records, 0, sizeof(BB_MemRec) * static_cast<std::size_t>(n));
  // The places are fixed and ZEDILE_init relies on them: 0 is the object, 1 the diphone
  // synthesizer, 2 the text analysis, 3 onwards the unit-selection sizes.
  records[0].size = sizeof(ZEDILE);
  records[0].attr[2] = 1;
  setName(&records[0], "BAB");
  setName(&records[1], "MBR");
  setName(&records[2], "NLP");
  // Without an "MBR" database record 1 keeps size 0 and gets no memory; ZEDILE_MBREinit then
  // answers 1 before it would need any.
  if ((init->synthBits & ZEDILE_DIPHONE) && BB_dbLsFind(init->synthList, "MBR")) {
    MBRE_InitRec request = mbreRequest(init);
    BB_MemRec table[MBRE_NUM_BLOCKS] = {};
    if (MBRE_alloc(&request, table) == MBRE_NUM_BLOCKS) {
      // ZEDILE_MBREinit carves the blocks out of this one record, so 128 bytes in all and 16 a
      // block are added as margin: a block of 50 bytes counts 52 + 16 = 68.
      std::uint32_t total = 128;
      for (const BB_MemRec& r : table) {
        if (r.size) total += round4(r.size) + 16;
      }
      records[1].size = total;
      records[1].attr[2] = 1;
    }
  }
  if (wantsNlp(init)) {
    const BBNLP_InitRecord request = nlpRequest(init);
    BB_MemRec blocks[BBNLP_BLOCKS] = {};
    if (BBNLP_alloc(&request, blocks) == 0) {
      // The first 16 bytes cover what ZEDILE_init loses when it moves the start up to a multiple
      // of 16, at most 15. A block of 100 bytes then counts 112 + 16 = 128.
      std::uint32_t total = 16;
      for (const BB_MemRec& r : blocks) total += round16(r.size) + 16;
      records[2].size = total;
      records[2].attr[2] = 1;
    }
  }
  if (init->synthBits & ZEDILE_UNITSEL) {
    BBSEL_InitRec request{
        24, init->synthList, {init->unitSelOption ? init->unitSelOption : kDefaultUnitSelOption, 0}, 0, 0};
    BBSEL_alloc(&request, records + 3);
    // The unit-selection synthesizer takes its memory itself: these only say how much.
    for (int i = 3; i < n; ++i) records[i].attr[1] = 0xFF;
  }
  return n;
}

ZEDILE* ZEDILE_initEx(ZEDILE_InitRec* init) {
  if (!init) return nullptr;
  const int n = ZEDILE_numAlloc(init);
  auto* records = static_cast<BB_MemRec*>(std::calloc(static_cast<std::size_t>(n), sizeof(BB_MemRec)));
  if (!records) {
    init->error = ZEDILE_ERR_NO_MEMORY;
    return nullptr;
  }
  ZEDILE_alloc(init, records);
  if (!takeBlocks(records, n)) {
    std::free(records);
    init->error = ZEDILE_ERR_NO_MEMORY;
    return nullptr;
  }
  ZEDILE* z = ZEDILE_init(records, init);
  if (z) {
    // ZEDILE_init saw a caller's table and recorded the blocks as not its own; from here on
    // ZEDILE_free has to release them.
    z->ownsBlocks = true;
  } else {
    // A failing ZEDILE_init leaves blocks from a given table alone, so this is their one release.
    freeBlocks(records, n);
  }
  // The table can go in either case: the object has copied the three bases and sizes it needs.
  std::free(records);
  return z;
}

int ZEDILE_MBREinit(ZEDILE* z, BB_MemRec* record, ZEDILE_InitRec* init) {
  if (!z || !init) return ZEDILE_ERR_NULL;
  // A missing database is not an error: the positive answer lets ZEDILE_init go on without a
  // diphone synthesizer.
  if (!BB_dbLsFind(init->synthList, "MBR")) return 1;
  MBRE_InitRec request = mbreRequest(init);
  // The sizes are asked for again because the table in the object, and not the one ZEDILE_alloc
  // used, is what MBRE_init and later MBRE_free are given.
  if (MBRE_alloc(&request, z->mbreTable) != MBRE_NUM_BLOCKS) {
    init->mbrError = request.error;
    return ZEDILE_ERR_DIPHONE;
  }
  if (!record || !record->base || record->size == 0) return ZEDILE_ERR_NO_MEMORY;
  // The arena lies inside record 1, so the blocks taken from it are not freed one by one; they go
  // when that record does.
  X_FIFO_Desc desc{record->size, 0, record->base};
  X_FIFO* arena = createFIFO(&desc);
  if (!arena) return ZEDILE_ERR_NO_MEMORY;
  for (BB_MemRec& r : z->mbreTable) {
    if (r.size == 0) continue;
    r.base = X_FIFO_malloc(arena, round4(r.size));
    if (!r.base) return ZEDILE_ERR_NO_MEMORY;
  }
  MBRE_Obj* mbre = MBRE_init(z->mbreTable, init->synthList, &request);
  if (!mbre) {
    init->mbrError = request.error;
    return ZEDILE_ERR_DIPHONE;
  }
  const int warning = MBRE_lastError(mbre);
  if (warning < 0) {
    // A synthesizer that failed to read its database is not kept: reading with it would fail anyway.
    init->mbrError = warning;
    MBRE_free(mbre, z->mbreTable);
    return ZEDILE_ERR_DIPHONE;
  }
  // Stored only now, because on the path above the synthesizer has already been freed and the
  // ZEDILE_free that follows in ZEDILE_init must not free it again.
  z->mbre = mbre;
  // A positive code is a warning: the synthesizer stays in use, and the caller learns of it
  // through mbrError.
  if (warning > 0) {
    init->mbrError = warning;
    return ZEDILE_WARN_DIPHONE;
  }
  return 0;
}

int ZEDILE_SFinit(ZEDILE* z) {
  if (!z) return ZEDILE_ERR_NULL;
  // Also serves ZEDILE_reset, so handles from an earlier start are closed first. Records not yet
  // read are lost.
  if (z->reader) BB_mmClose(z->reader);
  if (z->writer) BB_mmClose(z->writer);
  z->reader = z->writer = nullptr;
  std::memset(z->ring, 0, sizeof z->ring);
  z->writerDesc = BB_MmIdTag{z->ring, {}, ZEDILE_RING_SIZE, BB_MM_RING};
  z->readerDesc = BB_MmIdTag{z->ring, {}, ZEDILE_RING_SIZE, BB_MM_RING};
  // An empty stream has no open phoneme for closeText to finish.
  z->streamEndsSilent = true;
  z->writer = BB_mmOpen(&z->writerDesc, 2);
  z->reader = z->writer ? BB_mmOpen(&z->readerDesc, 1) : nullptr;
  return z->writer && z->reader ? 0 : ZEDILE_ERR_NO_MEMORY;
}

ZEDILE* ZEDILE_init(BB_MemRec* records, ZEDILE_InitRec* init) {
  if (!init) return nullptr;
  init->error = init->nlpError = init->mbrError = init->selError = 0;
  if (init->size != ZEDILE_INIT_SIZE) {
    init->error = ZEDILE_ERR_RECORD_SIZE;
    return nullptr;
  }
  // The result of ZEDILE_numAlloc must fit these 16 entries, since ZEDILE_alloc clears and fills
  // that many.
  BB_MemRec own[16] = {};
  bool owns = false;
  if (!records) {
    const int n = ZEDILE_numAlloc(init);
    ZEDILE_alloc(init, own);
    if (!takeBlocks(own, n)) {
      init->error = ZEDILE_ERR_NO_MEMORY;
      return nullptr;
    }
    records = own;
    owns = true;
  }
  if (!records[0].base || records[0].size < sizeof(ZEDILE)) {
    init->error = ZEDILE_ERR_NO_MEMORY;
    if (owns) freeBlocks(own, ZEDILE_numAlloc(init));
    return nullptr;
  }
  auto* z = static_cast<ZEDILE*>(records[0].base);
  // The object comes into being by clearing raw memory, with no constructor, and ZEDILE_free runs
  // no destructor. Its members must therefore be types that can start as zero bytes and own
  // nothing that needs destroying.
  std::memset(static_cast<void*>(z), 0, sizeof *z);
  // Copied so that the caller's table, or own, need not outlive this call.
  for (int i = 0; i < 3; ++i) {
    z->blocks[i] = records[i].base;
    z->blockSizes[i] = records[i].size;
  }
  z->ownsBlocks = owns;
  z->nlpType = init->nlpType;
  z->userCallback = init->userCallback;
  z->userContext = init->userContext;
  z->tagRecord.zedile = z;

  // Every failure from here on goes through this: ZEDILE_free takes down what has been started so
  // far, the rest still being null, and releases the blocks if they were taken here.
  auto fail = [&](int error) -> ZEDILE* {
    init->error = error;
    ZEDILE_free(z, nullptr);
    return nullptr;
  };
  if (init->synthBits & ZEDILE_DIPHONE) {
    const int r = ZEDILE_MBREinit(z, &records[1], init);
    // The warning code is let through whatever its sign, and so is the 1 for a missing database;
    // in that last case mbre is null and gets no callback.
    if (r < 0 && r != ZEDILE_WARN_DIPHONE) return fail(r);
    if (z->mbre) MBRE_setCallBack(z->mbre, mbreAdapter, z);
  }
  if (init->synthBits & ZEDILE_UNITSEL) {
    BBSEL_InitRec request{
        24, init->synthList, {init->unitSelOption ? init->unitSelOption : kDefaultUnitSelOption, 0}, 0, 0};
    z->bbsel = BBSEL_init(nullptr, &request);
    if (!z->bbsel) {
      init->selError = request.error;
      return fail(ZEDILE_ERR_UNITSEL_START);
    }
    BBSEL_setCallBack(z->bbsel, selAdapter, z);
  }
  if (wantsNlp(init)) {
    const BBNLP_InitRecord request = nlpRequest(init);
    // As with the diphone table, the sizes are asked for again into the object, because BBNLP_free
    // needs them later.
    if (BBNLP_alloc(&request, z->nlpBlocks) != 0 || !records[2].base) return fail(ZEDILE_ERR_NO_MEMORY);
    auto* at = static_cast<std::uint8_t*>(records[2].base);
    const std::uint8_t* end = at + records[2].size;
    // An address 6 past a multiple of 16 moves up by 10; one already on a multiple moves by (16 -
    // 0) % 16 = 0.
    at += (16 - reinterpret_cast<std::uintptr_t>(at) % 16) % 16;
    for (BB_MemRec& b : z->nlpBlocks) {
      b.base = nullptr;
      if (b.size == 0) continue;
      // Checked before the block is handed out, so a record smaller than ZEDILE_alloc asked for
      // fails here and not in the analysis.
      if (at + b.size > end) return fail(ZEDILE_ERR_NO_MEMORY);
      b.base = at;
      at += round16(b.size);
    }
    int error = 0;
    z->nlp = BBNLP_init(&request, z->nlpBlocks, &error);
    if (!z->nlp) {
      init->nlpError = error;
      return fail(ZEDILE_ERR_NLP);
    }
    z->textObj = BBNLP_initTextProcessingObj(z->nlp, nullptr, &error);
    if (!z->textObj) {
      init->nlpError = error;
      return fail(ZEDILE_ERR_NLP);
    }
  }
  ZEDILE_setDefaultParams(z);
  if (ZEDILE_SFinit(z) != 0) return fail(ZEDILE_ERR_NO_MEMORY);
  std::uint16_t bits = ZEDILE_DIPHONE;
  if (init->nlpType == 1) {
    // With nlpType 1 the diphone synthesizer is preferred and unit selection is chosen just when
    // it is the sole one; with other types unit selection wins whenever it exists.
    bits = z->mbre || !z->bbsel ? ZEDILE_DIPHONE : ZEDILE_UNITSEL;
  } else if (z->bbsel) {
    bits = ZEDILE_UNITSEL;
  }
  // Both bytes are set, so the choice is in force from the first read and not just requested.
  z->mode = static_cast<std::uint16_t>(bits | (bits << 8));
  if (z->nlp) {
    BBNLP_setSetting(z->nlp, 45, reinterpret_cast<std::intptr_t>(&ZEDILEdefaultTagCallBack));
    // The analysis is given the address of a member, so the object must stay where it is in
    // memory.
    BBNLP_setSetting(z->nlp, 46, reinterpret_cast<std::intptr_t>(&z->tagRecord));
  }
  return z;
}

int ZEDILE_setDefaultParams(ZEDILE* z) {
  if (!z) return ZEDILE_ERR_NULL;
  if (z->nlp) {
    BBNLP_setDefaultSettings(z->nlp);
    if (z->mbre) {
      const int pitch = MBRE_getDefaultPitch(z->mbre);
      const int speed = MBRE_getDefaultSpeed(z->mbre);
      // The voice's own pitch and speed replace the analysis' defaults, so this has to follow
      // BBNLP_setDefaultSettings; a value of 0 or below leaves the default.
      if (pitch > 0) BBNLP_setSetting(z->nlp, 2, pitch);
      if (speed > 0) BBNLP_setSetting(z->nlp, 3, speed);
    }
  }
  if (z->mbre) {
    MBRE_setVolumeRatio(z->mbre, 100);
    MBRE_setPitchRatio(z->mbre, 100);
    MBRE_setTimeRatio(z->mbre, 100);
    MBRE_setSmoothing(z->mbre, 1);
  }
  if (z->bbsel) BBSEL_setDefaultSettings(z->bbsel);
  z->volumeStep = 0;
  return 0;
}

// Returns how many characters were taken, and the caller goes on from there with the next call; a
// negative value is an error. A null text means no more is coming and drains the stream.
int ZEDILE_readText(ZEDILE* z, const char* text, std::int16_t* samples, std::int32_t room, std::int32_t* written) {
  if (!z || !samples || !written) return ZEDILE_ERR_NULL;
  if (room < ZEDILE_MIN_ROOM) return ZEDILE_ERR_ARGUMENT;
  z->error = 0;
  *written = 0;
  if (!text) {
    // The flush lets phonemes that wait for a later pitch point sound. The mode is not switched on
    // this path, so the rest comes from the synthesizer already in force.
    writeFlush(z);
    std::int32_t n = 0;
    const int r = readSynth(z, samples, room, &n);
    if (r < 0) return r;
    scale(z, samples, n);
    *written += n;
    return 0;
  }
  std::int32_t n = 0;
  // What the stream holds is read before mode can change below, so records analysed for one
  // synthesizer get a read by that one first.
  int r = readSynth(z, samples, room, &n);
  if (r < 0) return r;
  scale(z, samples, n);
  *written = n;
  // Unit selection and phoneme output write from the start of the buffer and return as soon as
  // they have given something; diphone samples are appended until less than ZEDILE_MIN_ROOM is
  // left.
  const bool wholeBuffer = unitSelInForce(z) || phonemesInForce(z);
  if (wholeBuffer && n > 0) return 0;
  std::int32_t consumed = 0;
  std::int32_t flushedAt = -1;
  while (room - (wholeBuffer ? 0 : *written) >= ZEDILE_MIN_ROOM) {
    // The request comes into force: 0x0102 becomes 0x0202. It has to precede the analysis, which
    // chooses the kind of records by the mode in force.
    z->mode = static_cast<std::uint16_t>((z->mode & 0xFF) | ((z->mode & 0xFF) << 8));
    std::int32_t taken = 0;
    const int a = ZEDILE_textToPhoStr(z, text + consumed, &taken);
    if (a < 0) {
      const std::int32_t code = nlpCode(z);
      // A full stream is no error: the records wait in the analysis, and the read below makes room
      // for them.
      if ((code != kNlpStreamFull && code != kRulesOutputFull) || z->error != 0) {
        z->nlpError = nlpCode(z);
        return ZEDILE_ERR_NLP;
      }
      BBNLP_resetError(z->nlp, nullptr, 0);
    }
    consumed += taken;
    // Added after the analysis, which takes the chunk's base from it, so the chunk is numbered
    // from its own first character. The count wraps at 65536.
    z->consumed = static_cast<std::uint16_t>(z->consumed + taken);
    std::int16_t* at = wholeBuffer ? samples : samples + *written;
    const std::int32_t left = wholeBuffer ? room : room - *written;
    r = readSynth(z, at, left, &n);
    if (r < 0) return r;
    scale(z, at, n);
    *written = wholeBuffer ? n : *written + n;
    if (wholeBuffer && n > 0) break;
    if (n == 0) {
      if (z->error == ZEDILE_FLUSHED) {
        z->error = 0;
        // A full stream flushed twice that the synthesizer takes nothing from stays full: an error, not
        // a wait.
        const std::int32_t at = BB_mmTell(z->reader);
        if (at == flushedAt) return unitSelInForce(z) ? ZEDILE_ERR_UNITSEL : ZEDILE_ERR_DIPHONE;
        flushedAt = at;
        // The flush may have released waiting phonemes, so another round is tried although nothing
        // has sounded.
        continue;
      }
      // Text was taken but nothing sounded yet: the caller comes back for more.
      break;
    }
  }
  return consumed;
}

// Looks from the oldest span on and drops those it passes. With 3, 7 and 12 held, asking for 7
// drops 3 and keeps 7, so 7 can be asked again; asking for 3 after that empties the list and gives
// -1. Marks must therefore be asked for in stream order.
std::int32_t ZEDILE_markedLength(ZEDILE* z, int mark) {
  if (!z) return -1;
  // Marks come back in the order they went in: the ones before this mark will not be asked about again.
  while (z->spanCount > 0) {
    const ZEDILE_WordSpan& span = z->spans[z->spanHead];
    if (span.mark == mark) return span.length > 0 ? span.length : -1;
    z->spanHead = static_cast<std::uint16_t>((z->spanHead + 1) % ZEDILE_MAX_SPANS);
    --z->spanCount;
  }
  return -1;
}

std::int32_t ZEDILE_phonemesSounded(const ZEDILE* z) { return z ? z->phonemesSounded : 0; }

// Takes the place of a synthesizer: the stream's records are written as text into the sample
// buffer. The result is the number of stream bytes consumed, while written counts characters.
int ZEDILE_NONE_readEx(ZEDILE* z, std::int16_t* buffer, std::int32_t room, std::int32_t* written) {
  if (!z || !buffer || !written) return ZEDILE_ERR_NULL;
  // Room is given in 16-bit samples, so at least 256 of them are needed.
  const std::int32_t bytes = room * 2;
  if (bytes < 512) return ZEDILE_ERR_ARGUMENT;
  *written = 0;
  auto* out = reinterpret_cast<std::uint8_t*>(buffer);
  std::memset(out, 0, static_cast<std::size_t>(bytes));
  // The handle ends one byte before the buffer does, and the buffer was cleared, so the text ends
  // in a zero even when it fills all the room.
  BB_MmIdTag desc{out, {}, bytes - 1, BB_MM_MEMORY | BB_MM_WRITE | BB_MM_BOUNDED};
  BB_MmHndlTag* o = BB_mmOpen(&desc, 2);
  if (!o) return ZEDILE_ERR_PHONEMES_ONLY;
  std::int32_t consumedTotal = 0;
  int result = 0;
  char name[64];
  PHOSTRM_PitchPoint points[16];
  std::uint8_t data[320];
  char text[330];
  for (;;) {
    // Noted so that a record whose text does not fit can be given back whole.
    const std::int32_t before = BB_mmTell(z->reader);
    PHOSTRM_PhoRec pho{16, sizeof name, 0, name, points, 0};
    std::int32_t consumed = 0;
    int r = PHOSTRM_readPho(&pho, PHOSTRM_BINARY, z->reader, &consumed);
    int w = 0;
    bool mark = false;
    std::uint16_t markId = 0;
    if (r == 0 || r == 1) {
      w = PHOSTRM_writePho(&pho, PHOSTRM_TEXT, o, 0);
    } else if (r == PHOSTRM_INFO_NEXT) {
      PHOSTRM_InfoRec info{sizeof data, 0, 0, data};
      r = PHOSTRM_readInfo(&info, PHOSTRM_BINARY, z->reader, &consumed);
      if (r != 0) break;
      // The limit is one below the array's size to leave a byte for the newline. A negative t
      // means no text for this record: w stays 0 and the record is passed over as consumed.
      const int t = PHOSTRM_infoToText(&info, text, sizeof text - 1);
      if (t >= 0) {
        std::strcat(text, "\n");
        // A partly written line counts as no room, so the record is put back below and comes again
        // in the next call.
        w = BB_mmWriteZString(o, text) == t + 1 ? t + 1 : PHOSTRM_NO_ROOM;
      }
      if (info.type == PHOSTRM_INFO_MARK && info.length >= 2) {
        mark = true;
        markId = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
      }
    } else if (r == PHOSTRM_END) {
      break;
    } else {
      result = ZEDILE_ERR_PHONEMES_ONLY;
      BB_mmSeekSet(z->reader, before);
      break;
    }
    if (w < 0) {
      // The output is full: the record waits for the next call.
      BB_mmSeekSet(z->reader, before);
      break;
    }
    consumedTotal += consumed;
    // Reported after the record is written and counted, so an answer that stops the reading does
    // not make the same mark come again. The position is a byte offset in the text, and bit 2 of
    // markFlags must be set.
    if (mark && (z->markFlags & 2) && z->userCallback &&
        z->userCallback(2, markId, BB_mmTell(o), z->userContext, nullptr) != 0) {
      break;
    }
  }
  BB_mmWriteU8(o, 0);
  BB_mmClose(o);
  *written = BBANSI_strlen(reinterpret_cast<const char*>(out));
  return result < 0 ? result : consumedTotal;
}

// Drops the stream and the text under analysis and starts the mark count anew, so marks handed out
// earlier no longer mean anything. The object's mode, volume step and mark flags stay as they are.
int ZEDILE_reset(ZEDILE* z) {
  if (!z) return ZEDILE_ERR_NULL;
  ZEDILE_resetError(z);
  if (z->mbre) MBRE_reset(z->mbre);
  if (z->bbsel) BBSEL_reset(z->bbsel);
  if (z->nlp && z->textObj) {
    int error = 0;
    BBNLP_reInitTextProcessingObj(z->nlp, &z->textObj, nullptr, &error);
  }
  z->consumed = 0;
  z->chunkBase = 0;
  z->spanHead = z->spanCount = 0;
  z->phonemesSounded = 0;
  return ZEDILE_SFinit(z);
}

// Settings the text analysis keeps, passed through as they are; 40 can only be read.
static bool textAnalysisSetting(int id, bool reading) {
  switch (id) {
    case 9:
    case 10:
    case 13:
    case 15:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 26:
    case 27:
    case 30:
    case 31:
    case 32:
    case 33:
    case 37:
    case 38:
    case 41:
    case 42: return true;
    case 40: return reading;
    default: return false;
  }
}

int ZEDILE_getSetting(ZEDILE* z, int id, std::intptr_t* value) {
  if (!z || !value) return ZEDILE_ERR_NULL;
  const bool sel = unitSelInForce(z);
  if (textAnalysisSetting(id, true)) return nlpGet(z, id, value);
  switch (id) {
    // Ids 2 and 3 follow the synthesizer in force, while 65 asks unit selection and 75 the text
    // analysis whatever the mode. The unit-selection ids are not the same on both sides: 63 here
    // is 64 there, and 63 there is reached through 3.
    case 2: return sel ? selGet(z, 62, value) : nlpGet(z, 2, value);
    case 3: return sel ? selGet(z, 63, value) : nlpGet(z, 3, value);
    case 5: return sel ? selGet(z, 1, value) : ZEDILE_ERR_NO_UNITSEL;
    // Converts the step of an eighth into percent, the extra 5 rounding the half up: step 0 gives
    // 100, step 1 gives 1130 / 10 = 113, step 12 gives 250.
    case 11: *value = (125 * z->volumeStep + 1005) / 10; return 0;
    // This is the mode in force, so a change requested through setting 19 may not show until
    // ZEDILE_readText has switched.
    case 19: *value = inForce(z) & 7; return 0;
    case 45: *value = reinterpret_cast<std::intptr_t>(z->tagRecord.userTagCallback); return 0;
    case 46: *value = reinterpret_cast<std::intptr_t>(z->tagRecord.userTagContext); return 0;
    case 49: *value = z->markFlags; return 0;
    case 50:
    case 56: return mbreGet(z, MBRE_getFreq, value);
    case 52: return mbreGet(z, MBRE_getPitchRatio, value);
    case 53: return mbreGet(z, MBRE_getTimeRatio, value);
    case 54: return mbreGet(z, MBRE_getSmoothing, value);
    case 60: return selGet(z, 60, value);
    case 63: return selGet(z, 64, value);
    case 64: return selGet(z, 1, value);
    case 65: return selGet(z, 62, value);
    case 66: return selGet(z, 67, value);
    case 68: return selGet(z, 66, value);
    case 69: return selGet(z, 68, value);
    case 74: return selGet(z, 74, value);
    case 75: return nlpGet(z, 2, value);
    // Ids known but not offered answer differently from ids that do not exist.
    case 4:
    case 6:
    case 7:
    case 8:
    case 12:
    case 16:
    case 17:
    case 18: return ZEDILE_ERR_UNSUPPORTED;
    default: return ZEDILE_ERR_ARGUMENT;
  }
}

int ZEDILE_setSetting(ZEDILE* z, int id, std::intptr_t value) {
  if (!z) return ZEDILE_ERR_NULL;
  const bool sel = unitSelInForce(z);
  if (textAnalysisSetting(id, false)) return nlpSet(z, id, value);
  switch (id) {
    case 2: return sel ? selSet(z, 62, value) : nlpSet(z, 2, value);
    case 3: return sel ? selSet(z, 63, value) : nlpSet(z, 3, value);
    case 11:
      if (value < 13 || value > 899) return ZEDILE_ERR_ARGUMENT;
      // The division drops the remainder, so a range of percentages shares a step: 100 gives 8 - 8
      // = 0, 113 gives 9 - 8 = 1, 250 gives 20 - 8 = 12. The bounds above keep the step at 63 or
      // less, the six bits BB_volumeControl adds up.
      z->volumeStep = static_cast<std::int8_t>(value * 10 / 125 - 8);
      return 0;
    case 19: {
      const auto requested = static_cast<std::uint16_t>(value & 0xFF);
      const bool onlyOne = !(z->mbre && z->bbsel);
      // With both synthesizers present the request waits in the low byte, so that the stream's
      // records are read first by the one they were made for. With one or none it takes force at
      // once.
      z->mode = static_cast<std::uint16_t>(onlyOne ? (requested | (requested << 8)) : ((z->mode & 0xFF00) | requested));
      return 0;
    }
    // The user's callback is kept in the tag record and not given to the analysis:
    // ZEDILEdefaultTagCallBack stays installed there and asks it first.
    case 45: z->tagRecord.userTagCallback = reinterpret_cast<ZEDILE_TagCallback>(value); return 0;
    case 46: z->tagRecord.userTagContext = reinterpret_cast<void*>(value); return 0;
    case 48:
      if (!sel || !z->bbsel) return ZEDILE_ERR_ARGUMENT;
      return BBSEL_setCallBack(z->bbsel, selAdapter, z) < 0 ? ZEDILE_ERR_ARGUMENT : 0;
    case 49:
      // Kept here for ZEDILE_NONE_readEx and passed on to unit selection, which reports marks
      // itself; setting 63 changes the latter alone.
      z->markFlags = static_cast<std::uint16_t>(value);
      if (z->bbsel) BBSEL_setSetting(z->bbsel, 64, static_cast<std::int32_t>(value));
      return 0;
    case 50: return mbreSet(z, MBRE_setFreq, value);
    case 52: return mbreSet(z, MBRE_setPitchRatio, value);
    case 53: return mbreSet(z, MBRE_setTimeRatio, value);
    case 54: return mbreSet(z, MBRE_setSmoothing, value);
    case 60: return selSet(z, 60, value);
    case 63: return selSet(z, 64, value);
    case 65: return selSet(z, 62, value);
    case 66: return selSet(z, 67, value);
    case 67: return selSet(z, 65, value);
    case 68: return selSet(z, 66, value);
    case 69: return selSet(z, 68, value);
    case 70: return selSet(z, 69, value);
    case 71: return selSet(z, 70, value);
    case 72: return selSet(z, 71, value);
    case 73: return selSet(z, 72, value);
    case 74: return selSet(z, 74, value);
    case 75: return nlpSet(z, 2, value);
    case 4:
    case 6:
    case 7:
    case 8:
    case 12:
    case 16:
    case 17:
    case 18: return ZEDILE_ERR_UNSUPPORTED;
    default: return ZEDILE_ERR_ARGUMENT;
  }
}

int ZEDILE_getError(ZEDILE* z, std::int32_t* synthError, std::int32_t* nlpError) {
  if (!z) return ZEDILE_ERR_NULL;
  const std::int32_t sel = z->bbsel ? BBSEL_lastError(z->bbsel) : 0;
  const std::int32_t mbr = z->mbre ? MBRE_lastError(z->mbre) : 0;
  const std::int32_t nlp = z->nlpError ? z->nlpError : nlpCode(z);
  // The live codes come before the one saved by readSynth, unit selection before diphones.
  if (synthError) *synthError = sel ? sel : mbr ? mbr : z->synthError;
  if (nlpError) *nlpError = nlp;
  if (sel) return ZEDILE_ERR_UNITSEL;
  // A positive diphone code is a warning: it shows in synthError but does not become the result.
  if (mbr < 0) return ZEDILE_ERR_DIPHONE;
  if (nlp) return ZEDILE_ERR_NLP;
  return z->error;
}

int ZEDILE_resetError(ZEDILE* z) {
  if (!z) return ZEDILE_ERR_NULL;
  z->error = 0;
  z->nlpError = 0;
  z->synthError = 0;
  if (z->bbsel) BBSEL_resetError(z->bbsel);
  if (z->mbre) MBRE_resetError(z->mbre);
  if (z->nlp) BBNLP_resetError(z->nlp, nullptr, 0);
  return 0;
}

int ZEDILE_free(ZEDILE* z, BB_MemRec* records) {
  if (!z) return ZEDILE_ERR_NULL;
  if (z->reader) BB_mmClose(z->reader);
  if (z->writer) BB_mmClose(z->writer);
  z->reader = z->writer = nullptr;
  // The synthesizers and the analysis go before the blocks, since the diphone and analysis parts
  // live inside them and their tables inside the object.
  if (z->mbre) MBRE_free(z->mbre, z->mbreTable);
  if (z->bbsel) BBSEL_free(z->bbsel);
  if (z->nlp) BBNLP_free(z->nlp, z->nlpBlocks);
  z->mbre = nullptr;
  z->bbsel = nullptr;
  z->nlp = z->textObj = nullptr;
  // Copied out because the array is a member of the object, which is itself one of these blocks.
  void* blocks[3] = {z->blocks[0], z->blocks[1], z->blocks[2]};
  // With a table given, the memory goes back to the caller through it and nothing is released
  // here, even if the object took the blocks itself.
  if (records) {
    for (int i = 0; i < 3; ++i) {
      records[i].base = blocks[i];
      records[i].size = z->blockSizes[i];
    }
  }
  if (z->ownsBlocks && !records) {
    std::free(blocks[1]);
    std::free(blocks[2]);
    std::free(blocks[0]);  // the object itself
  }
  return 3;
}

int ZEDILE_freeEx(ZEDILE* z) {
  if (!z) return ZEDILE_ERR_NULL;
  if (z->ownsBlocks) return ZEDILE_free(z, nullptr);
  BB_MemRec records[3] = {};
  ZEDILE_free(z, records);
  // Blocks the caller supplied are released too, so they must have come from malloc or calloc. The
  // table is a local, so it survives the release of the object in record 0.
  for (BB_MemRec& r : records) std::free(r.base);
  return 3;
}

void BB_volumeControl(std::int16_t* samples, std::int32_t count, std::int8_t step) {
  if (step == 0 || !samples) return;
  const auto bits = static_cast<std::uint8_t>(step);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t x = samples[i];
    std::int32_t y = x;
    if (step > 0) {
      // For a positive step the bits stand for 4, 2, 1, a half, a quarter and an eighth of the
      // sample, added to the sample itself. Step 12 is 8 + 4, so 1000 becomes 1000 + 1000 + 500 =
      // 2500.
      if (bits & 32) y += 4 * x;
      if (bits & 16) y += 2 * x;
      if (bits & 8) y += x;
      if (bits & 4) y += x >> 1;
      if (bits & 2) y += x >> 2;
      if (bits & 1) y += x >> 3;
    } else {
      if (!(bits & 4)) y -= x >> 1;
      if (!(bits & 2)) y -= x >> 2;
      if (!(bits & 1)) y -= x >> 3;
    }
    // The sum is held to the 16-bit range, as a plain cast would wrap: 20000 at step 8 is 40000
    // and comes out as 32767.
    samples[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(y, -32768, 32767));
  }
}

namespace {

// The control text of a tag for the unit-selection synthesizer, or "" when it has none (the speed apart).
std::string SSY_tagTranslate(const char* name, const std::string& value) {
  if (BBANSI_stricmp(name, "rst") == 0) return "rst";
  if (BBANSI_stricmp(name, "vct") == 0) return "vct " + value;
  if (BBANSI_stricmp(name, "rpit") == 0) return "rpit " + value;
  return "";
}

// The same for the diphone synthesizer.
std::string MBR_tagTranslate(const char* name, const std::string& value) {
  // There is no counterpart for "vct" here, so that tag gives an empty text and the callback
  // leaves it alone.
  if (BBANSI_stricmp(name, "rst") == 0) return ";R 0";
  if (BBANSI_stricmp(name, "rpit") == 0) return ";F " + value;
  return "";
}

// A speed tag's value in percent of the normal speed, 0 for none; a number too long to read is as fast as
// any.
std::int32_t speedPercent(const std::string& value) {
  std::size_t i = value.find_first_not_of(' ');
  // A sign counts as no number, so "-50" gives 0, while text after the digits is ignored: "150%"
  // gives 150.
  if (i == std::string::npos || value[i] < '0' || value[i] > '9') return 0;
  std::int32_t v = 0;
  // Capping at each digit keeps the product far inside 32 bits however long the number is.
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) v = std::min(v * 10 + (value[i] - '0'), 1000000);
  return v;
}

// The control text of a speed tag, the speech held to the bounds. The unit-selection synthesizer takes
// the speed as its own; the diphone synthesizer as a time ratio over the durations of the text analysis,
// which already speaks at its own speed.
std::string speedControl(ZEDILE* z, bool unitSelection, const std::string& value) {
  // The caller has already turned away a speed of 0, by which the diphone branch below would
  // divide.
  const std::int32_t asked = speedPercent(value);
  if (unitSelection) {
    // The lower bound is rounded up and the upper one down, so that neither lies outside the words
    // a minute it stands for.
    const std::int32_t slowest =
        (100 * ZEDILE_SLOWEST_WORDS_A_MINUTE + ZEDILE_NORMAL_WORDS_A_MINUTE - 1) / ZEDILE_NORMAL_WORDS_A_MINUTE;
    const std::int32_t fastest = 100 * ZEDILE_FASTEST_WORDS_A_MINUTE / ZEDILE_NORMAL_WORDS_A_MINUTE;
    const std::int32_t held = std::clamp(asked, slowest, fastest);
    return "rspd " + (held == asked ? value : std::to_string(held));
  }
  std::intptr_t analysis = 100;
  if (nlpGet(z, 3, &analysis) != 0 || analysis <= 0) analysis = 100;
  // Speed and duration are inverse, so the fastest speech sets the shortest ratio. The analysis'
  // own speed enters as a factor because the ratio is applied on top of it.
  const std::int64_t normal = static_cast<std::int64_t>(analysis) * ZEDILE_NORMAL_WORDS_A_MINUTE;
  const std::int64_t shortest = (normal + ZEDILE_FASTEST_WORDS_A_MINUTE - 1) / ZEDILE_FASTEST_WORDS_A_MINUTE;
  const std::int64_t longest = normal / ZEDILE_SLOWEST_WORDS_A_MINUTE;
  // Twice the speed is half the time: 200 gives 50 and 150 gives 66. A huge speed gives 0, which
  // the lower bound lifts.
  return ";T " + std::to_string(std::clamp<std::int64_t>(10000 / asked, shortest, longest));
}

}  // namespace

// Answers 2 when a replacement control text was made, 0 when the tag is to be dropped, and 1 when
// it is not handled here.
int ZEDILEdefaultTagCallBack(std::uintptr_t recordWord, NLPE_TagRequest* request) {
  auto* record = reinterpret_cast<ZEDILE_TagRecord*>(recordWord);
  if (!request || request->kind < 28) return 1;
  if (record && record->userTagCallback) {
    const int answer = record->userTagCallback(record->userTagContext, request);
    // The user's 0 and 2 are final; after another answer the tag is translated here as if there
    // were no user callback.
    if (answer == 0 || answer == 2) return answer;
  }
  if (!record || !record->zedile || !request->name) return 1;
  const std::string value = request->value ? request->value : "";
  const char* name = request->name;
  // A speed of 0 or below has no time ratio (and would divide by zero): the tag is dropped.
  const bool speed = BBANSI_stricmp(name, "rspd") == 0;
  if (speed && speedPercent(value) <= 0) return 0;
  const bool unitSelection = unitSelInForce(record->zedile);
  const std::string module = unitSelection ? "ssy" : "mbr";
  const std::string control = speed           ? speedControl(record->zedile, unitSelection, value)
                              : unitSelection ? SSY_tagTranslate(name, value)
                                              : MBR_tagTranslate(name, value);
  if (control.empty()) return 1;
  BBANSI_strncpy(record->moduleName, module.c_str(), sizeof record->moduleName - 1);
  BBANSI_strncpy(record->controlText, control.c_str(), sizeof record->controlText - 1);
  if (request->replacement && request->replacementSize > 0) {
    const std::string replacement = "\\" + std::string(record->moduleName) + "=" + record->controlText + "\\";
    BBANSI_strncpy(request->replacement, replacement.c_str(), request->replacementSize - 1);
  }
  return 2;
}

}  // namespace speech
