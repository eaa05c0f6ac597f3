// The diphone synthesizer's life cycle, settings and read loop.
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/diphone/MBRE_priv.h"
#include "core/support/BBANSI.h"

namespace speech {

namespace {

// Each constant is a group of flag bits that belong together. MBRE_alloc refuses a request that
// sets only part of a group.
constexpr std::uint16_t kPairs[] = {MBRE_MEM_WINDOW,   MBRE_MEM_GAIN,   MBRE_MEM_DECAY,
                                    MBRE_MEM_CODEBOOK, MBRE_MEM_FILTER, MBRE_MEM_CHECKED};

// True only when every bit of the group is set. The part or table then gets no memory of its own,
// in the sizes below as well as in the pointers that MBRE_init sets.
bool inFile(std::uint16_t flags, std::uint16_t pair) { return (flags & pair) == pair; }

bool valid(const MBRE_Obj* o) { return o && o->valid == MBRE_VALID; }

// Rounds up to a multiple of 4, so 5 becomes 8 and 8 stays 8. The sum is made in 64 bits and
// narrowed only at the end.
std::uint32_t round4(std::uint64_t n) { return static_cast<std::uint32_t>((n + 3) & ~std::uint64_t{3}); }

// Bytes needed by the coded tables that are held in memory, laid end to end. MBRE_init carves the
// block in this same order with the same lengths, so a change here must be made there too. A
// filter entry is two 16-bit values, hence 4 bytes. With no table in memory the block still has 4
// bytes.
std::uint32_t codedTablesSize(const MBRE_Obj& h, std::uint16_t flags) {
  const MBRE_Coded& c = h.coded;
  std::uint64_t n = 0;
  if (!inFile(flags, MBRE_MEM_GAIN)) n += 2u * c.gainLen;
  if (!inFile(flags, MBRE_MEM_DECAY)) n += 2u * c.decayLen;
  if (!inFile(flags, MBRE_MEM_CODEBOOK)) n += 2u * c.D * c.codebookSize;
  if (!inFile(flags, MBRE_MEM_FILTER)) n += 4u * c.filterLen;
  return round4(std::max<std::uint64_t>(n, 4));
}

// Works out the size of every block from the header alone. MBRE_alloc uses it to tell the caller
// what to provide and MBRE_init to check what was provided, so both must pass the same flags. The
// position in the list is the block's index in the table, which MBRE_init uses as plain numbers.
void fillSizes(const MBRE_Obj& h, std::uint16_t flags, BB_MemRec* t) {
  const std::uint32_t N = static_cast<std::uint32_t>(h.N);
  const bool coded = h.coding == 2;
  const std::uint32_t M = coded ? h.coded.L / h.coded.D : 0;
  // Example for coding 2 with N = 120, L = 80 and D = 8: M is 10, so block 5 takes 32 * 10 = 320
  // bytes, or 336 when the codebook stays in the file and one vector of D values is added. Block 3
  // takes 480 bytes, and block 7 takes 242 rounded up to 244, or 0 when the window flags are set.
  const std::uint32_t sizes[MBRE_NUM_BLOCKS] = {
      round4(sizeof(MBRE_Obj)),
      round4(4u * h.P),
      coded ? round4(52 + 4u * h.coded.L) : 4,
      4 * N,
      coded           ? codedTablesSize(h, flags)
      : h.coding == 4 ? 512u
                      : 4u,
      coded ? round4(32u * M + (inFile(flags, MBRE_MEM_CODEBOOK) ? 2u * h.coded.D : 0)) : 4,
      round4(2 * N),
      inFile(flags, MBRE_MEM_WINDOW) ? 0 : round4(2 * N + 2),
      round4(std::max<std::uint32_t>(4 * N, h.maxFrames)),
      coded ? round4(14 * N) : 4 * N,
  };
  static const char* const names[MBRE_NUM_BLOCKS] = {"OBJ", "PHN", "COD", "ACC", "TAB",
                                                     "CWB", "COR", "WIN", "BWN", "SMP"};
  for (int i = 0; i < MBRE_NUM_BLOCKS; ++i) {
    t[i].size = sizes[i];
    t[i].attr[0] = 4;
    t[i].attr[1] = 2;
    t[i].attr[2] = (i == 5 || i == 8) ? 0 : 1;
    t[i].base = nullptr;
    BBANSI_strncpy(t[i].name, names[i], 3);
    t[i].name[3] = 0;
  }
}

BB_DbIdTag* findMBR(BB_DbLsTag* tags) { return BB_dbLsFind(tags, "MBR"); }

// Reads one coded table into memory: n entries of `values` 16-bit values each.
bool loadTable(BB_DbHndlTag* db, std::int16_t* to, std::uint32_t offset, std::uint32_t stride, std::uint32_t n,
               int values) {
  // Entries are read one at a time because the stride in the file may differ from the entry's own
  // size. With offset 1000 and stride 6, entry 2 is read at 1012, but it is stored right after
  // entry 1.
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t at = offset + static_cast<std::uint64_t>(i) * stride;
    // The position is computed in 64 bits so that it cannot wrap, then refused if it does not fit
    // the signed 32-bit argument of the seek.
    if (at > 0x7FFFFFFF || BB_dbSeekSet(db, static_cast<std::int32_t>(at)) != 0) return false;
    if (BB_dbReadMultiU16(db, reinterpret_cast<std::uint16_t*>(to + i * values), values) != 0) return false;
  }
  return true;
}

}  // namespace

int MBRE_numAlloc() { return MBRE_NUM_BLOCKS; }

// Allocates none of the blocks: it reads the database header and fills the table with sizes and
// null bases. The caller sets the bases and passes the table to MBRE_init. Returns the number of
// blocks, or 0 with the reason in request->error; a null request gives 0 alone.
int MBRE_alloc(MBRE_InitRec* request, BB_MemRec* table) {
  if (!request) return 0;
  for (std::uint16_t pair : kPairs) {
    const std::uint16_t bits = request->memFlags & pair;
    if (bits != 0 && bits != pair) {
      request->error = MBRE_ERR_FLAGS;
      return 0;
    }
  }
  if (!request->tags || !table) {
    request->error = MBRE_ERR_ARG;
    return 0;
  }
  BB_DbIdTag* id = findMBR(request->tags);
  BB_DbHndlTag* db = id ? BB_dbOpen(id, 1) : nullptr;
  if (!db) {
    request->error = MBRE_ERR_NO_MBR;
    return 0;
  }
  // Large, so not on the stack; one per call, as synthesizers may be set up on several threads at once.
  const auto probe = std::make_unique<MBRE_Obj>();
  MBRE_Obj& header = *probe;
  std::memset(&header, 0, sizeof header);
  const bool ok = MBRE_readHeaderSizes(db, &header);
  BB_dbClose(db);
  if (!ok) {
    // Narrows the reader's error to what the caller can tell apart: a wrong magic, a header
    // refused while its coding is none of 1, 2 and 4, or any other trouble with the database.
    request->error = header.error == MBRE_ERR_MAGIC_LOAD ? MBRE_ERR_MAGIC
                     : header.error == MBRE_ERR_HEADER && header.coding != 1 && header.coding != 2 && header.coding != 4
                         ? MBRE_ERR_CODING
                         : MBRE_ERR_DB;
    return 0;
  }
  fillSizes(header, request->memFlags, table);
  return MBRE_NUM_BLOCKS;
}

// Builds the synthesizer inside the caller's blocks, the object itself in block 0. It returns
// nullptr only when block 0 is unusable or the database does not open. Other failures return an
// object that carries an error and is not marked valid, so callers must check MBRE_lastError and
// not just the pointer.
MBRE_Obj* MBRE_init(BB_MemRec* table, BB_DbLsTag* tags, MBRE_InitRec* request) {
  if (!table || !table[0].base || table[0].size < sizeof(MBRE_Obj)) {
    if (request) request->error = MBRE_ERR_DB;
    return nullptr;
  }
  auto* o = static_cast<MBRE_Obj*>(table[0].base);
  std::memset(o, 0, sizeof *o);
  o->timeRatio = o->pitchFactor = o->volumeRatio = 100;
  o->smoothing = 1;
  // Kept so that MBRE_free can hand the same addresses back to the caller.
  for (int i = 0; i < MBRE_NUM_BLOCKS; ++i) o->blocks[i] = table[i].base;
  o->memFlags = request ? request->memFlags : 0;
  if (!tags) {
    o->error = MBRE_ERR_ARG;
    return o;
  }
  o->dbId = findMBR(tags);
  if (!o->dbId) {
    o->error = MBRE_ERR_NO_MBR;
    return o;
  }
  o->db = BB_dbOpen(o->dbId, 1);
  if (!o->db) {
    o->error = MBRE_ERR_DB;
    if (request) request->error = MBRE_ERR_DB;
    return nullptr;
  }
  // Header first: the blocks' parts depend on N and the coding. Every block must be as large as
  // MBRE_alloc asked for this database.
  MBRE_Obj probe;
  std::memset(&probe, 0, sizeof probe);
  if (!MBRE_readHeaderSizes(o->db, &probe)) {
    o->error = MBRE_ERR_DB;
    return o;
  }
  BB_MemRec need[MBRE_NUM_BLOCKS];
  fillSizes(probe, o->memFlags, need);
  for (int i = 0; i < MBRE_NUM_BLOCKS; ++i) {
    // A block of size 0 may have a null base, as the window block does when its flags are set.
    if (need[i].size > 0 && (!table[i].base || table[i].size < need[i].size)) {
      o->error = MBRE_ERR_ARG;
      return o;
    }
  }
  o->nameOffsets = static_cast<std::uint32_t*>(table[1].base);
  o->acc = static_cast<std::uint16_t*>(table[3].base);
  o->correction = static_cast<std::int16_t*>(table[6].base);
  o->stored = inFile(o->memFlags, MBRE_MEM_WINDOW) ? nullptr : static_cast<std::uint16_t*>(table[7].base);
  o->window = static_cast<std::uint16_t*>(table[8].base);
  o->samples = static_cast<std::int16_t*>(table[9].base);
  if (probe.coding == 2) {
    MBRE_Coded& c = o->coded;
    c = probe.coded;
    // The residual values start 52 bytes into the block, which matches the 52 + 4 * L bytes asked
    // for in fillSizes.
    c.residual = reinterpret_cast<std::int32_t*>(static_cast<std::uint8_t*>(table[2].base) + 52);
    auto* tab = static_cast<std::int16_t*>(table[4].base);
    // A pointer left null marks a table that is not in memory, and the loading further down skips
    // it.
    c.gain = c.decay = c.codebook = c.filter = nullptr;
    if (!inFile(o->memFlags, MBRE_MEM_GAIN)) {
      c.gain = tab;
      tab += c.gainLen;
    }
    if (!inFile(o->memFlags, MBRE_MEM_DECAY)) {
      c.decay = tab;
      tab += c.decayLen;
    }
    if (!inFile(o->memFlags, MBRE_MEM_CODEBOOK)) {
      c.codebook = tab;
      tab += c.D * c.codebookSize;
    }
    if (!inFile(o->memFlags, MBRE_MEM_FILTER)) c.filter = tab;
    c.codewords = static_cast<std::uint16_t*>(table[5].base);
    // The vector follows 16 code words for each of the L / D parts. The block has room for it only
    // when the codebook stays in the file.
    c.vector = reinterpret_cast<std::int16_t*>(c.codewords + 16 * (c.L / c.D));
  }
  // Reading the header for the size check moved the file position, so go back to the start before
  // the full set-up.
  BB_dbSeekSet(o->db, 0);
  const int r = init_diphone_db(o, o->db, request ? request->phoStream : nullptr);
  if (r == 0 && o->coding == 2) {
    MBRE_Coded& c = o->coded;
    const bool ok =
        (!c.gain || loadTable(o->db, c.gain, c.gainOff, c.gainStride, c.gainLen, 1)) &&
        (!c.decay || loadTable(o->db, c.decay, c.decayOff, c.decayStride, c.decayLen, 1)) &&
        (!c.codebook || loadTable(o->db, c.codebook, c.codebookOff, c.codebookStride, c.codebookSize, c.D)) &&
        (!c.filter || loadTable(o->db, c.filter, c.filterOff, c.filterStride, c.filterLen, 2));
    if (!ok) o->error = MBRE_ERR_HEADER;
  }
  // An error already recorded in the object is kept; the return code is used only when there is
  // none.
  if (r != 0 && o->error == 0) o->error = r;
  // Set last, because nearly every other entry point refuses an object without this mark.
  if (o->error == 0) o->valid = MBRE_VALID;
  return o;
}

// Puts the synthesis state back to silence, as before the first diphone. Ratios, smoothing and
// callback are not touched here. The silence name, N and the database must already be set, since
// each slot is filled with the silence-to-silence diphone.
void resetInternalBuf(MBRE_Obj* o) {
  std::memset(o->ring, 0, sizeof o->ring);
  o->writeIdx = 1;
  o->readIdx = 0;
  o->readyIdx = 1;
  o->matched = false;
  o->slot = 1;
  for (MBRE_Slot& s : o->slots) {
    s = MBRE_Slot{};
    BBANSI_strncpy(s.name, o->silence, MBRE_NAME - 1);
    s.pitch[0] = PHOSTRM_PitchPoint{100, static_cast<std::uint16_t>(o->N)};
    s.pitchCount = 1;
    if (o->db) init_common_Database(o, &s, o->silence, o->silence, o->db);
  }
  o->ring[0].kind = MBRE_K_CHANGE;
  // Must follow the loop above, which is what gives slot 1 its data position.
  o->ring[0].dataPos = o->slots[1].diphone.dataPos;
  o->ring[0].period = static_cast<std::uint16_t>(o->N);
  o->carry = 0;
  o->prevEndFreq = o->N;
  o->lastFreq = 0;
  o->pendingSilence = 0;
  o->pendingMark = -1;
  o->endOfText = false;
  o->ahead.count = 0;
  o->smoothState = 0;
  o->dataPos = o->slots[1].diphone.dataPos;
  o->bufCount = 0;
  o->bufFirst = 0;
  o->lastZeroDecay = -1;
  o->produced = o->gap = 0;
  o->producedFlag = false;
  // 2 * N values of 16 bits are the 4 * N bytes of block 3, and the N corrections below fill the 2
  // * N bytes of block 6.
  if (o->acc) std::fill(o->acc, o->acc + 2 * o->N, std::uint16_t{0});
  if (o->correction) std::fill(o->correction, o->correction + o->N, std::int16_t{0});
  MBRE_clearCodedState(o);
}

int MBRE_reset(MBRE_Obj* o) {
  if (!valid(o)) return MBRE_ERR_ARG;
  resetInternalBuf(o);
  return 0;
}

// Advances until one frame has been overlap-added. Returns 1 for a frame, 0 when there is no more
// to speak, or a negative code. Frames already waiting go first; otherwise prosody matching runs
// on the current diphone until it is marked matched, and only then is the next one fetched.
int MBRE_Process(MBRE_Obj* o, int flags) {
  if (!valid(o)) return MBRE_ERR_ARG;
  int result = 0;
  if (OverLapAdd(o)) {
    result = 1;
  } else {
    // The bound keeps the loop from running for ever if the steps make no progress; running out of
    // turns returns 0, like the end of the text.
    for (int guard = 0; guard < 1 << 20; ++guard) {
      if (!o->matched) {
        const int m = MatchProsody(o);
        // Here -1 is no failure: the loop carries on, and only lower codes end it.
        if (m < -1) {
          result = m;
          break;
        }
        if (OverLapAdd(o)) {
          result = 1;
          break;
        }
        continue;
      }
      const int n = NextDiphone(o, flags);
      if (n < 0) {
        result = n;
        break;
      }
      if (n == 0) {
        // The end of the text: the frames held back for the next diphone's smoothing are played too.
        if (o->endOfText && o->readyIdx != o->writeIdx) {
          o->readyIdx = o->writeIdx;
          if (OverLapAdd(o)) {
            result = 1;
            break;
          }
        }
        result = n;
        break;
      }
    }
  }
  o->endOfText = false;
  return result;
}

// Fills out with as many whole frames as fit and stores the number of samples in *count. A given
// stream replaces the object's own for this call only. Returns the stream's position afterwards, 0
// without a stream, or an error code.
std::int32_t MBRE_readEx(MBRE_Obj* o, BB_MmHndlTag* stream, std::int16_t* out, std::int32_t capacity,
                         std::int32_t* count, int flags) {
  if (!valid(o)) return MBRE_ERR_ARG;
  if (!out || !count || capacity < 2 * o->N) {
    o->error = MBRE_ERR_ARG;
    return MBRE_ERR_ARG;
  }
  BB_MmHndlTag* saved = o->pho;
  if (stream) o->pho = stream;
  std::int32_t n = 0;
  std::int32_t result = 0;
  o->outPos = out;
  // Goes on only while the next frame fits. A frame counts as its period but at most 2 * N
  // samples, so with N = 120 a period of 300 needs 240 free. This is why a capacity below 2 * N is
  // refused above.
  while (capacity >= n + std::min<std::int32_t>(o->ring[o->readIdx].period, 2 * o->N)) {
    const int r = MBRE_Process(o, flags);
    if (r <= 0) {
      // Only -2 is returned as an error. Other results of 0 or less just end the reading, and the
      // samples made so far are still counted.
      if (r == -2) {
        o->error = MBRE_ERR_QUEUE;
        result = MBRE_ERR_QUEUE;
      }
      break;
    }
    if (!o->producedFlag) continue;
    n += o->produced;
    o->producedFlag = false;
    if (o->gap > 0) {
      // A period longer than the window is heard as silence after it, so pitch and length stay right.
      if (capacity < n + o->gap) {
        o->error = MBRE_ERR_GAP;
      } else {
        std::fill(out + n, out + n + o->gap, std::int16_t{0});
        n += o->gap;
      }
    }
    o->outPos = out + n;
  }
  o->outPos = nullptr;
  *count = n;
  // Asked before the saved stream is put back, so the position is that of the stream just read.
  if (result == 0) result = o->pho ? BB_mmTell(o->pho) : 0;
  o->pho = saved;
  return result;
}

// Gets another output rate by changing time and pitch together, overwriting both earlier settings.
// For a voice of 16000, asking for 8000 gives a = 50, so timeRatio is 50 and pitchFactor 200,
// which is returned. The limits on a keep the division from meeting zero.
int MBRE_setFreq(MBRE_Obj* o, int rate) {
  if (!valid(o)) return MBRE_ERR_ARG;
  const int a = static_cast<int>(static_cast<std::int64_t>(rate) * 100 / o->rate);
  if (a < 20 || a > 1000) return MBRE_ERR_RANGE;
  o->timeRatio = static_cast<std::uint16_t>(a);
  o->pitchFactor = static_cast<std::uint16_t>(10000 / a);
  return o->pitchFactor;
}

int MBRE_getFreq(MBRE_Obj* o) { return valid(o) ? o->rate : MBRE_ERR_ARG; }

int MBRE_setVolumeRatio(MBRE_Obj* o, int ratio) {
  if (!valid(o)) return MBRE_ERR_ARG;
  if (ratio < 10 || ratio > 100) return MBRE_ERR_RANGE;
  o->volumeRatio = static_cast<std::uint16_t>(ratio);
  return ratio;
}

int MBRE_getVolumeRatio(MBRE_Obj* o) { return valid(o) ? o->volumeRatio : MBRE_ERR_ARG; }

// The factor is stored as the inverse of the ratio, in whole numbers, so reading it back can
// differ slightly: 150 is stored as 66, and MBRE_getPitchRatio then gives 151.
int MBRE_setPitchRatio(MBRE_Obj* o, int ratio) {
  if (!valid(o)) return MBRE_ERR_ARG;
  if (ratio < 20 || ratio > 500) return MBRE_ERR_RANGE;
  o->pitchFactor = static_cast<std::uint16_t>(10000 / ratio);
  return ratio;
}

// The division relies on pitchFactor never being 0: it starts at 100, and the setters keep it
// between 10 and 500.
int MBRE_getPitchRatio(MBRE_Obj* o) { return valid(o) ? 10000 / o->pitchFactor : MBRE_ERR_ARG; }

int MBRE_setTimeRatio(MBRE_Obj* o, int ratio) {
  if (!valid(o)) return MBRE_ERR_ARG;
  if (ratio < 20 || ratio > 1000) return MBRE_ERR_RANGE;
  o->timeRatio = static_cast<std::uint16_t>(ratio);
  return ratio;
}

int MBRE_getTimeRatio(MBRE_Obj* o) { return valid(o) ? o->timeRatio : MBRE_ERR_ARG; }
int MBRE_getDefaultPitch(MBRE_Obj* o) { return valid(o) ? o->defaultPitch : MBRE_ERR_ARG; }
int MBRE_getDefaultSpeed(MBRE_Obj* o) { return valid(o) ? o->defaultSpeed : MBRE_ERR_ARG; }
const char* MBRE_getSilence(MBRE_Obj* o) { return valid(o) ? o->silence : nullptr; }

int MBRE_setSmoothing(MBRE_Obj* o, int on) {
  if (!valid(o)) return MBRE_ERR_ARG;
  if (on != 0 && on != 1) return MBRE_ERR_RANGE;
  o->smoothing = static_cast<std::uint8_t>(on);
  return on;
}

int MBRE_getSmoothing(MBRE_Obj* o) { return valid(o) ? o->smoothing : MBRE_ERR_ARG; }

int MBRE_setCallBack(MBRE_Obj* o, MBRE_CallBack fn, void* user) {
  if (!valid(o)) return MBRE_ERR_ARG;
  o->callback = fn;
  o->user = user;
  return 0;
}

int MBRE_lastError(MBRE_Obj* o) {
  if (!o) return MBRE_ERR_ARG;
  // An object whose init failed is still asked for its error.
  return o->error;
}

// Needs a valid object, so the error of a failed MBRE_init cannot be cleared.
int MBRE_resetError(MBRE_Obj* o) {
  if (!valid(o)) return MBRE_ERR_ARG;
  o->error = 0;
  return 0;
}

// Closes the database but leaves the memory blocks alone. MBRE_free still works afterwards and is
// the way to get them back.
int MBRE_close(MBRE_Obj* o) {
  if (!valid(o)) return MBRE_ERR_ARG;
  if (o->db) BB_dbClose(o->db);
  o->db = nullptr;
  o->valid = 0;
  return 0;
}

// Writes the block addresses back into the table for the caller to release. Block 0 is the object
// itself, so o must not be used once that block is gone. After MBRE_close the handle is null and
// is not closed twice.
int MBRE_free(MBRE_Obj* o, BB_MemRec* table) {
  if (!o || !table) return MBRE_ERR_ARG;
  for (int i = 0; i < MBRE_NUM_BLOCKS; ++i) table[i].base = o->blocks[i];
  if (o->valid == MBRE_VALID && o->db) BB_dbClose(o->db);
  o->db = nullptr;
  o->valid = 0;
  return MBRE_NUM_BLOCKS;
}

}  // namespace speech
