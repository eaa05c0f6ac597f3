/*
 * Wraps a SelectorObject in a handle API whose functions report failures as codes rather than
 * exceptions of their own. A handle comes from BBSEL_init, is tuned through numbered settings and
 * ends in BBSEL_free, which also destroys its selector. BBSEL_readEx does the main work: it parses
 * marks and phonemes from a stream into selector targets, one chunk at a time, then pulls 16-bit
 * samples from them. Targets left in the selector carry over between calls, so a chunk is drained
 * before the next is parsed. Errors sit in two places, the handle and the selector's cell, and
 * BBSEL_lastError joins them.
 */
#include "core/unitsel/BBSEL.h"

#include <cstring>
#include <memory>

#include "core/phostrm/PHOSTRM.h"
#include "core/support/BBANSI.h"
#include "core/unitsel/SelectorObject.h"

namespace speech {

namespace {

constexpr std::int32_t kRequestSize = 24;
constexpr std::int32_t kMinCapacity = 2048;
constexpr int kTextMode = 0x20;
// Compared with the result of write_pho; reaching it forces the chunk to close even without a
// pause in the stream.
constexpr std::int32_t kChunkTargets = 198;
constexpr int kPauseMs = 40;

// Defaults of a phoneme's prosody when the stream says nothing.
constexpr int kDefaultClass = 5;
constexpr std::uint8_t kDefaultTone = 10;
constexpr std::uint8_t kDefaultFeature = 29;
constexpr int kDefaultPitch = 180;
constexpr int kDefaultMark = 2;

// Stores only negative results, so a later success does not erase an earlier error; a null handle
// is allowed and the code passes straight through.
int record(BBSEL_Handle* h, int e) {
  if (h && e < 0) h->error = e;
  return e;
}

}  // namespace

int BBSEL_numAlloc() { return BBSEL_NUM_ALLOC; }

// Entry 0 is filled here, and a trial BBSEL_init writes the five entries after it, so table needs
// room for BBSEL_NUM_ALLOC records. The count is returned even when the trial fails;
// request->error then holds the reason.
int BBSEL_alloc(BBSEL_InitRec* request, BB_MemRec* table) {
  if (!request || !table) return 0;
  request->error = 0;
  std::memset(table, 0, sizeof(BB_MemRec) * BBSEL_NUM_ALLOC);
  table[0].size = 139864;
  table[0].attr[0] = 4;
  table[0].attr[1] = 0xFF;
  table[0].attr[2] = 1;
  std::memcpy(table[0].name, "BBS", 4);
  BBSEL_Handle* probe = BBSEL_init(table + 1, request);
  BBSEL_free(probe);
  return BBSEL_NUM_ALLOC;
}

// With measuring set, the selector runs test_init and reports its memory records; otherwise it is
// initialised for use. The SLV and SLL databases are required, while S2V and S2L are passed on
// even when not found. A wrong request size is reported in the size field, not in error.
BBSEL_Handle* BBSEL_init(BB_MemRec* measuring, BBSEL_InitRec* request) {
  if (!request) return nullptr;
  if (request->size != kRequestSize) {
    request->size = -24;
    return nullptr;
  }
  BB_DbIdTag* wave = BB_dbLsFind(request->tags, "SLV");
  BB_DbIdTag* units = BB_dbLsFind(request->tags, "SLL");
  if (!wave || !units) {
    request->error = -2;
    return nullptr;
  }
  BB_DbIdTag* wave2 = BB_dbLsFind(request->tags, "S2V");
  BB_DbIdTag* units2 = BB_dbLsFind(request->tags, "S2L");
  auto handle = std::make_unique<BBSEL_Handle>();
  *handle = {};
  auto selector = std::make_unique<SelectorObject>();
  int r = 0;
  if (measuring) {
    BB_MemRec five[5]{};
    r = selector->test_init(wave, units, wave2, units2, request->loadFlags, five);
    std::memcpy(measuring, five, sizeof five);
  } else {
    r = selector->init(wave, units, wave2, units2, request->loadFlags);
  }
  request->error = r;
  if (r < 0) return nullptr;
  // Ownership leaves the smart pointers only after success, so each earlier return destroys both
  // objects.
  handle->selector = selector.release();
  return handle.release();
}

int BBSEL_free(BBSEL_Handle* h) {
  if (h) {
    delete h->selector;
    delete h;
  }
  return 1;
}

int BBSEL_reset(BBSEL_Handle* h) {
  if (!h) return -2;
  h->selector->reset();
  h->error = 0;
  return 0;
}

// The handle's own error wins; the selector's is copied in only when the handle has none, and then
// stays until a reset.
int BBSEL_lastError(BBSEL_Handle* h) {
  if (!h) return -3;
  if (h->error == 0) h->error = h->selector->error();
  return h->error;
}

int BBSEL_resetError(BBSEL_Handle* h) {
  if (!h) return -2;
  h->error = 0;
  // Both cells must be cleared, or the next BBSEL_lastError would copy the selector's old error
  // back.
  h->selector->errors().error = 0;
  return 0;
}

// The selector is given the handle as its opaque pointer; this turns it back and calls the user's
// function with the user pointer placed before data.
int BBSEL_callBack(int event, int value, std::int32_t position, const void* data, void* handle) {
  auto* h = static_cast<BBSEL_Handle*>(handle);
  if (!h || !h->callback) return 0;
  return h->callback(event, value, position, h->user, data);
}

int BBSEL_setCallBack(BBSEL_Handle* h, BBSEL_CallBackFn fn, void* user) {
  if (!h) return -2;
  h->callback = fn;
  h->user = user;
  h->selector->setCallBack(BBSEL_callBack, h);
  return 0;
}

// Public ids are the selector's numbers plus 59, so 60 becomes 1 and 74 becomes 15. Id 64 bypasses
// set_setting and keeps the low 16 bits in the event flags. An unlisted id gives -3, which is also
// recorded in the handle.
int BBSEL_setSetting(BBSEL_Handle* h, int id, std::int32_t value) {
  if (!h) return -2;
  SelectorObject* s = h->selector;
  int r = -3;
  switch (id) {
    case 60: r = s->set_setting(1, value); break;
    case 61: r = s->set_setting(2, value); break;
    case 62: r = s->set_setting(3, value); break;
    case 63: r = s->set_setting(4, value); break;
    case 64:
      s->eventFlags() = static_cast<std::uint16_t>(value);
      r = 0;
      break;
    case 65: r = s->set_setting(6, 0, reinterpret_cast<const std::uint16_t*>(static_cast<std::intptr_t>(value))); break;
    case 66: r = s->set_setting(7, value); break;
    case 67: r = s->set_setting(8, value); break;
    case 68: r = s->set_setting(9, value); break;
    case 70: r = s->set_setting(11, value); break;
    case 71: r = s->set_setting(12, value); break;
    case 72: r = s->set_setting(13, 0); break;
    case 74: r = s->set_setting(15, value); break;
    default: break;
  }
  return record(h, r);
}

// Id 1 can only be read, while 70, 71 and 72 can only be set.
int BBSEL_getSetting(BBSEL_Handle* h, int id, std::int32_t* value) {
  if (!h || !value) return -2;
  SelectorObject* s = h->selector;
  int r = -3;
  switch (id) {
    case 1: r = s->get_setting(5, value); break;
    case 60: r = s->get_setting(1, value); break;
    case 61: r = s->get_setting(2, value); break;
    case 62: r = s->get_setting(3, value); break;
    case 63: r = s->get_setting(4, value); break;
    case 64:
      *value = s->eventFlags();
      r = 0;
      break;
    case 65: r = s->get_setting(6, value); break;
    case 66: r = s->get_setting(7, value); break;
    case 67: r = s->get_setting(8, value); break;
    case 68: r = s->get_setting(9, value); break;
    case 74: r = s->get_setting(15, value); break;
    default: break;
  }
  return record(h, r);
}

int BBSEL_setDefaultSettings(BBSEL_Handle* h) {
  if (!h) return -2;
  SelectorObject* s = h->selector;
  const SelectorCoefficients& c = s->engine()->coefficients();
  // A zero or negative coefficient falls back to 50 candidates.
  s->set_setting(1, c.defaultCandidates > 0 ? c.defaultCandidates : 50);
  s->set_setting(2, c.defaultDepth);
  s->set_setting(4, 100);
  s->set_setting(7, 100);
  s->set_setting(3, 100);
  s->set_setting(9, 0);
  return 0;
}

// A positive result is the number of stream bytes consumed by a new chunk, with its first samples
// in out. Zero with *produced above zero means more samples of an earlier chunk; zero with nothing
// produced can mean that more input is needed.
std::int32_t BBSEL_readEx(BBSEL_Handle* h, BB_MmHndlTag* stream, std::int16_t* out, std::int32_t capacity,
                          std::int32_t* produced, int flags) {
  if (produced) *produced = 0;
  if (!h || !out || !produced) return record(h, -2);
  if (capacity < kMinCapacity) return record(h, -3);
  SelectorObject* s = h->selector;
  // Leftover targets are served first and need no stream; a read of 0 samples means they are used
  // up, and parsing goes on.
  if (s->targetCount() > 0) {
    const std::int32_t n = s->read(out, capacity);
    if (n < 0) return record(h, n);
    if (n > 0) {
      *produced = n;
      return 0;
    }
  }
  if (!stream) return record(h, -20);

  const bool text = (flags & kTextMode) != 0;
  const int mode = text ? PHOSTRM_TEXT : PHOSTRM_BINARY;
  const std::int32_t start = BB_mmTell(stream);
  s->reset();
  int cls = kDefaultClass;
  std::uint8_t tone = kDefaultTone, feature = kDefaultFeature;
  int pendingMarker = -1;
  bool markerWaitsForSound = false;
  auto tags = std::make_shared<SelectorTag>();
  int pauses = 0;
  bool speech = false, endOfText = false, closed = false;
  std::int32_t chunkEnd = start;
  // Bytes read so far and up to chunkEnd: told positions of a ring block wrap, so they are not subtracted.
  std::int32_t readBytes = 0, chunkBytes = 0;
  std::uint8_t data[256];
  char name[64];
  PHOSTRM_PitchPoint pitch[64];

  // Sends one phoneme with the class, tone and feature now in force. Tags are handed over and
  // replaced by an empty set, so each tag text reaches one phoneme only.
  auto writePho = [&](const char* phoneme, int mark, int hz, int ms) -> int {
    const int r = s->write_pho(phoneme, cls, mark, tone, feature, hz, ms, tags->texts.empty() ? nullptr : tags);
    tags = std::make_shared<SelectorTag>();
    // A word mark of the text analysis goes to the word's first sounded unit: a word with none (a lone
    // comma, a word the voice has no sound for) is not spoken, and the next word's mark replaces its own.
    if (r >= 0 && pendingMarker != -1 && !(markerWaitsForSound && BBANSI_strcmp(phoneme, "_") == 0)) {
      s->setWBound(pendingMarker);
      pendingMarker = -1;
    }
    return r;
  };

  // Each pass takes one info record or one phoneme; the guard bounds the loop on a stream that
  // never closes a chunk.
  for (int guard = 0; guard < 100000 && !closed; ++guard) {
    std::int32_t consumed = 0;
    PHOSTRM_InfoRec info{sizeof data - 1, 0, 0, data};
    const int ri = PHOSTRM_readInfo(&info, mode, stream, &consumed);
    if (ri == 0) {
      readBytes += consumed;
      // The buffer is offered one byte short, and the length is clamped, so the terminator always
      // fits.
      data[std::min<int>(info.length, sizeof data - 1)] = 0;
      if (text) {
        char c = 0;
        std::int16_t a = 0, b = 0;
        // "Y 3 7" sets class 3 and tone 7, whereas "Y 3" yields two fields and is ignored.
        const int got = BB_sscanf(reinterpret_cast<const char*>(data), "%c %hi %hi", &c, &a, &b);
        if (got >= 1) {
          if (c == 'W' && got >= 2) feature = static_cast<std::uint8_t>(a);
          if (c == '#') endOfText = true;
          if (c == 'M' && got >= 2) {
            pendingMarker = a;
            markerWaitsForSound = false;
          }
          if (c == 'Y' && got >= 3) {
            cls = a;
            tone = static_cast<std::uint8_t>(b);
          }
        }
      } else {
        switch (info.type) {
          case PHOSTRM_INFO_MARK:
            if (info.length >= 2) {
              // Low byte first: 0x34 0x12 gives 0x1234. A payload of exactly two bytes waits for a
              // sounded phoneme; a longer one goes to the next phoneme, even a pause.
              pendingMarker = data[0] | (data[1] << 8);
              markerWaitsForSound = info.length == 2;
            }
            break;
          case 259: tags->texts.emplace_back(reinterpret_cast<const char*>(data)); break;
          case PHOSTRM_INFO_COMMAND: {
            const int r = s->write_command(reinterpret_cast<const char*>(data));
            if (r < 0) s->errors().set(r);
            break;
          }
          case PHOSTRM_INFO_FLUSH: endOfText = true; break;
          case PHOSTRM_INFO_WORD:
            if (info.length >= 1) feature = data[0];
            break;
          case PHOSTRM_INFO_SYLLABLE:
            if (info.length >= 1) cls = data[0];
            if (info.length >= 2) tone = data[1];
            break;
          default: break;
        }
      }
      chunkEnd = BB_mmTell(stream);
      chunkBytes = readBytes;
      if (s->error() < 0) break;
      continue;
    }
    PHOSTRM_PhoRec rec{64, sizeof name, 0, name, pitch, 0};
    const int rp = PHOSTRM_readPho(&rec, mode, stream, &consumed);
    if (rp == PHOSTRM_INFO_NEXT) continue;
    if (rp < 0) break;
    readBytes += consumed;
    // Only the first pitch point is used.
    const int hz = rec.pitchCount ? rec.pitch[0].value : kDefaultPitch;
    const int mark = rec.pitchCount ? rec.pitch[0].position : kDefaultMark;
    const bool pause = BBANSI_strcmp(name, "_") == 0;
    if (!pause && !speech) {
      speech = true;
      if (s->targetCount() == 0) {
        // A chunk always starts on a pause, so its first unit has a left edge to join.
        const int saved = cls;
        cls = kDefaultClass;
        const std::uint8_t st = tone, sf = feature;
        tone = kDefaultTone;
        feature = kDefaultFeature;
        auto keep = tags;
        tags = std::make_shared<SelectorTag>();
        // Marker and tags are set aside so that the inserted pause does not take them from the
        // first real phoneme.
        const int mk = pendingMarker;
        pendingMarker = -1;
        const int r = writePho("_", kDefaultMark, hz, kPauseMs);
        cls = saved, tone = st, feature = sf, tags = keep, pendingMarker = mk;
        if (r < 0) break;
      }
    }
    // The class, tone and feature last given hold until changed; a pause is always of the pause class.
    const int spoken = cls;
    if (pause) cls = kDefaultClass;
    const int r = writePho(name, mark, hz, rec.duration);
    cls = spoken;
    if (r < 0) break;
    chunkEnd = BB_mmTell(stream);
    chunkBytes = readBytes;
    // Leading pauses count as one together, so "_ a _" closes at its second pause. The inserted
    // pause is not counted: "a _ b _" closes only after b.
    if (pause && speech && ++pauses >= 2) closed = true;
    if (pause && !speech) pauses = 1;
    if (r >= kChunkTargets) {
      cls = kDefaultClass;
      if (writePho("_", kDefaultMark, hz, kPauseMs) < 0) break;
      cls = spoken;
      closed = true;
    }
  }
  if (s->error() < 0) return record(h, s->error());
  if (!closed && !endOfText) {
    // More text is awaited: nothing of this chunk is consumed yet.
    BB_mmSeekSet(stream, start);
    // Dropping the targets makes the next call parse again from start instead of draining a
    // partial chunk.
    s->reset();
    return 0;
  }
  if (chunkBytes == 0) return 0;
  // Places the stream just after the last record taken, wherever later read attempts left it.
  BB_mmSeekSet(stream, chunkEnd);
  if (s->targetCount() > 0) {
    const std::int32_t n = s->read(out, capacity);
    if (n < 0) return record(h, n);
    *produced = n;
  }
  return chunkBytes;
}

}  // namespace speech
