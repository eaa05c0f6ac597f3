#pragma once
// The engine core's only door to its text front ends: the NLPE engine (init type 0) or the rule front
// end (type 1). Sizes and hands out their memory blocks, forwards text, reading, settings and errors to
// the engine the object's first word names, and adapts the application's dictionary callback to each.
#include <cstdint>

#include "core/front/BB_dbLs.h"
#include "core/support/BB_MemRec.h"
#include "core/support/BB_mm.h"

namespace speech {

inline constexpr std::uint32_t BBNLP_MAGIC_SUPPLIED = 0x504C4E53;   // "SNLP": the caller's blocks
inline constexpr std::uint32_t BBNLP_MAGIC_ALLOCATED = 0x504C4E44;  // "DNLP": blocks allocated here
inline constexpr int BBNLP_BLOCKS = 5;
inline constexpr std::uint32_t BBNLP_RECORD_SIZE = 172;

inline constexpr int BBNLP_ERR_NO_MEMORY = -2;
inline constexpr int BBNLP_ERR_ENGINE_KIND = -3;
inline constexpr int BBNLP_ERR_OTHER_ENGINE = -4;
inline constexpr int BBNLP_ERR_ARGUMENT = -5;
inline constexpr int BBNLP_ERR_UNLISTED = -6;
inline constexpr int BBNLP_ERR_INPUT = -7;
inline constexpr int BBNLP_ERR_OUTPUT = -8;
inline constexpr int BBNLP_ERR_VERSION = -9;
inline constexpr int BBNLP_ERR_ENGINE = -10;
inline constexpr int BBNLP_ERR_BAD_ANSWER = -11;

struct BBNLP_InitRecord {
  std::int16_t version;  // 32
  std::uint16_t type;    // 0 NLPE, 1 the rule front end
  BB_DbLsTag* resources;
  void* engineInit;  // for the rule front end
};

// A dictionary query to the application. It sets tag 84 and status 0 (the rule front end also accepts
// status 1) when it answers, with the answer's nature, entry number (from 1) and bytes.
struct BBNLP_DictRequest {
  std::int32_t request;  // 100
  std::int32_t tag;
  std::int32_t status;
  std::intptr_t userData;
  const char* word;
  std::int32_t nature;
  std::int32_t wanted;  // answer entries wanted
  std::int32_t entry;
  const std::uint8_t* answer;
  std::int32_t answerSize;
};
using BBNLP_DictCallback = int (*)(BBNLP_DictRequest* request);

// The part of the dispatcher's record that the engine keeps as its add-in.
struct BBNLP_Addin {
  BB_MemRec* blocks;  // the five block descriptors
  BB_MmIdTag* inputDesc;
  BB_MmIdTag* outputDesc;
  BB_MmHndlTag* input;
  BB_MmHndlTag* output;
  std::intptr_t setting36;
  std::intptr_t userData;       // setting 37
  BBNLP_DictCallback callback;  // setting 38
};

struct BBNLP_Record {
  std::uint32_t magic;
  BBNLP_Addin addin;
};
static_assert(sizeof(BBNLP_Record) <= BBNLP_RECORD_SIZE);

int BBNLP_numalloc();
int BBNLP_alloc(const BBNLP_InitRecord* init, BB_MemRec* blocks);
// blocks: the five requests with their base filled in, or null to let the dispatcher allocate them.
void* BBNLP_init(const BBNLP_InitRecord* init, BB_MemRec* blocks, int* errorOut);
// With a block list the five descriptors are copied into it (0); without one the dispatcher frees the
// blocks it allocated and returns the engine's result.
int BBNLP_free(void* engine, BB_MemRec* blocks);

void* BBNLP_initTextProcessingObj(void* engine, const std::int32_t* options, int* errorOut);
int BBNLP_reInitTextProcessingObj(void* engine, void** object, const std::int32_t* options, int* errorOut);
// The characters consumed (also written to consumed), or a negative code.
int BBNLP_textProcessing(void* engine, void* object, const char* text, std::int32_t* consumed);
// A negative size: out is a BB_MmHndlTag* stream; else a buffer of that size.
int BBNLP_readTextProcessingObj(void* engine, void* object, int mode, void* out, std::int32_t size);
// The length of the token of the chunk last processed whose words carry the word mark (their place in the
// chunk's text, from 1); -1 when no token begins there, and always for the rule front end.
int BBNLP_markedLength(void* engine, void* object, std::int32_t mark);

int BBNLP_getSetting(void* engine, int number, std::intptr_t* value);
int BBNLP_setSetting(void* engine, int number, std::intptr_t value);
int BBNLP_setDefaultSettings(void* engine);
// errors[0] the engine kind (0 NLPE, 1 the rule front end), errors[1] its error word; 2.
int BBNLP_getError(void* engine, std::int32_t* errors, int count);
int BBNLP_resetError(void* engine, const std::int32_t* errors, int count);

// The adapters the engines call for a dictionary query. NLPE's answers the nature.
int BBNLP_NLPE_dctCallBack(std::uintptr_t engine, const char* word, std::uint8_t* out, std::int32_t size);
int BBNLP_IVXTTF_dctCallBack(std::uintptr_t engine, const char* word, std::uint8_t nature, std::uint16_t* out,
                             std::int32_t size);

}  // namespace speech
