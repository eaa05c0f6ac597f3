#pragma once
// audio::AudioQueue: an output queue of sample buffers. The owner allocates buffers, fills them and
// enqueues them; a device takes them one at a time, hands their samples to the sink and gives each
// back through the output callback on the run loop the queue was made on. The paced device takes a
// buffer only when the previous one has had time to play at the sample rate, as a sound card would (a
// device that drained faster would end speech early, since the speaker stops when its buffer runs
// dry). Tests pump a ManualDevice instead, one buffer at a time.
//
// Linear PCM, 16-bit mono only: the speech engine's one format. Status codes are the platform's.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/AudioFormat.h"

namespace ns {
class RunLoop;
}

namespace audio {

class AudioQueue;
using AudioQueueRef = AudioQueue*;

struct AudioQueueBuffer {
  std::uint32_t mAudioDataBytesCapacity = 0;
  void* mAudioData = nullptr;
  std::uint32_t mAudioDataByteSize = 0;
  void* mUserData = nullptr;
};
using AudioQueueBufferRef = AudioQueueBuffer*;

using AudioQueueOutputCallback = void (*)(void* userData, AudioQueueRef queue, AudioQueueBufferRef buffer);
using AudioQueuePropertyListenerProc = void (*)(void* userData, AudioQueueRef queue, std::uint32_t property);

constexpr std::uint32_t kAudioQueueProperty_IsRunning = fourCC("aqrn");
constexpr std::uint32_t kAudioQueueParam_Volume = 1;
constexpr std::int32_t kAudioSessionNotActiveError = static_cast<std::int32_t>(fourCC("!act"));
constexpr std::int32_t kAudioQueueErr_InvalidBuffer = -66687;
constexpr std::int32_t kAudioQueueErr_InvalidParameter = -66685;
constexpr std::int32_t kAudioQueueErr_InvalidProperty = -66683;
constexpr std::int32_t kAudioQueueErr_DisposalPending = -66678;
constexpr std::int32_t kAudioFormatUnsupportedDataFormatError = static_cast<std::int32_t>(fourCC("fmt?"));

// Buffers a test hands to the queue's callback by hand. Thread-safe.
class ManualDevice {
 public:
  // Takes the oldest enqueued buffer of the attached queue, keeps its samples and hands the buffer back
  // through the queue's callback on the queue's run loop. False when no buffer is waiting or no queue
  // is attached.
  bool pump();
  // Buffers enqueued and not yet taken.
  std::size_t pending() const;
  // Every sample taken so far.
  std::vector<std::int16_t> played() const;

 private:
  friend class AudioQueue;
  mutable std::mutex mutex_;
  AudioQueue* queue_ = nullptr;
  std::vector<std::int16_t> played_;
};

class AudioQueue {
 public:
  // Creates the queue; its callback runs on `loop` (the creating thread's when null). 0, or
  // kAudioFormatUnsupportedDataFormatError for anything but 16-bit mono linear PCM.
  static std::int32_t newOutput(const AudioStreamBasicDescription* format, AudioQueueOutputCallback callback,
                                void* userData, ns::RunLoop* loop, std::uint32_t flags,
                                std::unique_ptr<AudioQueue>* out);
  // The next queue made attaches to this device instead of the paced one; null restores the paced one.
  static void useManualDevice(std::shared_ptr<ManualDevice> device);

  ~AudioQueue();
  AudioQueue(const AudioQueue&) = delete;
  AudioQueue& operator=(const AudioQueue&) = delete;

  std::int32_t allocateBuffer(std::uint32_t bytes, AudioQueueBufferRef* out);
  // kAudioSessionNotActiveError while the process's audio session is not active.
  std::int32_t enqueueBuffer(AudioQueueBufferRef buffer, std::uint32_t packetDescriptions, const void* descriptions);
  std::int32_t setParameter(std::uint32_t parameter, float value);
  std::int32_t addPropertyListener(std::uint32_t property, AudioQueuePropertyListenerProc proc, void* userData);
  // kAudioQueueProperty_IsRunning: a 32-bit word.
  std::int32_t getProperty(std::uint32_t property, void* data, std::uint32_t* size);
  std::int32_t start(const void* startTime = nullptr);
  std::int32_t pause();
  // Returns once the device has taken every enqueued buffer (at most 3 s).
  std::int32_t flush();
  // Stops the device and drops what is enqueued; the callback is not called again.
  std::int32_t dispose(bool immediate);

  float volume() const { return volume_.load(); }
  bool isRunning() const { return running_.load(); }

  // The session-active flag the queue consults (the process's audio session sets it).
  static void setSessionActive(bool active);
  static bool sessionActive();

 private:
  friend class ManualDevice;
  AudioQueue() = default;
  void setRunning(bool running);
  // The oldest enqueued buffer, or null.
  AudioQueueBufferRef take();
  void giveBack(AudioQueueBufferRef buffer, bool wait);
  void pacedLoop();
  void play(const AudioQueueBuffer& buffer);

  AudioQueueOutputCallback callback_ = nullptr;
  void* userData_ = nullptr;
  ns::RunLoop* loop_ = nullptr;
  double rate_ = 16000;
  std::vector<std::unique_ptr<AudioQueueBuffer>> buffers_;
  std::vector<std::unique_ptr<std::uint8_t[]>> storage_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable drained_;
  std::deque<AudioQueueBufferRef> enqueued_;
  std::atomic<float> volume_{1.0f};
  std::atomic<bool> running_{false};
  std::atomic<bool> disposed_{false};
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  bool paused_ = false;
  std::vector<std::pair<AudioQueuePropertyListenerProc, void*>> listeners_;
  std::shared_ptr<ManualDevice> manual_;
  std::thread device_;
};

}  // namespace audio
