#pragma once
// What the dispatcher calls of the rule front end. Its engine object starts with "TTF_", and so does its
// text-processing object.
#include <cstdint>

#include "core/front/BB_dbLs.h"
#include "core/support/BB_MemRec.h"
#include "core/support/BB_mm.h"

namespace speech {

inline constexpr std::uint32_t ZIV_TTF_MAGIC = 0x5F465454;  // "TTF_"

// The answer the rule front end's dictionary query gets from the adapter.
using ZIV_TTF_DictQuery = int (*)(std::uintptr_t userData, const char* word, std::uint8_t nature, std::uint16_t* out,
                                  std::int32_t size);

// Fills count block requests; 0 or negative.
int ZIV_TTF_alloc(const BB_DbLsTag* resources, void* engineInit, BB_MemRec* blocks, int count);
void* ZIV_TTF_init(BB_MemRec* blocks, BB_DbLsTag* resources, void* engineInit, int* errorOut, void* userAddin);
int ZIV_TTF_free(void* engine, BB_MemRec* blocks);
void* ZIV_TTF_initTextProcessingObj(void* engine, const std::int32_t* options, int* errorOut);
// *object becomes null when the options destroy it.
int ZIV_TTF_reInitTextProcessingObj(void* engine, void** object, const std::int32_t* options);
int ZIV_TTF_textProcessing(void* engine, void* object, const char* text);
// A negative size: out is a BB_MmHndlTag* stream; else a buffer of that size.
int ZIV_TTF_read(void* engine, void* object, int mode, void* out, std::int32_t size);
int ZIV_TTF_getSetting(void* engine, int number, std::intptr_t* value);
int ZIV_TTF_setSetting(void* engine, int number, std::intptr_t value);
int ZIV_TTF_setDefaultSettings(void* engine);
std::int32_t ZIV_TTF_getError(void* engine);
int ZIV_TTF_resetError(void* engine, const std::int32_t* errors, int count);
void* ZIV_TTF_getUserAddin(void* engine);

}  // namespace speech
