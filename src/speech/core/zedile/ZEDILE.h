#pragma once
// Zedile, the engine core for one voice: the text analysis (BBNLP_), a diphone synthesizer (MBRE_)
// and/or a unit-selection synthesizer (BBSEL_), and the phoneme stream between them: a 4096-byte ring
// block at the object's tail, written by the analysis and read by the synthesizer in force on the same
// thread. ZEDILE_readText takes text and a sample buffer and answers the characters it consumed and the
// samples it wrote; called again with the rest of the text, and finally with none, it drains everything.
//
// One object is used by one thread at a time. Results are 0 or positive, or the negative codes below.

#include <cstdint>

#include "core/diphone/MBRE.h"
#include "core/front/BB_dbLs.h"
#include "core/support/BB_MemRec.h"
#include "core/support/BB_mm.h"
#include "core/unitsel/BBSEL.h"
#include "nlp/dispatch/BBNLP.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

inline constexpr int ZEDILE_ERR_NO_MEMORY = -1;
inline constexpr int ZEDILE_ERR_PHONEMES_ONLY = -7;
inline constexpr int ZEDILE_ERR_ARGUMENT = -10;
inline constexpr int ZEDILE_ERR_UNSUPPORTED = -21;
inline constexpr int ZEDILE_ERR_NULL = -25;
inline constexpr int ZEDILE_WARN_DIPHONE = -26;
inline constexpr int ZEDILE_ERR_DIPHONE = -28;
inline constexpr int ZEDILE_ERR_UNITSEL_START = -31;
inline constexpr int ZEDILE_ERR_UNITSEL = -32;
inline constexpr int ZEDILE_ERR_NO_UNITSEL = -33;
inline constexpr int ZEDILE_ERR_NO_DIPHONE = -43;
inline constexpr int ZEDILE_ERR_NLP = -44;
inline constexpr int ZEDILE_ERR_RECORD_SIZE = -68;
inline constexpr int ZEDILE_FLUSHED = 2;  // internal: the stream was flushed, go on reading

inline constexpr std::int16_t ZEDILE_INIT_SIZE = 68;
inline constexpr std::int32_t ZEDILE_RING_SIZE = 4096;
inline constexpr std::int32_t ZEDILE_MIN_ROOM = 512;

// Speeds are percentages of the voice's normal speed, 180 words a minute. Whatever sets one (the class
// interface's rate, a text's speed tag) holds the speech to 50-700 words a minute.
inline constexpr int ZEDILE_NORMAL_WORDS_A_MINUTE = 180;
inline constexpr int ZEDILE_SLOWEST_WORDS_A_MINUTE = 50;
inline constexpr int ZEDILE_FASTEST_WORDS_A_MINUTE = 700;
// A unit-selection voice's recordings are time-scaled by repeating or dropping at most one period of each
// two: from half to twice their own speed.
inline constexpr int ZEDILE_UNITSEL_SLOWEST_WORDS_A_MINUTE = ZEDILE_NORMAL_WORDS_A_MINUTE / 2;
inline constexpr int ZEDILE_UNITSEL_FASTEST_WORDS_A_MINUTE = ZEDILE_NORMAL_WORDS_A_MINUTE * 2;

// Mode bits (low byte requested, high byte in force).
inline constexpr std::uint16_t ZEDILE_DIPHONE = 1;
inline constexpr std::uint16_t ZEDILE_UNITSEL = 2;
inline constexpr std::uint16_t ZEDILE_PHONEMES = 4;

// Word marks are counted in characters from the first the core took since its reset, in 15 bits: a
// synthesizer keeps them as signed 16-bit values, where -1 means none.
inline constexpr int ZEDILE_MARK_MASK = 0x7FFF;
// Word marks in the stream at once, at most: each record takes 8 bytes of the ring.
inline constexpr int ZEDILE_MAX_SPANS = ZEDILE_RING_SIZE / 8;

// The synthesizers' events: (event, value, samples position, user context, data). Event 1 is a phoneme
// (value its code), 2 a mark (value its identifier: where its word begins, ZEDILE_MARK_MASK).
using ZEDILE_UserCallback = int (*)(int event, int value, std::int32_t position, void* user, const void* data);
// The caller's tag callback, asked first about every tag of the text: 0 drops it, 2 means it was
// rewritten (request->replacement), 1 asks for the default translation.
using ZEDILE_TagCallback = int (*)(void* context, NLPE_TagRequest* request);

struct ZEDILE_InitRec {
  std::int16_t size;  // ZEDILE_INIT_SIZE
  std::uint16_t diphoneOption;
  std::uint32_t unitSelOption;  // 0: 0x21800032
  std::uint16_t synthBits;      // ZEDILE_DIPHONE, ZEDILE_UNITSEL
  std::int16_t nlpType;         // -1 none, 0 NLPE, 1 the rule-based front end
  BB_DbLsTag* synthList;
  BB_DbLsTag* nlpList;
  void* userContext;
  ZEDILE_UserCallback userCallback;
  std::int32_t nlpError;  // out
  std::int32_t mbrError;  // out
  std::int32_t selError;  // out
  std::int32_t error;     // out
};

struct ZEDILE;

struct ZEDILE_TagRecord {
  ZEDILE_TagCallback userTagCallback;
  void* userTagContext;
  ZEDILE* zedile;
  char moduleName[12];
  char controlText[12];
};

// A word mark in the stream and the length of the token it begins (0 when the text analysis did not say).
struct ZEDILE_WordSpan {
  std::uint16_t mark;
  std::uint16_t length;
};

struct ZEDILE {
  MBRE_Obj* mbre;
  BBSEL_Handle* bbsel;
  void* nlp;
  void* textObj;
  BB_MmHndlTag* writer;
  BB_MmHndlTag* reader;
  ZEDILE_TagRecord tagRecord;
  std::int32_t error;
  std::uint16_t mode;
  std::uint16_t consumed;
  std::uint16_t markFlags;
  std::int8_t volumeStep;

  // Where the parts live.
  BB_MmIdTag writerDesc;
  BB_MmIdTag readerDesc;
  std::int16_t nlpType;
  ZEDILE_UserCallback userCallback;
  void* userContext;
  BB_MemRec mbreTable[MBRE_NUM_BLOCKS];
  BB_MemRec nlpBlocks[BBNLP_BLOCKS];
  void* blocks[3];  // the object, the diphone synthesizer's and the text analysis' blocks
  std::uint32_t blockSizes[3];
  bool ownsBlocks;  // taken here with malloc (ZEDILE_initEx, or ZEDILE_init without records)
  // The characters taken before the chunk the text analysis holds (its marks count from there), and the
  // word marks in the stream, oldest first.
  std::uint16_t chunkBase;
  std::uint16_t spanHead;
  std::uint16_t spanCount;
  ZEDILE_WordSpan spans[ZEDILE_MAX_SPANS];
  // Phonemes other than silences written into the stream since the reset.
  std::int32_t phonemesSounded;
  std::int32_t nlpError;  // the text analysis' own code at the last error
  std::int32_t synthError;
  // The last phoneme record written into the stream is a silence, or none was written since it opened.
  bool streamEndsSilent;
  alignas(8) std::uint8_t ring[ZEDILE_RING_SIZE];
};

int ZEDILE_numAlloc(ZEDILE_InitRec* init);
// Fills records (ZEDILE_numAlloc of them): 0 "BAB" the object, 1 "MBR" the diphone synthesizer, 2 "NLP"
// the text analysis, from 3 the unit-selection synthesizer's own (which it takes itself).
int ZEDILE_alloc(ZEDILE_InitRec* init, BB_MemRec* records);
ZEDILE* ZEDILE_initEx(ZEDILE_InitRec* init);
ZEDILE* ZEDILE_init(BB_MemRec* records, ZEDILE_InitRec* init);
int ZEDILE_MBREinit(ZEDILE* z, BB_MemRec* record, ZEDILE_InitRec* init);
int ZEDILE_SFinit(ZEDILE* z);
// The characters consumed (0 when draining), or a negative error; *written gets the samples.
int ZEDILE_readText(ZEDILE* z, const char* text, std::int16_t* samples, std::int32_t room, std::int32_t* written);
int ZEDILE_reset(ZEDILE* z);
int ZEDILE_setDefaultParams(ZEDILE* z);
int ZEDILE_getSetting(ZEDILE* z, int id, std::intptr_t* value);
int ZEDILE_setSetting(ZEDILE* z, int id, std::intptr_t value);
int ZEDILE_getError(ZEDILE* z, std::int32_t* synthError, std::int32_t* nlpError);
int ZEDILE_resetError(ZEDILE* z);
int ZEDILE_free(ZEDILE* z, BB_MemRec* records);
int ZEDILE_freeEx(ZEDILE* z);
// The length of the token that begins at a word mark the synthesizer reported, -1 when unknown. Marks are
// asked about in the order they come: those before it are forgotten.
std::int32_t ZEDILE_markedLength(ZEDILE* z, int mark);
// How many phonemes other than silences went to the synthesizer since the reset: none means nothing of the
// text could be spoken, whatever the samples (a coded silence need not be zeros).
std::int32_t ZEDILE_phonemesSounded(const ZEDILE* z);
// Phonemes-only reading: the stream as text into the buffer (bytes); the stream bytes consumed.
int ZEDILE_NONE_readEx(ZEDILE* z, std::int16_t* buffer, std::int32_t room, std::int32_t* written);

// The gain (8 + step) / 8 for a positive step, smaller for a negative one, saturating.
void BB_volumeControl(std::int16_t* samples, std::int32_t count, std::int8_t step);

// The default tag translation (text-analysis setting 45): user callback first, then "rst", "vct",
// "rspd" and "rpit" for the synthesizer in force.
int ZEDILEdefaultTagCallBack(std::uintptr_t record, NLPE_TagRequest* request);

}  // namespace speech
