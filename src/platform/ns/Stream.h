#pragma once
// Byte streams: ns::InputStream and ns::OutputStream, with concrete streams over
// memory and files. Subclasses (the accessory session's streams, the HTTP
// client's progress-reporting wrapper) override the virtual calls.
//
// A stream may be scheduled on a run loop with a delegate; it then reports
// events there (opened, has bytes, has space, error, end), as the platform's
// streams do. Events are posted, never delivered inside the call that caused
// them, and are dropped once the stream is gone (streams made by the factories
// are shared; a stream that is not owned by a shared_ptr reports no events).
// read and hasBytesAvailable may be called from another thread than the loop's.

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "ns/Error.h"
#include "ns/Value.h"

namespace ns {

class RunLoop;
class Stream;

enum class StreamStatus { NotOpen, Opening, Open, Reading, Writing, AtEnd, Closed, Error };

enum StreamEvent : unsigned {
  kStreamEventNone = 0,
  kStreamEventOpenCompleted = 1 << 0,
  kStreamEventHasBytesAvailable = 1 << 1,
  kStreamEventHasSpaceAvailable = 1 << 2,
  kStreamEventErrorOccurred = 1 << 3,
  kStreamEventEndEncountered = 1 << 4,
};

struct StreamDelegate {
  virtual ~StreamDelegate() = default;
  virtual void stream_handleEvent(Stream& stream, StreamEvent event) = 0;
};

class Stream : public std::enable_shared_from_this<Stream> {
 public:
  virtual ~Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  virtual void open() = 0;
  virtual void close() = 0;
  virtual StreamStatus streamStatus() const;
  // The error once streamStatus() is Error.
  virtual ns::Error streamError() const;

  // Not retained: clear it (setDelegate(nullptr)) before the delegate goes.
  virtual void setDelegate(StreamDelegate* delegate);
  virtual StreamDelegate* delegate() const;
  virtual void scheduleInRunLoop(RunLoop& loop);
  virtual void removeFromRunLoop();
  // Stream properties by key. The streams here keep none: a null value, and
  // false for a property they do not take.
  virtual ns::Value propertyForKey(const std::string& key) const;
  virtual bool setProperty_forKey(const ns::Value& property, const std::string& key);

 protected:
  Stream() = default;
  // Posts the event to the delegate on the scheduled loop (nothing when unscheduled).
  // Call it without holding mutex_.
  void signal(StreamEvent event);
  void setStatus(StreamStatus status);
  void fail(ns::Error error);  // status Error, then the error event
  // The loop the stream is scheduled on (nullptr when none); for streams that
  // watch a descriptor there.
  RunLoop* scheduledRunLoop() const;

  mutable std::mutex mutex_;  // guards the fields below, for the subclasses too
  StreamStatus status_ = StreamStatus::NotOpen;
  ns::Error error_;

 private:
  mutable std::mutex scheduleMutex_;
  StreamDelegate* delegate_ = nullptr;
  RunLoop* loop_ = nullptr;
};

class InputStream : public Stream {
 public:
  static std::shared_ptr<InputStream> inputStreamWithData(ns::Data data);
  // Opening fails (status Error, a POSIX-domain error) when the file cannot be read.
  static std::shared_ptr<InputStream> inputStreamWithFileAtPath(const std::string& path);

  // Bytes read (at most maxLength); 0 at the end; -1 on error or when not open.
  virtual ssize_t read(std::uint8_t* buffer, std::size_t maxLength) = 0;
  virtual bool hasBytesAvailable() const = 0;
  // Direct access to the stream's buffered bytes; false (the pointers left
  // alone) for a stream that has no such buffer, as none here has.
  virtual bool getBuffer_length(std::uint8_t** buffer, std::size_t* length);
  // Back to the first byte of what was opened, so that a request can send its body again (a redirect that
  // keeps the request whole); the same bytes follow. False for a stream that cannot, or is not open.
  virtual bool rewind() { return false; }
};

class OutputStream : public Stream {
 public:
  static std::shared_ptr<OutputStream> outputStreamToMemory();
  static std::shared_ptr<OutputStream> outputStreamToFileAtPath(const std::string& path, bool append);

  // Bytes written; -1 on error or when not open.
  virtual ssize_t write(const std::uint8_t* buffer, std::size_t length) = 0;
  virtual bool hasSpaceAvailable() const = 0;
  // What a memory stream has been given (NSStreamDataWrittenToMemoryStreamKey); empty otherwise.
  virtual ns::Data dataWrittenToMemory() const { return {}; }
};

}  // namespace ns
