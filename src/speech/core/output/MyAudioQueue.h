#pragma once
// Speech played through the platform's audio queue. Between the synthesis thread, which makes samples
// faster or slower than real time, and the queue's callback sits the playback buffer: a fixed pool of
// equal slots under one mutex, a start threshold so playback begins only when enough speech is ready,
// and marks (word, phoneme and tag events at sample positions) fired as their samples go to the queue.
// The output also pauses or stops at the next word or sentence by counting the samples up to it.
//
// Threads: the synthesis thread puts slots and marks; the output thread's run loop takes them in the
// queue's callbacks (event callbacks run there, with the buffer's mutex held); the caller starts, waits,
// closes and (de)activates.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioQueue.h"

namespace speech {

// (type, value, samples from what was handed out, context, extra)
using AsyncAuEventCallback = void (*)(std::int32_t type, std::int32_t value, std::int32_t position, void* context,
                                      std::int32_t extra);
// The text offset of the next sentence end, or -1.
using AsyncAuSentenceFinder = std::int32_t (*)(void* context);

struct AsyncAuMark {
  std::int32_t type;  // 0 ends the list; 2 a word
  std::int32_t value;
  std::int32_t position;  // samples from the start of the speech
  std::int32_t extra;
};

inline constexpr std::int32_t kAsyncAuWordMark = 2;

struct AsyncAuBuffer {
  std::int32_t slotCount = 0;
  std::int32_t slotSize = 0;
  std::int32_t markCapacity = 0;
  std::vector<std::uint8_t*> freeSlots;
  std::vector<std::uint8_t*> filledSlots;
  std::vector<std::int32_t> playOrder;  // slotCount + 1 entries, -1 after the last
  std::vector<std::int32_t> filledSizes;
  std::int32_t samplesHandedOut = 0;
  std::int32_t samplesPut = 0;
  std::vector<AsyncAuMark> marks;
  std::int32_t threshold = 0;
  bool started = false;
  bool underrun = false;
  AsyncAuEventCallback callback = nullptr;
  void* context = nullptr;
  AsyncAuSentenceFinder sentenceFinder = nullptr;
  std::mutex mutex;
  std::vector<std::unique_ptr<std::uint8_t[]>> storage;
  std::vector<std::uint8_t> silence;
};

// 0, or -1 (nothing is kept).
int AsyncAuBufferInit(AsyncAuBuffer** buffer, std::int32_t slots, std::int32_t slotSize, std::int32_t marks);
// 0, or -1 when no slot is free (or count is not 1..slot size).
int AsyncAuBufferPut(AsyncAuBuffer* b, const void* bytes, std::int32_t count);
// The slot index to release, or -1 with a slot of silence in *data.
int AsyncAuBufferGet(AsyncAuBuffer* b, const std::uint8_t** data, std::int32_t* size);
void AsyncAuBufferGetRelease(AsyncAuBuffer* b, int index);
// A mark at offset samples after what has been put so far; dropped when the marks are full.
void AsyncAuBufferMarkCallback(std::int32_t type, std::int32_t value, std::int32_t offset, AsyncAuBuffer* b,
                               std::int32_t extra);
// Once the speech has played to its end: the marks placed there (a tag after the last word) fire too.
void AsyncAuBufferFireMarksAtEnd(AsyncAuBuffer* b);
std::int32_t AsyncAuBufferNextWordOffset(AsyncAuBuffer* b);
std::int32_t AsyncAuBufferNextSentenceOffset(AsyncAuBuffer* b);
void AsyncAuBufferSetInitThreshold(AsyncAuBuffer* b, std::int32_t n);
// Whether the filled slots reach the threshold; *n gets the threshold.
bool AsyncAuBufferGetInitThreshold(AsyncAuBuffer* b, std::int32_t* n);
void AsyncAuBufferSetEventCallback(AsyncAuBuffer* b, AsyncAuEventCallback fn, void* context);
void AsyncAuBufferSetSentenceFinder(AsyncAuBuffer* b, AsyncAuSentenceFinder fn);
void AsyncAuBufferFlush(AsyncAuBuffer* b);
void AsyncAuBufferFree(AsyncAuBuffer* b);

// The output thread's error: the failing operation and its status.
struct CAXException {
  CAXException(const char* operation, std::int32_t code);
  char operation[256];
  std::int32_t code;
};

inline constexpr std::int32_t kMyAudioQueueBufferBytes = 5120;
inline constexpr int kMyAudioQueueBuffers = 4;

struct MyAudioQueueControl {
  std::atomic<bool> mDone{false};
  std::atomic<bool> mStop{false};
  std::atomic<std::int32_t> mPause{0};  // 0 play, 1 now, 2 next word, 3 next sentence, 4 reached
  std::atomic<bool> mDelayedStop{false};
  std::atomic<std::int32_t> mError{0};
  std::atomic<bool> mInterrupted{false};
};

struct MyAudioQueue {
  double sampleRate = 0;
  float gain = 1.0f;
  audio::AudioStreamBasicDescription format;
  std::unique_ptr<audio::AudioQueue> queue;
  audio::AudioQueueBufferRef buffers[kMyAudioQueueBuffers] = {};
  MyAudioQueueControl control;
  AsyncAuBuffer* buffer = nullptr;
  std::mutex mutex;
  std::condition_variable condition;
  std::thread thread;
  bool started = false;
  std::atomic<bool> running{false};   // mirrors the queue's running property
  std::atomic<bool> finished{false};  // the output thread has ended
  // The part of a slot that did not fit into the last queue buffer.
  std::vector<std::uint8_t> carry;
  // Bytes left before a pause point, while counting.
  std::int64_t budgetLeft = 0;
  bool counting = false;
  std::vector<CAXException> errors;
};

// 1, or -1 when the buffer fails, -2 on no memory.
int MyAudioQueueInit(double sampleRate, MyAudioQueue** out);
// 0, or -11 when the thread does not start.
int MyAudioQueueStart(MyAudioQueue* q);
void MyAudioQueueWait(MyAudioQueue* q);
void MyAudioQueueClose(MyAudioQueue* q);
void MyAudioQueueSetActive(MyAudioQueue* q, bool active);
// The byte budget of the next queue buffer under the pause mode.
std::int32_t TargetPosFromState(MyAudioQueue* q);
// For the write path, per word event: 1 when the pause mode says to stop here (mode 2, or mode 3 at a
// word beginning with "."), which moves the mode to 4.
int GetReturnValueForState(MyAudioQueueControl* control, const char* word);
void FillOutASBDForLPCM(audio::AudioStreamBasicDescription* d, double rate, std::uint32_t channels,
                        std::uint32_t validBits, std::uint32_t totalBits, bool isFloat, bool bigEndian,
                        bool nonInterleaved);
// The queue callback (exposed for tests that drive the output by hand).
void MyAudioQueueFill(void* user, audio::AudioQueueRef queue, audio::AudioQueueBufferRef buffer);

}  // namespace speech
