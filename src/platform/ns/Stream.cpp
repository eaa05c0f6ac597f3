/*
 * Implements the base stream's state and event delivery, and four concrete streams that read or
 * write memory and files, handed out by the factories at the end. Each operation changes status
 * and data under mutex_, releases it, and then signals, which posts the event to the scheduled
 * loop, where the delegate is called. A second lock guards the loop and delegate, so scheduling
 * never contends with a read or write in progress. Streams open once: open acts only on status
 * NotOpen, so a closed or failed stream stays that way. Set the delegate and loop before open, or
 * its events are dropped.
 */
#include "ns/Stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ns/HomeFiles.h"
#include "ns/RegularFile.h"
#include "ns/RunLoop.h"

namespace ns {

// ---------------------------------------------------------------------------------------------
// Stream

StreamStatus Stream::streamStatus() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

// Returns a copy taken under the lock, so the caller can keep it while another thread fails the
// stream. Until a failure it is a default-constructed error.
ns::Error Stream::streamError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void Stream::setDelegate(StreamDelegate* delegate) {
  std::lock_guard<std::mutex> lock(scheduleMutex_);
  delegate_ = delegate;
}

StreamDelegate* Stream::delegate() const {
  std::lock_guard<std::mutex> lock(scheduleMutex_);
  return delegate_;
}

void Stream::scheduleInRunLoop(RunLoop& loop) {
  std::lock_guard<std::mutex> lock(scheduleMutex_);
  loop_ = &loop;
}

// Also cancels events already posted but not yet delivered: their callback finds a loop_ that
// differs from the one it was posted to and returns.
void Stream::removeFromRunLoop() {
  std::lock_guard<std::mutex> lock(scheduleMutex_);
  loop_ = nullptr;
}

ns::Value Stream::propertyForKey(const std::string&) const { return {}; }

bool Stream::setProperty_forKey(const ns::Value&, const std::string&) { return false; }

RunLoop* Stream::scheduledRunLoop() const {
  std::lock_guard<std::mutex> lock(scheduleMutex_);
  return loop_;
}

// Hands the event over in two steps: a check now that there is someone to tell, and a second look
// at loop and delegate when the loop runs the callback. An event signalled while either is unset
// is lost, not kept for later.
void Stream::signal(StreamEvent event) {
  RunLoop* loop;
  {
    std::lock_guard<std::mutex> lock(scheduleMutex_);
    loop = loop_;
    if (!loop || !delegate_) return;
  }
  // A weak reference lets the stream die with events still queued. It is expired for a stream not
  // owned by a shared_ptr, which therefore reports nothing.
  std::weak_ptr<Stream> weak = weak_from_this();
  if (weak.expired()) return;
  loop->post([weak, loop, event] {
    // The strong reference keeps the stream alive until the delegate returns, even if the delegate
    // drops the last outside one.
    auto self = weak.lock();
    if (!self) return;
    StreamDelegate* d;
    {
      std::lock_guard<std::mutex> lock(self->scheduleMutex_);
      if (self->loop_ != loop) return;  // unscheduled since
      // Read at delivery, so a delegate replaced after the signal gets the event in place of the
      // old one, and a cleared one gets nothing.
      d = self->delegate_;
    }
    // Called with no lock held, because the delegate may call back into the stream, for example to
    // read, close, unschedule or clear itself.
    if (d) d->stream_handleEvent(*self, event);
  });
}

void Stream::setStatus(StreamStatus status) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = status;
}

// Status and error change together under the lock, before the event is posted, so a delegate
// handling it finds both in place. Callers must not hold mutex_, which is not recursive.
void Stream::fail(ns::Error error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = StreamStatus::Error;
    error_ = std::move(error);
  }
  signal(kStreamEventErrorOccurred);
}

namespace {

// Takes the errno value as an argument, so callers save it before other calls can change it.
// ENOENT for a.txt gives code ENOENT and the system's message followed by ": a.txt".
ns::Error posixError(int err, const std::string& path) {
  ns::Error e;
  e.code = err;
  e.domain = kPOSIXErrorDomain;
  e.localizedDescription = std::string(std::strerror(err)) + ": " + path;
  return e;
}

// AtEnd counts as readable, so that a read at the end returns 0 instead of -1 and a finished
// stream can still be rewound.
bool isReadable(StreamStatus s) {
  return s == StreamStatus::Open || s == StreamStatus::Reading || s == StreamStatus::AtEnd;
}

// ---------------------------------------------------------------------------------------------
// Input streams

class DataInputStream : public InputStream {
 public:
  explicit DataInputStream(ns::Data data) : data_(std::move(data)) {}

  void open() override {
    // Kept outside the locked block so that the signals go out after mutex_ is released.
    bool empty;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (status_ != StreamStatus::NotOpen) return;
      empty = data_.empty();
      status_ = empty ? StreamStatus::AtEnd : StreamStatus::Open;
    }
    signal(kStreamEventOpenCompleted);
    signal(empty ? kStreamEventEndEncountered : kStreamEventHasBytesAvailable);
  }

  void close() override { setStatus(StreamStatus::Closed); }

  // Copies the next bytes and moves pos_, which never passes data_.size(). With 10 bytes and
  // maxLength 4, reads return 4, 4 and 2; the first two signal more bytes and the third the end. A
  // fourth returns 0 and signals nothing, so the end is reported once per pass through the data.
  ssize_t read(std::uint8_t* buffer, std::size_t maxLength) override {
    std::size_t n;
    bool more;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!isReadable(status_)) return -1;
      n = std::min(maxLength, data_.size() - pos_);
      if (n) std::memcpy(buffer, data_.data() + pos_, n);
      pos_ += n;
      more = pos_ < data_.size();
      if (!more) status_ = StreamStatus::AtEnd;
    }
    if (n) signal(more ? kStreamEventHasBytesAvailable : kStreamEventEndEncountered);
    return static_cast<ssize_t>(n);
  }

  bool hasBytesAvailable() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return isReadable(status_) && pos_ < data_.size();
  }

  // Works after the end was reached, but not once closed. It posts no event, so the caller has to
  // start reading by itself.
  bool rewind() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isReadable(status_)) return false;
    pos_ = 0;
    status_ = data_.empty() ? StreamStatus::AtEnd : StreamStatus::Open;
    return true;
  }

 private:
  const ns::Data data_;
  std::size_t pos_ = 0;
};

class FileInputStream : public InputStream {
 public:
  explicit FileInputStream(std::string path) : path_(std::move(path)) {}
  ~FileInputStream() override {
    if (file_) std::fclose(file_);
  }

  void open() override {
    int err = 0;
    std::uint64_t size = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (status_ != StreamStatus::NotOpen) return;
      // Never waiting on a FIFO.
      file_ = openRegularFileStream(path_);
      // Zeroed so that, when fstat fails, the S_ISDIR test below is false and errno is used rather
      // than EISDIR.
      struct stat st {};
      if (!file_) {
        err = errno;
      } else if (::fstat(::fileno(file_), &st) != 0 || S_ISDIR(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        std::fclose(file_);
        file_ = nullptr;
      } else {
        // The size at opening decides where the stream reports its end, even if the file grows
        // later.
        size = size_ = static_cast<std::uint64_t>(st.st_size);
        status_ = size ? StreamStatus::Open : StreamStatus::AtEnd;
      }
    }
    if (err) {
      fail(posixError(err, path_));
      return;
    }
    signal(kStreamEventOpenCompleted);
    signal(size ? kStreamEventHasBytesAvailable : kStreamEventEndEncountered);
  }

  void close() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    status_ = StreamStatus::Closed;
  }

  ssize_t read(std::uint8_t* buffer, std::size_t maxLength) override {
    std::size_t n;
    bool ended = false, failed = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!isReadable(status_) || !file_) return -1;
      // The read happens under mutex_, so close and rewind on another thread cannot free or move
      // file_ in the middle of it.
      n = std::fread(buffer, 1, maxLength, file_);
      if (n < maxLength && std::ferror(file_)) {
        failed = true;
        status_ = StreamStatus::Error;
        // Set here rather than through fail, which would lock mutex_ again. Bytes that arrived
        // before the error are not reported: the call returns -1.
        error_ = posixError(errno ? errno : EIO, path_);
      } else {
        pos_ += n;
        // Reaching the recorded size ends the stream without a further read: 10 bytes asked of a
        // 10-byte file leave feof unset, yet pos_ is 10. feof covers a file that became shorter
        // after opening.
        ended = pos_ >= size_ || std::feof(file_);
        if (ended) status_ = StreamStatus::AtEnd;
      }
    }
    if (failed) {
      signal(kStreamEventErrorOccurred);
      return -1;
    }
    if (n) signal(ended ? kStreamEventEndEncountered : kStreamEventHasBytesAvailable);
    return static_cast<ssize_t>(n);
  }

  // Status alone is enough, as read sets AtEnd as soon as the last byte is taken.
  bool hasBytesAvailable() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_ == StreamStatus::Open || status_ == StreamStatus::Reading;
  }

  // The file opened, read again from its start: never another file that took its name since.
  bool rewind() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isReadable(status_) || !file_ || std::fseek(file_, 0, SEEK_SET) != 0) return false;
    // Drops the end and error flags, so that the feof and ferror tests in read speak only of the
    // new pass.
    std::clearerr(file_);
    pos_ = 0;
    status_ = size_ ? StreamStatus::Open : StreamStatus::AtEnd;
    return true;
  }

 private:
  const std::string path_;
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0, pos_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Output streams

class MemoryOutputStream : public OutputStream {
 public:
  void open() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (status_ != StreamStatus::NotOpen) return;
      status_ = StreamStatus::Open;
    }
    signal(kStreamEventOpenCompleted);
    signal(kStreamEventHasSpaceAvailable);
  }

  void close() override { setStatus(StreamStatus::Closed); }

  // Takes the whole buffer or, when not open, nothing. Each accepted write signals space again, so
  // a delegate that writes one chunk per event keeps being called.
  ssize_t write(const std::uint8_t* buffer, std::size_t length) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (status_ != StreamStatus::Open && status_ != StreamStatus::Writing) return -1;
      data_.insert(data_.end(), buffer, buffer + length);
    }
    signal(kStreamEventHasSpaceAvailable);
    return static_cast<ssize_t>(length);
  }

  bool hasSpaceAvailable() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_ == StreamStatus::Open || status_ == StreamStatus::Writing;
  }

  // Returns a copy, also after close, which changes only the status.
  ns::Data dataWrittenToMemory() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_;
  }

 private:
  ns::Data data_;
};

class FileOutputStream : public OutputStream {
 public:
  FileOutputStream(std::string path, bool append) : path_(std::move(path)), append_(append) {}
  ~FileOutputStream() override {
    if (file_) std::fclose(file_);
  }

  void open() override {
    int err = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (status_ != StreamStatus::NotOpen) return;
      // "ab" keeps what the file holds and adds at its end; "wb" empties it first.
      file_ = openFileForWriting(path_, append_ ? "ab" : "wb");
      if (file_)
        status_ = StreamStatus::Open;
      else
        err = errno;
    }
    if (err) {
      fail(posixError(err, path_));
      return;
    }
    signal(kStreamEventOpenCompleted);
    signal(kStreamEventHasSpaceAvailable);
  }

  void close() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    status_ = StreamStatus::Closed;
  }

  ssize_t write(const std::uint8_t* buffer, std::size_t length) override {
    bool failed = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if ((status_ != StreamStatus::Open && status_ != StreamStatus::Writing) || !file_) return -1;
      // Flushing on every write brings errors such as a full disk out in this call instead of at
      // close. After a failure part of the buffer may already be in the file, and the Error status
      // makes later writes return -1.
      if (std::fwrite(buffer, 1, length, file_) != length || std::fflush(file_) != 0) {
        failed = true;
        status_ = StreamStatus::Error;
        error_ = posixError(errno ? errno : EIO, path_);
      }
    }
    if (failed) {
      signal(kStreamEventErrorOccurred);
      return -1;
    }
    signal(kStreamEventHasSpaceAvailable);
    return static_cast<ssize_t>(length);
  }

  bool hasSpaceAvailable() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_ == StreamStatus::Open || status_ == StreamStatus::Writing;
  }

 private:
  const std::string path_;
  const bool append_;
  std::FILE* file_ = nullptr;
};

}  // namespace

bool InputStream::getBuffer_length(std::uint8_t**, std::size_t*) { return false; }

// The factories use make_shared because signal needs a shared owner to deliver events.
std::shared_ptr<InputStream> InputStream::inputStreamWithData(ns::Data data) {
  return std::make_shared<DataInputStream>(std::move(data));
}

// Does not touch the file; a missing or unreadable one shows only when open is called.
std::shared_ptr<InputStream> InputStream::inputStreamWithFileAtPath(const std::string& path) {
  return std::make_shared<FileInputStream>(path);
}

std::shared_ptr<OutputStream> OutputStream::outputStreamToMemory() { return std::make_shared<MemoryOutputStream>(); }

std::shared_ptr<OutputStream> OutputStream::outputStreamToFileAtPath(const std::string& path, bool append) {
  return std::make_shared<FileOutputStream>(path, append);
}

}  // namespace ns
