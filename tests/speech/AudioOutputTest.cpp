// The speech engine's playback buffer and audio output, driven through a manual audio device so what
// was played can be read back sample by sample.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "audio/AudioQueue.h"
#include "core/output/MyAudioQueue.h"

using namespace speech;

namespace KELVO_FILE_NS {

std::vector<std::int16_t> slotOf(std::int16_t value, std::int32_t bytes = 5120) {
  return std::vector<std::int16_t>(static_cast<std::size_t>(bytes / 2), value);
}

struct Fired {
  std::vector<std::pair<std::int32_t, std::int32_t>> marks;  // (value, position)
  static void callback(std::int32_t, std::int32_t value, std::int32_t position, void* context, std::int32_t) {
    static_cast<Fired*>(context)->marks.emplace_back(value, position);
  }
};

// Waits (bounded) for a condition another thread makes true.
template <typename F>
bool eventually(F f) {
  for (int i = 0; i < 2000; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return f();
}

TEST(AsyncAuBufferTest, ThresholdSlotsAndMarks) {
  AsyncAuBuffer* b = nullptr;
  ASSERT_EQ(AsyncAuBufferInit(&b, 40, 5120, 120), 0);
  Fired fired;
  AsyncAuBufferSetEventCallback(b, Fired::callback, &fired);
  AsyncAuBufferMarkCallback(2, 7, 100, b, 0);
  for (int i = 0; i < 7; ++i) ASSERT_EQ(AsyncAuBufferPut(b, slotOf(static_cast<std::int16_t>(i + 1)).data(), 5120), 0);
  // Seven slots under a threshold of eight: silence, and the mark stays pending.
  const std::uint8_t* data = nullptr;
  std::int32_t size = 0;
  EXPECT_EQ(AsyncAuBufferGet(b, &data, &size), -1);
  EXPECT_EQ(size, 5120);
  EXPECT_EQ(data[0], 0);
  EXPECT_TRUE(fired.marks.empty());
  std::int32_t threshold = 0;
  EXPECT_FALSE(AsyncAuBufferGetInitThreshold(b, &threshold));
  EXPECT_EQ(threshold, 8);
  // The eighth starts playback in order, and the mark fires with the slot holding its sample.
  ASSERT_EQ(AsyncAuBufferPut(b, slotOf(8).data(), 5120), 0);
  const int first = AsyncAuBufferGet(b, &data, &size);
  ASSERT_GE(first, 0);
  EXPECT_EQ(reinterpret_cast<const std::int16_t*>(data)[0], 1);
  ASSERT_EQ(fired.marks.size(), 1u);
  EXPECT_EQ(fired.marks[0], std::make_pair(7, 100));
  AsyncAuBufferGetRelease(b, first);
  // A mark after the second slot fires with it, at its offset into the slot.
  AsyncAuBufferMarkCallback(2, 9, 10, b, 0);  // 10 samples after the eight slots put
  EXPECT_EQ(AsyncAuBufferNextWordOffset(b), 7 * 2560 + 10);
  // Fill up: 40 slots hold, the 41st put is refused.
  AsyncAuBufferFlush(b);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(AsyncAuBufferPut(b, slotOf(1).data(), 5120), 0) << i;
  EXPECT_EQ(AsyncAuBufferPut(b, slotOf(1).data(), 5120), -1);
  EXPECT_EQ(AsyncAuBufferPut(b, slotOf(1).data(), 6000), -1);
  AsyncAuBufferFree(b);
}

TEST(AsyncAuBufferTest, MarksBeyondTheCapacityAreDropped) {
  AsyncAuBuffer* b = nullptr;
  ASSERT_EQ(AsyncAuBufferInit(&b, 4, 512, 4), 0);
  for (int i = 0; i < 6; ++i) AsyncAuBufferMarkCallback(2, i, i, b, 0);
  std::size_t kept = 0;
  while (kept < b->marks.size() && b->marks[kept].type != 0) ++kept;
  EXPECT_EQ(kept, 3u);
  AsyncAuBufferFree(b);
  AsyncAuBuffer* none = nullptr;
  EXPECT_EQ(AsyncAuBufferInit(&none, 0, 512, 4), -1);
  EXPECT_EQ(none, nullptr);
}

TEST(AudioOutputTest, BudgetRules) {
  MyAudioQueue* q = nullptr;
  ASSERT_EQ(MyAudioQueueInit(16000, &q), 1);
  EXPECT_EQ(TargetPosFromState(q), 5120);
  q->control.mPause = 1;
  EXPECT_EQ(TargetPosFromState(q), 0);
  EXPECT_EQ(q->control.mPause, 4);
  EXPECT_EQ(TargetPosFromState(q), 0);
  // The next word 3000 samples ahead: 6000 bytes, over two buffers.
  q->control.mPause = 2;
  AsyncAuBufferMarkCallback(2, 1, 3000, q->buffer, 0);
  EXPECT_EQ(TargetPosFromState(q), 5120);
  EXPECT_EQ(q->control.mPause, 2);
  EXPECT_EQ(TargetPosFromState(q), 880);
  EXPECT_EQ(q->control.mPause, 4);
  // The write path stops at a word in mode 2, at a sentence's word in mode 3.
  MyAudioQueueControl c;
  c.mPause = 3;
  EXPECT_EQ(GetReturnValueForState(&c, "word"), 0);
  EXPECT_EQ(GetReturnValueForState(&c, ".end"), 1);
  EXPECT_EQ(c.mPause, 4);
  MyAudioQueueClose(q);

  audio::AudioStreamBasicDescription d;
  FillOutASBDForLPCM(&d, 22050, 1, 16, 16, false, false, false);
  EXPECT_EQ(d.mBytesPerFrame, 2u);
  EXPECT_EQ(d.mFormatFlags, 4u | 8u);
  FillOutASBDForLPCM(&d, 22050, 2, 24, 32, false, true, true);
  EXPECT_EQ(d.mBytesPerFrame, 4u);
  EXPECT_EQ(d.mFormatFlags, 4u | 2u | 32u);
}

// Through the platform queue: a stop at the next word 3000 samples ahead plays exactly 6000 bytes,
// the last 10 samples faded, then the output ends.
TEST(AudioOutputTest, StopAtTheNextWordOnAManualDevice) {
  auto device = std::make_shared<audio::ManualDevice>();
  audio::AudioQueue::useManualDevice(device);
  MyAudioQueue* q = nullptr;
  ASSERT_EQ(MyAudioQueueInit(16000, &q), 1);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(AsyncAuBufferPut(q->buffer, slotOf(1000).data(), 5120), 0);
  AsyncAuBufferMarkCallback(2, 5, -10 * 2560 + 3000, q->buffer, 0);
  q->control.mPause = 2;
  q->control.mDelayedStop = true;
  ASSERT_EQ(MyAudioQueueStart(q), 0);
  ASSERT_TRUE(eventually([&] { return device->pump() || q->finished; }));
  ASSERT_TRUE(eventually([&] {
    device->pump();
    return q->finished.load();
  }));
  MyAudioQueueWait(q);
  const std::vector<std::int16_t> played = device->played();
  // The first buffer is 2560 samples of speech; the second holds the 440 up to the word, then silence.
  ASSERT_GE(played.size(), 5120u);
  EXPECT_EQ(played[0], 1000);
  EXPECT_EQ(played[2560 + 429], 1000);
  EXPECT_EQ(played[2560 + 439], 1000 * 1 / 11);
  EXPECT_EQ(played[2560 + 430], 1000 * 10 / 11);
  EXPECT_EQ(played[2560 + 440], 0);
  EXPECT_TRUE(q->control.mDone);
  MyAudioQueueClose(q);
  audio::AudioQueue::useManualDevice(nullptr);
}

TEST(AudioOutputTest, ABufferThatCannotBeCompletedEndsTheOutput) {
  auto device = std::make_shared<audio::ManualDevice>();
  audio::AudioQueue::useManualDevice(device);
  MyAudioQueue* q = nullptr;
  ASSERT_EQ(MyAudioQueueInit(8000, &q), 1);
  AsyncAuBufferSetInitThreshold(q->buffer, 1);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(AsyncAuBufferPut(q->buffer, slotOf(7).data(), 5120), 0);
  ASSERT_EQ(MyAudioQueueStart(q), 0);
  // Two slots fill two queue buffers; the third finds nothing and the output is done.
  ASSERT_TRUE(eventually([&] {
    device->pump();
    return q->finished.load();
  }));
  MyAudioQueueWait(q);
  EXPECT_EQ(device->played().size(), 2u * 2560u);
  MyAudioQueueClose(q);
  audio::AudioQueue::useManualDevice(nullptr);
}

TEST(AudioQueueTest, FormatsSessionAndProperties) {
  auto device = std::make_shared<audio::ManualDevice>();
  audio::AudioQueue::useManualDevice(device);
  audio::AudioStreamBasicDescription stereo;
  FillOutASBDForLPCM(&stereo, 16000, 2, 16, 16, false, false, false);
  std::unique_ptr<audio::AudioQueue> q;
  auto callback = [](void*, audio::AudioQueueRef, audio::AudioQueueBufferRef) {};
  EXPECT_EQ(audio::AudioQueue::newOutput(&stereo, callback, nullptr, nullptr, 0, &q),
            audio::kAudioFormatUnsupportedDataFormatError);
  audio::AudioStreamBasicDescription mono;
  FillOutASBDForLPCM(&mono, 16000, 1, 16, 16, false, false, false);
  ASSERT_EQ(audio::AudioQueue::newOutput(&mono, callback, nullptr, nullptr, 0, &q), 0);
  audio::AudioQueueBufferRef b = nullptr;
  ASSERT_EQ(q->allocateBuffer(64, &b), 0);
  b->mAudioDataByteSize = 64;
  audio::AudioQueue::setSessionActive(false);
  EXPECT_EQ(q->enqueueBuffer(b, 0, nullptr), audio::kAudioSessionNotActiveError);
  audio::AudioQueue::setSessionActive(true);
  EXPECT_EQ(q->enqueueBuffer(b, 0, nullptr), 0);
  std::uint32_t running = 7, size = 4;
  EXPECT_EQ(q->getProperty(audio::kAudioQueueProperty_IsRunning, &running, &size), 0);
  EXPECT_EQ(running, 0u);
  EXPECT_EQ(q->start(), 0);
  EXPECT_EQ(q->getProperty(audio::kAudioQueueProperty_IsRunning, &running, &size), 0);
  EXPECT_EQ(running, 1u);
  EXPECT_EQ(q->setParameter(audio::kAudioQueueParam_Volume, 2.0f), 0);
  EXPECT_EQ(q->volume(), 1.0f);
  EXPECT_EQ(q->dispose(true), 0);
  EXPECT_EQ(q->enqueueBuffer(b, 0, nullptr), audio::kAudioQueueErr_DisposalPending);
  EXPECT_FALSE(device->pump());
  audio::AudioQueue::useManualDevice(nullptr);
}
}  // namespace KELVO_FILE_NS
