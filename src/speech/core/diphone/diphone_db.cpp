// The "DIPH/E" database: header load, the diphone hash, and the phoneme reader that assembles the next
// diphone from the phoneme stream.
#include <cstring>
#include <initializer_list>

#include "core/diphone/MBRE_priv.h"
#include "core/support/BBANSI.h"

namespace speech {

namespace {

constexpr std::uint32_t kPage = 0x45474150;  // "PAGE" in the stream's order
constexpr std::uint32_t kPageSwapped = 0x50414745;
constexpr int kChainLimit = 4096;  // a corrupt chain may loop
constexpr int kLongSilence = 100;
constexpr int kSilenceStep = 50;

std::uint32_t swap32(std::uint32_t v) {
  BB_swab4(&v);
  return v;
}

// The name at a stream offset, cut to MBRE_NAME - 1 bytes; false when the stream ends first.
bool readName(BB_DbHndlTag* db, std::uint32_t offset, char* name) {
  if (BB_dbSeekSet(db, static_cast<std::int32_t>(offset)) != 0) return false;
  int i = 0;
  for (;;) {
    const std::int32_t c = BB_dbReadTCHAR(db);
    if (c < 0) return false;
    if (c == 0) break;
    if (i < MBRE_NAME - 1) name[i++] = static_cast<char>(c);
  }
  name[i] = 0;
  return true;
}

bool readRecord(MBRE_Obj* o, BB_DbHndlTag* db, std::uint16_t index, MBRE_DiphoneRec* rec) {
  const std::uint64_t at = o->recordOff + static_cast<std::uint64_t>(index) * o->recordSize;
  if (at > 0x7FFFFFFF || BB_dbSeekSet(db, static_cast<std::int32_t>(at)) != 0) return false;
  rec->dataPos = BB_dbReadU32(db);
  rec->markIndex = BB_dbReadU32(db);
  rec->boundary = BB_dbReadU16(db);
  rec->next = BB_dbReadU16(db);
  rec->left = BB_dbReadU16(db);
  rec->right = BB_dbReadU16(db);
  rec->frames = BB_dbReadU8(db);
  rec->chainEnd = BB_dbReadU8(db);
  return true;
}

int infoMode(int flags) { return (flags & PHOSTRM_TEXT) ? PHOSTRM_TEXT : PHOSTRM_BINARY; }

std::int32_t scaledDuration(const MBRE_Obj* o, std::uint16_t ms) {
  const std::int32_t d = static_cast<std::int32_t>(ms) * o->timeRatio / 100;
  return d > 0xFFFF ? 0xFFFF : d;
}

// An info record's text as handleTextCommand reads it: the text form drops the leading ';'.
void infoText(const PHOSTRM_InfoRec& rec, bool text, char* out, int size) {
  int n = 0;
  if (text) out[n++] = ';';
  for (int i = 0; i < rec.length && n < size - 1; ++i) {
    if (!rec.data[i]) break;
    out[n++] = static_cast<char>(rec.data[i]);
  }
  out[n] = 0;
}

}  // namespace

std::uint32_t MBRE_hashBucket(const char* left, const char* right, std::uint16_t H) {
  std::uint32_t K = 0;
  std::uint32_t i = 0;
  for (const char* part : {left, right}) {
    for (const char* c = part; *c; ++c, ++i)
      K += static_cast<std::uint32_t>(static_cast<std::uint8_t>(*c)) << (8 * (i % 4));
  }
  const std::uint32_t lo = K & 0xFFFF;
  const std::uint32_t h = (K >> 16) * 0x79B9486Eu + lo * 0x9E3779B9u + ((lo * 0x486Eu) >> 16);
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(h) * H) >> 32);
}

bool MBRE_readHeaderSizes(BB_DbHndlTag* db, MBRE_Obj* o) {
  std::uint32_t start = 0;
  const std::uint32_t first = BB_dbReadU32(db);
  if (first == kPage || first == kPageSwapped) {
    std::uint32_t s = BB_dbReadU32(db), b = BB_dbReadU32(db);
    if (first == kPageSwapped) {
      s = swap32(s);
      b = swap32(b);
    }
    if (s == 0xFFFFFFFF) s = 0;
    start = s + b;
  }
  if (start > 0x7FFFFFFF || BB_dbSeekSet(db, static_cast<std::int32_t>(start + 16)) != 0) {
    o->error = MBRE_ERR_MAGIC_LOAD;
    return false;
  }
  std::uint8_t info[32] = {};
  std::uint8_t magic[8] = {};
  if (BB_dbReadMultiU8(db, info, 32) != 0 || BB_dbReadMultiU8(db, magic, 8) != 0 ||
      std::memcmp(magic, "DIPH/E", 6) != 0) {
    o->error = MBRE_ERR_MAGIC_LOAD;
    return false;
  }
  std::memcpy(o->info, info, 32);
  o->info[32] = 0;
  BB_dbSeekSet(db, static_cast<std::int32_t>(start + 64));
  const std::uint8_t coding = BB_dbReadU8(db);
  o->coding = coding & 0x7F;
  o->N = BB_dbReadU8(db);
  o->rate = BB_dbReadU16(db);
  BB_dbReadU16(db);
  o->maxFrames = BB_dbReadU8(db);
  o->namesOff = BB_dbReadU32(db);
  o->strideOff = BB_dbReadU32(db);
  o->windowOff = BB_dbReadU32(db);
  BB_dbReadU32(db);
  o->hashOff = BB_dbReadU32(db);
  o->recordOff = BB_dbReadU32(db);
  o->recordSize = BB_dbReadU32(db);
  o->markBase = BB_dbReadU32(db);
  o->markUnit = BB_dbReadU32(db);
  o->markUnits = BB_dbReadU32(db);
  const std::uint32_t F = BB_dbReadU32(db);
  if (!(coding & 0x80)) o->coding = 0;
  if (o->coding != 1 && o->coding != 2 && o->coding != 4) {
    o->error = MBRE_ERR_HEADER;
    return false;
  }
  // Values that would divide by zero or run records into each other are refused with the coding.
  if (o->N < 1 || o->rate < 1 || o->recordSize < 18) {
    o->error = MBRE_ERR_HEADER;
    return false;
  }
  if (F != 0) {
    BB_dbReadU32(db);
    o->defaultPitch = static_cast<std::uint16_t>(o->rate / o->N);
    o->defaultSpeed = 100;
  } else {
    o->defaultPitch = BB_dbReadU16(db);
    o->defaultSpeed = BB_dbReadU16(db);
  }
  if (BB_dbSeekSet(db, static_cast<std::int32_t>(o->namesOff & 0x7FFFFFFF)) != 0) {
    o->error = MBRE_ERR_HEADER;
    return false;
  }
  const std::uint16_t P = BB_dbReadU16(db);
  if (P > 16383) {
    o->error = MBRE_ERR_NAMES;
    return false;
  }
  o->P = P;
  if (o->coding == 2) return init_ROM_CodedTableBacon(o, db) == 0;
  return true;
}

int init_ROM_CodedTableBacon(MBRE_Obj* o, BB_DbHndlTag* db) {
  MBRE_Coded& c = o->coded;
  if (BB_dbSeekSet(db, static_cast<std::int32_t>(o->strideOff & 0x7FFFFFFF)) != 0) {
    o->error = MBRE_ERR_HEADER;
    return BB_DB_FAIL;
  }
  c.L = BB_dbReadU16(db);
  c.D = BB_dbReadU16(db);
  c.gainShift = BB_dbReadU16(db);
  c.filterLen = BB_dbReadU16(db);
  c.codebookSize = BB_dbReadU16(db);
  c.decayLen = BB_dbReadU16(db);
  c.gainLen = BB_dbReadU16(db);
  c.filterOff = BB_dbReadU32(db);
  c.filterStride = BB_dbReadU32(db);
  c.codebookOff = BB_dbReadU32(db);
  c.codebookStride = BB_dbReadU32(db);
  c.decayOff = BB_dbReadU32(db);
  c.decayStride = BB_dbReadU32(db);
  c.gainOff = BB_dbReadU32(db);
  c.gainStride = BB_dbReadU32(db);
  const bool pow2 = c.codebookSize && !(c.codebookSize & (c.codebookSize - 1));
  if (c.L != o->N || c.D == 0 || c.L % c.D != 0 || !pow2 || c.codebookSize > 4096 || c.gainShift > 15 ||
      c.filterLen == 0 || c.decayLen == 0 || c.gainLen == 0 || c.filterLen > 4096 || c.decayLen > 4096 ||
      c.gainLen > 4096) {
    o->error = MBRE_ERR_HEADER;
    return BB_DB_FAIL;
  }
  o->lastZeroDecay = -1;
  return 0;
}

int init_ROM_Database(MBRE_Obj* o, BB_DbHndlTag* db) {
  if (!MBRE_readHeaderSizes(db, o)) return BB_DB_FAIL;
  // The name table follows its count, where MBRE_readHeaderSizes left it unless coding 2 moved on.
  BB_dbSeekSet(db, static_cast<std::int32_t>((o->namesOff & 0x7FFFFFFF) + 2));
  for (std::uint32_t i = 0; i < o->P; ++i) {
    std::uint32_t at = 0;
    BB_dbTell(db, &at);
    o->nameOffsets[i] = at;
    std::int32_t c;
    while ((c = BB_dbReadTCHAR(db)) > 0) {
    }
    if (c < 0) {
      o->error = MBRE_ERR_HEADER;
      break;
    }
  }
  if (o->error != 0) return BB_DB_FAIL;
  BB_dbSeekSet(db, static_cast<std::int32_t>(o->hashOff & 0x7FFFFFFF));
  o->H = BB_dbReadU16(db);
  const std::uint64_t silenceAt = o->markBase + static_cast<std::uint64_t>(o->markUnit) * o->markUnits;
  if (silenceAt > 0x7FFFFFFF || !readName(db, static_cast<std::uint32_t>(silenceAt), o->silence)) {
    o->error = MBRE_ERR_HEADER;
    return BB_DB_FAIL;
  }
  if (o->coding != 2) {
    BB_dbSeekSet(db, static_cast<std::int32_t>(o->strideOff & 0x7FFFFFFF));
    o->frameStride = BB_dbReadU32(db);
  }
  return 0;
}

int init_diphone_db(MBRE_Obj* o, BB_DbHndlTag* db, BB_MmHndlTag* pho) {
  o->pho = pho;
  if (!db) return MBRE_ERR_ARG;
  if (init_ROM_Database(o, db) == BB_DB_FAIL) return MBRE_ERR_DB;
  if (o->coding == 4) {
    for (int i = 0; i < 256; ++i) o->alaw[i] = alaw2linear(static_cast<std::uint8_t>(i));
  }
  resetInternalBuf(o);
  if (o->stored) {
    BB_dbSeekSet(db, static_cast<std::int32_t>(o->windowOff & 0x7FFFFFFF));
    if (BB_dbReadMultiU16(db, o->stored, o->N + 1) != 0) {
      o->error = MBRE_ERR_HEADER;
      return MBRE_ERR_DB;
    }
  }
  return 0;
}

int equalkey_HashTab(MBRE_Obj* o, std::uint16_t index, const char* left, const char* right, BB_DbHndlTag* db,
                     MBRE_DiphoneRec* rec) {
  if (!readRecord(o, db, index, rec)) return BB_DB_FAIL;
  if (rec->left >= o->P || rec->right >= o->P) return BB_DB_FAIL;
  char l[MBRE_NAME], r[MBRE_NAME];
  if (!readName(db, o->nameOffsets[rec->left], l) || !readName(db, o->nameOffsets[rec->right], r)) return BB_DB_FAIL;
  return BBANSI_strncmp(l, left, MBRE_NAME) == 0 && BBANSI_strncmp(r, right, MBRE_NAME) == 0 ? 0 : BB_DB_FAIL;
}

namespace {

// Walks one hash chain; true on a match. rec holds the last record read either way.
bool findInChain(MBRE_Obj* o, const char* left, const char* right, BB_DbHndlTag* db, MBRE_DiphoneRec* rec,
                 bool* readAny) {
  if (o->H == 0) return false;
  std::uint32_t index = MBRE_hashBucket(left, right, o->H);
  for (int step = 0; step < kChainLimit && index != 0xFFFF; ++step) {
    MBRE_DiphoneRec r{};
    const int eq = equalkey_HashTab(o, static_cast<std::uint16_t>(index), left, right, db, &r);
    *rec = r;
    *readAny = true;
    if (eq == 0) return true;
    if (r.chainEnd == 0xFF) return false;
    index = r.next;
  }
  return false;
}

}  // namespace

void init_common_Database(MBRE_Obj* o, MBRE_Slot* slot, const char* left, const char* right, BB_DbHndlTag* db) {
  MBRE_DiphoneRec rec{};
  bool readAny = false;
  if (!findInChain(o, left, right, db, &rec, &readAny)) {
    bool any = false;
    if (!findInChain(o, o->silence, o->silence, db, &rec, &any) && !any) rec = MBRE_DiphoneRec{};
  }
  slot->diphone = rec;
  slot->markOffset = static_cast<std::uint32_t>(o->markBase + static_cast<std::uint64_t>(o->markUnit) * rec.markIndex);
}

void handleTextCommand(MBRE_Obj* o, const char* text) {
  char letter = 0;
  std::int16_t n = 0;
  if (BB_sscanf(text, ";%c %hi", &letter, &n) < 2) return;
  // The look-ahead's durations were scaled with the time ratio before the command, and the end of the
  // text ends the stretch it read.
  if (letter == '#' || letter == 'A' || letter == 'R' || letter == 'T') o->ahead.count = 0;
  // A value of 0 or below would make a divisor of 0 for the pitch and rate settings: ignored.
  switch (letter) {
    case '#': o->endOfText = true; break;
    case 'A':
      if (n > 0) o->timeRatio = o->pitchFactor = static_cast<std::uint16_t>(n);
      break;
    case 'F':
      if (n > 0 && 10000 / n > 0) o->pitchFactor = static_cast<std::uint16_t>(10000 / n);
      break;
    case 'M':
      if (o->callback) o->callback(2, n, 0, o->user);
      break;
    case 'R':
      o->timeRatio = o->pitchFactor = o->volumeRatio = 100;
      o->smoothing = 1;
      break;
    case 'S': o->smoothing = n != 0; break;
    case 'T':
      if (n > 0) o->timeRatio = static_cast<std::uint16_t>(n);
      break;
    case 'V': o->volumeRatio = static_cast<std::uint16_t>(n); break;
    default: break;
  }
}

int NextDiphone(MBRE_Obj* o, int flags) {
  BB_MmHndlTag* pho = o->pho;
  if (!pho) return 0;
  const int mode = infoMode(flags);
  const bool text = mode == PHOSTRM_TEXT;
  std::uint8_t data[64];
  char command[66];
  std::int32_t consumed = 0;

  // 1. One info record (commands, end of text, markers), unless a long silence is in its last step.
  bool infoRead = false;
  if (!(o->pendingSilence > 0 && o->pendingSilence <= kSilenceStep)) {
    PHOSTRM_InfoRec info{sizeof data, 0, 0, data};
    infoRead = true;
    if (PHOSTRM_readInfo(&info, mode, pho, &consumed) == 0) {
      if (text) {
        infoText(info, true, command, sizeof command);
        handleTextCommand(o, command);
      } else if (info.type == PHOSTRM_INFO_COMMAND) {
        infoText(info, false, command, sizeof command);
        handleTextCommand(o, command);
      } else if (info.type == PHOSTRM_INFO_FLUSH) {
        o->endOfText = true;
        o->ahead.count = 0;
      } else if (info.type == PHOSTRM_INFO_MARK && info.length == 2) {
        // A word mark of the text analysis waits for the word's sound.
        o->pendingMark = data[0] | (data[1] << 8);
      } else if (info.type == PHOSTRM_INFO_MARK && info.length > 2 && o->callback) {
        // The rule front end's marks are the text's own mark tags: told where they stand.
        o->callback(2, data[0] | (data[1] << 8), 0, o->user);
      }
      return 1;
    }
  }
  if (!o->matched) return 0;

  MBRE_Slot* s = &o->slots[o->slot];
  const MBRE_Slot* other = &o->slots[o->slot ^ 1];
  const std::int32_t savedPos = BB_mmTell(pho);
  const std::int32_t savedPending = o->pendingSilence;

  // 3. The next phoneme, long silences cut into 50 ms, the rest, 50 ms.
  char name[64];
  PHOSTRM_PitchPoint pitch[255];
  std::int32_t duration;
  std::uint8_t count = 0;
  if (o->pendingSilence > 0) {
    if (o->pendingSilence > kSilenceStep) {
      duration = o->pendingSilence - kSilenceStep;
      o->pendingSilence = kSilenceStep;
    } else {
      duration = o->pendingSilence;
      o->pendingSilence = 0;
    }
    BBANSI_strcpy(name, "_");
    count = o->silencePitchCount;
    std::memcpy(pitch, o->silencePitch, sizeof o->silencePitch);
  } else {
    PHOSTRM_PhoRec rec{255, sizeof name, 0, name, pitch, 0};
    const int r = PHOSTRM_readPho(&rec, mode, pho, &consumed);
    // Every answer takes a record, waits at the stream's end, or ends in an error: a record that reads
    // as neither phoneme nor info stays where it is for ever.
    if (r == PHOSTRM_INFO_NEXT && !infoRead) return 1;
    if (r == PHOSTRM_END) return 0;
    if (r < 0) return MBRE_STREAM_ERROR;
    duration = scaledDuration(o, rec.duration);
    count = rec.pitchCount;
    // A point ends the stretch the look-ahead held.
    if (count > 0) o->ahead.count = 0;
    if (BBANSI_strcmp(name, "_") == 0 && duration > kLongSilence) {
      o->pendingSilence = duration - kSilenceStep;
      duration = kSilenceStep;
      o->silencePitchCount = count > MBRE_MAX_PITCH ? MBRE_MAX_PITCH : count;
      std::memcpy(o->silencePitch, pitch, sizeof o->silencePitch);
    }
  }
  if (count > MBRE_MAX_PITCH) count = MBRE_MAX_PITCH;

  // 4. A point at 100 percent, its frequency interpolated towards the next point ahead in the stream.
  if (count == 0 || pitch[count - 1].position < 100) {
    std::int32_t p = 0, f = other->pitchCount ? other->pitch[other->pitchCount - 1].value : o->N;
    if (count > 0) {
      p = pitch[count - 1].position;
      f = pitch[count - 1].value;
    }
    const std::int32_t ahead = BB_mmTell(pho);
    std::int64_t S = 0, g = 0;
    bool found = false;
    MBRE_AheadMemo& memo = o->ahead;
    // The phoneme just read (or the silence still being served) may be one the last look-ahead passed.
    for (int i = memo.used; memo.mode == mode && i < memo.count && i <= memo.used + 1; ++i) {
      if (memo.at[i] != ahead) continue;
      memo.used = i;
      S = memo.sum[i];
      g = memo.g;
      found = true;
      break;
    }
    char laName[64];
    PHOSTRM_PitchPoint laPitch[255];
    const bool remembered = found;
    if (!remembered) {
      memo.count = 0;
      memo.at[0] = ahead;
      memo.sum[0] = 0;
    }
    int held = 1;
    for (int guard = 0; !remembered && guard < 100000; ++guard) {
      PHOSTRM_PhoRec la{255, sizeof laName, 0, laName, laPitch, 0};
      const int r = PHOSTRM_readPho(&la, mode, pho, &consumed);
      if (r == PHOSTRM_INFO_NEXT) {
        PHOSTRM_InfoRec info{sizeof data, 0, 0, data};
        if (PHOSTRM_readInfo(&info, mode, pho, &consumed) != 0) {
          // A damaged record ends the look-ahead as the end of the text would; reading it fails next.
          g = o->N;
          found = true;
          break;
        }
        infoText(info, text, command, sizeof command);
        if ((text && command[1] == '#') || (!text && info.type == PHOSTRM_INFO_FLUSH)) {
          g = o->N;
          found = true;
          break;
        }
        continue;
      }
      if (r == PHOSTRM_BAD_FORM) {
        g = o->N;
        found = true;
        break;
      }
      if (r < 0) break;
      const std::int32_t d = scaledDuration(o, la.duration);
      if (la.pitchCount == 0) {
        S += d;
        if (held < MBRE_AHEAD_MEMO) {
          memo.at[held] = BB_mmTell(pho);
          memo.sum[held++] = S;
        }
        continue;
      }
      S += static_cast<std::int64_t>(d) * la.pitch[0].position / 100;
      g = la.pitch[0].value;
      found = true;
      break;
    }
    BB_mmSeekSet(pho, ahead);
    if (found && !remembered) {
      for (int i = 0; i < held; ++i) memo.sum[i] = S - memo.sum[i];
      memo.g = static_cast<std::int32_t>(g);
      memo.count = held;
      memo.used = 0;
      memo.mode = mode;
    }
    if (!found) {
      // 5. Wait for more text unless this is the end of it.
      if (!o->endOfText) {
        BB_mmSeekSet(pho, savedPos);
        o->pendingSilence = savedPending;
        return 0;
      }
      g = o->N;
    }
    const std::int64_t t = duration;
    const std::int64_t r = (100 - p) * t / 100;
    const std::int64_t q = t - p * t / 100;
    const std::int64_t span = S + r;
    // Zero durations (a time ratio of 0 cannot be set, but durations of 0 can come) would divide by 0.
    const std::int64_t fresh = span > 0 ? f + (q * (g - f) + span / 2) / span : g;
    const PHOSTRM_PitchPoint end{100, static_cast<std::uint16_t>(fresh < 0 ? 0 : fresh > 0xFFFF ? 0xFFFF : fresh)};
    if (count < MBRE_MAX_PITCH) {
      pitch[count++] = end;
    } else {
      pitch[MBRE_MAX_PITCH - 1] = end;
    }
  }

  BBANSI_strncpy(s->name, name, MBRE_NAME - 1);
  s->name[MBRE_NAME - 1] = 0;
  s->duration = static_cast<std::uint16_t>(duration);
  s->pitchCount = count;
  std::memcpy(s->pitch, pitch, sizeof s->pitch);
  if (o->pendingMark >= 0 && BBANSI_strcmp(name, "_") != 0 && BBANSI_strcmp(name, o->silence) != 0) {
    if (o->callback) o->callback(2, o->pendingMark, 0, o->user);
    o->pendingMark = -1;
  }

  // 6. The diphone from the other slot's phoneme to this one.
  init_common_Database(o, s, other->name, s->name, o->db);
  o->matched = false;
  return 1;
}

}  // namespace speech
