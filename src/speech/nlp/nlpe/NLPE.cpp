/*
 * Turns text into phoneme records, one chunk at a time, and manages the context that this needs.
 * NLPE_alloc sizes three memory blocks, NLPE_initEx makes arenas of them and loads the language's
 * resources, and the settings functions then tune the prosody and chunk limits. For a chunk,
 * NLPE_dlstts runs the pipeline over the text and sets two cursors and a clock in the DLSTTS
 * object; NLPE_readEx moves these forward as it writes, so one chunk can be read in several calls.
 * NLPE_destroyDLSTTS has to empty the object before the next chunk, as it rewinds the layer arena.
 * Failures are left in the context's error word, which the callers read or reset.
 */
#include "nlp/nlpe/NLPE.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/phostrm/PHOSTRM.h"
#include "core/support/BBANSI.h"
#include "nlp/ResourceRead.h"
#include "nlp/bnx/AO.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/Pipeline.h"

namespace speech {

namespace {

// The engine's own share of the three blocks, in bytes; NLPE_alloc adds what the language module
// asks for.
constexpr std::uint32_t kMainBase = 12288;
constexpr std::uint32_t kLayerBase = 204800;
constexpr std::uint32_t kWorkBase = 8704;
constexpr std::int16_t kInitialChunk = 512;
// This language differs here in one default alone: setting 33 starts at 99 instead of 80.
constexpr std::int16_t kTurkish = 0x4856;
constexpr std::int16_t kUsEnglish = 0x3856;

using resource::readU32;
using resource::tell;

// Rounds up to a multiple of 4: 113 becomes 116, 116 stays. Init_ProsodyEx applies it to distances
// from the table's start, not to stream positions.
std::uint32_t align4(std::uint32_t x) { return (x + 3) & ~3u; }

// Skips n zero-terminated names; false when the stream ends first.
bool skipNames(BB_DbHndlTag* s, std::uint32_t n) {
  // The count comes from the stream and has no upper bound here; a count that is too large ends at
  // the negative read.
  for (std::uint32_t i = 0; i < n; ++i) {
    for (;;) {
      const std::int32_t c = BB_dbReadTCHAR(s);
      if (c < 0) return false;
      if (c == 0) break;
    }
  }
  return true;
}

// True once an "F0_" resource has been loaded. Settings 2, 9, 10, 30 and 31 are refused without
// it.
bool pitchModel(const NLPE_Context* c) { return c->prosody && c->prosody->f0; }

// The raw main transcription of a key in the "LDI" then the "DIC" dictionaries, copied into the arena.
std::uint8_t* listFromDictionaries(NLPE_Context* c, const char* key) {
  // The order decides which entry wins: a key found in an "LDI" dictionary hides the same key in
  // "DIC".
  for (DICTM_DICO* list : {c->ldi, c->dic}) {
    for (DICTM_DICO* d = list; d; d = d->next) {
      const char* cursor = key;
      const std::int32_t i = FindInDictionaryBuff(d, &cursor, nullptr, nullptr);
      // The search moves the cursor past what it matched, so a rest means that just the beginning
      // of the key was found; such a hit is passed over and the next dictionary is tried.
      if (i < 0 || *cursor) continue;
      std::uint8_t trans[1024];
      std::int32_t np = 0, na = 0;
      const std::int32_t n = getAltTransFromDicoEx(d, i, 0, &np, &na, sizeof trans, trans, nullptr);
      if (n < 0) continue;
      // One byte more than the length is taken, to keep the closing zero. Running out of memory
      // returns null, which callers can't tell from a missing key.
      auto* out = static_cast<std::uint8_t*>(X_FIFO_malloc(c->mainArena, static_cast<std::uint32_t>(n + 1)));
      if (!out) return nullptr;
      std::memcpy(out, trans, static_cast<std::size_t>(n + 1));
      return out;
    }
  }
  return nullptr;
}

// US English: the texts under "P#ADDRESS#LIST0", "P#ADDRESS#LIST1", ... up to the first missing key,
// one after another.
char* addressList(NLPE_Context* c) {
  std::string all;
  bool any = false;
  for (int digit = 0; digit <= 9; ++digit) {
    const std::string key = "P#ADDRESS#LIST" + std::to_string(digit);
    std::uint8_t* entry = listFromDictionaries(c, key.c_str());
    // The numbering must have no gap: with LIST0, LIST1 and LIST3 present, LIST3 is not read.
    if (!entry) break;
    any = true;
    // A leading 0xFF marks a literal entry and is not part of its text.
    const char* text = reinterpret_cast<const char*>(entry[0] == 0xFF ? entry + 1 : entry);
    all += text;
    // Freed at once, while the entry is still the last block of the arena, so that the joined text
    // can take its place.
    X_FIFO_free(c->mainArena, entry);
  }
  // No key gives null; keys with empty texts still give an empty string.
  if (!any) return nullptr;
  auto* out = static_cast<char*>(X_FIFO_malloc(c->mainArena, static_cast<std::uint32_t>(all.size() + 1)));
  if (out) std::memcpy(out, all.c_str(), all.size() + 1);
  return out;
}

// A literal entry's text without its leading marker.
std::uint8_t* literalList(std::uint8_t* entry) { return entry && entry[0] == 0xFF ? entry + 1 : entry; }

// Loads in order of need: the phoneme names and pause index first, then the character vectors that
// serve the dictionaries as collation, then the other resources in list order, then the lists
// looked up in those dictionaries, and the language module last. The first failure returns its
// code and leaves what is already open to NLPE_destroyNLP_Struct.
int loadResources(NLPE_Context* c, BB_DbLsTag* resources) {
  // The phoneme set and the prosody tables.
  BB_DbIdTag* pro = BB_dbLsFind(resources, "PRO");
  if (!pro || !(c->pro = BB_dbOpen(pro, 1))) return NLPE_ERR_PRO;
  // A stream without the header gives 1, which is an error here too.
  if (readNLPEHeader(c->pro, nullptr, 0) != 0) return NLPE_ERR_HEADER;
  std::uint32_t body = 0;
  // The position after the header is kept because readPhonemeSet moves the stream, and
  // Init_ProsodyEx walks the same table again from its start.
  if (!tell(c->pro, &body) || !(c->phonemes = readPhonemeSet(c->mainArena, c->pro)) ||
      !(c->prosody = Init_ProsodyEx(c->mainArena, c->pro, body)))
    return NLPE_ERR_PHONEMES;

  // This resource may be missing. The collation is then null and the language id stays 0, so the
  // language-specific branches are not taken.
  if (BB_DbIdTag* bnx = BB_dbLsFind(resources, "BNX")) {
    if (!(c->bnx = BB_dbOpen(bnx, 1))) return NLPE_ERR_BNX_OPEN;
    if (!AO_readBinFile(c->bnx) || !(c->lid = LID_read(c->mainArena, c->bnx, &c->languageId)) ||
        !(c->charVectors = ISL_creatIslVectors(c->mainArena, c->bnx)) ||
        !(c->translation = AONLPE_mkTranslationValues(c->bnx, c->mainArena, c->workArena)))
      return NLPE_ERR_BNX;
    // The result is not tested: null here does not stop the load.
    c->subMatchLists = AONLPE_mkSubMatchLists(c->bnx, c->mainArena, &c->subMatchRows);
  }

  const char* const* names = c->phonemes->names;
  const char* const* const tables[] = {names, nullptr};
  const std::uint8_t* collation = c->charVectors;
  // An entry with an empty tag closes the list. Tags not handled in this loop pass without an
  // error.
  for (BB_DbLsTag* e = resources; e->tag[0]; ++e) {
    // Three characters are compared at most, so the tag needs no closing zero.
    const std::string tag(e->tag, strnlen(e->tag, 3));
    // Returns 0 when the handle is open, otherwise the caller's own code, so that each resource
    // reports its own failure.
    auto open = [&](BB_DbHndlTag** h, int code) {
      if (*h) return 0;  // the first of a tag counts
      *h = BB_dbOpen(e->db, 1);
      return *h ? 0 : code;
    };
    int r = 0;
    if (tag == "PHO") {
      if (c->pho) continue;
      if ((r = open(&c->pho, NLPE_ERR_PHO_OPEN))) return r;
      if (!(c->phoTree = RRomTreeEx(c->mainArena, c->workArena, names, c->pho)) || RRomTreeInitPho(c, c->phoTree) != 0)
        return NLPE_ERR_PHO_TREE;
      // Needs both the tree just built and the pause index found by readPhonemeSet.
      if (!(c->phonetVector = InitPhonetVectorEx(c->mainArena, c->phoTree, c->phonemes->pauseIndex)))
        return NLPE_ERR_PHONET;
    } else if (tag == "GRI" || tag == "GRO" || tag == "TON") {
      BB_DbHndlTag** h = tag == "GRI" ? &c->gri : tag == "GRO" ? &c->gro : &c->ton;
      RRomTree** tree = tag == "GRI" ? &c->griTree : tag == "GRO" ? &c->groTree : &c->tonTree;
      const int openCode = tag == "GRI" ? NLPE_ERR_GRI_OPEN : tag == "GRO" ? NLPE_ERR_GRO_OPEN : NLPE_ERR_TON_OPEN;
      const int treeCode = tag == "GRI" ? NLPE_ERR_GRI : tag == "GRO" ? NLPE_ERR_GRO : NLPE_ERR_TON;
      if (*h) continue;
      if ((r = open(h, openCode))) return r;
      if (!(*tree = RRomTreeEx(c->mainArena, c->workArena, nullptr, *h))) return treeCode;
    } else if (tag == "F0_") {
      if (c->f0) continue;
      if ((r = open(&c->f0, NLPE_ERR_F0_OPEN))) return r;
      // The pitch model hangs on the prosody record, which is why "PRO" has to be loaded before
      // this loop.
      if (!(c->prosody->f0 = CreatRomF0Base(c->mainArena, c->f0))) return NLPE_ERR_F0;
    } else if (tag == "PST") {
      if (c->pst) continue;
      if ((r = open(&c->pst, NLPE_ERR_PST_OPEN))) return r;
      if (!(c->postPho = creatPostPhoRules(c->mainArena, c->pst))) return NLPE_ERR_PST;
    } else if (tag == "DIC" || tag == "LDI" || tag == "SDI") {
      // Unlike the tags above, a dictionary tag may occur several times; each one is loaded into
      // the list of its tag.
      DICTM_DICO** list = tag == "DIC" ? &c->dic : tag == "LDI" ? &c->ldi : &c->sdi;
      if (DICTM_loadDictEx(c->mainArena, c->workArena, tables, list, e->db, collation) < 0) return NLPE_ERR_DICT;
    } else if (tag == "STI" || tag == "STW") {
      // Rule lookup needs the collation, as the lexicon's does; the rules keep their own symbol set.
      DICTM_DICO** list = tag == "STI" ? &c->sti : &c->stw;
      if (DICTM_loadDictEx(c->mainArena, c->workArena, nullptr, list, e->db, collation) < 0) return NLPE_ERR_DICT;
    }
  }
  // The two grammar resources work as a pair: both or neither.
  if ((c->gri == nullptr) != (c->gro == nullptr)) return NLPE_ERR_GRAMMAR_PAIR;
  // The letters of a word reach the letter-to-sound rules through two tables of the character vectors.
  if (c->phoTree && c->charVectors) {
    // The tree borrows these tables, at bytes 256 and 768 of the vectors, so the vectors must live
    // as long as the tree. Both lie in the main arena.
    c->phoTree->firstLetters = c->charVectors + 256;
    c->phoTree->secondLetters = c->charVectors + 3 * 256;
  }
  // These lookups must follow the loop, which fills the dictionaries. A key that isn't found
  // leaves a null list and is no error.
  c->ignoreList = listFromDictionaries(c, "P#DIC#IGNORE");
  c->punctList = listFromDictionaries(c, "P#DIC#PUNCT");
  const char* const natureKeys[3] = {"P#NATVOY#STRUCT", "P#NATCONS#STRUCT", "P#NATPONCT#STRUCT"};
  for (int k = 0; k < 3; ++k) c->natureLists[k] = literalList(listFromDictionaries(c, natureKeys[k]));
  if (c->languageId == kUsEnglish) c->addressList = addressList(c);
  // Runs last so that the module finds the context's resources and lists in place.
  const int r = initLngSpecific(c, resources);
  if (r < 0) return r;
  // The same values that NLPE_setDefaultParams gives settings 26 and 27. Set after the module's
  // start, they replace anything it put there.
  c->repeatedLetters = 5;
  c->repeatedSymbols = 10;
  // An error that a step left in the context, without returning it, still fails the load.
  return c->error < 0 ? c->error : 0;
}

// Records the error and hands it back, so that a refusal is a single return.
int settingError(NLPE_Context* c) {
  c->error = NLPE_ERR_SETTING;
  return NLPE_ERR_SETTING;
}

}  // namespace

// Returns 0 with the stream behind the header, 1 with the stream back at its start when there is
// no header, and -1 when the header is broken or cut off.
int readNLPEHeader(BB_DbHndlTag* stream, char* version, std::int32_t versionSize) {
  std::uint32_t start = 0, magic = 0;
  if (!stream || !tell(stream, &start)) return -1;
  if (!readU32(stream, &magic) || magic != NLPE_MAGIC) {
    BB_dbSeekSet(stream, static_cast<std::int32_t>(start));
    return 1;
  }
  // The bound keeps a damaged stream from holding the loop for long. Each chunk is a tag and a
  // length of 4 bytes each, then the data.
  for (int chunks = 0; chunks < 4096; ++chunks) {
    std::uint32_t tag = 0, length = 0;
    if (!readU32(stream, &tag) || !readU32(stream, &length)) return -1;
    if (tag == 0 || length == 0) return 0;
    // The length is passed on as a signed 32-bit number, so a larger one would turn negative.
    if (length > 0x7FFFFFFF) return -1;
    if (tag == NLPE_CHUNK_PC_V && version && versionSize > 0) {
      std::vector<std::uint8_t> data(length);
      if (BB_dbReadMultiU8(stream, data.data(), static_cast<std::int32_t>(length)) != 0) return -1;
      version[0] = 0;
      // The version text starts at byte 16 of the chunk and ends at a zero, at the chunk's end or
      // when the buffer is full. With versionSize 8, at most 7 characters and the closing zero are
      // stored; a chunk of 16 bytes or less gives an empty version.
      if (length > 16) {
        std::int32_t n = 0;
        for (std::uint32_t i = 16; i < length && data[i] && n < versionSize - 1; ++i)
          version[n++] = static_cast<char>(data[i]);
        version[n] = 0;
      }
    } else {
      std::uint32_t here = 0;
      if (!tell(stream, &here) || BB_dbSeekSet(stream, static_cast<std::int32_t>(here + length)) != 0) return -1;
    }
    // Tested after the data has been skipped, so the stream stands at the first byte behind the
    // header.
    if (tag == NLPE_CHUNK_HEND) return 0;
  }
  return -1;
}

// Layout: magic, a count n, n records of 12 bytes, a count m, then m zero-terminated names. The
// records are jumped over here, as Init_ProsodyEx notes where they lie.
NLPE_PhonemeSet* readPhonemeSet(X_FIFO* arena, BB_DbHndlTag* s) {
  std::uint32_t magic = 0, n = 0, m = 0, start = 0;
  // Counts stay below 256, and there must be at least as many names as records, so that each
  // record's index has a name.
  if (!readU32(s, &magic) || magic != NLPE_PRO_MAGIC || !readU32(s, &n) || n >= 256 || !tell(s, &start) ||
      BB_dbSeekSet(s, static_cast<std::int32_t>(start + 12 * n)) != 0 || !readU32(s, &m) || m < n || m >= 256)
    return nullptr;
  // The names are gathered on the heap first: the arena blocks can then be sized exactly, and a
  // stream that ends early leaves the arena untouched.
  std::vector<std::string> names;
  std::size_t bytes = 0;
  for (std::uint32_t i = 0; i < m; ++i) {
    std::string name;
    for (;;) {
      const std::int32_t c = BB_dbReadTCHAR(s);
      if (c < 0) return nullptr;
      if (c == 0) break;
      name += static_cast<char>(c);
    }
    bytes += name.size() + 1;
    names.push_back(std::move(name));
  }
  auto* set = static_cast<NLPE_PhonemeSet*>(X_FIFO_malloc(arena, sizeof(NLPE_PhonemeSet)));
  if (!set) return nullptr;
  // One pointer more than there are names, for the null that ends the list.
  set->names = static_cast<char**>(X_FIFO_malloc(arena, static_cast<std::uint32_t>((m + 1) * sizeof(char*))));
  set->buffer = static_cast<char*>(X_FIFO_malloc(arena, static_cast<std::uint32_t>(bytes ? bytes : 1)));
  if (!set->names || !set->buffer) {
    // Freeing the first block also gives back those made after it.
    X_FIFO_free(arena, set);
    return nullptr;
  }
  char* p = set->buffer;
  set->pauseIndex = 0;
  for (std::uint32_t i = 0; i < m; ++i) {
    std::memcpy(p, names[i].c_str(), names[i].size() + 1);
    set->names[i] = p;
    p += names[i].size() + 1;
    // The first name starting with an underscore is the pause. Entry 0 is left out because index 0
    // stands for "none found".
    if (!set->pauseIndex && i > 0 && names[i][0] == '_') set->pauseIndex = static_cast<std::int32_t>(i);
  }
  set->names[m] = nullptr;
  set->count = static_cast<std::int32_t>(m);
  return set;
}

// Checks the layout of the phoneme table and the two tables behind it and stores their stream
// positions, not their contents. The stream therefore has to stay open as long as the result is
// used.
NLPE_Prosody* Init_ProsodyEx(X_FIFO* arena, BB_DbHndlTag* s, std::uint32_t body) {
  std::uint32_t magic = 0, n = 0, m = 0, e = 0, f = 0, pos = 0;
  // The 8 bytes are the magic and the count; 12 bytes per record follow. The count is limited to
  // 255 because it is stored in one byte.
  if (!s || BB_dbSeekSet(s, static_cast<std::int32_t>(body)) != 0 || !readU32(s, &magic) || magic != NLPE_PRO_MAGIC ||
      !readU32(s, &n) || n > 255 || BB_dbSeekSet(s, static_cast<std::int32_t>(body + 8 + 12 * n)) != 0 ||
      !readU32(s, &m) || !skipNames(s, m) || !tell(s, &pos))
    return nullptr;
  // Pads to 4 bytes counted from body, then skips 4 more. With body 100 and the names ending at
  // 213, the distance 113 becomes 116 and t2 is 220.
  const std::uint32_t t2 = body + align4(pos - body) + 4;
  if (BB_dbSeekSet(s, static_cast<std::int32_t>(t2)) != 0 || !readU32(s, &e) || e > 0xFFFF ||
      BB_dbSeekSet(s, static_cast<std::int32_t>(t2 + 4 + 6 * e)) != 0)
    return nullptr;
  // The second table is a 4-byte count and 6 bytes per entry. Continuing the example with 10
  // entries: it ends at 284, a distance of 184 that needs no padding, so t3 is 288.
  const std::uint32_t t3 = body + align4(t2 + 4 + 6 * e - body) + 4;
  // This count is read just to prove that the table starts inside the stream; its value is not
  // kept.
  if (BB_dbSeekSet(s, static_cast<std::int32_t>(t3)) != 0 || !readU32(s, &f)) return nullptr;
  auto* p = static_cast<NLPE_Prosody*>(X_FIFO_malloc(arena, sizeof(NLPE_Prosody)));
  if (!p) return nullptr;
  *p = NLPE_Prosody{};
  p->phonemeTable = body + 8;
  p->table2 = t2;
  p->table3 = t3;
  // speedAsked stays 0 from the clearing above, which means that no speed has been asked for yet.
  p->speed = 100;
  p->s21 = 1000;
  p->s22 = 500;
  p->s23 = 250;
  p->s24 = 100;
  p->s25 = 100;
  p->s13 = 50;
  p->s32 = 0;
  p->s33 = 80;
  p->phonemeCount = static_cast<std::uint8_t>(n);
  return p;
}

// Fills three requests, for the main, layer and work arena in this order. NLPE_initEx expects the
// blocks in the same order.
int NLPE_alloc(const BB_DbLsTag* resources, BB_MemRec* requests) {
  if (!requests) return NLPE_ERR_ARGUMENT;
  std::uint32_t R[5] = {};
  const int r = allocLngSpecific(resources, 0, R);
  if (r < 0) return r;
  // Of the module's five amounts, 0 and 2 go to the main arena, 3 to the layer arena, 1 and 4 to
  // the work arena.
  const std::uint32_t sizes[3] = {R[0] + R[2] + kMainBase, R[3] + kLayerBase, R[1] + R[4] + kWorkBase};
  for (int i = 0; i < 3; ++i) {
    requests[i] = BB_MemRec{};
    requests[i].size = sizes[i];
    requests[i].attr[2] = 1;
    requests[i].base = nullptr;
  }
  return 0;
}

NLPE_Context* NLPE_initEx(BB_MemRec* blocks, BB_DbLsTag* resources, int* errorOut, void* userAddin, BB_MmHndlTag* input,
                          BB_MmHndlTag* output) {
  int dummy = 0;
  int* err = errorOut ? errorOut : &dummy;
  *err = 0;
  if (!blocks || !resources || !blocks[0].base || !blocks[1].base || !blocks[2].base) {
    *err = NLPE_ERR_ARGUMENT;
    return nullptr;
  }
  const X_FIFO_Desc mainDesc{blocks[0].size, 0, blocks[0].base};
  X_FIFO* mainArena = createFIFO(&mainDesc);
  // The context is the first block of the main arena, so freeing it later gives back what was
  // allocated behind it.
  auto* c = mainArena ? static_cast<NLPE_Context*>(X_FIFO_malloc(mainArena, sizeof(NLPE_Context))) : nullptr;
  if (!c) {
    *err = NLPE_ERR_NO_MEMORY;
    return nullptr;
  }
  // The zeros matter for a load that fails midway: NLPE_destroyNLP_Struct closes the handles that
  // are not null. It also needs the magic, which is therefore set before loading.
  std::memset(c, 0, sizeof *c);
  c->magic = NLPE_MAGIC;
  c->mainArena = mainArena;
  const X_FIFO_Desc layerDesc{blocks[1].size, 0, blocks[1].base};
  const X_FIFO_Desc workDesc{blocks[2].size, 0, blocks[2].base};
  c->layerArena = createFIFO(&layerDesc);
  c->workArena = createFIFO(&workDesc);
  c->userAddin = userAddin;
  c->input = input;
  c->output = output;
  c->chunkLimit = kInitialChunk;
  c->chunkLimitSetting = kInitialChunk;
  // Loading needs both further arenas, so it is not tried when one of them could not be made.
  int r = c->layerArena && c->workArena ? loadResources(c, resources) : NLPE_ERR_NO_MEMORY;
  if (r < 0) {
    *err = r;
    NLPE_destroyNLP_Struct(c);
    return nullptr;
  }
  return c;
}

void NLPE_destroyNLP_Struct(NLPE_Context* c) {
  // The magic is cleared below, so an object that has already been destroyed is turned away here.
  if (!c || c->magic != NLPE_MAGIC) return;
  for (BB_DbHndlTag* h : {c->pho, c->gri, c->gro, c->ton, c->pro, c->f0, c->bnx, c->module, c->pst}) {
    if (h) BB_dbClose(h);
  }
  for (DICTM_DICO** list : {&c->dic, &c->ldi, &c->sdi, &c->sti, &c->stw}) {
    // One call unloads one dictionary; the loop goes on until the list reports something other
    // than success.
    while (DICTM_unloadDict(list) == 0) {
    }
  }
  freeLngSpecific(c);
  c->magic = 0;
  // Everything else lives in the main arena after the object.
  X_FIFO_free(c->mainArena, c);
}

// Hands the three blocks back in the order of NLPE_alloc and returns their number. The arenas'
// addresses serve as the block addresses.
int NLPE_free(NLPE_Context* c, BB_MemRec* blocks) {
  if (!c || !blocks) return NLPE_ERR_ARGUMENT;
  X_FIFO* arenas[3] = {c->mainArena, c->layerArena, c->workArena};
  for (int i = 0; i < 3; ++i) {
    blocks[i] = BB_MemRec{};
    blocks[i].base = arenas[i];
    blocks[i].size = arenas[i] ? arenas[i]->size : 0;
  }
  return 3;
}

std::int32_t NLPE_getError(const NLPE_Context* c) { return c ? c->error : NLPE_ERR_ARGUMENT; }

void NLPE_resetError(NLPE_Context* c, std::int32_t code) {
  // A code of 0 or more clears any error. A negative one clears the error just when it is the
  // current one, so a different error is kept.
  if (c && (code >= 0 || code == c->error)) c->error = 0;
}

std::int32_t NLPE_getLanguage(const NLPE_Context* c) { return c ? c->languageId : NLPE_ERR_ARGUMENT; }

void* NLPE_getUserAddin(const NLPE_Context* c) { return c ? c->userAddin : nullptr; }

// Each call first clears the error word, so afterwards it tells about this call alone. A value out
// of range leaves the field as it was.
int NLPE_setSetting(NLPE_Context* c, int number, std::intptr_t v) {
  if (!c) return NLPE_ERR_ARGUMENT;
  if (!c->prosody) {
    c->error = NLPE_ERR_ARGUMENT;
    return NLPE_ERR_ARGUMENT;
  }
  c->error = 0;
  NLPE_Prosody* p = c->prosody;
  // Compared at full width, before the value is cut down to its field.
  auto in = [&](std::intptr_t lo, std::intptr_t hi) { return v >= lo && v <= hi; };
  auto s16 = [&](std::int16_t* field, std::intptr_t lo, std::intptr_t hi) {
    if (!in(lo, hi)) return settingError(c);
    *field = static_cast<std::int16_t>(v);
    return 0;
  };
  switch (number) {
    case 2:
      if (!pitchModel(c) || !in(60, 600)) return settingError(c);
      p->basePitch = static_cast<std::int16_t>(v);
      // Low and high follow the base, rounded to the nearest Hz: base 125 at 75 percent gives
      // (9375 + 50) / 100 = 94. Settings 9 and 10 use the same formula, so the order in which the
      // three are set doesn't matter.
      p->lowPitch = static_cast<std::int16_t>((p->lowPercent * v + 50) / 100);
      p->highPitch = static_cast<std::int16_t>((p->highPercent * v + 50) / 100);
      return 0;
    case 3:
      if (!in(10, 1000)) return settingError(c);
      // Stored as the inverse: 200 becomes 50, 50 becomes 200. The asked value is kept beside it
      // because the division loses digits: 300 is stored as 33, which would read back as 303.
      p->speed = static_cast<std::int16_t>(10000 / v);
      p->speedAsked = static_cast<std::int16_t>(v);
      return 0;
    case 9:
      if (!pitchModel(c) || !in(100, 500)) return settingError(c);
      p->highPercent = static_cast<std::int16_t>(v);
      p->highPitch = static_cast<std::int16_t>((p->basePitch * v + 50) / 100);
      return 0;
    case 10:
      if (!pitchModel(c) || !in(20, 100)) return settingError(c);
      p->lowPercent = static_cast<std::int16_t>(v);
      p->lowPitch = static_cast<std::int16_t>((p->basePitch * v + 50) / 100);
      return 0;
    case 13: return s16(&p->s13, 0, 4000);
    case 15:
    case 21: return s16(&p->s21, 0, 4000);
    case 20: {
      // Values 5 to 9 pick a limit from this table, so 8 gives 512. Values from 32 on are the
      // chunk length itself, and 2 is added because a chunk takes the limit less 2.
      static constexpr std::int16_t kLimits[] = {128, 256, 384, 512, 512};
      if (in(5, 9)) {
        c->chunkLimitSetting = kLimits[v - 5];
      } else if (in(32, 512)) {
        c->chunkLimitSetting = static_cast<std::int16_t>(v + 2);
      } else {
        return settingError(c);
      }
      // This replaces the lower limit that a say mode may have set, so setting 41 has to come
      // after this one for its cap to hold.
      c->chunkLimit = c->chunkLimitSetting;
      return 0;
    }
    case 22: return s16(&p->s22, 0, 4000);
    case 23: return s16(&p->s23, 0, 4000);
    case 24: return s16(&p->s24, 0, 4000);
    case 25: return s16(&p->s25, 0, 4000);
    case 26:
      if (!in(0, 255)) return settingError(c);
      c->repeatedLetters = static_cast<std::uint8_t>(v);
      return 0;
    case 27:
      if (!in(0, 255)) return settingError(c);
      c->repeatedSymbols = static_cast<std::uint8_t>(v);
      return 0;
    case 30:
      if (!pitchModel(c)) return settingError(c);
      return s16(&p->s30, 0, 100);
    case 31:
      if (!pitchModel(c)) return settingError(c);
      return s16(&p->s31, 0, 100);
    case 32: return s16(&p->s32, 0, 100);
    case 33: return s16(&p->s33, 0, 100);
    // The list pointers are taken as they are. The list held here when the context is destroyed is
    // the one that gets unloaded.
    case 35: c->dic = reinterpret_cast<DICTM_DICO*>(v); return 0;
    case 43: c->ldi = reinterpret_cast<DICTM_DICO*>(v); return 0;
    case 47: c->sdi = reinterpret_cast<DICTM_DICO*>(v); return 0;
    case 37: c->callbackData = static_cast<std::uintptr_t>(v); return 0;
    case 38: c->dictCallback = reinterpret_cast<NLPE_DictCallback>(v); return 0;
    case 45: c->secondCallback = reinterpret_cast<NLPE_TagCallback>(v); return 0;
    case 46: c->secondCallbackData = static_cast<std::uintptr_t>(v); return 0;
    case 41:
      if (!in(0, 3)) return settingError(c);
      c->sayMode = static_cast<std::int16_t>(v);
      // Mode 2 caps the limit at 4, modes 1 and 3 at 64. The caps work on a copy, so going back to
      // mode 0 restores the limit of setting 20.
      c->chunkLimit = v == 2   ? std::min<std::int16_t>(c->chunkLimitSetting, 4)
                      : v == 0 ? c->chunkLimitSetting
                               : std::min<std::int16_t>(c->chunkLimitSetting, 64);
      return 0;
    case 42:
      if (!in(0, 1)) return settingError(c);
      c->callbackOrder = static_cast<std::uint8_t>(v);
      return 0;
    default: return settingError(c);
  }
}

int NLPE_getSetting(NLPE_Context* c, int number, std::intptr_t* out) {
  if (!c) return NLPE_ERR_ARGUMENT;
  if (!c->prosody) {
    c->error = NLPE_ERR_ARGUMENT;
    return NLPE_ERR_ARGUMENT;
  }
  c->error = 0;
  const NLPE_Prosody* p = c->prosody;
  std::intptr_t v = 0;
  switch (number) {
    case 2: v = p->basePitch; break;
    // Gives the asked value when there is one, else the inverse of the stored speed: the initial
    // 100 reads as 100. The test for 0 avoids a division by zero.
    case 3: v = p->speedAsked ? p->speedAsked : p->speed ? 10000 / p->speed : 0; break;
    case 9: v = p->highPercent; break;
    case 10: v = p->lowPercent; break;
    case 13: v = p->s13; break;
    case 15:
    case 21: v = p->s21; break;
    // The text length without the 2 added on setting: 100 reads back as 100, while 8, stored as
    // 512, reads as 510.
    case 20: v = c->chunkLimitSetting - 2; break;
    case 22: v = p->s22; break;
    case 23: v = p->s23; break;
    case 24: v = p->s24; break;
    case 25: v = p->s25; break;
    case 26: v = c->repeatedLetters; break;
    case 27: v = c->repeatedSymbols; break;
    case 30: v = p->s30; break;
    case 31: v = p->s31; break;
    case 32: v = p->s32; break;
    case 33: v = p->s33; break;
    // Can be read but not set: NLPE_setSetting refuses 34.
    case 34: v = reinterpret_cast<std::intptr_t>(c->phonemes ? c->phonemes->names : nullptr); break;
    case 35: v = reinterpret_cast<std::intptr_t>(c->dic); break;
    case 43: v = reinterpret_cast<std::intptr_t>(c->ldi); break;
    case 47: v = reinterpret_cast<std::intptr_t>(c->sdi); break;
    case 37: v = static_cast<std::intptr_t>(c->callbackData); break;
    case 38: v = reinterpret_cast<std::intptr_t>(c->dictCallback); break;
    case 45: v = reinterpret_cast<std::intptr_t>(c->secondCallback); break;
    case 46: v = c->secondCallbackData; break;
    case 41: v = c->sayMode; break;
    case 42: v = c->callbackOrder; break;
    default: return settingError(c);
  }
  // A null pointer is allowed and merely checks the number. For an unknown number the caller's
  // variable is left alone.
  if (out) *out = v;
  return c->error;
}

int NLPE_setDefaultParams(NLPE_Context* c) {
  if (!c) return NLPE_ERR_ARGUMENT;
  // These go through NLPE_setSetting, so they meet the same range checks and side effects as a
  // caller's values.
  const std::pair<int, int> values[] = {{13, 50},
                                        {21, 1000},
                                        {22, 500},
                                        {23, 250},
                                        {24, 100},
                                        {25, 100},
                                        {20, 8},
                                        {32, 0},
                                        {26, 5},
                                        {27, 10},
                                        {33, c->languageId == kTurkish ? 99 : 80}};
  for (const auto& [n, v] : values) NLPE_setSetting(c, n, v);
  if (c->prosody) {
    // Written directly, since setting 3 would also record the value as asked for.
    c->prosody->speed = 100;
    c->prosody->speedAsked = 0;
  }
  if (pitchModel(c)) {
    NLPE_Prosody* p = c->prosody;
    const RomF0Base* f = p->f0;
    p->basePitch = f->defaultBase;
    // Both are shares of the voice's base pitch: with a base of 200, setting 31 becomes 8 and
    // setting 30 becomes 16.
    NLPE_setSetting(c, 31, f->defaultBase / 25);
    NLPE_setSetting(c, 30, f->defaultBase * 8 / 100);
    p->highPitch = f->defaultHigh;
    // The voice's own low holds even when its percentage lies outside what setting 10 accepts.
    p->lowPitch = f->defaultLow;
    // Percentages are cut, not rounded, and the base must not be 0. With base 180 and low 100 the
    // percentage is 55.
    p->highPercent = static_cast<std::int16_t>(f->defaultHigh * 100 / f->defaultBase);
    p->lowPercent = static_cast<std::int16_t>(f->defaultLow * 100 / f->defaultBase);
    // When the percentage is accepted, the pitch is worked out again from it, so in that example
    // the low becomes 99 instead of the voice's 100. The setting 9 call does the same for the
    // high.
    NLPE_setSetting(c, 10, p->lowPercent);
    NLPE_setSetting(c, 9, p->highPercent);
  }
  // A percentage refused above is expected and must not reach the caller as an error.
  if (c->error == NLPE_ERR_SETTING) c->error = 0;
  return 0;
}

}  // namespace speech

// ---- The chunk's text-processing object ----

namespace speech {

namespace {

void rewindArena(X_FIFO* arena) {
  // Freeing from the first address gives back the whole arena; an empty one is left alone.
  if (arena && arena->used) X_FIFO_free(arena, arena->base + arena->start);
}

// The most pitch points one phoneme record carries; when there are more targets, they are thinned
// out.
constexpr int kMaxPitchPoints = 12;
// Used at the middle of a phoneme that has no pitch target when one point per phoneme is asked
// for.
constexpr std::uint16_t kDefaultPitch = 180;

// Writes info records in the chosen form and adds up the bytes. The first failure sticks and turns
// later calls into nothing, so NLPE_readEx can test once at the end of each phoneme.
struct Writer {
  BB_MmHndlTag* stream;
  bool text;
  std::int32_t written = 0;
  bool failed = false;

  // The caller passes both forms of the data and both type numbers, as a record's type can differ
  // between text and binary.
  void info(std::uint16_t textType, std::uint16_t binaryType, const std::string& textData,
            const std::vector<std::uint8_t>& binaryData) {
    if (failed) return;
    std::vector<std::uint8_t> data = text ? std::vector<std::uint8_t>(textData.begin(), textData.end()) : binaryData;
    PHOSTRM_InfoRec rec{static_cast<std::uint16_t>(data.size()), static_cast<std::uint16_t>(data.size()),
                        text ? textType : binaryType, data.data()};
    const int r = PHOSTRM_writeInfo(&rec, text ? PHOSTRM_TEXT : PHOSTRM_BINARY, stream, 0);
    if (r < 0) {
      failed = true;
    } else {
      written += r;
    }
  }
};

const char* tagText(const char* tag, const char* prefix) {
  // Gives the part behind the prefix, or null when the tag doesn't start with it: "ssy=rspd" with
  // "ssy=" gives "rspd".
  const std::size_t n = std::strlen(prefix);
  return std::strncmp(tag, prefix, n) == 0 ? tag + n : nullptr;
}

}  // namespace

DLSTTS* NLPE_creatDLSTTS(NLPE_Context* c, const char* name) { return Creat_DLSTTSEx(c, name); }

// With keep set, the object itself survives for another chunk while its records are given up;
// otherwise it is freed as well.
void NLPE_destroyDLSTTS(NLPE_Context* c, DLSTTS* s, int keep) {
  if (!c || !s) return;
  // Has to come before the rewind, while the words it walks through still exist.
  DestroyWordDLSTTS(s, s->wordHeader);
  rewindArena(c->layerArena);
  // Both cursors pointed into the arena that was just rewound.
  s->phonemeCursor = nullptr;
  s->pitchCursor = nullptr;
  s->time = 0;
  if (!keep) X_FIFO_free(c->mainArena, s);
}

// Puts the cursors back on the first records behind the headers, so that the same chunk can be
// read again.
void NLPE_DLSTTS_reset(DLSTTS* s) {
  if (!s) return;
  s->pitchCursor = s->pitchHeader ? s->pitchHeader->next : nullptr;
  s->phonemeCursor = s->phonemeHeader ? s->phonemeHeader->next : nullptr;
  s->time = 0;
}

namespace {

// What the tags of a chunk change in the context as its words are made.
struct TagState {
  std::int16_t sayMode;
  std::int16_t chunkLimit;
  std::uint8_t repeatedLetters;
  std::uint8_t repeatedSymbols;
};

TagState tagState(const NLPE_Context* c) { return {c->sayMode, c->chunkLimit, c->repeatedLetters, c->repeatedSymbols}; }

void restoreTagState(NLPE_Context* c, const TagState& t) {
  c->sayMode = t.sayMode;
  c->chunkLimit = t.chunkLimit;
  c->repeatedLetters = t.repeatedLetters;
  c->repeatedSymbols = t.repeatedSymbols;
}

}  // namespace

int NLPE_dlstts(NLPE_Context* c, DLSTTS* s, const char* text) {
  if (!c || !s) return NLPE_ERR_ARGUMENT;
  // Taken before the first run, because the tags met in an attempt change these fields. A repeated
  // attempt has to start from the same modes or the tags would take effect twice.
  const TagState before = tagState(c);
  int r = text && *text ? mininlpEx(c, s, text) : 0;
  // A dense text (a number makes several words with their phonemes, a character) can fill the layer arena
  // before the chunk reaches its limit: the chunk is taken again from its start, half as long each time,
  // until it fits or holds a single character.
  while (r == PIPELINE_NO_MEMORY && s->chunkLength > 1) {
    // A chunk of 510 characters is tried again with 255, then 127, and so on down to 1.
    const std::int32_t shorter = s->chunkLength / 2;
    // Empties the layers but keeps the object, since the same one is filled again.
    NLPE_destroyDLSTTS(c, s, 1);
    restoreTagState(c, before);
    c->chunkRetryLimit = static_cast<std::int16_t>(shorter + 2);  // the chunk takes the limit less 2
    r = mininlpEx(c, s, text);
  }
  // The shortened limit holds for this text alone; the next call starts from the normal one.
  c->chunkRetryLimit = 0;
  // Taken without a test, even for an empty text, so the object must already have both headers.
  s->pitchCursor = s->pitchHeader->next;
  // With fewer than two phonemes there is nothing to speak: the null cursor makes NLPE_readEx
  // return 0.
  s->phonemeCursor = s->phonemeCount >= 2 ? s->phonemeHeader->next : nullptr;
  s->time = 0;
  // A skipped tag (1) stays a warning in the error word: the caller still needs the count to move on.
  if (c->error < 0) return c->error;
  if (r >= 0) return r;
  // Turns pipeline results into context errors: -20 is lack of memory, others below -16 share one
  // code, and -1 to -16 are moved down by 80, so -3 becomes -83.
  c->error = r == -20 ? NLPE_ERR_NO_MEMORY : r < -16 ? NLPE_ERR_CHUNK : r - 80;
  return c->error;
}

// Writes phonemes from the cursor on until the chunk or the stream ends, and returns the bytes
// written. The cursors move after a phoneme has been written whole, so a caller with a small
// buffer simply calls again until the result is 0.
int NLPE_readEx(int mode, DLSTTS* s, NLPE_Context* c, BB_MmHndlTag* stream) {
  if (!stream || !c) return NLPE_ERR_ARGUMENT;
  if (!s || s->phonemeCount == 0 || !s->phonemeCursor) return 0;
  // The "PST" rules would bring their own name list; until they exist the phoneme set names the codes.
  const char* const* names = c->phonemes ? c->phonemes->names : nullptr;
  const std::int32_t nameCount = c->phonemes ? c->phonemes->count : 0;
  if (!names) {
    c->error = NLPE_ERR_NO_MEMORY;
    return NLPE_ERR_NO_MEMORY;
  }
  // The mode is a set of bits: 8 asks for binary, 0x10 for one pitch point per phoneme, 2 for up
  // to twelve unless 0x10 is set, and 1 together with 2 adds word and syllable records. So 3 is
  // text with pitch and word records. A low part of 1 or 9 writes names alone.
  const bool wordInfo = (mode & 3) == 3;
  const bool onePoint = mode & 0x10;
  const bool allPoints = (mode & 2) && !onePoint;
  const bool binary = mode & 8;
  const int low = mode & 0x0F;
  const int form = (low == 1 || low == 9) ? (binary ? PHOSTRM_NAME_ONLY : PHOSTRM_TEXT | PHOSTRM_NAME_ONLY)
                                          : (binary ? PHOSTRM_BINARY : PHOSTRM_TEXT);
  PHOSTRM_PitchPoint points[kMaxPitchPoints];
  Writer w{stream, !binary};
  // Taken from the phoneme before the cursor, so that a call which resumes inside a word-in does
  // not send its tags a second time.
  const NLPE_WordIn* lastWordIn =
      s->phonemeCursor->previous ? s->phonemeCursor->previous->word ? s->phonemeCursor->previous->word->wordIn : nullptr
                                 : nullptr;
  // A word-in's tags, as the word changes.
  auto forwardTags = [&w](const NLPE_WordIn* wi) {
    for (const NLPE_Tag* t = wi->tags; t; t = t->next) {
      if (const char* v = tagText(t->text, "ssy="))
        w.info(259, 259, v, std::vector<std::uint8_t>(v, v + std::strlen(v)));
      if (const char* v = tagText(t->text, "sel="))
        w.info(260, 260, v, std::vector<std::uint8_t>(v, v + std::strlen(v)));
    }
  };
  for (NLPE_Phoneme* p = s->phonemeCursor; p; p = p->next) {
    // Remembered so that a phoneme that doesn't fit can be taken back together with its info
    // records.
    const std::int32_t start = BB_mmTell(stream);
    const std::int32_t writtenBefore = w.written;
    const NLPE_Word* word = p->word;
    const NLPE_WordIn* wi = word ? word->wordIn : nullptr;
    const bool newWordIn = wi && wi != lastWordIn;
    // Tags that open the chunk come before any word-in and so belong to the header: they hold from the
    // chunk's first phoneme on, rather than being lost.
    const bool chunkStart = p == s->phonemeHeader->next && s->wordInHeader;
    for (const NLPE_Tag* t = chunkStart ? s->wordInHeader->tags : nullptr; t; t = t->next) {
      // With one point per phoneme the style and selection tags are sent, otherwise the "mbr="
      // ones; the same split holds for the word-ins' tags below.
      if (const char* v = onePoint ? tagText(t->text, "ssy=") : tagText(t->text, "mbr="))
        w.info(259, onePoint ? 259 : 260, v, std::vector<std::uint8_t>(v, v + std::strlen(v)));
      if (const char* v = onePoint ? tagText(t->text, "sel=") : nullptr)
        w.info(260, 260, v, std::vector<std::uint8_t>(v, v + std::strlen(v)));
    }
    if (newWordIn && onePoint) forwardTags(wi);
    // Holds at a word's first phoneme, so each word is announced once.
    if (wordInfo && word && word->firstPhoneme == p) {
      if (wi && word->text && word->text[0] != ')') {
        // Counted in the text the chunk was cut from: characters skipped ahead of the chunk come first.
        const auto at = static_cast<std::uint16_t>(s->skipCount + wi->first);
        // In binary the position is two bytes, low byte first: with 10 characters skipped and a
        // word-in starting at 300, the text form is "M 310" and the bytes are 0x36 and 0x01.
        w.info(257, 258, "M " + std::to_string(at),
               {static_cast<std::uint8_t>(at & 0xFF), static_cast<std::uint8_t>(at >> 8)});
      }
      w.info(262, 263, "W " + std::to_string(word->type), {word->type});
    }
    if (wordInfo && p->syllable && p->syllable->firstPhoneme == p) {
      const NLPE_Syllable* sy = p->syllable;
      w.info(264, 265, "Y " + std::to_string(sy->stress) + " " + std::to_string(sy->tone),
             {static_cast<std::uint8_t>(sy->stress), sy->tone});
    }
    // A syllable's own selection tags (the tone steps' speed marks) hold from its first phoneme on.
    if (onePoint && p->syllable && p->syllable->firstPhoneme == p) {
      for (const auto* t = static_cast<const NLPE_Tag*>(p->syllable->list); t; t = t->next) {
        if (const char* v = tagText(t->text, "ssy="))
          w.info(259, 259, v, std::vector<std::uint8_t>(v, v + std::strlen(v)));
      }
    }
    // The pitch targets inside the phoneme.
    const std::int32_t duration = std::max<std::int32_t>(p->duration, 0);
    std::vector<PHOSTRM_PitchPoint> inside;
    NLPE_PitchTarget* t = s->pitchCursor;
    // Targets are expected in order of time. Those before the phoneme are passed over, and those
    // at or after its end wait for the next one.
    while (t && t->time < s->time + duration) {
      if (t->time >= s->time && duration > 0) {
        // The place is a percentage of the duration: in a phoneme that starts at 200 ms and lasts
        // 80, a target at 240 ms gives 50.
        inside.push_back({static_cast<std::uint8_t>((t->time - s->time) * 100 / duration),
                          static_cast<std::uint16_t>(std::clamp<std::int32_t>(t->pitch, 0, 0xFFFF))});
      }
      t = t->next;
    }
    std::uint8_t count = 0;
    if (onePoint) {
      points[0] = inside.empty() ? PHOSTRM_PitchPoint{50, kDefaultPitch} : inside.front();
      count = 1;
    } else if (allPoints) {
      // Rounded up, so that the points spread over the whole phoneme: 30 targets give a step of 3
      // and 10 points, 12 give a step of 1. Without targets the step is 0 and the loop doesn't
      // run.
      const std::size_t step = (inside.size() + kMaxPitchPoints - 1) / kMaxPitchPoints;
      for (std::size_t i = 0; i < inside.size() && count < kMaxPitchPoints; i += std::max<std::size_t>(step, 1)) {
        points[count++] = inside[i];
      }
    }
    // The low byte is the index into the names; flags such as the pause flag lie above it. Index 0
    // or one past the list falls back to the phoneme's own name, then to an underscore.
    const std::int32_t index = p->code & 0xFF;
    char name[16] = {};
    if (index > 0 && index < nameCount && names[index]) std::snprintf(name, sizeof name, "%s", names[index]);
    if (!name[0]) std::snprintf(name, sizeof name, "%s", p->name[0] ? p->name : "_");
    PHOSTRM_PhoRec rec{kMaxPitchPoints,
                       static_cast<std::uint8_t>(sizeof name),
                       static_cast<std::uint16_t>(duration),
                       name,
                       points,
                       count};
    if (!w.failed) {
      const int r = PHOSTRM_writePho(&rec, form, stream, 0);
      if (r < 0) {
        w.failed = true;
      } else {
        w.written += r;
      }
    }
    // In this form the tags follow the phoneme record, while the one-point form sends them before
    // it.
    if (newWordIn && !onePoint) {
      for (const NLPE_Tag* tag = wi->tags; tag; tag = tag->next) {
        if (const char* v = tagText(tag->text, "mbr="))
          w.info(259, 260, v, std::vector<std::uint8_t>(v, v + std::strlen(v)));
      }
    }
    if (w.failed) {
      // Only whole phonemes leave: the next call starts again with this one.
      BB_mmSeekSet(stream, start);
      // Ends the output at the last whole phoneme, over the remains of the broken one. The write
      // moves the position, hence the second seek.
      BB_mmWriteU8(stream, 0);
      BB_mmSeekSet(stream, start);
      // When not even one phoneme fitted, 0 would look like the end of the chunk, so this is
      // reported as an error.
      if (writtenBefore == 0) {
        c->error = NLPE_ERR_STREAM_FULL;
        return NLPE_ERR_STREAM_FULL;
      }
      return writtenBefore;
    }
    lastWordIn = wi;
    // The phoneme counts as delivered from here on: clock, pitch cursor and phoneme cursor move
    // together. After the last one the cursor is null and the next call returns 0.
    s->time += duration;
    s->pitchCursor = t;
    s->phonemeCursor = p->next;
  }
  return w.written;
}

std::int32_t NLPE_markedLength(const DLSTTS* s, std::int32_t mark) {
  // The mark is a position as sent in the "M" records: skipped characters plus the word-in's
  // start. The result is the length of the token there, or -1 when none starts at that place.
  if (!s || !s->wordInHeader) return -1;
  for (const NLPE_WordIn* wi = s->wordInHeader->next; wi; wi = wi->next) {
    // The token the chunk ends in, cut inside a word longer than the chunk, is that whole word.
    if (s->skipCount + wi->first == mark && wi->length > 0)
      return wi->length + (s->cutWordTail > 0 && wi->last >= s->cutAt ? s->cutWordTail : 0);
  }
  return -1;
}

int NLPE_read(int mode, DLSTTS* s, NLPE_Context* c, std::uint8_t* buffer, std::int32_t size) {
  // Mode 7 is refused here, before the context is checked, though NLPE_readEx itself does not test
  // for it.
  if (mode == 7) {
    if (c) c->error = NLPE_ERR_SETTING;
    return NLPE_ERR_SETTING;
  }
  if (!c) return NLPE_ERR_ARGUMENT;
  // An output stream given at creation takes precedence over the buffer. With neither, the null
  // stream makes NLPE_readEx return the argument error.
  if (c->output || !buffer) return NLPE_readEx(mode, s, c, c->output);
  // The stream is bounded by the caller's size, so a small buffer ends in the rollback of
  // NLPE_readEx, and the rest comes with the next call.
  BB_MmIdTag desc{buffer, {}, size, static_cast<std::uint16_t>(BB_MM_MEMORY | BB_MM_WRITE | BB_MM_BOUNDED)};
  BB_MmHndlTag* stream = BB_mmOpen(&desc, 2);
  if (!stream) return NLPE_ERR_ARGUMENT;
  const int r = NLPE_readEx(mode, s, c, stream);
  BB_mmClose(stream);
  return r;
}

}  // namespace speech
