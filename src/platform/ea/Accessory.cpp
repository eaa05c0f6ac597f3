/*
 * Presents a descriptor as a plugged-in accessory and, through a session, as a pair of
 * event-driven streams. attachAccessory wraps the descriptor and lists it;
 * initWithAccessory_forProtocol claims the accessory's one session and gives both streams the same
 * AccessoryPipe. A stream's open starts a watch on its run loop, onReady turns a poll result into
 * an event and disarms the watch, and the next read or write arms it again. Stream status and
 * watch are guarded by the stream's mutex, which is released before an event or error is reported.
 */
#include "ea/Accessory.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ns/Log.h"
#include "ns/NotificationCenter.h"
#include "ns/RunLoop.h"

#ifndef KELVO_ACCESSORY_NAME
#define KELVO_ACCESSORY_NAME "Anlink"
#endif
#ifndef KELVO_ACCESSORY_PROTOCOL
#define KELVO_ACCESSORY_PROTOCOL "com.kelvo.anlink"
#endif

namespace ea {

const char* dongleAccessoryName() { return KELVO_ACCESSORY_NAME; }
const char* dongleProtocolString() { return KELVO_ACCESSORY_PROTOCOL; }

// The descriptor, shared by the accessory and its sessions' streams so that it
// is never closed (and its number reused) under a stream that still reads it.
struct AccessoryPipe {
  explicit AccessoryPipe(int f) : fd(f) {}
  ~AccessoryPipe() {
    if (fd >= 0) ::close(fd);
  }
  AccessoryPipe(const AccessoryPipe&) = delete;
  AccessoryPipe& operator=(const AccessoryPipe&) = delete;
  const int fd;
};

namespace {

ns::Error posixError(int err) {
  ns::Error e;
  e.code = err;
  e.domain = ns::kPOSIXErrorDomain;
  e.localizedDescription = std::strerror(err);
  return e;
}

bool isOpenStatus(ns::StreamStatus s) {
  return s == ns::StreamStatus::Open || s == ns::StreamStatus::Reading || s == ns::StreamStatus::Writing;
}

// Both session streams watch the pipe on their loop with a source that is armed
// only while an event is owed: has-bytes once until the next read, has-space
// once after opening and after each write. A level-triggered source left armed
// would report the same bytes on every pass.
template <class Base, short kEvents>
class PipeStream : public Base {
 public:
  explicit PipeStream(std::shared_ptr<AccessoryPipe> pipe) : pipe_(std::move(pipe)) {}
  ~PipeStream() override { removeSource(); }

  void open() override {
    ns::RunLoop* loop = this->scheduledRunLoop();
    {
      std::lock_guard<std::mutex> lock(this->mutex_);
      // Opens once: a second call, or one after close, changes nothing and gives no event.
      if (this->status_ != ns::StreamStatus::NotOpen) return;
      this->status_ = ns::StreamStatus::Open;
      if (loop) {
        // Held weakly, as a strong reference in the source would keep the stream from its
        // destructor, which removes that source. The stream must be owned by a shared_ptr, or the
        // lock fails and its events are dropped.
        std::weak_ptr<ns::Stream> weak = this->weak_from_this();
        loop_ = loop;
        source_ = loop->addFdSource(pipe_->fd, kEvents, [weak](int, short revents) {
          if (auto self = weak.lock()) static_cast<PipeStream*>(self.get())->onReady(revents);
        });
      }
    }
    // Signalled after the lock is released: mutex_ is not recursive, and a handler run from here
    // may call read or write, which take it.
    this->signal(ns::kStreamEventOpenCompleted);
  }

  void close() override {
    {
      std::lock_guard<std::mutex> lock(this->mutex_);
      this->status_ = ns::StreamStatus::Closed;
    }
    removeSource();
  }

 protected:
  virtual void onReady(short revents) = 0;
  // Called with mutex_ held: the next event is owed (armed) or has been given (disarmed).
  void setArmedLocked(bool armed) {
    if (loop_) loop_->setFdSourceEvents(source_, armed ? kEvents : 0);
  }
  // The pending event, when the source is still watched; false once removed.
  bool disarmForEvent() {
    std::lock_guard<std::mutex> lock(this->mutex_);
    if (!loop_) return false;
    setArmedLocked(false);
    return true;
  }
  // Clearing loop_ lets this be called again and turns later arming into no work; the descriptor
  // stays open for the other stream.
  void removeSource() {
    std::lock_guard<std::mutex> lock(this->mutex_);
    if (loop_) loop_->removeFdSource(source_);
    loop_ = nullptr;
  }

  std::shared_ptr<AccessoryPipe> pipe_;

 private:
  ns::RunLoop* loop_ = nullptr;  // guarded by mutex_
  ns::RunLoop::FdSourceId source_ = 0;
};

class SessionInputStream : public PipeStream<ns::InputStream, POLLIN> {
 public:
  using PipeStream::PipeStream;

  // Gives the count read, 0 when nothing has arrived yet or the end is reached, and -1 when the
  // stream is not open or the read fails.
  ssize_t read(std::uint8_t* buffer, std::size_t maxLength) override {
    ssize_t n;
    int err = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Bytes that arrived before the other side hung up can still be read at the end.
      const bool atEnd = status_ == ns::StreamStatus::AtEnd;
      if (!isOpenStatus(status_) && !atEnd) return -1;
      n = ::read(pipe_->fd, buffer, maxLength);
      if (n < 0) err = errno;
      if (n > 0 || (n < 0 && (err == EAGAIN || err == EWOULDBLOCK || err == EINTR))) {
        setArmedLocked(true);
        return n > 0 ? n : 0;
      }
      if (atEnd) return n == 0 ? 0 : -1;
      // Set under the same lock as the read, so that read and onReady cannot both report the end.
      if (n == 0) status_ = ns::StreamStatus::AtEnd;
    }
    removeSource();
    if (n == 0) {
      signal(ns::kStreamEventEndEncountered);
      return 0;
    }
    fail(posixError(err));
    return -1;
  }

  bool hasBytesAvailable() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isOpenStatus(status_) && status_ != ns::StreamStatus::AtEnd) return false;
    int pending = 0;
    return ::ioctl(pipe_->fd, FIONREAD, &pending) == 0 && pending > 0;
  }

 private:
  void onReady(short revents) override {
    // Bytes go before the hang-up: when both bits are set, the reader is told of the bytes, and
    // the end follows once read gets 0 or POLLHUP comes alone.
    if (revents & POLLIN) {
      if (disarmForEvent()) signal(ns::kStreamEventHasBytesAvailable);
    } else if (revents & POLLHUP) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!isOpenStatus(status_)) return;
        status_ = ns::StreamStatus::AtEnd;
      }
      removeSource();
      signal(ns::kStreamEventEndEncountered);
    } else if (revents & (POLLERR | POLLNVAL)) {
      removeSource();
      fail(posixError(EIO));
    }
  }
};

class SessionOutputStream : public PipeStream<ns::OutputStream, POLLOUT> {
 public:
  using PipeStream::PipeStream;

  ssize_t write(const std::uint8_t* buffer, std::size_t length) override {
    int err = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!isOpenStatus(status_)) return -1;
      // On a socket whose other side is gone, MSG_NOSIGNAL gives EPIPE where a plain write would
      // raise SIGPIPE. A tty is no socket, so send refuses it and write takes over.
      ssize_t n = ::send(pipe_->fd, buffer, length, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == ENOTSOCK) n = ::write(pipe_->fd, buffer, length);
      if (n < 0) err = errno;
      // A short write counts as success: if 60 of 100 bytes were taken, 60 is returned and the
      // caller keeps the other 40 for the next has-space event. 0 means no room yet.
      if (n >= 0 || err == EAGAIN || err == EWOULDBLOCK || err == EINTR) {
        setArmedLocked(true);
        return n > 0 ? n : 0;
      }
    }
    removeSource();
    fail(posixError(err));
    return -1;
  }

  bool hasSpaceAvailable() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isOpenStatus(status_)) return false;
    pollfd p{pipe_->fd, POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP));
  }

 private:
  void onReady(short revents) override {
    // Checked before POLLOUT, the reverse of the input side: after a hang-up, space is of no use
    // to a writer.
    if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
      removeSource();
      fail(posixError(EPIPE));
    } else if (revents & POLLOUT) {
      if (disarmForEvent()) signal(ns::kStreamEventHasSpaceAvailable);
    }
  }
};

void postAccessoryNotification(const char* name, const std::shared_ptr<Accessory>& accessory) {
  ns::Dict info;
  info[EAAccessoryKey] = ns::Value(std::shared_ptr<ns::Object>(accessory));
  ns::NotificationCenter::defaultCenter().post(name, ns::Value(), ns::Value(std::move(info)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Accessory

Accessory::Accessory(std::string name, std::vector<std::string> protocolStrings, int fd)
    : name_(std::move(name)), protocolStrings_(std::move(protocolStrings)), pipe_(std::make_shared<AccessoryPipe>(fd)) {
  // Reads and writes run with the stream's mutex held, so a blocking one would also hold up close
  // and onReady.
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

Accessory::~Accessory() = default;

AccessoryDelegate* Accessory::delegate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return delegate_;
}

void Accessory::setDelegate(AccessoryDelegate* delegate) {
  std::lock_guard<std::mutex> lock(mutex_);
  delegate_ = delegate;
}

// ---------------------------------------------------------------------------------------------
// AccessoryManager

AccessoryManager& AccessoryManager::sharedAccessoryManager() {
  static AccessoryManager* manager = new AccessoryManager();  // never destroyed: threads may still post
  return *manager;
}

std::vector<std::shared_ptr<Accessory>> AccessoryManager::connectedAccessories() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accessories_;
}

void AccessoryManager::registerForLocalNotifications() {
  std::lock_guard<std::mutex> lock(mutex_);
  registered_ = true;
}

void AccessoryManager::unregisterForLocalNotifications() {
  std::lock_guard<std::mutex> lock(mutex_);
  registered_ = false;
}

std::shared_ptr<Accessory> AccessoryManager::attachAccessory(std::string name, std::vector<std::string> protocolStrings,
                                                             int fd) {
  auto accessory = std::make_shared<Accessory>(std::move(name), std::move(protocolStrings), fd);
  bool registered;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbered before it enters the list, so that whoever finds it there reads its final number.
    accessory->connectionID_ = nextConnectionID_++;
    accessories_.push_back(accessory);
    registered = registered_;
  }
  // Only those registered when it was plugged in hear of it; later ones find it connected.
  if (registered) {
    ns::RunLoop::main().post([accessory] {
      if (accessory->isConnected()) postAccessoryNotification(EAAccessoryDidConnectNotification, accessory);
    });
  }
  return accessory;
}

std::shared_ptr<Accessory> AccessoryManager::attachTty(const std::string& path) {
  // O_NOCTTY keeps the tty from becoming the process's controlling terminal, and O_NONBLOCK keeps
  // open from waiting for a carrier.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    ns::Log("AccessoryManager attachTty: %s: %s", path, std::strerror(errno));
    return nullptr;
  }
  termios tio{};
  // Raw mode stops the terminal from echoing or translating bytes. A path that is no terminal
  // fails here and is attached unchanged.
  if (::tcgetattr(fd, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
  }
  return attachAccessory(dongleAccessoryName(), {dongleProtocolString()}, fd);
}

void AccessoryManager::detachAccessory(const std::shared_ptr<Accessory>& accessory) {
  if (!accessory) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    accessories_.erase(std::remove(accessories_.begin(), accessories_.end(), accessory), accessories_.end());
  }
  // The exchange lets just the first of several detach calls announce the disconnect.
  if (!accessory->connected_.exchange(false)) return;
  bool registered;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    registered = registered_;
  }
  // The block holds the accessory until the announcement is made. The delegate is looked up only
  // then, so one cleared in the meantime is not called; it hears of the disconnect even when
  // nobody registered for notifications.
  ns::RunLoop::main().post([accessory, registered] {
    if (AccessoryDelegate* d = accessory->delegate()) d->accessoryDidDisconnect(accessory.get());
    if (registered) postAccessoryNotification(EAAccessoryDidDisconnectNotification, accessory);
  });
}

// Forgotten accessories are not disconnected or announced, and connection numbers run on.
void AccessoryManager::resetForTesting() {
  AccessoryManager& m = sharedAccessoryManager();
  std::lock_guard<std::mutex> lock(m.mutex_);
  m.accessories_.clear();
  m.registered_ = false;
}

// ---------------------------------------------------------------------------------------------
// Session

std::shared_ptr<Session> Session::initWithAccessory_forProtocol(const std::shared_ptr<Accessory>& accessory,
                                                                const std::string& protocolString) {
  if (!accessory || !accessory->isConnected()) return nullptr;
  const auto& protocols = accessory->protocolStrings();
  if (std::find(protocols.begin(), protocols.end(), protocolString) == protocols.end()) return nullptr;
  // Claimed last, so that a refused protocol does not leave the accessory taken; of two threads
  // asking at once, one gets the session.
  if (accessory->sessionOpen_.exchange(true)) return nullptr;
  std::shared_ptr<Session> session(new Session());
  session->accessory_ = accessory;
  session->protocolString_ = protocolString;
  session->inputStream_ = std::make_shared<SessionInputStream>(accessory->pipe_);
  session->outputStream_ = std::make_shared<SessionOutputStream>(accessory->pipe_);
  return session;
}

Session::~Session() {
  // Both streams close before the claim is given up, so that a new session does not share the pipe
  // with open streams of this one. Streams a caller still holds then refuse reads and writes.
  if (inputStream_) inputStream_->close();
  if (outputStream_) outputStream_->close();
  if (accessory_) accessory_->sessionOpen_ = false;
}

}  // namespace ea
