#pragma once
// The plain-function front through which the engine core drives the unit-selection synthesizer when a
// voice lists "SLV" (waveforms) and "SLL" (units) databases, with "S2V"/"S2L" as an optional second
// pair. It turns the phoneme stream into phrase-sized chunks of targets, then into samples. Unlike the
// diphone synthesizer it takes its memory from the general allocator: the allocation table only says how
// much it uses. One thread owns a handle.

#include <cstdint>

#include "core/front/BB_dbLs.h"
#include "core/support/BB_MemRec.h"
#include "core/support/BB_mm.h"

namespace speech {

class SelectorObject;

using BBSEL_CallBackFn = int (*)(int event, int value, std::int32_t position, void* user, const void* data);

struct BBSEL_Handle {
  SelectorObject* selector;
  std::int32_t error;
  void* user;
  BBSEL_CallBackFn callback;
};

struct BBSEL_InitRec {
  std::int32_t size;  // 24
  BB_DbLsTag* tags;
  std::uint32_t options[2];
  std::int32_t error;
  std::uint32_t loadFlags;
};

inline constexpr int BBSEL_NUM_ALLOC = 6;

int BBSEL_numAlloc();
int BBSEL_alloc(BBSEL_InitRec* request, BB_MemRec* table);
// With a measuring table, fills it and makes nothing lasting (the result is then to be freed too).
BBSEL_Handle* BBSEL_init(BB_MemRec* measuring, BBSEL_InitRec* request);
int BBSEL_free(BBSEL_Handle* h);
int BBSEL_reset(BBSEL_Handle* h);
int BBSEL_lastError(BBSEL_Handle* h);
int BBSEL_resetError(BBSEL_Handle* h);
int BBSEL_setCallBack(BBSEL_Handle* h, BBSEL_CallBackFn fn, void* user);
int BBSEL_callBack(int event, int value, std::int32_t position, const void* data, void* handle);
int BBSEL_setSetting(BBSEL_Handle* h, int id, std::int32_t value);
int BBSEL_getSetting(BBSEL_Handle* h, int id, std::int32_t* value);
int BBSEL_setDefaultSettings(BBSEL_Handle* h);
// Produces samples from the phoneme stream: the stream bytes consumed (0 when more text is awaited or
// samples of the previous chunk were delivered), or a negative error. *produced gets the sample count.
// flags 0x20: the stream is in text form.
std::int32_t BBSEL_readEx(BBSEL_Handle* h, BB_MmHndlTag* stream, std::int16_t* out, std::int32_t capacity,
                          std::int32_t* produced, int flags);

}  // namespace speech
