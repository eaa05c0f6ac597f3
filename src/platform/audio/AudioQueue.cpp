/*
 * Carries sample buffers from their owner to a device and back. Enqueued buffers wait in enqueued_
 * until the paced thread or a ManualDevice pump takes the front one, uses its samples and posts
 * the output callback to the queue's run loop. mutex_ guards the waiting buffers, the pause flag
 * and the listeners, while running, disposed and volume are atomics. Closures posted to the loop
 * share alive_, so one that runs after disposal does nothing. Where both mutexes are held, the
 * manual device's is locked before the queue's.
 */
#include "audio/AudioQueue.h"

#include <chrono>
#include <cstring>

#include "audio/AudioFileIO.h"
#include "audio/AudioSink.h"
#include "ns/RunLoop.h"

namespace audio {

namespace {

std::mutex gManualMutex;
// Shared with the queues made while it is set, so replacing it leaves their device as it was.
std::shared_ptr<ManualDevice> gManual;
// The phone's session is active for playback unless the application or an interruption says not.
std::atomic<bool> gSessionActive{true};

}  // namespace

// ---- manual device ----

bool ManualDevice::pump() {
  // Held throughout, so the queue cannot be disposed of (and its run loop end) halfway.
  std::lock_guard<std::mutex> lock(mutex_);
  AudioQueue* q = queue_;
  if (!q) return false;
  // Unlike pacedLoop, take looks at neither running_ nor paused_, so a pump works on a queue that
  // was never started.
  AudioQueueBufferRef b = q->take();
  if (!b) return false;
  const auto* s = static_cast<const std::int16_t*>(b->mAudioData);
  // Two bytes make a sample: 320 bytes add 160. They are copied before the buffer goes back, since
  // the owner may then refill it.
  played_.insert(played_.end(), s, s + b->mAudioDataByteSize / 2);
  // Posted without waiting: mutex_ is still held here, and a callback that disposes of the queue
  // needs that mutex.
  q->giveBack(b, false);
  return true;
}

std::size_t ManualDevice::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!queue_) return 0;
  // The device's mutex comes first, as in pump; the opposite order could deadlock with it.
  std::lock_guard<std::mutex> queueLock(queue_->mutex_);
  return queue_->enqueued_.size();
}

std::vector<std::int16_t> ManualDevice::played() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return played_;
}

// ---- the queue ----

void AudioQueue::useManualDevice(std::shared_ptr<ManualDevice> device) {
  std::lock_guard<std::mutex> lock(gManualMutex);
  gManual = std::move(device);
}

void AudioQueue::setSessionActive(bool active) { gSessionActive = active; }

bool AudioQueue::sessionActive() { return gSessionActive; }

std::int32_t AudioQueue::newOutput(const AudioStreamBasicDescription* format, AudioQueueOutputCallback callback,
                                   void* userData, ns::RunLoop* loop, std::uint32_t /*flags*/,
                                   std::unique_ptr<AudioQueue>* out) {
  if (!format || !out || !callback) return kAudioQueueErr_InvalidParameter;
  if (format->mFormatID != kAudioFormatLinearPCM || format->mChannelsPerFrame != 1 || format->mBitsPerChannel != 16 ||
      format->mSampleRate <= 0)
    return kAudioFormatUnsupportedDataFormatError;
  std::unique_ptr<AudioQueue> q(new AudioQueue());
  q->callback_ = callback;
  q->userData_ = userData;
  q->loop_ = loop ? loop : &ns::RunLoop::current();
  q->rate_ = format->mSampleRate;
  {
    std::lock_guard<std::mutex> lock(gManualMutex);
    q->manual_ = gManual;
  }
  if (q->manual_) {
    std::lock_guard<std::mutex> lock(q->manual_->mutex_);
    // A device serves one queue at a time, and a queue made later takes the pointer over.
    q->manual_->queue_ = q.get();
  } else {
    // Started last, because the thread reads the callback, loop and rate without a lock. It sleeps
    // until start, and dispose joins it before the queue's memory goes.
    q->device_ = std::thread([raw = q.get()] { raw->pacedLoop(); });
  }
  *out = std::move(q);
  return 0;
}

AudioQueue::~AudioQueue() { dispose(true); }

std::int32_t AudioQueue::allocateBuffer(std::uint32_t bytes, AudioQueueBufferRef* out) {
  if (!out || bytes == 0) return kAudioQueueErr_InvalidParameter;
  std::lock_guard<std::mutex> lock(mutex_);
  // Both lists hold pointers, so their growth moves no buffer: a handed-out reference stays good
  // until the queue is destroyed. The byte size starts at 0 and is the owner's to set.
  storage_.push_back(std::make_unique<std::uint8_t[]>(bytes));
  auto b = std::make_unique<AudioQueueBuffer>();
  b->mAudioDataBytesCapacity = bytes;
  b->mAudioData = storage_.back().get();
  buffers_.push_back(std::move(b));
  *out = buffers_.back().get();
  return 0;
}

std::int32_t AudioQueue::enqueueBuffer(AudioQueueBufferRef buffer, std::uint32_t, const void*) {
  if (disposed_) return kAudioQueueErr_DisposalPending;
  if (!buffer || buffer->mAudioDataByteSize > buffer->mAudioDataBytesCapacity) return kAudioQueueErr_InvalidBuffer;
  // The session is consulted only here; buffers already enqueued still play after it goes
  // inactive.
  if (!gSessionActive) return kAudioSessionNotActiveError;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    enqueued_.push_back(buffer);
  }
  wake_.notify_all();
  return 0;
}

std::int32_t AudioQueue::setParameter(std::uint32_t parameter, float value) {
  if (parameter != kAudioQueueParam_Volume) return kAudioQueueErr_InvalidParameter;
  // Clamped to 0 to 1, so 1.5 becomes 1. The device reads it once per buffer, so a change is heard
  // from the next one.
  volume_ = value < 0 ? 0.0f : (value > 1 ? 1.0f : value);
  return 0;
}

std::int32_t AudioQueue::addPropertyListener(std::uint32_t property, AudioQueuePropertyListenerProc proc,
                                             void* userData) {
  if (property != kAudioQueueProperty_IsRunning || !proc) return kAudioQueueErr_InvalidProperty;
  std::lock_guard<std::mutex> lock(mutex_);
  listeners_.emplace_back(proc, userData);
  return 0;
}

std::int32_t AudioQueue::getProperty(std::uint32_t property, void* data, std::uint32_t* size) {
  if (property != kAudioQueueProperty_IsRunning || !data || !size || *size < 4) return kAudioQueueErr_InvalidProperty;
  const std::uint32_t running = running_ ? 1 : 0;
  std::memcpy(data, &running, 4);
  *size = 4;
  return 0;
}

void AudioQueue::setRunning(bool running) {
  // exchange yields the old value, so only a real change is announced: a second start posts
  // nothing.
  if (running_.exchange(running) == running) return;
  std::vector<std::pair<AudioQueuePropertyListenerProc, void*>> listeners;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied so that posting happens without mutex_ held.
    listeners = listeners_;
  }
  // Listeners hear the change on the queue's run loop, as its callbacks do.
  for (const auto& [proc, user] : listeners)
    loop_->post([this, alive = alive_, proc = proc, user = user] {
      // Tested when the closure runs, not when it is posted, as the queue may be disposed of in
      // between.
      if (*alive) proc(user, this, kAudioQueueProperty_IsRunning);
    });
}

std::int32_t AudioQueue::start(const void*) {
  if (disposed_) return kAudioQueueErr_DisposalPending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = false;
  }
  // Called after the lock above is released, because setRunning takes mutex_ itself and the mutex
  // is not recursive.
  setRunning(true);
  wake_.notify_all();
  return 0;
}

std::int32_t AudioQueue::pause() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Holds back only the next take; a buffer already taken plays on. running_ stays true and no
    // listener is told.
    paused_ = true;
  }
  wake_.notify_all();
  return 0;
}

std::int32_t AudioQueue::flush() {
  if (disposed_) return kAudioQueueErr_DisposalPending;
  // What is enqueued is played out before the call returns (bounded, for a device nobody drives).
  std::unique_lock<std::mutex> lock(mutex_);
  // Empty means the last buffer was taken, though its playing time may still be running. A timeout
  // also returns 0.
  drained_.wait_for(lock, std::chrono::seconds(3), [this] { return enqueued_.empty() || disposed_; });
  return 0;
}

std::int32_t AudioQueue::dispose(bool) {
  if (manual_) {
    // Waits for a pump in progress to end; later pumps find no queue. The pointer is cleared only
    // if no newer queue has taken it over.
    std::lock_guard<std::mutex> lock(manual_->mutex_);
    if (manual_->queue_ == this) manual_->queue_ = nullptr;
  }
  // Makes a repeated call harmless, such as the destructor's after an explicit dispose.
  if (disposed_.exchange(true)) return 0;
  *alive_ = false;
  {
    // Locking after disposed_ is set also means a waiter that has just tested its condition is
    // asleep before the notifications below, so it cannot miss them.
    std::lock_guard<std::mutex> lock(mutex_);
    enqueued_.clear();
  }
  wake_.notify_all();
  drained_.notify_all();
  if (device_.joinable()) device_.join();
  running_ = false;
  return 0;
}

AudioQueueBufferRef AudioQueue::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (enqueued_.empty() || disposed_) return nullptr;
  AudioQueueBufferRef b = enqueued_.front();
  enqueued_.pop_front();
  if (enqueued_.empty()) drained_.notify_all();
  return b;
}

void AudioQueue::giveBack(AudioQueueBufferRef buffer, bool wait) {
  // The callback always runs on the queue's loop, and never after the queue is disposed of.
  auto call = [this, alive = alive_, buffer] {
    // The closure owns a share of the flag, so it can test it even when the queue itself is gone.
    if (*alive) callback_(userData_, this, buffer);
  };
  if (wait) {
    loop_->postAndWait(call);
  } else {
    loop_->post(call);
  }
}

void AudioQueue::play(const AudioQueueBuffer& buffer) {
  PcmAudio audio;
  audio.format.mSampleRate = rate_;
  audio.format.mFormatID = kAudioFormatLinearPCM;
  audio.format.mChannelsPerFrame = 1;
  audio.format.mBitsPerChannel = 16;
  audio.format.mBytesPerFrame = 2;
  audio.format.mBytesPerPacket = 2;
  audio.format.mFramesPerPacket = 1;
  const auto* p = static_cast<const std::uint8_t*>(buffer.mAudioData);
  audio.bytes.assign(p, p + buffer.mAudioDataByteSize);
  // Read now, so a later volume change does not touch samples already posted.
  const float volume = volume_;
  // Sinks belong to the main thread.
  ns::RunLoop::main().post([audio = std::move(audio), volume] { AudioSink::current()->play(audio, volume); });
}

void AudioQueue::pacedLoop() {
  using Clock = std::chrono::steady_clock;
  auto due = Clock::now();
  for (;;) {
    AudioQueueBufferRef b = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Disposal is tested on its own, so the thread also ends when stopped, paused or out of
      // buffers.
      wake_.wait(lock, [this] { return disposed_ || (running_ && !paused_ && !enqueued_.empty()); });
      if (disposed_) return;
      b = enqueued_.front();
      enqueued_.pop_front();
      if (enqueued_.empty()) drained_.notify_all();
    }
    play(*b);
    // A buffer plays for its length at the sample rate before the next is taken. The samples are
    // copied: the owner may refill the buffer at once (the device never waits on the owner's loop,
    // which may be the one disposing of the queue).
    due = std::max(due, Clock::now()) +
          std::chrono::microseconds(static_cast<std::int64_t>(b->mAudioDataByteSize / 2 * 1e6 / rate_));
    // The length must be read before this, as the owner may change the buffer once it is back.
    giveBack(b, false);
    std::unique_lock<std::mutex> lock(mutex_);
    // For 3200 bytes at 16000 Hz, due lies 1600 / 16000 s = 100 ms ahead. After an idle spell it
    // counts from now, not from the old due time. Only disposal cuts the wait short; an enqueue or
    // pause that wakes it does not.
    wake_.wait_until(lock, due, [this] { return disposed_.load(); });
    if (disposed_) return;
  }
}

}  // namespace audio
