#pragma once
// The diphone synthesizer: phoneme stream in, 16-bit PCM at the database's rate out, from one "DIPH/E"
// database by pitch-synchronous overlap-add. It allocates nothing: the caller asks MBRE_alloc for the
// sizes of 10 blocks, provides them, and keeps them alive until MBRE_free hands the bases back.
//
// Calling order: MBRE_numAlloc, MBRE_alloc, allocate, MBRE_init, MBRE_lastError, settings, then
// MBRE_readEx per chunk of phoneme stream, MBRE_reset between texts, MBRE_free (or MBRE_close).
// One thread owns an object.

#include <cstdint>

#include "core/front/BB_dbLs.h"
#include "core/support/BB_MemRec.h"
#include "core/support/BB_mm.h"

namespace speech {

struct MBRE_Obj;

// The allocation request read by MBRE_alloc and MBRE_init.
struct MBRE_InitRec {
  std::uint16_t size;       // the engine core passes 16
  std::uint16_t memFlags;   // MBRE_MEM_* pairs: both bits set leave the table in the file
  BB_DbLsTag* tags;         // the voice's database list; the first "MBR" entry is used
  BB_MmHndlTag* phoStream;  // null at set-up
  std::int32_t error;
};

inline constexpr std::uint16_t MBRE_MEM_WINDOW = 0x4001;
inline constexpr std::uint16_t MBRE_MEM_GAIN = 0x0102;
inline constexpr std::uint16_t MBRE_MEM_DECAY = 0x0404;
inline constexpr std::uint16_t MBRE_MEM_CODEBOOK = 0x0088;
inline constexpr std::uint16_t MBRE_MEM_FILTER = 0x0050;
inline constexpr std::uint16_t MBRE_MEM_CHECKED = 0x0820;

inline constexpr std::uint32_t MBRE_VALID = 0x13467928;
inline constexpr int MBRE_NUM_BLOCKS = 10;

// Error codes.
inline constexpr int MBRE_ERR_DB = -1;
inline constexpr int MBRE_ERR_FLAGS = -3;
inline constexpr int MBRE_ERR_ARG = -8;
inline constexpr int MBRE_ERR_RANGE = -9;
inline constexpr int MBRE_ERR_QUEUE = -20;
inline constexpr int MBRE_ERR_NO_MBR = -40;
inline constexpr int MBRE_ERR_CODING = -41;
inline constexpr int MBRE_ERR_MAGIC_LOAD = -42;
inline constexpr int MBRE_ERR_HEADER = -45;
inline constexpr int MBRE_ERR_NAMES = -47;
inline constexpr int MBRE_ERR_MAGIC = -60;
inline constexpr int MBRE_ERR_GAP = -61;

// Called with (event, value, 0, user word); event 2 is a marker.
using MBRE_CallBack = void (*)(int event, int value, int reserved, void* user);

int MBRE_numAlloc();
// Fills table[0..9] and returns 10, or 0 with request->error set.
int MBRE_alloc(MBRE_InitRec* request, BB_MemRec* table);
// The object in block 0, or null (then request->error is set). Check MBRE_lastError after it.
MBRE_Obj* MBRE_init(BB_MemRec* table, BB_DbLsTag* tags, MBRE_InitRec* request);
int MBRE_reset(MBRE_Obj* o);
// Fills out with up to capacity samples; *count gets how many. Returns the phoneme stream's position
// reached, or -8 (bad arguments), -20 (queue overflow). flags 0x20: the stream is in text form.
std::int32_t MBRE_readEx(MBRE_Obj* o, BB_MmHndlTag* stream, std::int16_t* out, std::int32_t capacity,
                         std::int32_t* count, int flags);
int MBRE_Process(MBRE_Obj* o, int flags);
int MBRE_setFreq(MBRE_Obj* o, int rate);
int MBRE_getFreq(MBRE_Obj* o);
int MBRE_setVolumeRatio(MBRE_Obj* o, int ratio);
int MBRE_getVolumeRatio(MBRE_Obj* o);
int MBRE_setPitchRatio(MBRE_Obj* o, int ratio);
int MBRE_getPitchRatio(MBRE_Obj* o);
int MBRE_setTimeRatio(MBRE_Obj* o, int ratio);
int MBRE_getTimeRatio(MBRE_Obj* o);
int MBRE_getDefaultPitch(MBRE_Obj* o);
int MBRE_getDefaultSpeed(MBRE_Obj* o);
// The database's silence phoneme, the one a text's last diphone closes on; null for an invalid object.
const char* MBRE_getSilence(MBRE_Obj* o);
int MBRE_setSmoothing(MBRE_Obj* o, int on);
int MBRE_getSmoothing(MBRE_Obj* o);
int MBRE_setCallBack(MBRE_Obj* o, MBRE_CallBack fn, void* user);
int MBRE_lastError(MBRE_Obj* o);
int MBRE_resetError(MBRE_Obj* o);
int MBRE_close(MBRE_Obj* o);
int MBRE_free(MBRE_Obj* o, BB_MemRec* table);

}  // namespace speech
