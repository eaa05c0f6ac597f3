/*
 * Puts one interface over two text engines, NLPE and ZIV_TTF. BBNLP_init picks the engine by the
 * init record's type and returns the engine's own pointer; later calls tell the engines apart by
 * the magic word at the start of the object. The dispatcher's state sits in a record in block 0
 * and is found again through the add-in pointer that the engine carries. A text object is created,
 * given text and then read in a mode translated for its engine, and it has to be used with an
 * engine of its own kind. Dictionary queries run the other way, from the engine through a callback
 * here to the application's function.
 */
#include "nlp/dispatch/BBNLP.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/redezi/ZIV_TTF.h"

namespace speech {

namespace {

enum class Kind { None, Nlpe, Ttf };

// Engines and their text objects both start with their engine's magic, so this one test serves for
// either. Null gives None, but any other pointer must have four readable bytes behind it.
Kind kindOf(const void* object) {
  if (!object) return Kind::None;
  std::uint32_t magic = 0;
  std::memcpy(&magic, object, sizeof magic);
  return magic == NLPE_MAGIC ? Kind::Nlpe : magic == ZIV_TTF_MAGIC ? Kind::Ttf : Kind::None;
}

BBNLP_Addin* addinOf(void* engine) {
  switch (kindOf(engine)) {
    case Kind::Nlpe: return static_cast<BBNLP_Addin*>(NLPE_getUserAddin(static_cast<NLPE_Context*>(engine)));
    case Kind::Ttf: return static_cast<BBNLP_Addin*>(static_cast<ZIV_TTF*>(engine)->user);
    case Kind::None: return nullptr;
  }
  return nullptr;
}

// Steps back from the add-in to the record around it, which is valid only for an add-in embedded
// in a BBNLP_Record, as BBNLP_init passes to the engines.
BBNLP_Record* recordOf(BBNLP_Addin* addin) {
  return addin ? reinterpret_cast<BBNLP_Record*>(reinterpret_cast<std::uint8_t*>(addin) - offsetof(BBNLP_Record, addin))
               : nullptr;
}

// NLPE and rule front end modes by dispatcher mode; -6 for the unlisted ones.
int nlpeMode(int mode) {
  static constexpr int kModes[10] = {2, 1, 10, 9, 3, 11, -6, -6, 19, 27};
  return mode >= 0 && mode < 10 ? kModes[mode] : BBNLP_ERR_UNLISTED;
}
int ttfMode(int mode) {
  // Modes 8 and 9 fall together with 4 and 5 here, while NLPE has separate modes for them: mode 8
  // gives 4 here and 19 there.
  static constexpr int kModes[10] = {0, 2, 1, 3, 4, 5, -6, -6, 4, 5};
  return mode >= 0 && mode < 10 ? kModes[mode] : BBNLP_ERR_UNLISTED;
}

bool optionsOk(const std::int32_t* options) { return !options || options[0] == 8; }

// The handles are cleared after closing, so a second call does nothing.
void closeStreams(BBNLP_Addin* a) {
  if (a->input) BB_mmClose(a->input);
  if (a->output) BB_mmClose(a->output);
  a->input = a->output = nullptr;
}

// For blocks from calloc only. Null bases are harmless to free, so this also cleans up a
// half-finished allocation. The record and its add-in lie in block 0 and are gone afterwards.
void freeBlocks(BB_MemRec* blocks) {
  for (int i = 0; i < BBNLP_BLOCKS; ++i) std::free(blocks[i].base);
  std::free(blocks);
}

// The settings the dispatcher hands to the engine unchanged, in both directions.
bool passesToNlpe(int number) {
  static constexpr int kPassed[] = {2,  3,  9,  10, 13, 15, 20, 21, 22, 23, 24, 25, 26,
                                    27, 30, 31, 32, 33, 35, 41, 42, 43, 45, 46, 47};
  for (int n : kPassed)
    if (n == number) return true;
  return false;
}

int nlpeSetting(NLPE_Context* c, BBNLP_Addin* a, int number, std::intptr_t value) {
  switch (number) {
    case 4:
    case 5:
    case 36: return BBNLP_ERR_ENGINE_KIND;
    case 37:
      if (!a) {
        // With no add-in there is nowhere to keep the caller's value, so the engine's setting is
        // cleared and the call fails.
        NLPE_setSetting(c, 37, 0);
        return BBNLP_ERR_ENGINE;
      }
      // The caller's value stays in the add-in and the engine gets its own context instead,
      // because BBNLP_NLPE_dctCallBack needs the context to find the add-in again.
      a->userData = value;
      return NLPE_setSetting(c, 37, reinterpret_cast<std::intptr_t>(c)) < 0 ? BBNLP_ERR_ENGINE : 0;
    case 38:
      if (!a) {
        NLPE_setSetting(c, 38, 0);
        return BBNLP_ERR_ENGINE;
      }
      // The engine calls the function here, which forwards to the stored one. A value of 0 still
      // installs it; askApplication then answers -1 for want of a callback.
      a->callback = reinterpret_cast<BBNLP_DictCallback>(value);
      return NLPE_setSetting(c, 38, reinterpret_cast<std::intptr_t>(&BBNLP_NLPE_dctCallBack)) < 0 ? BBNLP_ERR_ENGINE
                                                                                                  : 0;
    default:
      if (!passesToNlpe(number)) return BBNLP_ERR_UNLISTED;
      return NLPE_setSetting(c, number, value) < 0 ? BBNLP_ERR_ENGINE : 0;
  }
}

// Settings 37 and 38 are answered from the add-in, since the engine itself holds the context and
// the forwarding function rather than the caller's values. Settings 36 and 40 can be read here
// although nlpeSetting refuses them.
int nlpeGetSetting(NLPE_Context* c, BBNLP_Addin* a, int number, std::intptr_t* value) {
  switch (number) {
    case 4:
    case 5: return BBNLP_ERR_ENGINE_KIND;
    case 36:
      if (!a) return BBNLP_ERR_ENGINE;
      *value = a->setting36;
      return 0;
    case 37:
      if (!a) return BBNLP_ERR_ENGINE;
      *value = a->userData;
      return 0;
    case 38:
      if (!a) return BBNLP_ERR_ENGINE;
      *value = reinterpret_cast<std::intptr_t>(a->callback);
      return 0;
    case 40: *value = NLPE_getLanguage(c); return 0;
    default:
      if (!passesToNlpe(number)) return BBNLP_ERR_UNLISTED;
      return NLPE_getSetting(c, number, value) < 0 ? BBNLP_ERR_ENGINE : 0;
  }
}

int ttfSetting(ZIV_TTF* e, BBNLP_Addin* a, int number, std::intptr_t value) {
  auto engine = [&](int n, std::intptr_t v) { return ZIV_TTF_setSetting(e, n, v) < 0 ? BBNLP_ERR_ENGINE : 0; };
  switch (number) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 36:
    case 40:
    case 41: return engine(number, value);
    // The engine's setting 5 counts from 100, so 150 is sent as 50. Values of 100 or less return 0
    // without reaching the engine.
    case 9: return value > 100 ? engine(5, value - 100) : 0;
    // The inverse scale of setting 9, sent to the same engine setting: 80 becomes 10000 / 80 - 100
    // = 25. Values outside 1 to 99 return 0 and change nothing.
    case 10: return value >= 1 && value <= 99 ? engine(5, 10000 / value - 100) : 0;
    case 21: return engine(21, value);
    case 37:
      if (!a) {
        ZIV_TTF_setSetting(e, 36, 0);
        return BBNLP_ERR_ENGINE;
      }
      a->userData = value;
      // The engine reaches the stored value through its setting-36 record, the add-in.
      return engine(36, reinterpret_cast<std::intptr_t>(a));
    case 38:
      if (!a) {
        ZIV_TTF_setSetting(e, 38, 0);
        return BBNLP_ERR_ENGINE;
      }
      a->callback = reinterpret_cast<BBNLP_DictCallback>(value);
      return engine(38, reinterpret_cast<std::intptr_t>(&BBNLP_IVXTTF_dctCallBack));
    // These numbers are known to the NLPE side, so they report the wrong engine kind rather than
    // an unlisted setting.
    case 13:
    case 15:
    case 20:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 30:
    case 31:
    case 32:
    case 33:
    case 35:
    case 42:
    case 43:
    case 45:
    case 46:
    case 47: return BBNLP_ERR_ENGINE_KIND;
    default: return BBNLP_ERR_UNLISTED;
  }
}

int ttfGetSetting(ZIV_TTF* e, BBNLP_Addin* a, int number, std::intptr_t* value) {
  // The engine writes a 32-bit value, so it is read into a temporary and widened; the caller's
  // variable is left alone on failure.
  auto engine = [&](int n, std::intptr_t* out) {
    std::int32_t got = 0;
    if (ZIV_TTF_getSetting(e, n, &got) < 0) return BBNLP_ERR_ENGINE;
    *out = got;
    return 0;
  };
  std::intptr_t v = 0;
  switch (number) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 36:
    case 40:
    case 41: return engine(number, value);
    case 9:
      if (engine(5, &v) < 0) return BBNLP_ERR_ENGINE;
      *value = v + 100;
      return 0;
    case 10:
      // Undoes the scale of ttfSetting: a stored 25 reads back as 10000 / 125 = 80. A stored -100
      // would divide by zero and is reported as an engine error.
      if (engine(5, &v) < 0 || v + 100 == 0) return BBNLP_ERR_ENGINE;
      *value = 10000 / (v + 100);
      return 0;
    case 21: return engine(21, value);
    case 37:
      if (!a) return BBNLP_ERR_ENGINE;
      *value = a->userData;
      return 0;
    case 38:
      if (!a) return BBNLP_ERR_ENGINE;
      *value = reinterpret_cast<std::intptr_t>(a->callback);
      return 0;
    case 13:
    case 15:
    case 20:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 30:
    case 31:
    case 32:
    case 33:
    case 35:
    case 42:
    case 43:
    case 45:
    case 46:
    case 47: return BBNLP_ERR_ENGINE_KIND;
    default: return BBNLP_ERR_UNLISTED;
  }
}

// Asks the application; the accepted answer, or -11 / -1.
int askApplication(BBNLP_Addin* a, const char* word, int nature, std::int32_t size, bool ttf,
                   BBNLP_DictRequest* request) {
  if (!a) return BBNLP_ERR_ENGINE;
  if (!a->callback) return -1;
  *request = BBNLP_DictRequest{};
  request->request = 100;
  request->userData = a->userData;
  request->word = word;
  request->nature = nature;
  // Half the output size, at most 10: a size of 12 asks for 6, a size of 40 for 10.
  request->wanted = std::min<std::int32_t>(size / 2, 10);
  const int r = a->callback(request);
  // Status 1 counts as an answer for ZIV_TTF only; NLPE accepts 0 alone.
  const bool statusOk = request->status == 0 || (ttf && request->status == 1);
  // A negative result is tested first, so a callback that declines need not fill in the answer
  // fields.
  if (r < 0) return -1;
  if (request->tag != 84 || !statusOk) return BBNLP_ERR_BAD_ANSWER;
  // The callers copy answerSize elements without looking at the pointer again, so a positive size
  // needs an answer. An empty answer may have a null pointer.
  if (request->answerSize < 0 || (request->answerSize > 0 && !request->answer)) return BBNLP_ERR_BAD_ANSWER;
  return 0;
}

}  // namespace

int BBNLP_numalloc() { return BBNLP_BLOCKS; }

// Only describes the blocks; the memory is provided by the caller or by BBNLP_init. Block 0 is the
// dispatcher's record and the engine's blocks start at index 1.
int BBNLP_alloc(const BBNLP_InitRecord* init, BB_MemRec* blocks) {
  if (!init || !blocks) return BBNLP_ERR_ARGUMENT;
  if (init->version != 32) return BBNLP_ERR_VERSION;
  if (init->type > 1) return BBNLP_ERR_ENGINE_KIND;
  // Cleared first so that blocks the engine does not describe keep size 0, which BBNLP_init skips.
  for (int i = 0; i < BBNLP_BLOCKS; ++i) blocks[i] = BB_MemRec{};
  blocks[0].size = BBNLP_RECORD_SIZE;
  blocks[0].attr[2] = 1;
  const int r = init->type == 0 ? NLPE_alloc(init->resources, blocks + 1)
                                : ZIV_TTF_alloc(static_cast<const ZIV_TTF_Options*>(init->engineInit), blocks + 1, 4);
  return r < 0 ? BBNLP_ERR_ENGINE : 0;
}

// With null blocks the dispatcher sizes and allocates them itself; otherwise they must be
// described and backed by memory already. On failure the result is null, the code goes to errorOut
// if given, and only blocks allocated here are freed.
void* BBNLP_init(const BBNLP_InitRecord* init, BB_MemRec* blocks, int* errorOut) {
  int dummy = 0;
  int* err = errorOut ? errorOut : &dummy;
  *err = 0;
  if (!init) {
    *err = BBNLP_ERR_ARGUMENT;
    return nullptr;
  }
  BB_MemRec* own = nullptr;
  if (!blocks) {
    own = static_cast<BB_MemRec*>(std::calloc(BBNLP_BLOCKS, sizeof(BB_MemRec)));
    if (!own) {
      *err = BBNLP_ERR_NO_MEMORY;
      return nullptr;
    }
    // This also checks the version and type, so the version test further down is needed only for
    // supplied blocks.
    if (const int r = BBNLP_alloc(init, own); r < 0) {
      std::free(own);
      *err = r;
      return nullptr;
    }
    for (int i = 0; i < BBNLP_BLOCKS; ++i) {
      if (own[i].size && !(own[i].base = std::calloc(1, own[i].size))) {
        freeBlocks(own);
        *err = BBNLP_ERR_NO_MEMORY;
        return nullptr;
      }
    }
    blocks = own;
  } else if (init->version != 32) {
    *err = BBNLP_ERR_VERSION;
    return nullptr;
  }
  // The record is written into block 0 next, so a missing or short block has to be refused before
  // that.
  if (!blocks[0].base || blocks[0].size < sizeof(BBNLP_Record)) {
    if (own) freeBlocks(own);
    *err = BBNLP_ERR_ARGUMENT;
    return nullptr;
  }
  auto* record = static_cast<BBNLP_Record*>(blocks[0].base);
  *record = BBNLP_Record{};
  // Remembers who owns the blocks; BBNLP_free frees them only under the allocated magic.
  record->magic = own ? BBNLP_MAGIC_ALLOCATED : BBNLP_MAGIC_SUPPLIED;
  BBNLP_Addin* a = &record->addin;
  // Only the pointer is kept, so a supplied descriptor array must stay valid until BBNLP_free,
  // which may copy from it.
  a->blocks = blocks;
  if (a->inputDesc && !(a->input = BB_mmOpen(a->inputDesc, 1))) *err = BBNLP_ERR_INPUT;
  if (!*err && a->outputDesc && !(a->output = BB_mmOpen(a->outputDesc, 2))) *err = BBNLP_ERR_OUTPUT;
  void* engine = nullptr;
  if (!*err) {
    int engineError = 0;
    if (init->type == 0) {
      // The engine sees its blocks from index 1 on and receives the add-in as its user pointer,
      // which addinOf reads back later.
      engine = NLPE_initEx(blocks + 1, init->resources, &engineError, a, a->input, a->output);
    } else if (init->type == 1) {
      engine = ZIV_TTF_init(blocks + 1, static_cast<const ZIV_TTF_Options*>(init->engineInit), init->resources,
                            &engineError, a);
    } else {
      engineError = BBNLP_ERR_ENGINE_KIND;
    }
    // An unknown type wins over the engine's own negative code; an engine that fails without
    // giving one is reported as BBNLP_ERR_ENGINE.
    if (!engine) *err = init->type > 1 ? BBNLP_ERR_ENGINE_KIND : engineError < 0 ? engineError : BBNLP_ERR_ENGINE;
  }
  if (!engine) {
    // The streams are closed before the blocks go, because their handles are stored in block 0.
    closeStreams(a);
    if (own) freeBlocks(own);
  }
  return engine;
}

int BBNLP_free(void* engine, BB_MemRec* blocks) {
  const Kind kind = kindOf(engine);
  if (kind == Kind::None) return BBNLP_ERR_ENGINE_KIND;
  // The add-in, the record and the descriptors are fetched before the engine is torn down, since
  // they are reached through it.
  BBNLP_Addin* a = addinOf(engine);
  BBNLP_Record* record = recordOf(a);
  BB_MemRec* descriptors = a ? a->blocks : nullptr;
  // Receives the descriptors the engine hands back. They are dropped, as the array saved at init
  // covers all the blocks.
  BB_MemRec engineBlocks[BBNLP_BLOCKS - 1] = {};
  int r = 0;
  if (kind == Kind::Nlpe) {
    auto* c = static_cast<NLPE_Context*>(engine);
    r = NLPE_free(c, engineBlocks);
    NLPE_destroyNLP_Struct(c);
  } else {
    r = ZIV_TTF_free(static_cast<ZIV_TTF*>(engine), engineBlocks);
  }
  if (a) closeStreams(a);
  if (!descriptors) return r;
  // With an output array the descriptors are copied out, nothing is freed here, and the result is
  // 0 whatever the engine returned.
  if (blocks) {
    std::memcpy(blocks, descriptors, BBNLP_BLOCKS * sizeof(BB_MemRec));
    return 0;
  }
  // Only blocks the dispatcher allocated itself are its to free.
  if (record && record->magic == BBNLP_MAGIC_ALLOCATED) {
    // The record itself lies in the memory being freed, so neither it nor the add-in may be
    // touched after this.
    record->magic = 0;
    freeBlocks(descriptors);
  }
  return r;
}

// Null options are accepted. For NLPE they are only checked, not passed on; ZIV_TTF receives them.
void* BBNLP_initTextProcessingObj(void* engine, const std::int32_t* options, int* errorOut) {
  int dummy = 0;
  int* err = errorOut ? errorOut : &dummy;
  *err = 0;
  void* object = nullptr;
  if (!engine) {
    *err = BBNLP_ERR_ARGUMENT;
  } else if (!optionsOk(options)) {
    *err = BBNLP_ERR_VERSION;
  } else if (kindOf(engine) == Kind::Nlpe) {
    object = NLPE_creatDLSTTS(static_cast<NLPE_Context*>(engine), "BBNLP");
    if (!object) *err = BBNLP_ERR_ENGINE;
  } else if (kindOf(engine) == Kind::Ttf) {
    object = ZIV_TTF_initTextProcessingObj(static_cast<ZIV_TTF*>(engine), options, nullptr);
    if (!object) *err = BBNLP_ERR_ENGINE;
  } else {
    *err = BBNLP_ERR_ENGINE_KIND;
  }
  return object;
}

int BBNLP_reInitTextProcessingObj(void* engine, void** object, const std::int32_t* options, int* errorOut) {
  int dummy = 0;
  int* err = errorOut ? errorOut : &dummy;
  *err = 0;
  if (!engine || !object || !*object) return *err = BBNLP_ERR_ARGUMENT;
  if (!optionsOk(options)) return *err = BBNLP_ERR_VERSION;
  const Kind kind = kindOf(engine);
  if (kind == Kind::None || kind != kindOf(*object)) return *err = BBNLP_ERR_ENGINE_KIND;
  if (kind == Kind::Ttf) {
    // The engine gets the address of the caller's pointer, so it is able to change it.
    return ZIV_TTF_reInitTextProcessingObj(static_cast<ZIV_TTF*>(engine), reinterpret_cast<ZIV_TTF_Text**>(object),
                                           options) < 0
               ? (*err = BBNLP_ERR_ENGINE)
               : 0;
  }
  auto* c = static_cast<NLPE_Context*>(engine);
  auto* s = static_cast<DLSTTS*>(*object);
  // Action 1 destroys the object and clears the caller's pointer, 2 resets it, and anything else,
  // null options included, empties it as BBNLP_textProcessing does before a new text. Options
  // given for NLPE therefore need at least three words.
  const std::int32_t what = options ? options[2] : 0;
  if (what == 1) {
    NLPE_destroyDLSTTS(c, s, 0);
    *object = nullptr;
  } else if (what == 2) {
    NLPE_DLSTTS_reset(s);
  } else {
    NLPE_destroyDLSTTS(c, s, 1);
  }
  return 0;
}

int BBNLP_textProcessing(void* engine, void* object, const char* text, std::int32_t* consumed) {
  if (!engine || !object) return BBNLP_ERR_ARGUMENT;
  const Kind kind = kindOf(engine);
  if (kind == Kind::None) return BBNLP_ERR_ENGINE_KIND;
  if (kindOf(object) != kind) return BBNLP_ERR_OTHER_ENGINE;
  int r = 0;
  if (kind == Kind::Nlpe) {
    auto* c = static_cast<NLPE_Context*>(engine);
    auto* s = static_cast<DLSTTS*>(object);
    // The last argument 1 keeps the object itself alive, which the next call relies on.
    NLPE_destroyDLSTTS(c, s, 1);
    r = NLPE_dlstts(c, s, text);
  } else {
    r = ZIV_TTF_textProcessing(static_cast<ZIV_TTF*>(engine), static_cast<ZIV_TTF_Text*>(object), text, nullptr);
  }
  if (r < 0) return BBNLP_ERR_ENGINE;
  // Written on success only, with the same number that is returned.
  if (consumed) *consumed = r;
  return r;
}

int BBNLP_readTextProcessingObj(void* engine, void* object, int mode, void* out, std::int32_t size) {
  if (!engine || !object) return BBNLP_ERR_ARGUMENT;
  const Kind kind = kindOf(engine);
  if (kind == Kind::None) return BBNLP_ERR_ENGINE_KIND;
  if (kindOf(object) != kind) return BBNLP_ERR_OTHER_ENGINE;
  const int engineMode = kind == Kind::Nlpe ? nlpeMode(mode) : ttfMode(mode);
  // Modes 6 and 7 and those outside 0 to 9 stop here, before the engine is called.
  if (engineMode < 0) return BBNLP_ERR_UNLISTED;
  int r = 0;
  if (kind == Kind::Ttf) {
    r = ZIV_TTF_readTextProcessingObj(static_cast<ZIV_TTF*>(engine), static_cast<ZIV_TTF_Text*>(object), engineMode,
                                      out, size);
  } else {
    auto* c = static_cast<NLPE_Context*>(engine);
    auto* s = static_cast<DLSTTS*>(object);
    // For NLPE a negative size means that out is an open stream handle; otherwise it is a byte
    // buffer of that size.
    r = size < 0 ? NLPE_readEx(engineMode, s, c, static_cast<BB_MmHndlTag*>(out))
                 : NLPE_read(engineMode, s, c, static_cast<std::uint8_t*>(out), size);
  }
  return r < 0 ? BBNLP_ERR_ENGINE : r;
}

// Available for NLPE only; a ZIV_TTF engine or object gives -1, as null does.
int BBNLP_markedLength(void* engine, void* object, std::int32_t mark) {
  if (!engine || !object || kindOf(engine) != Kind::Nlpe || kindOf(object) != Kind::Nlpe) return -1;
  return NLPE_markedLength(static_cast<const DLSTTS*>(object), mark);
}

// The add-in may be null; the settings kept in it then answer BBNLP_ERR_ENGINE, while the others
// still reach the engine.
int BBNLP_getSetting(void* engine, int number, std::intptr_t* value) {
  if (!engine || !value) return BBNLP_ERR_ARGUMENT;
  switch (kindOf(engine)) {
    case Kind::Nlpe: return nlpeGetSetting(static_cast<NLPE_Context*>(engine), addinOf(engine), number, value);
    case Kind::Ttf: return ttfGetSetting(static_cast<ZIV_TTF*>(engine), addinOf(engine), number, value);
    case Kind::None: break;
  }
  return BBNLP_ERR_ENGINE_KIND;
}

// One number can be handled differently by engine: 9 reaches NLPE unchanged but is shifted by 100
// for ZIV_TTF.
int BBNLP_setSetting(void* engine, int number, std::intptr_t value) {
  if (!engine) return BBNLP_ERR_ARGUMENT;
  switch (kindOf(engine)) {
    case Kind::Nlpe: return nlpeSetting(static_cast<NLPE_Context*>(engine), addinOf(engine), number, value);
    case Kind::Ttf: return ttfSetting(static_cast<ZIV_TTF*>(engine), addinOf(engine), number, value);
    case Kind::None: break;
  }
  return BBNLP_ERR_ENGINE_KIND;
}

// Nothing is written to the add-in here, only the engine is called.
int BBNLP_setDefaultSettings(void* engine) {
  if (!engine) return BBNLP_ERR_ARGUMENT;
  int r = 0;
  switch (kindOf(engine)) {
    case Kind::Nlpe: r = NLPE_setDefaultParams(static_cast<NLPE_Context*>(engine)); break;
    case Kind::Ttf: r = ZIV_TTF_setDefaultSettings(static_cast<ZIV_TTF*>(engine)); break;
    case Kind::None: return BBNLP_ERR_ENGINE_KIND;
  }
  return r < 0 ? BBNLP_ERR_ENGINE : 0;
}

// Fills errors[0] with the engine kind, 0 for NLPE and 1 for ZIV_TTF, and errors[1] with its error
// word if there is room. The result is 2 even when count is 1. A null or unknown engine gives 0
// and a zeroed array.
int BBNLP_getError(void* engine, std::int32_t* errors, int count) {
  if (!errors || count < 1) return BBNLP_ERR_ARGUMENT;
  std::fill(errors, errors + count, 0);
  const Kind kind = kindOf(engine);
  if (kind == Kind::None) return 0;
  errors[0] = kind == Kind::Nlpe ? 0 : 1;
  std::int32_t word = 0;
  if (kind == Kind::Nlpe) {
    word = NLPE_getError(static_cast<NLPE_Context*>(engine));
  } else {
    ZIV_TTF_getError(static_cast<ZIV_TTF*>(engine), &word, 1);
  }
  if (count >= 2) errors[1] = word;
  return 2;
}

int BBNLP_resetError(void* engine, const std::int32_t* errors, int count) {
  if (!engine) return BBNLP_ERR_ARGUMENT;
  switch (kindOf(engine)) {
    case Kind::Nlpe: {
      auto* c = static_cast<NLPE_Context*>(engine);
      // Null errors clear whatever NLPE currently reports. An array is used only if it is laid out
      // as BBNLP_getError fills it and is marked as NLPE's; otherwise nothing is cleared and the
      // result is still 0.
      if (!errors) {
        NLPE_resetError(c, NLPE_getError(c));
      } else if (count >= 2 && errors[0] == 0) {
        NLPE_resetError(c, errors[1]);
      }
      return 0;
    }
    // The array is ignored for this engine.
    case Kind::Ttf: return ZIV_TTF_resetError(static_cast<ZIV_TTF*>(engine)) < 0 ? BBNLP_ERR_ENGINE : 0;
    case Kind::None: break;
  }
  return BBNLP_ERR_ENGINE_KIND;
}

// Called by NLPE with the context stored through setting 37; a zero engine value gives
// BBNLP_ERR_ENGINE.
int BBNLP_NLPE_dctCallBack(std::uintptr_t engine, const char* word, std::uint8_t* out, std::int32_t size) {
  void* e = reinterpret_cast<void*>(engine);
  if (kindOf(e) != Kind::Nlpe || !word) return BBNLP_ERR_ENGINE;
  BBNLP_DictRequest request;
  const int r = askApplication(addinOf(e), word, 0, size, false, &request);
  if (r < 0) return r;
  // The answer is cut to the buffer: 20 elements into a size of 8 copy 8. With no buffer nothing
  // is copied, but the nature is still returned.
  const std::int32_t n = out && size > 0 ? std::min(request.answerSize, size) : 0;
  for (std::int32_t i = 0; i < n; ++i) out[i] = request.answer[i];
  // Masking keeps a successful result within 0 to 255, so it cannot be taken for a negative error
  // code.
  return request.nature & 0xFF;
}

int BBNLP_IVXTTF_dctCallBack(std::uintptr_t engine, const char* word, std::uint8_t nature, std::uint16_t* out,
                             std::int32_t size) {
  void* e = reinterpret_cast<void*>(engine);
  if (kindOf(e) != Kind::Ttf || !word) return BBNLP_ERR_ENGINE;
  BBNLP_DictRequest request;
  const int r = askApplication(addinOf(e), word, nature, size, true, &request);
  if (r < 0) return r;
  // The first two words hold the nature and the entry, so a smaller buffer gets nothing, although
  // the application has been asked.
  if (!out || size < 2) return 0;
  out[0] = static_cast<std::uint16_t>(request.nature);
  // The application counts entries from 1 and the engine's word from 0; an entry of 0 becomes
  // 65535.
  out[1] = static_cast<std::uint16_t>(request.entry - 1);
  // Size counts 16-bit words, two of them already used: a size of 12 leaves room for 10 answer
  // elements, each widened to one word.
  const std::int32_t n = std::min(request.answerSize, size - 2);
  for (std::int32_t i = 0; i < n; ++i) out[2 + i] = request.answer[i];
  return 0;
}

}  // namespace speech
