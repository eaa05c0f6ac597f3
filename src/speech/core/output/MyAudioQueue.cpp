/*
 * Carries synthesized 16-bit mono samples from the thread that makes them to the system's audio
 * queue, and fires event marks as their samples are handed over. The producer puts blocks and
 * marks into a pool of slots guarded by one mutex; MyAudioQueueFill takes the slots out in order,
 * copies them into the queue's buffers and cuts the speech off where a pause is due. A thread of
 * its own creates, runs and disposes of the queue, and the control flags tell it when to end. The
 * calls go from MyAudioQueueInit to MyAudioQueueStart, and MyAudioQueueClose joins the thread
 * before it frees anything.
 */
#include "core/output/MyAudioQueue.h"

#include <algorithm>
#include <cstring>

#include "ns/Log.h"
#include "ns/RunLoop.h"

namespace speech {

// ---- playback buffer ----

int AsyncAuBufferInit(AsyncAuBuffer** out, std::int32_t slots, std::int32_t slotSize, std::int32_t marks) {
  // Slots hold 16-bit samples, hence the even size. Two marks are the least, as one entry is kept
  // to end the list.
  if (!out || slots <= 0 || slotSize <= 0 || slotSize % 2 || marks <= 1) return -1;
  auto b = std::make_unique<AsyncAuBuffer>();
  b->slotCount = slots;
  b->slotSize = slotSize;
  b->markCapacity = marks;
  b->freeSlots.resize(static_cast<std::size_t>(slots));
  b->filledSlots.assign(static_cast<std::size_t>(slots), nullptr);
  // One entry more than there are slots, so a -1 still ends the order when every slot is filled
  // and the searches for it always succeed.
  b->playOrder.assign(static_cast<std::size_t>(slots) + 1, -1);
  b->filledSizes.assign(static_cast<std::size_t>(slots), 0);
  for (std::int32_t i = 0; i < slots; ++i) {
    b->storage.push_back(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(slotSize)));
    b->freeSlots[static_cast<std::size_t>(i)] = b->storage.back().get();
  }
  b->marks.assign(static_cast<std::size_t>(marks), AsyncAuMark{0, 0, 0, 0});
  b->silence.assign(static_cast<std::size_t>(slotSize), 0);
  b->threshold = std::min(8, slots);
  *out = b.release();
  return 0;
}

// Copies the block into the first free slot and appends that slot's index to the play order. It
// does not wait: with no slot free it returns -1 and the caller has to try again. A block may be
// shorter than a slot but not empty.
int AsyncAuBufferPut(AsyncAuBuffer* b, const void* bytes, std::int32_t count) {
  if (!b || !bytes || count <= 0 || count > b->slotSize) return -1;
  std::lock_guard<std::mutex> lock(b->mutex);
  for (std::int32_t i = 0; i < b->slotCount; ++i) {
    auto slot = static_cast<std::size_t>(i);
    if (!b->freeSlots[slot]) continue;
    std::memcpy(b->freeSlots[slot], bytes, static_cast<std::size_t>(count));
    b->filledSlots[slot] = b->freeSlots[slot];
    b->freeSlots[slot] = nullptr;
    b->filledSizes[slot] = count;
    auto end = std::find(b->playOrder.begin(), b->playOrder.end(), -1);
    *end = i;
    // Marks are placed from this count, so it grows only once the block is really stored.
    b->samplesPut += count / 2;
    return 0;
  }
  return -1;
}

namespace {

std::int32_t filledCount(const AsyncAuBuffer* b) {
  return static_cast<std::int32_t>(std::find(b->playOrder.begin(), b->playOrder.end(), -1) - b->playOrder.begin());
}

void handOutSilence(AsyncAuBuffer* b, const std::uint8_t** data, std::int32_t* size) {
  if (data) *data = b->silence.data();
  if (size) *size = b->slotSize;
}

// Marks kept in order; type 0 ends the list.
std::size_t markCount(const AsyncAuBuffer* b) {
  std::size_t n = 0;
  while (n < b->marks.size() && b->marks[n].type != 0) ++n;
  return n;
}

// Fires, in order, the marks placed before end (or at it too, when the speech ends there), and keeps the
// rest in order. The caller holds the mutex.
void fireMarks(AsyncAuBuffer* b, std::int32_t end, bool endsThere) {
  std::size_t kept = 0;
  const std::size_t n = markCount(b);
  for (std::size_t i = 0; i < n; ++i) {
    const AsyncAuMark m = b->marks[i];
    if (m.position < end || (endsThere && m.position == end)) {
      if (b->callback) b->callback(m.type, m.value, m.position - b->samplesHandedOut, b->context, m.extra);
    } else {
      b->marks[kept++] = m;
    }
  }
  // The entries left over are cleared to type 0, or markCount would find the moved marks a second
  // time.
  for (std::size_t i = kept; i < n; ++i) b->marks[i] = AsyncAuMark{0, 0, 0, 0};
}

}  // namespace

// Hands out the next slot without copying it and returns its index, which the caller gives back
// through AsyncAuBufferGetRelease. On -1 there is nothing to release, and data points at a slot's
// worth of silence.
int AsyncAuBufferGet(AsyncAuBuffer* b, const std::uint8_t** data, std::int32_t* size) {
  if (!b) return -1;
  std::lock_guard<std::mutex> lock(b->mutex);
  const std::int32_t filled = filledCount(b);
  if (!b->started) {
    const bool lastEmpty =
        filled > 0 && b->filledSizes[static_cast<std::size_t>(b->playOrder[static_cast<std::size_t>(filled - 1)])] == 0;
    // With a threshold of 8, seven filled slots still give silence. This lets a reserve build up
    // before the first sound.
    if (filled < b->threshold && !lastEmpty) {
      handOutSilence(b, data, size);
      return -1;
    }
    // From here on the threshold no longer counts, and an empty buffer means that the speech ran
    // out.
    b->started = true;
  }
  if (filled == 0) {
    handOutSilence(b, data, size);
    return -1;
  }
  const std::int32_t index = b->playOrder[0];
  // Moves the other slots one place forward: 2, 0, 1, -1 turns into 0, 1, -1, 2, and the last
  // entry is then set to -1.
  std::rotate(b->playOrder.begin(), b->playOrder.begin() + 1, b->playOrder.end());
  b->playOrder.back() = -1;
  const auto slot = static_cast<std::size_t>(index);
  if (!b->filledSlots[slot] || b->filledSizes[slot] == 0) {
    b->underrun = true;
    handOutSilence(b, data, size);
    return -1;
  }
  // The pointer outlives the lock because the slot is not in the free list, so AsyncAuBufferPut
  // cannot write over it until it is released or flushed.
  if (data) *data = b->filledSlots[slot];
  if (size) *size = b->filledSizes[slot];
  const std::int32_t samples = b->filledSizes[slot] / 2;
  const std::int32_t end = b->samplesHandedOut + samples;
  // The marks whose samples go out with this slot.
  fireMarks(b, end, false);
  // Moved on only after the marks have fired, as their offsets count from the slot's start.
  b->samplesHandedOut = end;
  return index;
}

// A bad index, such as the -1 of a failed get, is ignored, and so is a second release, since the
// slot then has no filled pointer.
void AsyncAuBufferGetRelease(AsyncAuBuffer* b, int index) {
  if (!b || index < 0 || index >= b->slotCount) return;
  std::lock_guard<std::mutex> lock(b->mutex);
  const auto slot = static_cast<std::size_t>(index);
  if (b->filledSlots[slot]) {
    b->freeSlots[slot] = b->filledSlots[slot];
    b->filledSlots[slot] = nullptr;
    b->filledSizes[slot] = 0;
  }
}

// The offset counts from the end of the samples put so far, so a mark has to arrive before the
// block it belongs to: after 3000 samples, offset 250 means position 3250. Type 0 is refused
// because it would end the list, and a mark that finds the list full is dropped.
void AsyncAuBufferMarkCallback(std::int32_t type, std::int32_t value, std::int32_t offset, AsyncAuBuffer* b,
                               std::int32_t extra) {
  if (!b || type == 0) return;
  std::lock_guard<std::mutex> lock(b->mutex);
  const std::size_t n = markCount(b);
  // One entry always stays free to end the list.
  if (n + 1 >= b->marks.size()) return;
  b->marks[n] = AsyncAuMark{type, value, offset + b->samplesPut, extra};
}

// A mark exactly at the end of the speech is never before the end of a slot, so AsyncAuBufferGet
// leaves it waiting. Call this once the last slot has been handed out.
void AsyncAuBufferFireMarksAtEnd(AsyncAuBuffer* b) {
  if (!b) return;
  std::lock_guard<std::mutex> lock(b->mutex);
  fireMarks(b, b->samplesHandedOut, true);
}

// Samples from the hand-out point to the first word mark still waiting, 0 if that point is already
// reached, and -1 if none is known.
std::int32_t AsyncAuBufferNextWordOffset(AsyncAuBuffer* b) {
  if (!b) return -1;
  std::lock_guard<std::mutex> lock(b->mutex);
  const std::size_t n = markCount(b);
  for (std::size_t i = 0; i < n; ++i)
    if (b->marks[i].type == kAsyncAuWordMark) return std::max(b->marks[i].position - b->samplesHandedOut, 0);
  return -1;
}

std::int32_t AsyncAuBufferNextSentenceOffset(AsyncAuBuffer* b) {
  if (!b || !b->sentenceFinder) return -1;
  // Asked before the mutex is taken, so the finder may itself use the buffer. It gets the same
  // context as the event callback and answers with a text offset, which is then matched against
  // the values of the word marks.
  const std::int32_t textOffset = b->sentenceFinder(b->context);
  if (textOffset < 0) return -1;
  std::lock_guard<std::mutex> lock(b->mutex);
  const std::size_t n = markCount(b);
  for (std::size_t i = 0; i < n; ++i)
    if (b->marks[i].type == kAsyncAuWordMark && b->marks[i].value == textOffset)
      return std::max(b->marks[i].position - b->samplesHandedOut, 0);
  return -1;
}

void AsyncAuBufferSetInitThreshold(AsyncAuBuffer* b, std::int32_t n) {
  if (!b) return;
  std::lock_guard<std::mutex> lock(b->mutex);
  // More than the slot count could never be reached, and playback would not start. At 0 even an
  // empty buffer counts as started, which MyAudioQueueFill takes for the end of the speech.
  b->threshold = std::clamp(n, 0, b->slotCount);
}

// The result tells whether enough slots are filled now; the threshold itself goes to n.
bool AsyncAuBufferGetInitThreshold(AsyncAuBuffer* b, std::int32_t* n) {
  if (!b) return false;
  std::lock_guard<std::mutex> lock(b->mutex);
  if (n) *n = b->threshold;
  return filledCount(b) >= b->threshold;
}

void AsyncAuBufferSetEventCallback(AsyncAuBuffer* b, AsyncAuEventCallback fn, void* context) {
  if (!b) return;
  std::lock_guard<std::mutex> lock(b->mutex);
  b->callback = fn;
  b->context = context;
}

void AsyncAuBufferSetSentenceFinder(AsyncAuBuffer* b, AsyncAuSentenceFinder fn) {
  if (!b) return;
  std::lock_guard<std::mutex> lock(b->mutex);
  b->sentenceFinder = fn;
}

// Slots handed out but not yet released are taken back too, so pointers from AsyncAuBufferGet must
// no longer be in use.
void AsyncAuBufferFlush(AsyncAuBuffer* b) {
  if (!b) return;
  std::lock_guard<std::mutex> lock(b->mutex);
  for (std::int32_t i = 0; i < b->slotCount; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    if (b->filledSlots[slot]) {
      b->freeSlots[slot] = b->filledSlots[slot];
      b->filledSlots[slot] = nullptr;
    }
    b->filledSizes[slot] = 0;
  }
  std::fill(b->playOrder.begin(), b->playOrder.end(), -1);
}

void AsyncAuBufferFree(AsyncAuBuffer* b) { delete b; }

// ---- output ----

CAXException::CAXException(const char* op, std::int32_t status) : code(status) {
  // strncpy writes no terminator when the name fills the field, so the last byte is set by hand.
  std::strncpy(operation, op ? op : "", sizeof operation - 1);
  operation[sizeof operation - 1] = 0;
}

void FillOutASBDForLPCM(audio::AudioStreamBasicDescription* d, double rate, std::uint32_t channels,
                        std::uint32_t validBits, std::uint32_t totalBits, bool isFloat, bool bigEndian,
                        bool nonInterleaved) {
  if (!d) return;
  constexpr std::uint32_t kFloat = 1, kBigEndian = 2, kSignedInteger = 4, kPacked = 8, kNonInterleaved = 32;
  *d = {};
  d->mSampleRate = rate;
  d->mFormatID = audio::kAudioFormatLinearPCM;
  // Signed 16-bit little-endian samples give 4 + 8 = 12; the packed flag needs integer samples
  // whose valid bits fill the container.
  d->mFormatFlags = (isFloat ? kFloat : kSignedInteger) | (bigEndian ? kBigEndian : 0) |
                    (validBits == totalBits && !isFloat ? kPacked : 0) | (nonInterleaved ? kNonInterleaved : 0);
  // Without interleaving each channel has a buffer of its own, so a frame counts one channel only.
  // Mono 16-bit gives 2 bytes.
  d->mBytesPerFrame = totalBits / 8 * (nonInterleaved ? 1 : channels);
  d->mBytesPerPacket = d->mBytesPerFrame;
  d->mFramesPerPacket = 1;
  d->mChannelsPerFrame = channels;
  d->mBitsPerChannel = validBits;
}

// Success is 1 here, not 0. The caller owns the object and gives it back with MyAudioQueueClose;
// on failure out is not written.
int MyAudioQueueInit(double sampleRate, MyAudioQueue** out) {
  if (!out) return -2;
  auto q = std::make_unique<MyAudioQueue>();
  q->sampleRate = sampleRate;
  if (AsyncAuBufferInit(&q->buffer, 40, kMyAudioQueueBufferBytes, 120) != 0) return -1;
  AsyncAuBufferSetInitThreshold(q->buffer, 8);
  *out = q.release();
  return 1;
}

// Tells how many bytes of the next output buffer may carry speech and moves the pause state on: 1
// stops at once, 2 at the next word, 3 at the next sentence, and 4 means the boundary is reached.
// It changes that state, so it is called once per buffer.
std::int32_t TargetPosFromState(MyAudioQueue* q) {
  MyAudioQueueControl& c = q->control;
  const std::int32_t mode = c.mPause;
  if (mode <= 0 || mode > 4) return kMyAudioQueueBufferBytes;
  // Counts down to a boundary found earlier. If it lay 2.5 buffers away, the first was granted
  // when it was found and 1.5 remain: the next call grants a full buffer, and the one after it
  // half a buffer, drives the rest below zero and sets 4.
  if (q->counting) {
    const auto budget = static_cast<std::int32_t>(std::min<std::int64_t>(q->budgetLeft, kMyAudioQueueBufferBytes));
    q->budgetLeft -= kMyAudioQueueBufferBytes;
    if (q->budgetLeft < 0) {
      q->counting = false;
      c.mPause = 4;
    }
    return std::max(budget, 0);
  }
  switch (mode) {
    case 1: c.mPause = 4; return 0;
    case 2:
    case 3: {
      if (!q->buffer) {
        c.mPause = 4;
        return kMyAudioQueueBufferBytes;
      }
      const std::int32_t offset =
          mode == 2 ? AsyncAuBufferNextWordOffset(q->buffer) : AsyncAuBufferNextSentenceOffset(q->buffer);
      // No boundary known yet (or one right here): play on and ask again with the next buffer.
      if (offset <= 0) return kMyAudioQueueBufferBytes;
      // The offset counts from the samples handed out, which include the slot whose tail is still
      // in carry, so that tail is added: 1000 samples and 300 carried bytes make 2300 bytes.
      const std::int64_t bytes = static_cast<std::int64_t>(offset) * 2 + static_cast<std::int64_t>(q->carry.size());
      if (bytes <= kMyAudioQueueBufferBytes) {
        c.mPause = 4;
        return static_cast<std::int32_t>(bytes);
      }
      q->counting = true;
      q->budgetLeft = bytes - kMyAudioQueueBufferBytes;
      return kMyAudioQueueBufferBytes;
    }
    default: return 0;  // 4: reached
  }
}

// Decides the pause by the word's text and not by sample counts: mode 2 takes any word, mode 3
// only one that begins with a full stop. The mode then becomes 4, so 1 is returned once per
// request.
int GetReturnValueForState(MyAudioQueueControl* c, const char* word) {
  if (!c) return 0;
  const std::int32_t mode = c->mPause;
  if (mode == 2 || (mode == 3 && word && word[0] == '.')) {
    c->mPause = 4;
    return 1;
  }
  return 0;
}

namespace {

void recordError(MyAudioQueue* q, const char* operation, std::int32_t status) {
  // The control keeps only the latest status, while the list keeps them all.
  q->control.mError = status;
  q->errors.emplace_back(operation, status);
  ns::Log("MyAudioQueue: %s (%d)", operation, status);
}

}  // namespace

// Fills one output buffer and enqueues it again. It serves as the queue's callback and is also
// called directly to prime the buffers before the start. Returning without enqueueing takes the
// buffer out of circulation, which is how playback ends.
void MyAudioQueueFill(void* user, audio::AudioQueueRef queue, audio::AudioQueueBufferRef out) {
  auto* q = static_cast<MyAudioQueue*>(user);
  MyAudioQueueControl& c = q->control;
  if (c.mDone || !out || !queue) return;
  auto* bytes = static_cast<std::uint8_t*>(out->mAudioData);
  // Whatever the speech does not cover, as in a pause or before the start, plays as silence.
  std::memset(bytes, 0, kMyAudioQueueBufferBytes);
  const std::int32_t budget = std::min(TargetPosFromState(q), kMyAudioQueueBufferBytes);
  std::int32_t filled = 0;
  // The rest of the previous slot comes first to keep the samples in order. During a pause the
  // budget is 0 and it stays in carry for the resume.
  if (budget > 0 && !q->carry.empty()) {
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(q->carry.size(), static_cast<std::size_t>(budget)));
    std::memcpy(bytes, q->carry.data(), static_cast<std::size_t>(n));
    q->carry.erase(q->carry.begin(), q->carry.begin() + n);
    filled = n;
  }
  while (filled < budget) {
    // Looked at only while there is room for speech. In a pause the loop is not entered, and the
    // playing thread notices the stop itself.
    if (c.mStop) {
      c.mDone = true;
      return;
    }
    const std::uint8_t* data = nullptr;
    std::int32_t size = 0;
    const int index = AsyncAuBufferGet(q->buffer, &data, &size);
    if (index < 0) {
      bool started = false;
      {
        std::lock_guard<std::mutex> lock(q->buffer->mutex);
        started = q->buffer->started;
      }
      // Once started, a dry buffer is the end of the speech; before, the queue idles on silence.
      if (started) {
        c.mDone = true;
        return;
      }
      break;
    }
    const std::int32_t n = std::min(size, budget - filled);
    std::memcpy(bytes + filled, data, static_cast<std::size_t>(n));
    // The tail has to be copied because the slot is released just below and may be filled again.
    // Nothing is lost in carry, which is empty whenever this loop runs.
    if (n < size) q->carry.assign(data + n, data + size);
    filled += n;
    AsyncAuBufferGetRelease(q->buffer, index);
  }
  // Where the speech ends inside the buffer, its last ten samples fade from 10/11 down to 1/11 so
  // that the cut does not click: a level of 1100 goes from 1000 to 100. A full buffer is left
  // alone, as the next one carries on from it.
  if (filled >= 1 && filled <= kMyAudioQueueBufferBytes - 1) {
    auto* samples = reinterpret_cast<std::int16_t*>(bytes);
    const std::int32_t end = filled / 2;
    for (std::int32_t k = 10; k >= 1; --k) {
      const std::int32_t i = end - k;
      if (i >= 0) samples[i] = static_cast<std::int16_t>(samples[i] * k / 11);
    }
  }
  // The full size is sent even when little or nothing was filled, so the queue keeps running
  // through a pause.
  out->mAudioDataByteSize = kMyAudioQueueBufferBytes;
  std::int32_t status = queue->enqueueBuffer(out, 0, nullptr);
  // An inactive session is activated and the buffer tried once more, but not during an
  // interruption, when the session has to stay as it is.
  if (status == audio::kAudioSessionNotActiveError && !c.mInterrupted) {
    audio::AudioQueue::setSessionActive(true);
    status = queue->enqueueBuffer(out, 0, nullptr);
  }
  if (status != 0) recordError(q, "AudioQueueEnqueueBuffer failed", status);
  // A stop at a boundary takes effect only here, after the buffer that holds the speech up to it
  // has been enqueued.
  if (c.mPause == 4 && c.mDelayedStop) {
    c.mDone = true;
    c.mStop = true;
  }
}

namespace {

void runningListener(void* user, audio::AudioQueueRef queue, std::uint32_t property) {
  auto* q = static_cast<MyAudioQueue*>(user);
  std::uint32_t running = 0;
  std::uint32_t size = 4;
  const std::int32_t status = queue->getProperty(property, &running, &size);
  if (status != 0) {
    recordError(q, "is running", status);
    return;
  }
  q->running = running != 0;
  // A queue that stopped running ends the playing thread's loop, unless an interruption is the
  // cause, after which playback is to go on.
  if (!running && !q->control.mInterrupted) q->control.mStop = true;
}

void MyAudioQueueStartThread(MyAudioQueue* q) {
  {
    // Reported before the queue exists, so MyAudioQueueStart returns without knowing whether the
    // output opened; later failures show in the control's error.
    std::lock_guard<std::mutex> lock(q->mutex);
    q->started = true;
  }
  q->condition.notify_all();
  MyAudioQueueControl& c = q->control;
  FillOutASBDForLPCM(&q->format, q->sampleRate, 1, 16, 16, false, false, false);
  if (c.mInterrupted) {
    q->finished = true;
    return;
  }
  // The queue is given this thread's run loop, which is turned below for as long as the speech
  // lasts.
  ns::RunLoop& loop = ns::RunLoop::current();
  std::int32_t status = audio::AudioQueue::newOutput(&q->format, MyAudioQueueFill, q, &loop, 0, &q->queue);
  if (status != 0) {
    recordError(q, "AudioQueueNew failed", status);
    c.mDone = true;
    q->finished = true;
    return;
  }
  for (auto& buffer : q->buffers) {
    status = q->queue->allocateBuffer(kMyAudioQueueBufferBytes, &buffer);
    if (status != 0) {
      recordError(q, "AudioQueueAllocateBuffer failed", status);
      break;
    }
    // Primes the buffers so that the queue has something to play as soon as it starts; below the
    // threshold they hold silence.
    MyAudioQueueFill(q, q->queue.get(), buffer);
  }
  if (status == 0) status = q->queue->setParameter(audio::kAudioQueueParam_Volume, q->gain);
  // A failed allocation is already recorded and must not be reported again as a volume failure.
  if (status != 0 && c.mError == 0) recordError(q, "Set queue volume", status);
  if (status == 0) {
    status = q->queue->addPropertyListener(audio::kAudioQueueProperty_IsRunning, runningListener, q);
    if (status != 0) recordError(q, "add listener", status);
  }
  if (status == 0 && !c.mInterrupted) {
    // The loop below wakes at least every quarter of a second, so a flag set on another thread is
    // noticed without a signal.
    status = q->queue->start();
    if (status != 0) recordError(q, "AudioQueueStart failed", status);
    while (status == 0 && !c.mDone && !c.mStop) loop.runFor(0.25);
  }
  if (c.mError == 0) {
    status = q->queue->flush();
    if (status != 0) recordError(q, "AudioQueueFlush failed", status);
  }
  // Disposal has to come before finished is set and the thread ends, because the callbacks use q
  // and its buffer.
  status = q->queue->dispose(true);
  if (status != 0) recordError(q, "AudioQueueDispose(true) failed", status);
  q->queue.reset();
  c.mDone = true;
  q->finished = true;
}

}  // namespace

int MyAudioQueueStart(MyAudioQueue* q) {
  if (!q) return -11;
  try {
    q->thread = std::thread(MyAudioQueueStartThread, q);
  } catch (const std::system_error&) {
    return -11;
  }
  std::unique_lock<std::mutex> lock(q->mutex);
  // The predicate covers a thread that reported before this wait began, as well as spurious
  // wakeups.
  q->condition.wait(lock, [q] { return q->started; });
  return 0;
}

// Joins the playing thread, so it must not be called from the callbacks that run on it.
void MyAudioQueueWait(MyAudioQueue* q) {
  if (q && q->thread.joinable()) q->thread.join();
}

void MyAudioQueueClose(MyAudioQueue* q) {
  if (!q) return;
  // Speech still playing is cut short; a caller who wants to hear the end calls MyAudioQueueWait
  // first.
  if (!q->control.mDone) q->control.mStop = true;
  MyAudioQueueWait(q);
  // Freed only after the join, since the playing thread reads the buffer until it ends.
  AsyncAuBufferFree(q->buffer);
  delete q;
}

// Has no effect until the queue reports that it runs. While mInterrupted is set, runningListener
// does not take a halt for the end and MyAudioQueueFill does not activate the session again.
void MyAudioQueueSetActive(MyAudioQueue* q, bool active) {
  if (!q || !q->queue || !q->running) return;
  if (active) {
    q->queue->start();
    q->control.mInterrupted = false;
  } else {
    q->queue->pause();
    q->control.mInterrupted = true;
  }
}

}  // namespace speech
