#pragma once
// The NLPE front end's object: the voice's language resources loaded by their three-letter tags from the
// voice's database list (phoneme set and prosody tables "PRO", pre-processing rules "BNX", dictionaries,
// rule trees, pitch model), its three arenas and its settings.
//
// The object lives in the first of the three blocks the caller allocates from NLPE_alloc's requests;
// NLPE_free hands the blocks back. The database list must outlive the object: its streams stay open.
#include <cstdint>

#include "core/front/BB_dbLs.h"
#include "core/streams/BB_db.h"
#include "core/support/BB_MemRec.h"
#include "core/support/BB_mm.h"
#include "core/support/X_FIFO.h"
#include "nlp/dict/DICTM.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/nlpe_later.h"

namespace speech {

inline constexpr std::uint32_t NLPE_MAGIC = 0x45504C4E;  // "NLPE"
inline constexpr std::uint32_t NLPE_CHUNK_PC_V = 0x565F4350;
inline constexpr std::uint32_t NLPE_CHUNK_HEND = 0x444E4548;
inline constexpr std::uint32_t NLPE_PRO_MAGIC = 0x5F4F534F;  // "OSO_"

struct DLSTTS;
struct AO_SubMatchLog;
using NLPE_DictCallback = int (*)(std::uintptr_t userData, const char* text, std::uint8_t* out, std::int32_t size);
// The application's tag callback (setting 45): asked about every tag of the text. An answer of 2 with a
// replacement (tags written \name=value\) replaces it, 1 keeps it, anything else drops it.
struct NLPE_TagRequest {
  std::int32_t kind;  // 28
  std::int32_t position;
  const char* name;
  const char* value;
  char* replacement;  // room for replacementSize bytes
  std::int32_t replacementSize;
};
using NLPE_TagCallback = int (*)(std::uintptr_t userData, NLPE_TagRequest* request);

struct NLPE_PhonemeSet {
  char** names;  // M + 1 pointers, the last null; names[k] is code k
  char* buffer;
  std::int32_t count;
  std::int32_t pauseIndex;  // first name beginning with "_", 0 when none
};

struct NLPE_Prosody {
  std::uint32_t phonemeTable;  // stream positions
  std::uint32_t table2;
  std::uint32_t table3;
  RomF0Base* f0;
  std::int16_t speed;  // 100 = normal
  // The speed last asked for (setting 3), read back as asked: speed, its time ratio, rounds.
  std::int16_t speedAsked;
  std::int16_t s21, s22, s23, s24, s25, s13, s32, s33;
  std::uint8_t phonemeCount;
  // The current pitch settings (with a pitch model).
  std::int16_t basePitch, highPitch, lowPitch, highPercent, lowPercent, s30, s31;
};

struct NLPE_Context {
  std::uint32_t magic;
  std::int32_t error;
  BB_MmHndlTag* input;
  BB_MmHndlTag* output;
  void* userAddin;
  BB_DbHndlTag* pho;
  BB_DbHndlTag* gri;
  BB_DbHndlTag* gro;
  BB_DbHndlTag* ton;
  BB_DbHndlTag* pro;
  BB_DbHndlTag* f0;
  BB_DbHndlTag* bnx;  // the pre-processing image
  std::uint8_t* charVectors;
  std::int16_t** translation;
  BB_DbHndlTag* module;
  BB_DbHndlTag* pst;
  RRomTree* phoTree;
  RRomTree* griTree;
  RRomTree* groTree;
  RRomTree* tonTree;
  PhonetVector* phonetVector;
  NLPE_Prosody* prosody;
  DICTM_DICO* dic;
  DICTM_DICO* ldi;
  DICTM_DICO* sdi;
  DICTM_DICO* sti;
  DICTM_DICO* stw;
  PostPhoRules* postPho;
  NLPE_PhonemeSet* phonemes;
  std::uint8_t* lid;
  X_FIFO* mainArena;
  X_FIFO* layerArena;
  X_FIFO* workArena;
  std::uint8_t* ignoreList;
  std::uint8_t* punctList;
  std::uint8_t* natureLists[3];  // vowels, consonants, punctuation
  char* addressList;
  std::uintptr_t callbackData;
  NLPE_DictCallback dictCallback;
  NLPE_TagCallback secondCallback;
  std::uintptr_t secondCallbackData;
  char* chunk;
  std::uint8_t** layers;
  std::uint8_t repeatedLetters;
  std::uint8_t repeatedSymbols;
  LngSaysTable* says;
  LngHookTable* hooks;
  void* moduleWorkspace;
  std::int16_t languageId;
  std::int16_t sayMode;
  std::int16_t chunkLimit;
  std::int16_t chunkLimitSetting;
  // While a chunk that did not fit the arenas is taken again: the shorter limit it is taken with; else 0.
  std::int16_t chunkRetryLimit;
  std::uint8_t callbackOrder;
  std::uint8_t cutCharacter;
  // The language module's post-phonetisation code table (in the main arena, until the module is freed):
  // one code per symbol its rules name, 0xFFFF for a symbol the voice lacks.
  std::uint16_t* postPhoCodes;
  std::int32_t postPhoCount;
  // The token kinds' lists of sub-match numbers (AONLPE_mkSubMatchLists; null when the voice's rules
  // have none) and, while a chunk's pre-processing layers live, the log of its sub-rule stretches.
  std::uint8_t* subMatchLists;
  std::int32_t subMatchRows;
  AO_SubMatchLog* subMatchLog;
};

inline constexpr int NLPE_WARN_TAG_SKIPPED = 1;
inline constexpr int NLPE_ERR_NO_MEMORY = -1;
inline constexpr int NLPE_ERR_SETTING = -10;
inline constexpr int NLPE_ERR_BNX = -25;
inline constexpr int NLPE_ERR_BNX_OPEN = -26;
inline constexpr int NLPE_ERR_DICT = -30;
inline constexpr int NLPE_ERR_F0 = -31;
inline constexpr int NLPE_ERR_F0_OPEN = -32;
inline constexpr int NLPE_ERR_PHONEMES = -33;
inline constexpr int NLPE_ERR_PRO = -34;
inline constexpr int NLPE_ERR_PHONET = -35;
inline constexpr int NLPE_ERR_PHO_TREE = -36;
inline constexpr int NLPE_ERR_PHO_OPEN = -37;
inline constexpr int NLPE_ERR_ARGUMENT = -38;
inline constexpr int NLPE_ERR_STREAM_FULL = -39;
inline constexpr int NLPE_ERR_CHUNK = -50;
inline constexpr int NLPE_ERR_PST_OPEN = -51;
inline constexpr int NLPE_ERR_PST = -52;
inline constexpr int NLPE_ERR_GRI_OPEN = -53;
inline constexpr int NLPE_ERR_GRI = -54;
inline constexpr int NLPE_ERR_GRO_OPEN = -55;
inline constexpr int NLPE_ERR_GRO = -56;
inline constexpr int NLPE_ERR_GRAMMAR_PAIR = -57;
inline constexpr int NLPE_ERR_TON_OPEN = -58;
inline constexpr int NLPE_ERR_TON = -59;
inline constexpr int NLPE_ERR_HEADER = -61;

// Fills three block requests (main, layer, work). -38 without requests.
int NLPE_alloc(const BB_DbLsTag* resources, BB_MemRec* requests);
// blocks: the three requests with their base filled in.
NLPE_Context* NLPE_initEx(BB_MemRec* blocks, BB_DbLsTag* resources, int* errorOut, void* userAddin, BB_MmHndlTag* input,
                          BB_MmHndlTag* output);
// Hands the three blocks back in blocks[0..2]; 3, or -38.
int NLPE_free(NLPE_Context* context, BB_MemRec* blocks);
void NLPE_destroyNLP_Struct(NLPE_Context* context);

// The text-processing object of one chunk at a time.
DLSTTS* NLPE_creatDLSTTS(NLPE_Context* context, const char* name);
// Empties the layers (the layer arena is rewound); frees the object too unless keep is set.
void NLPE_destroyDLSTTS(NLPE_Context* context, DLSTTS* dlstts, int keep);
void NLPE_DLSTTS_reset(DLSTTS* dlstts);
// Processes the next chunk of text: the characters consumed, or a negative code.
int NLPE_dlstts(NLPE_Context* context, DLSTTS* dlstts, const char* text);
// Writes phoneme-stream records from the read cursor on: the bytes written, 0 when nothing is left, or a
// negative code (-39: the stream could not take the first phoneme).
int NLPE_readEx(int mode, DLSTTS* dlstts, NLPE_Context* context, BB_MmHndlTag* stream);
int NLPE_read(int mode, DLSTTS* dlstts, NLPE_Context* context, std::uint8_t* buffer, std::int32_t size);
// The length in characters of the token whose words carry the mark (its place in the chunk's text, from 1),
// or -1 when no token of the chunk begins there.
std::int32_t NLPE_markedLength(const DLSTTS* dlstts, std::int32_t mark);

int NLPE_setDefaultParams(NLPE_Context* context);
int NLPE_setSetting(NLPE_Context* context, int number, std::intptr_t value);
int NLPE_getSetting(NLPE_Context* context, int number, std::intptr_t* value);
std::int32_t NLPE_getError(const NLPE_Context* context);
void NLPE_resetError(NLPE_Context* context, std::int32_t code);
std::int32_t NLPE_getLanguage(const NLPE_Context* context);
void* NLPE_getUserAddin(const NLPE_Context* context);

// The optional "NLPE" header: 0 after it (the version text copied when asked), 1 without it (the stream
// back where it was), negative when a chunk is cut short.
int readNLPEHeader(BB_DbHndlTag* stream, char* version, std::int32_t versionSize);
// The phoneme set of a "PRO" body at the stream's position; null when malformed.
NLPE_PhonemeSet* readPhonemeSet(X_FIFO* arena, BB_DbHndlTag* stream);
NLPE_Prosody* Init_ProsodyEx(X_FIFO* arena, BB_DbHndlTag* stream, std::uint32_t bodyStart);

}  // namespace speech
