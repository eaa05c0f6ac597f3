/*
 * Turns queued texts into 16-bit samples through the ZEDILE core and either plays them or hands
 * them to the client's callback. ZedTTS_ReadBuffer pulls samples from the current text; the play
 * loop and the write loop both feed on it, on the caller's thread or on one worker. Word, phoneme
 * and text-change marks raised during a read go through routeMark: into the playback buffer, to
 * fire as their samples sound, or straight to ZedeTTS_markCallBack when writing. The mutex guards
 * the text list and the output pointer, and resetRequested ends the loops. An instance is created,
 * opened, then used; reopening or closing it first resets it, which joins the worker.
 */
#include "core/front/ZedTTS.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "core/support/BBANSI.h"
#include "ns/Format.h"
#include "ns/Log.h"
#include "ns/RegularFile.h"

namespace speech {

namespace {

// Counted in samples, so one full buffer is 5120 bytes. It lies above kOwnStoreBelow, so the play
// and write loops read from the core straight into their own buffers.
constexpr std::int32_t kPlayChunk = 2560;
// The most samples asked of the core in one read, and the room ZedTTS_ReadBuffer claims for
// e->store, which therefore must hold at least this many.
constexpr std::int32_t kReadRoom = 4096;
// Must not exceed kReadRoom: a small read refills the store by calling ZedTTS_ReadBuffer with
// kReadRoom, and that inner call must take the direct path or it would recurse without end.
constexpr std::int32_t kOwnStoreBelow = 2048;
// Once this many records are held, applyTags drops further ones, but the tags still take effect on
// pitch, speed and volume.
constexpr std::size_t kMaxEvents = 10;
// Stands in for setting 20 when the core does not give it.
constexpr std::int32_t kDefaultChunkLimit = 512;
// How long the synthesis thread waits before it tries a full playback buffer again, or looks again at a
// paused write; a reset wakes it at once.
constexpr auto kRetryWait = std::chrono::milliseconds(100);
// How often a synthesis thread whose text is all said looks for one queued behind it while it plays.
constexpr auto kQueuedTextWait = std::chrono::milliseconds(10);

// Zedile settings by the names "bab:" tags give them.
struct NamedSetting {
  const char* name;
  int id;
};
// ZedeTTS_MY_tagCallFct compares the whole name after "bab:" with these and passes the id on to
// the core unchanged.
constexpr NamedSetting kBabSettings[] = {
    {"rst", 0},  {"pit", 2},  {"spd", 3},  {"map", 9},  {"mip", 10}, {"vol", 11}, {"lsi", 13}, {"tsi", 15},
    {"slh", 20}, {"p1s", 21}, {"p2s", 22}, {"p3s", 23}, {"p4s", 24}, {"ef0", 30}, {"if0", 31}, {"wsv", 32},
    {"asc", 33}, {"dco", 37}, {"dcf", 38}, {"dor", 42}, {"tcf", 45}, {"tco", 46}, {"mbf", 50}, {"mbp", 52},
    {"mbt", 53}, {"mbo", 54}, {"mby", 55}, {"mbv", 56}, {"sen", 60}, {"sey", 63}, {"sev", 64}, {"sep", 65},
    {"set", 66}, {"sec", 67}, {"ses", 68}, {"seb", 69}, {"sap", 74}};

// Decides which family of setting ids applies: 64, 65 and 66 with unit selection, else 56, 52 and
// 53 for rate, pitch and speed stretch. No core, or a failed query, counts as no unit selection.
bool unitSelection(ZEDTTS* e) {
  std::intptr_t bits = 0;
  return e->zedile && ZEDILE_getSetting(e->zedile, 19, &bits) == 0 && (bits & ZEDILE_UNITSEL);
}

std::int32_t codePage(const ZEDTTS* e) { return static_cast<std::int32_t>(e->instance.m_dwCodePage); }

// Calls the client on the current thread. Callers must not hold e->mutex here, because the client
// may answer with ZedTTS_Pause or another call that locks it.
void emit(ZEDTTS* e, std::int32_t type, std::int32_t a, std::int32_t b, const void* data) {
  if (e->callback && e->callbackMode != 0) e->callback(e->callbackContext, type, a, b, data, codePage(e));
}

// Keeps counts and successes as they are and folds the core's many error codes into two: a bad
// argument stays one, the rest become a general engine error.
int zedileResult(int r) {
  if (r >= 0) return r;
  return r == ZEDILE_ERR_ARGUMENT ? ZEDTTS_ERR_ARGUMENT : ZEDTTS_ERR_ENGINE;
}

int zget(ZEDTTS* e, int id, std::intptr_t* v) { return zedileResult(ZEDILE_getSetting(e->zedile, id, v)); }
int zset(ZEDTTS* e, int id, std::intptr_t v) { return zedileResult(ZEDILE_setSetting(e->zedile, id, v)); }

// The caller holds e->mutex or is the last user of the instance. analysisItem is cleared too,
// since the mark and tag callbacks would otherwise follow a pointer to a deleted text.
void freeItems(ZEDTTS* e) {
  stxtItem* item = e->first;
  while (item) {
    stxtItem* next = item->next;
    delete item;
    item = next;
  }
  e->first = e->current = nullptr;
  e->analysisItem = nullptr;
}

// Marks carry a sequence number instead of a pointer, so one that fires after its text was freed
// finds null here rather than dead memory. The caller holds e->mutex.
stxtItem* itemBySequence(ZEDTTS* e, std::int32_t sequence) {
  for (stxtItem* item = e->first; item; item = item->next) {
    if (item->sequence == sequence) return item;
  }
  return nullptr;
}

// Everything but the worker: the texts, the events, the sample store, the core's state.
void clearState(ZEDTTS* e) {
  if (e->zedile) {
    ZEDILE_reset(e->zedile);
    ZEDILE_resetError(e->zedile);
  }
  {
    std::lock_guard<std::mutex> hold(e->mutex);
    freeItems(e);
  }
  e->events.clear();
  // Equal positions mean an empty store; samples left here would otherwise be heard at the start
  // of the next text.
  e->storeCount = e->storePos = 0;
  e->scanOffset = 0;
  e->itemFlags = 0;
  e->readState = 0;
  e->sentence = {};
  e->samplesProduced = 0;
  e->phonemesSounded = 0;
  e->writeControl.mDone = false;
  e->writeControl.mStop = false;
  e->writeControl.mPause = 0;
  e->writeControl.mDelayedStop = false;
  e->busy = false;
  e->threaded = false;
  e->paused = false;
}

void waitABit(ZEDTTS* e, std::chrono::milliseconds wait = kRetryWait) {
  std::unique_lock<std::mutex> lock(e->mutex);
  // Only a reset ends the wait early. The notification of ZedTTS_Resume merely tests the condition
  // again, so a paused write may go on up to 100 ms after it.
  e->condition.wait_for(lock, wait, [e] { return e->resetRequested.load(); });
}

// Finished texts stay in the list behind e->first, so only e->current tells whether something is
// left to read.
bool hasText(ZEDTTS* e) {
  std::lock_guard<std::mutex> hold(e->mutex);
  return e->current != nullptr;
}

// Only three characters count, so a stored tag such as "Pit=120" matches "Pit" with its value
// still attached.
bool sameName3(const std::string& tag, const char* name) { return BBANSI_strnicmp(tag.c_str(), name, 3) == 0; }

// Takes the number after the first "=": "Spd=200" gives 200, and a tag without "=" gives 0.
std::int32_t tagValue(const std::string& tag) {
  const auto eq = tag.find('=');
  return eq == std::string::npos ? 0 : BBANSI_atoi(tag.c_str() + eq + 1);
}

// The tags the reading has reached: their effect on pitch, speed and volume, and an event record.
void applyTags(ZEDTTS* e, stxtItem* item) {
  std::vector<stxtPendingTag> reached;
  // The tags are sorted by offset, so the first one beyond the consumed text ends the search.
  // Taking them off the item makes each act once.
  while (!item->tags.empty() && item->tags.front().offset <= item->consumed) {
    reached.push_back(item->tags.front());
    item->tags.erase(item->tags.begin());
  }
  if (reached.empty()) return;
  const bool sel = unitSelection(e);
  tagTTSPhoneme event{};
  event.dwStruct = 92;
  event.dwRelativeSpeed = 100;
  event.dwEvent = ZEDTTS_EV_ALWAYS;
  event.dwWordInfo = static_cast<std::uint32_t>(item->consumed);
  for (const stxtPendingTag& tag : reached) {
    const std::int32_t v = tagValue(tag.text);
    // The core wants a percentage of the voice's own pitch: with a default of 150, "Pit=180" sets
    // 120. Values out of range change nothing but are still recorded in the event.
    if (sameName3(tag.text, "Pit") && v >= 1 && v <= 9999 && e->defaultPitch > 0) {
      zset(e, sel ? 65 : 52, v * 100 / e->defaultPitch);
    } else if (sameName3(tag.text, "Spd") && v >= 1 && v <= 9999) {
      // The ratio is inverted because the setting stretches time: with a default speed of 180,
      // "Spd=360" sets 50, half the duration.
      zset(e, sel ? 66 : 53, e->defaultSpeed * 100 / v);
    } else if (sameName3(tag.text, "Vol")) {
      // The value may pack two 16-bit volumes, which are averaged into a percentage. One below
      // 65536 stands for both halves, so 32768 gives 50. An empty low half takes the high one.
      std::uint32_t low = static_cast<std::uint32_t>(v) & 0xFFFF;
      std::uint32_t high = static_cast<std::uint32_t>(v) >> 16;
      if (static_cast<std::uint32_t>(v) < 65536) high = low;
      if (low == 0) low = high;
      zset(e, 11, static_cast<std::intptr_t>((low + high) / 2 * 100 / 65535));
    } else if (sameName3(tag.text, "Mrk")) {
      event.dwEvent |= ZEDTTS_EV_MARK;
    } else if (sameName3(tag.text, "Pau")) {
      event.dwEvent |= ZEDTTS_EV_PAUSE;
    }
    // Every reached tag is recorded here, including those with names not handled above.
    event.lpTag.push_back(tag.text);
  }
  event.dwTag = static_cast<std::uint32_t>(event.lpTag.size());
  if (e->events.size() < kMaxEvents) e->events.push_back(std::move(event));
}

// For a text with escape sequences: a chunk limit that does not end between two backslashes.
std::int32_t escapeSafeLimit(const stxtItem* item, std::int32_t limit) {
  const std::int32_t from = item->consumed;
  const std::int32_t cut = from + limit;
  // The rest of the text fits within the limit, so nothing is cut. The size counts the terminator,
  // hence the minus one.
  if (cut >= item->size - 1) return limit;
  bool inside = false;
  std::int32_t opened = -1;
  for (std::int32_t i = from; i < cut; ++i) {
    if (item->text[static_cast<std::size_t>(i)] == '\\') {
      inside = !inside;
      opened = i;
    }
  }
  // With consumed at 0, a limit of 512 and a sequence opened at 508 but not closed by 512, the
  // chunk shrinks to 508 and the sequence opens the next one. One opened at the very start keeps
  // the full limit, as a limit of 0 would stop all progress.
  return inside && opened > from ? opened - from : limit;
}

// Marks of the engine front's own, beside the core's 1 (phoneme), 2 (word) and 4 (next text): the end of a
// text, where the tags after its last word are reached.
constexpr int kTextEndMark = 5;

// The text a word mark belongs to and where in it the word begins: the text the core reads, else one
// before it whose words it still sounds.
stxtItem* itemOfMark(ZEDTTS* e, int mark, std::int32_t* offset) {
  // The caller holds e->mutex. Texts with a negative markBase have not been handed to the core yet
  // and can own no marks.
  for (stxtItem* item = e->analysisItem; item; item = item->previous) {
    if (item->markBase < 0) continue;
    // Marks count modulo the mask, so the masked difference is right across a wrap: a base of 100
    // and a mark of 107 give offset 7. A mark from before this text wraps to a large number, fails
    // the size test and is tried on the previous text.
    const std::int32_t at = (mark - item->markBase) & ZEDILE_MARK_MASK;
    if (at < static_cast<std::int32_t>(item->text.size())) {
      *offset = at;
      return item;
    }
  }
  return nullptr;
}

// A mark to the output buffer when speaking (it fires as its samples play), straight on when writing.
void routeMark(ZEDTTS* e, std::int32_t type, std::int32_t value, std::int32_t extra) {
  MyAudioQueue* q = nullptr;
  {
    // The lock covers only the choice of route. ZedeTTS_markCallBack takes the same mutex, which
    // is not recursive, so calling it from inside this block would deadlock.
    std::lock_guard<std::mutex> hold(e->mutex);
    q = e->writing ? nullptr : e->output;
  }
  if (q) {
    AsyncAuBufferMarkCallback(type, value, 0, q->buffer, extra);
  } else {
    ZedeTTS_markCallBack(type, value, 0, e, extra);
  }
}

// The tag sequences (between two backslashes) that close at or before `to`, from `from` on.
void emitTags(ZEDTTS* e, const stxtItem* item, std::int32_t from, std::int32_t to) {
  const char* text = item->text.c_str();
  for (std::int32_t i = from; i < to; ++i) {
    if (text[i] != '\\') continue;
    const char* close = std::strchr(text + i + 1, '\\');
    // A sequence that closes beyond the range is left for the call that covers its end, so it is
    // never reported in halves.
    if (!close || close - text > to) break;
    const auto end = static_cast<std::int32_t>(close - text);
    emit(e, 4, i + 1, end, text);
    // Together with the loop's step this passes the closing backslash, which would otherwise be
    // taken for the opening of another sequence.
    i = end;
  }
}

// Why the core did not start over a voice's databases, in a few words.
std::string engineProblem(const ZEDILE_InitRec& init) {
  // The first non-zero code wins, from text analysis through the two synthesizers to the general
  // error, so a specific cause hides the general code that comes with it.
  if (init.nlpError != 0) {
    // The text analysis' resources by the codes that say one is missing or unreadable.
    static constexpr struct {
      int code;
      const char* why;
    } kMissing[] = {{NLPE_ERR_PRO, "it has no \"PRO\" database"},
                    {NLPE_ERR_HEADER, "its \"PRO\" database has no header"},
                    {NLPE_ERR_PHONEMES, "its \"PRO\" database cannot be read"},
                    {NLPE_ERR_BNX_OPEN, "its \"BNX\" database cannot be read"},
                    {NLPE_ERR_BNX, "its \"BNX\" database cannot be read"},
                    {NLPE_ERR_PHO_OPEN, "its \"PHO\" database cannot be read"},
                    {NLPE_ERR_PHO_TREE, "its \"PHO\" database cannot be read"},
                    {NLPE_ERR_DICT, "a dictionary of it cannot be read"},
                    {NLPE_ERR_GRAMMAR_PAIR, "it has only one of the \"GRI\" and \"GRO\" databases"}};
    for (const auto& m : kMissing) {
      if (m.code == init.nlpError) return ns::format("its text analysis does not start: %s (%d)", m.why, init.nlpError);
    }
    return ns::format("its text analysis does not start (%d)", init.nlpError);
  }
  if (init.mbrError != 0) return ns::format("its diphone database is refused (%d)", init.mbrError);
  if (init.selError != 0) return ns::format("its unit-selection database is refused (%d)", init.selError);
  if (init.error == ZEDILE_ERR_NO_MEMORY) return "there is not enough memory for it";
  return ns::format("the engine does not start over its databases (%d)", init.error);
}

bool isWordEnd(unsigned char c) {
  static constexpr char kStops[] = "?./+=:;,~%$\xC3\x9F!*@&\xC2\xA5`'\xC3\xAD(){}[]<>\xE2\x80\x9C";
  // Everything up to and including the space ends a word, the terminator too, so a scan cannot run
  // past the end of the text.
  if (c < 0x21 || c == '\\' || c == '"' || c == '_' || c == 0x97) return true;
  return c != 0 && std::memchr(kStops, c, sizeof kStops - 1) != nullptr;
}

// Fills the playback buffer until the texts run out or something stops it, then waits for the
// playback to end. The return value tells only of failures; being stopped is not one and shows
// solely as a 0 in the end event.
int GenerateSamplesAndPlay(ZEDTTS* e) {
  MyAudioQueue* q = nullptr;
  if (MyAudioQueueInit(e->sampleRate, &q) != 1) {
    // A client waiting for the end event must get it even when no output could be opened.
    if (e->eventFlags & ZEDTTS_EVENT_END) emit(e, 0, 0, 0, nullptr);
    return ZEDTTS_ERR_OUTPUT;
  }
  q->gain = e->gain;
  // Both hooks are in place before the first read, so no mark can enter the buffer without a
  // receiver.
  AsyncAuBufferSetEventCallback(q->buffer, ZedeTTS_markCallBack, e);
  AsyncAuBufferSetSentenceFinder(q->buffer,
                                 [](void* context) { return ZedTTS_FindNextSentence(static_cast<ZEDTTS*>(context)); });
  {
    std::lock_guard<std::mutex> hold(e->mutex);
    e->output = q;
  }
  bool started = false;
  int result = 0;
  std::int16_t buffer[kPlayChunk];
  if (!e->resetRequested) {
    for (;;) {
      std::int32_t n = 0;
      const int r = ZedTTS_ReadBuffer(e, buffer, kPlayChunk, &n);
      if (n > 0) {
        // The size is in bytes, two per sample. A refused buffer is offered again until it fits,
        // since moving on would leave a gap in the speech; a stop or reset gives it up.
        while (AsyncAuBufferPut(q->buffer, buffer, n * 2) != 0) {
          if (q->control.mStop || q->control.mDone || e->resetRequested) break;
          waitABit(e);
        }
      }
      std::int32_t threshold = 0;
      if (!started && AsyncAuBufferGetInitThreshold(q->buffer, &threshold)) {
        if (MyAudioQueueStart(q) != 0) {
          result = ZEDTTS_ERR_NO_THREAD;
          break;
        }
        started = true;
      }
      if (r == ZEDTTS_NOTHING_TO_READ && !q->control.mStop && !e->resetRequested) {
        // All said so far: play it, and take up a text queued while it plays.
        if (!started) {
          // A text too short to reach the start threshold would never be heard, so the threshold
          // is dropped once all of it is in the buffer.
          AsyncAuBufferSetInitThreshold(q->buffer, 0);
          if (MyAudioQueueStart(q) != 0) {
            result = ZEDTTS_ERR_NO_THREAD;
            break;
          }
          started = true;
        }
        // Until the playback is done the loop keeps polling, so a text inserted in the meantime
        // joins the same output without a new start.
        if (q->control.mDone) break;
        if (!hasText(e)) waitABit(e, kQueuedTextWait);
        continue;
      }
      if (r != 0 || q->control.mStop || e->resetRequested) {
        if (r < 0) result = r;
        break;
      }
    }
  }
  if (!started && result == 0 && !e->resetRequested) {
    AsyncAuBufferSetInitThreshold(q->buffer, 0);
    if (MyAudioQueueStart(q) == 0) started = true;
  }
  // The queue runs on its own, and its control flags are read only after it has ended, when
  // playback can no longer change them.
  if (started) MyAudioQueueWait(q);
  const bool delayed = q->control.mDelayedStop;
  // A reset may come before the output exists to be told to stop.
  const bool success = !q->control.mStop && !delayed && result == 0 && !e->resetRequested;
  // After a stop the remaining marks must not fire, or the client would be told of words that were
  // never heard.
  if (success) AsyncAuBufferFireMarksAtEnd(q->buffer);
  {
    // The pointer is withdrawn under the lock before the queue is closed: ZedTTS_Pause,
    // ZedTTS_StopAt and others use e->output while holding the same lock and so cannot meet a
    // closed queue.
    std::lock_guard<std::mutex> hold(e->mutex);
    e->output = nullptr;
  }
  MyAudioQueueClose(q);
  if (e->eventFlags & ZEDTTS_EVENT_END) emit(e, 0, success ? 1 : 0, 0, nullptr);
  // After a stop at a boundary, texts may still be waiting; they are discarded here, as no
  // ZedTTS_Reset need follow.
  if (delayed) clearState(e);
  return result;
}

// Sends each buffer to the client as event 3 with its size in bytes. The data is valid only during
// that call, because the next read overwrites it. A last event 3 of size 0 closes the stream, with
// 1 if it is whole.
int GenerateSamplesAndWrite(ZEDTTS* e) {
  MyAudioQueueControl& c = e->writeControl;
  std::int16_t buffer[kPlayChunk];
  int result = 0;
  for (;;) {
    std::int32_t n = 0;
    const int r = ZedTTS_ReadBuffer(e, buffer, kPlayChunk, &n);
    if (n > 0) {
      e->samplesProduced += n;
      emit(e, 3, n * 2, 0, buffer);
    }
    while (c.mPause == 4 && !c.mStop && !c.mDelayedStop && !e->resetRequested) waitABit(e);
    // A delayed stop is a pause that ends the run: once the pause has taken hold (4), it becomes a
    // real stop and the result counts as incomplete.
    if (c.mPause == 4 && c.mDelayedStop) {
      c.mStop = true;
      c.mDone = true;
    }
    // Running out of text gives a positive code and ends the loop as a success; only negative
    // codes become the result.
    if (r != 0 || n == 0 || c.mStop || e->resetRequested) {
      if (r < 0) result = r;
      break;
    }
  }
  // The end of the samples says whether they are all there: a file of part of them is no file.
  const bool whole = !c.mStop && result >= 0;
  emit(e, 3, 0, whole ? 1 : 0, nullptr);
  if (e->eventFlags & ZEDTTS_EVENT_END) emit(e, 0, whole ? 1 : 0, 0, nullptr);
  return result;
}

// Runs body on the worker thread and returns once it has signalled that it runs.
int startWorker(ZEDTTS* e, int (*body)(ZEDTTS*)) {
  // Held from before the thread exists until the wait below releases it. The worker needs this
  // lock to signal, so its notification cannot come before the wait begins and be lost.
  std::unique_lock<std::mutex> lock(e->mutex);
  e->workerStarted = false;
  // Set by the caller rather than by the worker, so that a second request sees the instance as
  // busy from this moment.
  e->busy = true;
  try {
    // Assigning to a std::thread that is still joinable ends the program. Callers must have joined
    // the previous worker: ZedTTS_Speak does so through ZedTTS_Reset, ZedTTS_Write by itself.
    e->worker = std::thread([e, body] {
      {
        std::lock_guard<std::mutex> hold(e->mutex);
        e->threaded = true;
        e->workerStarted = true;
      }
      e->condition.notify_all();
      body(e);
      e->threaded = false;
      e->busy = false;
    });
  } catch (const std::system_error&) {
    e->busy = false;
    return ZEDTTS_ERR_NO_THREAD;
  }
  e->condition.wait(lock, [e] { return e->workerStarted; });
  return 0;
}

int GenerateSamplesAndPlayThread(ZEDTTS* e) { return startWorker(e, GenerateSamplesAndPlay); }
int GenerateSamplesAndWriteThread(ZEDTTS* e) { return startWorker(e, GenerateSamplesAndWrite); }

}  // namespace

// Loads nothing; ZedTTS_Open does that. The instance belongs to the caller, who gives it back with
// ZedTTS_Close. Returns null when there is no memory.
ZEDTTS* ZedTTS_Create(const char* voiceDir) {
  auto* e = new (std::nothrow) ZEDTTS();
  if (!e) return nullptr;
  e->voiceDir = voiceDir ? voiceDir : "";
  // Names are appended directly to the folder later on, so it must end in a slash: "voices/a"
  // becomes "voices/a/".
  if (e->voiceDir.empty() || e->voiceDir.back() != '/') e->voiceDir += '/';
  return e;
}

// May be called again on an open instance, which drops the old voice first. After a failure
// e->zedile is null, so speaking, writing and settings answer with an argument error, and
// openProblem says why.
int ZedTTS_Open(ZEDTTS* e, const char* iniFile) {
  if (!e || !iniFile || !*iniFile) return ZEDTTS_ERR_ARGUMENT;
  ZedTTS_Reset(e);
  // The core was initialised with pointers into the database list, so it goes before the list
  // does.
  if (e->zedile) ZEDILE_freeEx(e->zedile);
  e->zedile = nullptr;
  BB_dbLsFree(e->dbList);
  e->dbList = nullptr;
  e->openProblem.clear();
  e->iniPath = iniFile[0] == '/' ? std::string(iniFile) : e->voiceDir + iniFile;
  if (BB_dbLsRead(e->iniPath.c_str(), e->voiceDir.c_str(), BB_DBLS_RAM, nullptr, nullptr, &e->dbList) != 0) {
    e->dbList = nullptr;
    e->openProblem = "its database list, or a database it names, cannot be read";
    // The file that could not be read, and why (one that is no regular file is never waited on).
    std::vector<std::string> paths;
    if (BB_dbLsPaths(e->iniPath.c_str(), e->voiceDir.c_str(), &paths) != 0) paths.clear();
    // The list comes first because it may itself be what cannot be read. If no path shows a
    // problem, the general wording above remains.
    paths.insert(paths.begin(), e->iniPath);
    for (const std::string& path : paths) {
      if (std::string why = ns::readProblem(path); !why.empty()) {
        e->openProblem = std::move(why);
        break;
      }
    }
    return ZEDTTS_ERR_VOICE_LIST;
  }
  // The synthesizer gets the list from its first "MBR", "SLV" or "SLL" entry on, and the bits
  // gather from there: "PRO", "SLV", "MBR" starts at "SLV" and sets both bits, while "SLL" alone
  // sets none.
  BB_DbLsTag* synth = nullptr;
  std::uint16_t bits = 0;
  for (BB_DbLsTag* t = e->dbList; t->tag[0]; ++t) {
    const bool mbr = BBANSI_strcmp(t->tag, "MBR") == 0;
    const bool slv = BBANSI_strcmp(t->tag, "SLV") == 0;
    if (!synth && (mbr || slv || BBANSI_strcmp(t->tag, "SLL") == 0)) synth = t;
    if (synth && mbr) bits |= ZEDILE_DIPHONE;
    if (synth && slv) bits |= ZEDILE_UNITSEL;
  }
  ZEDILE_InitRec init{};
  init.size = ZEDILE_INIT_SIZE;
  init.diphoneOption = 10;
  init.synthBits = bits;
  init.nlpType = 0;
  init.synthList = synth ? synth : e->dbList;
  init.nlpList = e->dbList;
  init.userContext = e;
  init.userCallback = ZedeTTS_PremarkCallBack;
  e->zedile = ZEDILE_initEx(&init);
  if (!e->zedile) {
    ns::Log("ZedTTS: the engine does not start for %s (%d, text analysis %d, diphone %d, unit selection %d)",
            e->iniPath, init.error, init.nlpError, init.mbrError, init.selError);
    BB_dbLsFree(e->dbList);
    e->dbList = nullptr;
    e->openProblem = engineProblem(init);
    // This one selection error keeps a code of its own, so that a client can tell it from other
    // failures to start.
    return init.selError == -9 ? ZEDTTS_ERR_UNITSEL_DB : ZEDTTS_ERR_ENGINE;
  }
  ZedTTS_GetVoiceInfo(e->iniPath.c_str(), &e->voice);
  ZedTTS_GetVoiceInfoEx(e->iniPath.c_str(), &e->instance);
  ZEDILE_setSetting(e->zedile, 13, 5);
  ZEDILE_setSetting(e->zedile, 60, 50);
  // Setting 45 takes the tag callback and 46 the context it is called with, which is how
  // ZedeTTS_MY_tagCallFct gets back to this instance.
  ZEDILE_setSetting(e->zedile, 45, reinterpret_cast<std::intptr_t>(&ZedeTTS_MY_tagCallFct));
  ZEDILE_setSetting(e->zedile, 46, reinterpret_cast<std::intptr_t>(e));
  e->synthMode = e->voice.Synth == 1 ? 2 : 0;
  std::intptr_t rate = 0;
  if (ZedTTS_GetSettings(e, 1, &rate) == 0 && rate > 0) e->sampleRate = static_cast<std::int32_t>(rate);
  std::intptr_t pitch = 0;
  // These defaults are the bases of the pitch and speed percentages. The fallbacks of 150 and 180
  // keep them above zero, as pitch is divided by its default.
  e->defaultPitch = ZEDILE_getSetting(e->zedile, 75, &pitch) == 0 && pitch > 0 ? static_cast<std::int16_t>(pitch) : 150;
  e->defaultSpeed = e->instance.m_dwSpeed > 0 ? static_cast<std::int16_t>(e->instance.m_dwSpeed) : 180;
  return 0;
}

// The reset joins the worker before anything is freed, since the worker uses both the core and the
// texts. The core then goes before the list it was built on.
void ZedTTS_Close(ZEDTTS* e) {
  if (!e) return;
  ZedTTS_Reset(e);
  if (e->zedile) ZEDILE_freeEx(e->zedile);
  BB_dbLsFree(e->dbList);
  freeItems(e);
  delete e;
}

// Appends one text, which the instance owns from then on. It can be called during playback, and
// the play loop takes the text up without a break. A null text adds nothing and still succeeds.
int ZedTTS_InsertText(ZEDTTS* e, const char* text, std::uint32_t flags) {
  if (!e) return ZEDTTS_ERR_ARGUMENT;
  if (flags & (4 | 8 | 0x10)) return ZEDTTS_ERR_UNSUPPORTED;
  if (!text) return 0;
  std::string content = text;
  // Here the text argument is a name, appended to the voice folder.
  if (flags & ZEDTTS_TEXT_IS_FILE) {
    std::FILE* f = ns::openRegularFileStream(e->voiceDir + text);
    if (!f) return ZEDTTS_ERR_TEXT_FILE;
    content.clear();
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) content.append(chunk, n);
    std::fclose(f);
    // The engine's texts end at their first NUL.
    content.resize(std::strlen(content.c_str()));
  }
  auto* item = new (std::nothrow) stxtItem();
  if (!item) return ZEDTTS_ERR_NO_MEMORY;
  item->text = std::move(content);
  // The terminator is counted, so a text is finished when consumed equals size - 1: "Hello" has
  // size 6 and ends at 5.
  item->size = static_cast<std::int32_t>(item->text.size()) + 1;
  // The two low item bits become the core's setting 41 when ZedTTS_ReadBuffer reaches this text,
  // not before, so texts queued ahead keep their own mode.
  if (flags & 0x800000) item->flags |= 2;
  if (flags & 0x1000000) item->flags |= 1;
  // Tells ZedTTS_ReadBuffer to keep chunks from ending inside a backslash sequence.
  if (flags & ZEDTTS_ESCAPES) item->flags |= 0x80000000u;
  std::lock_guard<std::mutex> hold(e->mutex);
  item->sequence = ++e->itemSequence;
  if (!e->first) {
    e->first = e->current = item;
    return 0;
  }
  stxtItem* last = e->first;
  while (last->next) last = last->next;
  last->next = item;
  item->previous = last;
  // A null current means that every earlier text is already read, so reading resumes with this
  // one.
  if (!e->current) e->current = item;
  return 0;
}

// Drops whatever was being said or queued, then speaks. Negative flags play on the caller's thread
// and return at the end; others return as soon as the worker runs.
int ZedTTS_Speak(ZEDTTS* e, const char* text, std::int32_t flags) {
  if (!e || !e->zedile) return ZEDTTS_ERR_ARGUMENT;
  ZedTTS_Reset(e);
  {
    std::lock_guard<std::mutex> hold(e->mutex);
    if (e->busy || (e->output && e->output->control.mInterrupted)) return ZEDTTS_ERR_BUSY;
  }
  const int r = ZedTTS_InsertText(e, text, 0);
  if (r < 0) return r;
  // Must be settled before the first read, because routeMark and the word events choose their way
  // by it.
  e->writing = false;
  if (flags < 0) {
    e->busy = true;
    const int result = GenerateSamplesAndPlay(e);
    e->busy = false;
    return result;
  }
  return GenerateSamplesAndPlayThread(e);
}

// Unlike ZedTTS_Speak it refuses while busy instead of interrupting. It runs on the caller's
// thread unless the flags are non-negative and contain ZEDTTS_OWN_THREAD.
int ZedTTS_Write(ZEDTTS* e, const char* text, void*, std::int32_t flags) {
  if (!e || !e->zedile) return ZEDTTS_ERR_ARGUMENT;
  if (e->busy) return ZEDTTS_ERR_BUSY;
  // A worker that has finished its run is still joinable and must be joined before startWorker can
  // assign a new one.
  if (e->worker.joinable()) e->worker.join();
  clearState(e);
  e->resetRequested = false;
  const int r = ZedTTS_InsertText(e, text, 0);
  if (r < 0) return r;
  e->writing = true;
  if (flags < 0 || !(flags & ZEDTTS_OWN_THREAD)) {
    e->busy = true;
    const int result = GenerateSamplesAndWrite(e);
    e->busy = false;
    return result;
  }
  return GenerateSamplesAndWriteThread(e);
}

// Gives 0 with at least one sample, ZEDTTS_NOTHING_TO_READ when no text is left, or a negative
// error. Samples left in the store are served first, small requests go through the store, and
// larger ones come directly from the core.
int ZedTTS_ReadBuffer(ZEDTTS* e, std::int16_t* samples, std::int32_t room, std::int32_t* count) {
  if (!e || !samples || !count || room <= 0 || !e->zedile) return ZEDTTS_ERR_ARGUMENT;
  *count = 0;
  if (e->storePos < e->storeCount) {
    const std::int32_t n = std::min(room, e->storeCount - e->storePos);
    std::memcpy(samples, e->store + e->storePos, static_cast<std::size_t>(n) * 2);
    e->storePos += n;
    if (e->storePos >= e->storeCount) e->storePos = e->storeCount = 0;
    *count = n;
    return 0;
  }
  // A small request fills the store with up to 4096 samples and takes its share: of 4000 samples,
  // a room of 1000 gets a quarter now and the rest over three more calls. The store is known to be
  // empty here.
  if (room < kOwnStoreBelow) {
    std::int32_t n = 0;
    const int r = ZedTTS_ReadBuffer(e, e->store, kReadRoom, &n);
    if (n == 0) return r;
    e->storeCount = n;
    e->storePos = 0;
    return ZedTTS_ReadBuffer(e, samples, room, count);
  }
  room = std::min(room, kReadRoom);
  for (int stalls = 0;;) {
    stxtItem* item = nullptr;
    {
      std::lock_guard<std::mutex> hold(e->mutex);
      item = e->current;
    }
    if (!item) return ZEDTTS_NOTHING_TO_READ;
    const std::uint32_t flags = item->flags & 3;
    // Setting 41 is written only when the flags change, so plain texts in a row leave alone what
    // ZedTTS_SetSettings put there. Item flags 2 give 1, and flags 1 give 2 with the top bit set.
    if (flags != e->itemFlags) {
      e->itemFlags = flags;
      zset(e, 41, (flags & 1) ? static_cast<std::intptr_t>(2 | 0x80000000u) : static_cast<std::intptr_t>(flags >> 1));
    }
    std::intptr_t savedLimit = kDefaultChunkLimit;
    const bool escapes = (item->flags & 0x80000000u) != 0;
    if (escapes) {
      zget(e, 20, &savedLimit);
      // The shortened limit holds for this one read. The saved one is put back right after it,
      // before any return, or later chunks would stay short.
      const std::int32_t limit = escapeSafeLimit(item, static_cast<std::int32_t>(savedLimit));
      if (limit != savedLimit) zset(e, 20, limit);
    }
    // With all text taken, the read below passes an empty string, so the core can go on with what
    // it already has.
    const bool textLeft = item->consumed < item->size - 1;
    // Both must be set before the core reads, because the tag and word callbacks it makes place
    // their positions by them.
    e->analysisItem = item;
    e->analysisBase = item->consumed;
    // Fixed at the first read of a text: the core counts characters over all texts, and this is
    // the count at which this one begins. itemOfMark subtracts it again.
    if (item->markBase < 0) item->markBase = (e->zedile->consumed - item->consumed) & ZEDILE_MARK_MASK;
    std::int32_t n = 0;
    int r = ZEDILE_readText(e->zedile, textLeft ? item->text.c_str() + item->consumed : "", samples, room, &n);
    if (escapes) zset(e, 20, savedLimit);
    e->phonemesSounded = ZEDILE_phonemesSounded(e->zedile);
    if (r < 0) return ZEDTTS_ERR_ENGINE;
    if (r > 0) {
      // A ring of the last three chunk starts, written at 0, 1, 2 and then 0 again.
      item->saved[item->savedCount++ % 3] = item->consumed;
      // The clamp keeps the position from passing the terminator, which the pointer arithmetic
      // above relies on.
      item->consumed = std::min(item->consumed + r, item->size - 1);
      e->readState = 2;
    }
    // Tags are applied after the chunk that held them has been read, so their settings act from
    // the next read on.
    applyTags(e, item);
    if (n > 0) {
      *count = n;
      return 0;
    }
    // Text was taken but no sound came of it yet; more text may be needed first.
    if (r > 0) continue;
    // Nothing taken and nothing heard: let the synthesizer finish what it holds.
    r = ZEDILE_readText(e->zedile, nullptr, samples, room, &n);
    if (r < 0) return ZEDTTS_ERR_ENGINE;
    if (n > 0) {
      *count = n;
      return 0;
    }
    // Two fruitless passes are tried again and the third gives up the rest of the text, so a core
    // that takes nothing cannot hold this loop forever.
    if (textLeft && ++stalls < 3) continue;
    // The item is done: the next one, if any.
    stalls = 0;
    bool more = false;
    {
      std::lock_guard<std::mutex> hold(e->mutex);
      // The text is only passed over, not freed: marks still waiting in the playback buffer look
      // it up by its sequence number.
      item->consumed = item->size - 1;
      e->current = item->next;
      more = e->current != nullptr;
    }
    e->readState = 4;
    // Its value is the text's length, so ZedeTTS_markCallBack reports the tags that follow the
    // last word.
    routeMark(e, kTextEndMark, static_cast<std::int32_t>(item->text.size()), item->sequence);
    if (more) ZedeTTS_PremarkCallBack(4, 0, 0, e, nullptr);
  }
}

// Stops playing or writing, waits for the worker and only then clears the state, as the worker
// uses all of it. The instance keeps its voice and its settings on this side.
int ZedTTS_Reset(ZEDTTS* e) {
  if (!e) return ZEDTTS_ERR_ARGUMENT;
  {
    std::lock_guard<std::mutex> hold(e->mutex);
    // Set in the same locked step as the stop flags: a play loop that has not published its output
    // yet sees this flag, and one that has gets mStop.
    e->resetRequested = true;
    if (e->output) e->output->control.mStop = true;
    e->writeControl.mStop = true;
  }
  e->condition.notify_all();
  if (e->worker.joinable()) {
    try {
      e->worker.join();
    } catch (const std::system_error& error) {
      std::fprintf(stderr, "pthread_join error : %d\n", error.code().value());
    }
  }
  while (e->threaded) {
    std::unique_lock<std::mutex> lock(e->mutex);
    e->condition.wait_for(lock, kRetryWait);
  }
  clearState(e);
  // Lowered last, after the worker has gone; left set, it would make the next run end at once.
  e->resetRequested = false;
  return 0;
}

// Asks for a pause at a boundary and returns without waiting for it. Answers
// ZEDTTS_NOTHING_TO_READ when nothing is running.
int ZedTTS_Pause(ZEDTTS* e, std::int32_t boundary) {
  if (!e) return ZEDTTS_ERR_ARGUMENT;
  if (!e->busy) return ZEDTTS_NOTHING_TO_READ;
  std::lock_guard<std::mutex> hold(e->mutex);
  if (e->output) {
    e->output->control.mPause = boundary + 1;
  } else {
    // A write pauses only where it checks: at once means at the next buffer.
    e->writeControl.mPause = boundary <= 0 ? 4 : boundary + 1;
  }
  e->paused = true;
  return 0;
}

int ZedTTS_StopAt(ZEDTTS* e, std::int32_t boundary) {
  if (!e) return ZEDTTS_ERR_ARGUMENT;
  if (!e->busy) return ZEDTTS_NOTHING_TO_READ;
  std::lock_guard<std::mutex> hold(e->mutex);
  MyAudioQueueControl& c = e->output ? e->output->control : e->writeControl;
  // Uses the same encoding as ZedTTS_Pause: the boundary plus one, but 4 at once for a write
  // without a boundary, since the write loop reacts to 4 alone.
  c.mPause = !e->output && boundary <= 0 ? 4 : boundary + 1;
  c.mDelayedStop = true;
  return 0;
}

int ZedTTS_Resume(ZEDTTS* e) {
  if (!e) return ZEDTTS_ERR_ARGUMENT;
  if (!e->busy) return ZEDTTS_NOTHING_TO_READ;
  {
    std::lock_guard<std::mutex> hold(e->mutex);
    // Pauses store the boundary plus one, so for boundaries from 0 upward -1 can never be mistaken
    // for one.
    if (e->output) e->output->control.mPause = -1;
    e->writeControl.mPause = -1;
    e->paused = false;
  }
  e->condition.notify_all();
  return 0;
}

// A pause counts only once it has taken hold (4); one still waiting for its boundary leaves this
// true, although ZedTTS_IsPaused already tells of the request.
bool ZedTTS_IsSpeaking(ZEDTTS* e) {
  if (!e || !e->busy) return false;
  std::lock_guard<std::mutex> hold(e->mutex);
  const MyAudioQueueControl& c = e->output ? e->output->control : e->writeControl;
  return c.mPause != 4;
}

bool ZedTTS_IsPaused(ZEDTTS* e) { return e && e->paused; }

int ZedTTS_SetActive(ZEDTTS* e, bool active) {
  if (!e) return ZEDTTS_ERR_ARGUMENT;
  std::lock_guard<std::mutex> hold(e->mutex);
  MyAudioQueueSetActive(e->output, active);
  return 0;
}

// Mode 0 removes the callback, whatever fn is. The context passed to it is set separately, by
// ZedTTS_SetSettings with id 12, and outlives a change of callback.
int ZedTTS_SetCallback(ZEDTTS* e, ZedTTS_Callback fn, std::int32_t mode) {
  if (!e) return ZEDTTS_ERR_ARGUMENT;
  if (mode == 0) {
    e->callback = nullptr;
    e->callbackMode = 0;
    return 0;
  }
  if ((mode != 1 && mode != 2) || !fn) return ZEDTTS_ERR_ARGUMENT;
  e->callback = fn;
  e->callbackMode = mode;
  return 0;
}

// The ids are this interface's own: some go to the core unchanged, some are shifted and some are
// computed from core values. Unit selection changes which core setting answers.
int ZedTTS_GetSettings(ZEDTTS* e, std::int32_t id, std::intptr_t* value) {
  if (!e || !value || !e->zedile) return ZEDTTS_ERR_ARGUMENT;
  const bool sel = unitSelection(e);
  std::intptr_t a = 0, b = 0;
  int r = 0;
  switch (id) {
    case 1: return zget(e, sel ? 64 : 56, value);
    case 2:
      // Turns the core's percentage back into a pitch: 120 with a default of 150 gives 180.
      // Integer division loses a little both ways, so a pitch set to 100 is stored as 66 and read
      // back as 99.
      if ((r = zget(e, sel ? 65 : 52, &a)) < 0) return r;
      *value = a * e->defaultPitch / 100;
      return 0;
    case 3:
      // With unit selection the core holds a duration percentage, and speed is its inverse: a
      // stored 50 reads as 200. A stored 0 must be refused before the division.
      if (sel) {
        if ((r = zget(e, 66, &a)) < 0) return r;
        if (a <= 0) return ZEDTTS_ERR_ENGINE;
        *value = 10000 / a;
        return 0;
      }
      // Combines the base speed with the stretch that "Spd" tags change: 180 with a stretch of 50
      // reads as 360.
      if ((r = zget(e, 3, &a)) < 0 || (r = zget(e, 53, &b)) < 0) return r;
      if (b <= 0) return ZEDTTS_ERR_ENGINE;
      *value = a * 100 / b;
      return 0;
    case 4: *value = e->setting4; return 0;
    case 9:
    case 10:
    case 11:
    case 13:
    case 15: return zget(e, id, value);
    case 12: *value = reinterpret_cast<std::intptr_t>(e->callbackContext); return 0;
    case 17: {
      if ((r = zget(e, 49, &a)) < 0) return r;
      // The end event is no mark of the core, so its bit comes from e->eventFlags, while the
      // others are rebuilt from the core's own bits.
      std::uint32_t flags = e->eventFlags & ZEDTTS_EVENT_END;
      if (a & 2) flags |= ZEDTTS_EVENT_WORD;
      if (a & 8) flags |= 2;
      if (a & 0x20) flags |= 0x40000000u;
      if (a & 1) flags |= ZEDTTS_EVENT_PHONEME;
      *value = static_cast<std::intptr_t>(flags);
      return 0;
    }
    case 18:
      if ((r = zget(e, 41, &a)) < 0) return r;
      *value = a == 0 ? 0x400000 : a == 1 ? 0x800000 : 0x1000000;
      return 0;
    case 19:
    // These four sit two higher in the core: 19 to 22 become 21 to 24.
    case 20:
    case 21:
    case 22: return zget(e, id + 2, value);
    case 31: return zget(e, 60, value);
    case 32: return zget(e, 69, value);
    default: return ZEDTTS_ERR_UNSUPPORTED;
  }
}

int ZedTTS_SetSettings(ZEDTTS* e, std::int32_t id, std::intptr_t value) {
  if (!e || !e->zedile) return ZEDTTS_ERR_ARGUMENT;
  const bool sel = unitSelection(e);
  int r = 0;
  switch (id) {
    case 2:
      if (e->defaultPitch <= 0) return ZEDTTS_ERR_ENGINE;
      return zset(e, sel ? 65 : 52, value * 100 / e->defaultPitch);
    case 3:
      if (value <= 0) return ZEDTTS_ERR_ARGUMENT;
      if (sel) return zset(e, 66, 10000 / value);
      // A stretch left by an earlier "Spd" tag would still scale the new speed, so it goes back to
      // 100 first.
      if ((r = zset(e, 53, 100)) < 0) return r;
      return zset(e, 3, value);
    case 4:
      if (value != 1) return ZEDTTS_ERR_ARGUMENT;
      e->setting4 = 1;
      return 0;
    case 9:
    case 10:
    case 11:
    case 13:
    case 15: return zset(e, id, value);
    case 12: e->callbackContext = reinterpret_cast<void*>(value); return 0;
    case 17: {
      const auto v = static_cast<std::uint32_t>(value);
      // Kept whole besides the core's marks, because the end, word and phoneme events are tested
      // against it before they reach the client.
      e->eventFlags = v;
      std::intptr_t marks = 0;
      if (v & ZEDTTS_EVENT_WORD) marks |= 2;
      if (v & 2) marks |= 8;
      if (v & 0x40000000u) marks |= 0x20;
      if (v & ZEDTTS_EVENT_PHONEME) marks |= 1;
      return zset(e, 49, marks);
    }
    case 18:
      if (value == 0x400000) return zset(e, 41, 0);
      if (value == 0x800000) return zset(e, 41, 1);
      if (value == 0x1000000) return zset(e, 41, 2);
      return ZEDTTS_ERR_ARGUMENT;
    case 19:
    case 20:
    case 21:
    case 22: return zset(e, id + 2, value);
    case 31: return zset(e, 60, value);
    case 32: return zset(e, 69, value);
    default: return ZEDTTS_ERR_UNSUPPORTED;
  }
}

int ZedTTS_GetInstanceInfoEx(ZEDTTS* e, ZedTTS_InstanceInfo* info) {
  if (!e || !info) return ZEDTTS_ERR_ARGUMENT;
  *info = e->instance;
  return 0;
}

int ZedTTS_GetError(ZEDTTS* e, std::int32_t* synthError, std::int32_t* nlpError) {
  // Cleared first, so the caller reads zeros even when there is no core to ask.
  if (synthError) *synthError = 0;
  if (nlpError) *nlpError = 0;
  if (!e || !e->zedile) return 0;
  return ZEDILE_getError(e->zedile, synthError, nlpError);
}

// Searches from the start of the last word reported, which ZedeTTS_markCallBack keeps in
// scanOffset: in "Hi. Yes." with the scan at 4 it finds 7. Gives -1 when the text holds no further
// full stop or none is current.
std::int32_t ZedTTS_FindNextSentence(ZEDTTS* e) {
  if (!e) return -1;
  std::lock_guard<std::mutex> hold(e->mutex);
  const stxtItem* item = e->current;
  if (!item || e->scanOffset < 0 || e->scanOffset >= static_cast<std::int32_t>(item->text.size())) return -1;
  const auto at = item->text.find('.', static_cast<std::size_t>(e->scanOffset));
  return at == std::string::npos ? -1 : static_cast<std::int32_t>(at);
}

// Opens the voice in an instance of its own and closes it again, so it costs as much as a real
// ZedTTS_Open. An empty answer means that the voice opened.
std::string ZedTTS_OpenProblem(const char* iniPath) {
  if (!iniPath || !*iniPath) return "it has no database list";
  const std::string ini = iniPath;
  ZEDTTS* e = ZedTTS_Create(ini.substr(0, ini.rfind('/') == std::string::npos ? 0 : ini.rfind('/')).c_str());
  if (!e) return "there is not enough memory for it";
  const int r = ZedTTS_Open(e, ini.c_str());
  std::string why = r == 0 ? "" : e->openProblem.empty() ? ns::format("the engine answers %d", r) : e->openProblem;
  ZedTTS_Close(e);
  return why;
}

std::int32_t ZedTTS_PhonemesSounded(const ZEDTTS* e) { return e ? e->phonemesSounded.load() : 0; }

// Called by the core as it reads ahead of the sound. It turns a word mark into an offset and a
// text's sequence number, which stay meaningful until the mark fires. A null context is ignored.
int ZedeTTS_PremarkCallBack(int event, int value, std::int32_t, void* user, const void*) {
  auto* e = static_cast<ZEDTTS*>(user);
  if (!e) return 0;
  switch (event) {
    case 1: routeMark(e, 1, value, 0); break;
    case 2: {
      // The words a text analysis makes of one token (a time's hour, its minutes and their noun; the pause
      // after a number) carry the token's mark each: it names the token once, whole.
      const int mark = value & ZEDILE_MARK_MASK;
      std::int32_t offset = 0;
      std::int32_t sequence = 0;
      {
        std::lock_guard<std::mutex> hold(e->mutex);
        stxtItem* item = itemOfMark(e, mark, &offset);
        // With a token at 6 of length 5, a second mark on 6 is dropped here, and one on 8 is
        // dropped below because it lies before 11.
        if (!item || offset == item->lastWordStart) return 0;
        // A word longer than the text analysis' chunk goes on in the next chunk: it was named whole already.
        if (offset > item->lastWordStart && offset < item->lastWordEnd) return 0;
        item->lastWordStart = offset;
        const std::int32_t length = ZEDILE_markedLength(e->zedile, mark);
        item->lastWordEnd = offset + std::max(length, 0);
        // Without a length no end is stored, and ZedeTTS_markCallBack finds it by scanning for a
        // stop character.
        if (length > 0)
          item->wordEnds[offset] = std::min(offset + length, static_cast<std::int32_t>(item->text.size()));
        sequence = item->sequence;
      }
      // Outside the locked block, as routeMark takes the mutex itself.
      routeMark(e, 2, offset, sequence);
      break;
    }
    case 4: routeMark(e, 4, value, 0); break;
    default: break;
  }
  return 0;
}

// Receives marks when they are due: from the playback buffer as their samples sound, or directly
// while writing. For words and text ends, extra is the text's sequence number and value the offset
// in it.
void ZedeTTS_markCallBack(std::int32_t type, std::int32_t value, std::int32_t, void* context, std::int32_t extra) {
  auto* e = static_cast<ZEDTTS*>(context);
  if (!e) return;
  if (type == 1) {
    if (e->eventFlags & ZEDTTS_EVENT_PHONEME) emit(e, 2, value, 0, nullptr);
    return;
  }
  if (type == 4) {
    e->sentence = {};
    e->readState = 3;
    return;
  }
  if (type != 2 && type != kTextEndMark) return;
  stxtItem* item = nullptr;
  std::int32_t end = -1;
  {
    std::lock_guard<std::mutex> hold(e->mutex);
    item = itemBySequence(e, extra);
    if (item && type == 2) {
      // Each stored end serves one word event and is then removed, so the map holds only words
      // that have not been reported.
      if (auto known = item->wordEnds.find(value); known != item->wordEnds.end()) {
        end = known->second;
        item->wordEnds.erase(known);
      }
    }
  }
  // An offset equal to the text's length is allowed, as the text-end mark carries just that.
  if (!item || value < 0 || value > static_cast<std::int32_t>(item->text.size())) return;
  const char* text = item->text.c_str();
  const auto length = static_cast<std::int32_t>(item->text.size());
  // Tag sequences between the last word and this one, or the end of the text.
  emitTags(e, item, std::min(item->lastEventOffset, value), value);
  if (type == kTextEndMark) {
    item->lastEventOffset = std::max(item->lastEventOffset, value);
    return;
  }
  if (value == length) return;
  // A word on a backslash was made of a tag (the pause of \pau=500\, the sounds of \prn=...\): it is
  // that tag's event, once for all the words made of it, and no word.
  if (text[value] == '\\') {
    if (const char* close = std::strchr(text + value + 1, '\\')) {
      const auto closing = static_cast<std::int32_t>(close - text);
      if (value >= item->lastEventOffset) {
        emit(e, 4, value + 1, closing, text);
        // Past the closing backslash: further words made of the same tag lie before this offset
        // and raise no second event, and emitTags does not report the sequence again.
        item->lastEventOffset = closing + 1;
      }
      return;
    }
  }
  // The token the text analysis read, else up to the first character that ends a word.
  if (end <= value) {
    end = value;
    while (end < length && !isWordEnd(static_cast<unsigned char>(text[end]))) ++end;
    if (end == value && end < length) ++end;  // a word of one stop character still has a length
  }
  if (e->eventFlags & ZEDTTS_EVENT_WORD) emit(e, 1, value, end, text);
  // The search for tags before the next word starts here, so nothing inside this word is taken for
  // one.
  item->lastEventOffset = end;
  ++e->sentence.dwNbrOfWord;
  e->scanOffset = value;
  // While writing there is no playback to watch for pause boundaries, so they are checked at each
  // word against the text that starts there.
  if (e->writing) GetReturnValueForState(&e->writeControl, text + value);
}

// Settings written as "bab:" tags act at once, while the text is still being analysed. Other tags
// are filed with their offset in the text and wait for applyTags. Only a "bab:" tag with "#"
// returns 0.
int ZedeTTS_MY_tagCallFct(void* context, NLPE_TagRequest* request) {
  auto* e = static_cast<ZEDTTS*>(context);
  if (!e || !request || !request->name) return 1;
  const char* name = request->name;
  const char* value = request->value ? request->value : "";
  if (BBANSI_strnicmp(name, "bab:", 4) == 0) {
    const char* setting = name + 4;
    // "bab:#vol" and "bab:vol" set the same thing; the "#" changes only the return value and is
    // skipped before the name is compared.
    const bool consumed = setting[0] == '#';
    if (consumed) ++setting;
    if (BBANSI_stricmp(setting, "rst") == 0) {
      ZEDILE_setDefaultParams(e->zedile);
    } else {
      for (const NamedSetting& s : kBabSettings) {
        if (BBANSI_stricmp(setting, s.name) == 0) {
          ZEDILE_setSetting(e->zedile, s.id, BBANSI_atoi(value));
          break;
        }
      }
    }
    return consumed ? 0 : 1;
  }
  stxtItem* item = e->analysisItem;
  if (!item) return 1;
  // Positions count from 1 within the chunk: with a base of 300, position 5 is offset 304, and
  // position 0 is taken as the chunk's start.
  const std::int32_t offset = e->analysisBase + std::max(request->position - 1, 0);
  // Name and value are joined again in the form that sameName3 and tagValue take apart.
  std::string tag = std::string(name) + "=" + value;
  auto at = std::lower_bound(item->tags.begin(), item->tags.end(), offset,
                             [](const stxtPendingTag& t, std::int32_t o) { return t.offset < o; });
  // A tag reported again for the same offset replaces the earlier one, so it is not applied twice.
  // Inserting at the lower bound keeps the order by offset that applyTags depends on.
  if (at != item->tags.end() && at->offset == offset) {
    at->text = std::move(tag);
  } else {
    item->tags.insert(at, stxtPendingTag{std::move(tag), offset});
  }
  return 1;
}

}  // namespace speech
