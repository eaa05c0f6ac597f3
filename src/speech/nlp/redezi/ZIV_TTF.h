#pragma once
// The RED EZI text-processing object: the rule engine behind the NLP dispatcher's init type 1. Text goes
// in one character at a time; the engine's clauses come back as phonemes (mapped onto the voice's set by
// a "PHTB" table) with durations, pitch points and index marks, written as phoneme-stream records.
//
// TTF rule database (the voice's first resource, kind 12): u16 0, u16 language id, u16 pitch default,
// u16 dynamics default, u16 rate default, 6 bytes 0, then the language block (TTF.h).
//
// "PHTB" phoneme table (the second resource, kind 12), every field big-endian until the first use swaps
// it to host order and marks it "1HTB":
//   "PHTB", u16 version (0..7), u16 rule count, 4 x u16 counts (not read), 4 bytes 0,
//   rules: "RULE", u16 left, focus, right and replacement counts, then the left, focus, right and
//   replacement phoneme codes (u16 each) and one u16 percentage per replacement phoneme.
// A phoneme code is its name: two characters as first x 256 + second, one character as its code (moved
// into the high byte when compared). Rules are tried in table order.
#include <cstdint>

#include "core/front/BB_dbLs.h"
#include "core/support/BB_MemRec.h"
#include "core/support/BB_mm.h"
#include "nlp/redezi/TTF.h"

namespace speech {

inline constexpr std::uint32_t ZIV_TTF_MAGIC = 0x5F465454;   // "TTF_"
inline constexpr std::uint32_t ZIV_PHTB_MAGIC = 0x42544850;  // "PHTB" read from big-endian bytes
inline constexpr std::uint32_t ZIV_PHTB_SWAPPED = 0x42544831;

enum : int {
  ZIV_NO_MEMORY = -1,
  ZIV_BAD_ARGS = -5,
  ZIV_UNKNOWN = -3,
  ZIV_NO_ENGINE = -24,
  ZIV_TEXT_EXISTS = -25,
  ZIV_PHONEME_MAP = -26,
  ZIV_NO_PHONEME = -27,
  ZIV_PHONEME_LISTS = -28,
  ZIV_ENGINE_REFUSED = -100,
  ZIV_TOO_SMALL = -101,
  ZIV_INDEX_FAILED = -104,
  ZIV_OUTPUT_FULL = -105,
  ZIV_TOO_FEW_ELEMENTS = -106,
  ZIV_NO_MODE = -107
};

struct NormWorkspace;

struct ZIV_TTF_Options {
  std::int16_t elements;  // 0: 2000
  std::uint8_t flags[2];  // flags[1]: backslash control sequences
};

struct ZIV_Phoneme {
  ZIV_Phoneme* next;
  ZIV_Phoneme* prev;
  std::int32_t start;  // frames from the text's start
  std::int32_t frames;
  char name[13];
  std::int16_t firstPitch, lastPitch, highPitch, lowPitch;
  std::int32_t highAt, lowAt;  // frame of the highest / lowest value
  std::int32_t pitchCount;
};

struct ZIV_Index {
  std::int32_t kind;      // 101, 102, 103, 257
  std::int32_t position;  // frame
  std::int32_t value;
  std::int32_t number;  // the running number the engine carries; -1 position until it is reported
  bool written;
};

struct ZIV_TTF_Text {
  std::uint32_t magic;
  TTF_Engine* engine;
  ZIV_Index* indexes;
  std::int32_t indexCount;
  char* buffer;
  std::uint16_t consumed;
  char word[41];
  NormWorkspace* normWorkspace;
  ZIV_Phoneme* readAt;  // the phoneme the next read starts with
  bool held;            // readAt was refused for room
};

struct ZIV_TTF {
  std::uint32_t magic;
  void* user;
  const std::uint8_t* database;
  std::uint32_t databaseSize;
  std::uint8_t* phtb;
  std::uint32_t phtbSize;
  std::int32_t ruleCount;
  std::int16_t languageId;
  ZIV_Phoneme freeList, inUse;
  ZIV_Phoneme* phonemes;
  TTF_Engine* engine;
  ZIV_TTF_Text* text;
  BB_MemRec memory;
  std::int16_t pitchDefault, dynamDefault, rateDefault;
  void* indexData;
  void* errorData;
  std::int32_t speed;
  std::int32_t lastError;
  std::int16_t elements;
  std::uint8_t flags[2];
  std::uint8_t normaliser;
  std::uint8_t modeFlag;
  std::int32_t timeFactor;
  TTF_Pool* pool;
  TTF_LangBlock lang;
  std::int32_t pitchTrack;
  std::int32_t clock;  // frames produced since the text object was reset
  std::int32_t markNumber;
};

int ZIV_TTF_alloc(const ZIV_TTF_Options* options, BB_MemRec* requests, int count);
ZIV_TTF* ZIV_TTF_init(BB_MemRec* memory, const ZIV_TTF_Options* options, const BB_DbLsTag* resources, int* errorOut,
                      void* user);
int ZIV_TTF_free(ZIV_TTF* object, BB_MemRec* memory);
ZIV_TTF_Text* ZIV_TTF_initTextProcessingObj(ZIV_TTF* object, const void* ignored, int* errorOut);
int ZIV_TTF_reInitTextProcessingObj(ZIV_TTF* object, ZIV_TTF_Text** objectOut, const void* ignored);
int ZIV_TTF_textProcessing(ZIV_TTF* object, ZIV_TTF_Text* text, const char* input, std::int32_t* consumedOut);
int ZIV_TTF_readTextProcessingObj(ZIV_TTF* object, ZIV_TTF_Text* text, int mode, void* buffer, std::int32_t size);
int ZIV_TTF_getSetting(ZIV_TTF* object, int id, std::int32_t* valueOut);
int ZIV_TTF_setSetting(ZIV_TTF* object, int id, std::intptr_t value);
int ZIV_TTF_setDefaultSettings(ZIV_TTF* object);
int ZIV_TTF_getError(ZIV_TTF* object, std::int32_t* out, int n);
int ZIV_TTF_resetError(ZIV_TTF* object);
// The 101-entry rate table.
int ZIV_TTF_rate(int index);

}  // namespace speech
