/*
 * Plays an ANT dongle and its radio at one end of a local socket pair, the host holding the other.
 * Bytes from the host gather in inbox_; pump cuts them into frames, whose handlers update
 * channels_ and queue replies through outbox_. Time on the air passes only in tick, one message
 * period per call, where open channels find, hear or lose a sensor or the ANT-FS client. Methods
 * ending in Locked need mutex_ held by the caller, which lets the pump thread and the test work
 * side by side.
 */
#include "FakeDongle.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kelvo::test {

namespace {

// Channel periods count in 1/32768 s: 8070 counts are about 0.246 s, so a sensor sends roughly
// four pages a second.
constexpr double kPeriodUnit = 32768.0;
// Packets of a client burst sent in one message period.
constexpr std::size_t kBurstPacketsPerTick = 16;

// Low and high byte of a 16-bit value, sent low first: 1234 (0x04D2) goes out as D2 04. Higher
// bits are dropped, which makes the counters and times wrap.
std::uint8_t lo(unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t hi(unsigned v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }

// A small /proc file into `buffer`; its length, or 0.
std::size_t readProcFile(const char* path, char* buffer, std::size_t size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  // One byte is kept back for the terminator, so the text can go to the string functions. A failed
  // read leaves an empty string.
  const ssize_t n = ::read(fd, buffer, size - 1);
  ::close(fd);
  buffer[n > 0 ? n : 0] = 0;
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

struct ThreadLook {
  long tid;
  unsigned long long runs;  // times it was given a processor
};

// The other threads and how often each has run; false when one is not asleep (with `states`) or
// the list cannot be read.
bool lookAtThreads(std::vector<ThreadLook>& threads, bool states) {
  threads.clear();
  DIR* dir = ::opendir("/proc/self/task");
  if (!dir) return false;
  const long self = ::syscall(SYS_gettid);
  bool asleep = true;
  char path[64];
  char text[512];
  while (const dirent* e = ::readdir(dir)) {
    const long tid = std::strtol(e->d_name, nullptr, 10);
    // "." and ".." parse as 0 and drop out here. The calling thread is skipped because it is
    // necessarily running.
    if (tid <= 0 || tid == self) continue;
    if (states) {
      std::snprintf(path, sizeof path, "/proc/self/task/%ld/stat", tid);
      // "tid (name) S ...": the name may hold anything, so the state follows the last ')'.
      const char* p = readProcFile(path, text, sizeof text) ? std::strrchr(text, ')') : nullptr;
      // A stat file that cannot be read, say of a thread that has just ended, yields '?' and
      // counts as awake.
      const char state = p && p[1] == ' ' ? p[2] : '?';
      if (state != 'S' && state != 'Z' && state != 'X') {
        asleep = false;
        break;
      }
    }
    ThreadLook t{tid, 0};
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/schedstat", tid);
    if (readProcFile(path, text, sizeof text)) {
      unsigned long long onCpu = 0, waiting = 0;
      // The third number of schedstat counts the time slices the thread has had. Without it the
      // count stays 0 in both looks, and only the state speaks.
      if (std::sscanf(text, "%llu %llu %llu", &onCpu, &waiting, &t.runs) != 3) t.runs = 0;
    }
    threads.push_back(t);
  }
  ::closedir(dir);
  // Sorted by thread ID so that the caller can compare two looks index by index.
  std::sort(threads.begin(), threads.end(), [](const ThreadLook& a, const ThreadLook& b) { return a.tid < b.tid; });
  return asleep;
}

}  // namespace

bool otherThreadsAsleep() {
  // A thread that ran and slept again between the looks has run once more in the second. One
  // woken meanwhile but not yet run was woken by one that ran, or by a timeout running out.
  std::vector<ThreadLook> first, second;
  // Without a readable /proc nothing can be observed, and the answer is true so that a caller
  // waiting for quiet does not wait forever.
  if (::access("/proc/self/task", R_OK) != 0) return true;
  // Only the first look demands sleeping states; the second supplies run counts to compare. A
  // different number of threads means one started or ended in between.
  if (!lookAtThreads(first, true) || !lookAtThreads(second, false) || second.size() != first.size()) return false;
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (second[i].tid != first[i].tid || second[i].runs != first[i].runs) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Sensor models

std::array<std::uint8_t, 8> HeartRateModel::nextPage() {
  time_ += 8070 / kPeriodUnit;
  const double interval = 60.0 / bpm_;
  // Catches up on the beats that fell into this period. At 60 bpm a beat comes about every fourth
  // page, and pages between beats repeat the same times and count; above about 243 bpm one period
  // can hold two.
  while (time_ - lastBeat_ >= interval) {
    prevBeat_ = lastBeat_;
    lastBeat_ += interval;
    ++beats_;
  }
  // The top bit of the page number flips after every four messages: 0 to 3 send 0x04, 4 to 7 send
  // 0x84.
  const std::uint8_t toggle = ((messages_++ / 4) & 1) ? 0x80 : 0x00;
  // Beat times go out in 1/1024 s, low 16 bits only, so they wrap every 64 s. A beat at 1.5 s is
  // 1536, sent as 00 06.
  const auto prev = static_cast<unsigned>(prevBeat_ * 1024.0);
  const auto beat = static_cast<unsigned>(lastBeat_ * 1024.0);
  return {static_cast<std::uint8_t>(4 | toggle), 0xFF, lo(prev), hi(prev), lo(beat), hi(beat), beats_,
          static_cast<std::uint8_t>(bpm_)};
}

std::array<std::uint8_t, 8> SpeedCadenceModel::nextPage() {
  time_ += 8086 / kPeriodUnit;
  const double wheelInterval = 60.0 / wheelRPM_;
  // Count and time move together and only when a revolution completes, so pages in between repeat
  // the last event. At 90 rpm the interval is 0.667 s, and the first event carries time 682.
  while (time_ - wheelNext_ >= wheelInterval) {
    wheelNext_ += wheelInterval;
    ++wheelRevs_;
    wheelTime_ = static_cast<std::uint16_t>(static_cast<unsigned>(wheelNext_ * 1024.0));
  }
  const double crankInterval = 60.0 / crankRPM_;
  while (time_ - crankNext_ >= crankInterval) {
    crankNext_ += crankInterval;
    ++crankRevs_;
    crankTime_ = static_cast<std::uint16_t>(static_cast<unsigned>(crankNext_ * 1024.0));
  }
  return {lo(crankTime_), hi(crankTime_), lo(crankRevs_), hi(crankRevs_),
          lo(wheelTime_), hi(wheelTime_), lo(wheelRevs_), hi(wheelRevs_)};
}

std::array<std::uint8_t, 8> PowerModel::nextPage() {
  // The calibration answer takes the place of one power page. Event count and accumulated power
  // stand still for it, so the host's differences across it remain right.
  if (calibrationPending_) {
    calibrationPending_ = false;
    return {0x01, 0xAC, 0x00, 0xFF, 0xFF, 0xFF, lo(1234), hi(1234)};
  }
  ++events_;
  // Wraps at 65536: 65500 plus 200 W gives 164. A receiver gets the mean power from the 16-bit
  // difference divided by the difference in events.
  accumPower_ = static_cast<std::uint16_t>(accumPower_ + watts_);
  return {16,         events_,   0xFF, static_cast<std::uint8_t>(cadence_), lo(accumPower_), hi(accumPower_),
          lo(watts_), hi(watts_)};
}

void PowerModel::received(const std::array<std::uint8_t, 8>& page) {
  SensorModel::received(page);
  if (page[0] == 0x01 && page[1] == 0xAA) calibrationPending_ = true;
}

// ---------------------------------------------------------------------------------------------
// FakeDongle

FakeDongle::FakeDongle() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
    fd_ = fds[1];
    hostFd_ = fds[0];
    // Writing never blocks: a host that stops reading must fail its test, not hang it
    // with the dongle's lock held.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
}

FakeDongle::~FakeDongle() {
  // The thread must be joined before mutex_ is taken below, because pump needs that mutex to
  // finish, and before the descriptors it uses are closed.
  stop();
  if (accessory_) ea::AccessoryManager::sharedAccessoryManager().detachAccessory(accessory_);
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ >= 0) ::close(fd_);
  if (hostFd_ >= 0) ::close(hostFd_);
}

void FakeDongle::attach() {
  int hostFd;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The host's end changes owner here. With hostFd_ at -1 the destructor will not close it, and
    // a second attach returns without effect.
    hostFd = hostFd_;
    hostFd_ = -1;
  }
  if (hostFd < 0) return;
  accessory_ = ea::AccessoryManager::sharedAccessoryManager().attachAccessory(ea::dongleAccessoryName(),
                                                                              {ea::dongleProtocolString()}, hostFd);
}

void FakeDongle::detach() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return;
    // The frame announces 10 bytes after its length but only 3 follow, leaving the host's parser
    // in mid-frame when the connection ends.
    if (faults_.cutFrameOnDetach) writeLocked({0xEE, 0x00, 0x0A, 0x11, 0x09, 0x4E});
    outbox_.clear();
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // From here on pump, writeLocked and flushLocked do nothing, and the thread only idles until
    // stop.
    fd_ = -1;
  }
  if (accessory_) ea::AccessoryManager::sharedAccessoryManager().detachAccessory(accessory_);
}

void FakeDongle::start() {
  if (running_.exchange(true)) return;
  thread_ = std::thread([this] {
    while (running_) {
      int fd;
      short events = POLLIN;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        fd = fd_;
        // POLLOUT is asked for only while bytes wait; a socket with room is always writable, and
        // poll would return at once and spin.
        if (!outbox_.empty()) events |= POLLOUT;
      }
      if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      pollfd p{fd, events, 0};
      // Polls without the lock, so tests can send and tick meanwhile. The 5 ms limit also bounds
      // how long a stop, a detach or newly queued bytes go unnoticed.
      if (::poll(&p, 1, 5) > 0) pump();
    }
  });
}

void FakeDongle::stop() {
  if (!running_.exchange(false)) return;
  if (thread_.joinable()) thread_.join();
}

// Does one round of sending, receiving and answering without waiting. True means bytes arrived,
// even if they do not complete a frame yet.
bool FakeDongle::pump() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0) return false;
  flushLocked();
  bool any = false;
  std::uint8_t buffer[512];
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) break;
    inbox_.insert(inbox_.end(), buffer, buffer + n);
    any = true;
  }
  std::size_t pos = 0;
  while (true) {
    while (pos < inbox_.size() && inbox_[pos] != 0xEE) ++pos;
    // A frame is 0xEE, a byte that is not checked, a length n and n more bytes. EE 00 03 12 00 00
    // has n = 3 and is cut after 6 bytes. Bytes before the sync are skipped.
    if (inbox_.size() - pos < 3) break;
    const std::size_t n = inbox_[pos + 2];
    if (inbox_.size() - pos < 3 + n) break;
    ns::Data frame(inbox_.begin() + static_cast<std::ptrdiff_t>(pos),
                   inbox_.begin() + static_cast<std::ptrdiff_t>(pos + 3 + n));
    pos += 3 + n;
    handleHostFrameLocked(frame);
  }
  // Drops junk and handled frames; the start of an unfinished frame stays for the next pump to
  // complete.
  inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(pos));
  return any;
}

void FakeDongle::setVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t revision) {
  std::lock_guard<std::mutex> lock(mutex_);
  major_ = major;
  minor_ = minor;
  revision_ = revision;
}

void FakeDongle::setVersionReply(VersionReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  versionReply_ = reply;
}

void FakeDongle::setFaults(const Faults& faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_ = faults;
}

// Result event for acknowledged messages on sensor channels. Only 5 also hands the page to the
// sensor; with another code the page is lost and the host is told so.
void FakeDongle::setAckResult(std::uint8_t event) {
  std::lock_guard<std::mutex> lock(mutex_);
  ackResult_ = event;
}

// 0 answers a finished host burst at once. Otherwise the client gets it, and the host its result,
// after this many ticks in which the client is heard.
void FakeDongle::setHostBurstPeriods(int periods) {
  std::lock_guard<std::mutex> lock(mutex_);
  hostBurstPeriods_ = periods;
}

void FakeDongle::setHostAckPeriods(int periods) {
  std::lock_guard<std::mutex> lock(mutex_);
  hostAckPeriods_ = periods;
}

// The sensor lives on the heap, so the pointer stays valid as the list grows. The order of adding
// matters: a searching channel takes the first match.
SensorModel* FakeDongle::addSensor(std::unique_ptr<SensorModel> sensor) {
  std::lock_guard<std::mutex> lock(mutex_);
  sensors_.push_back(std::move(sensor));
  return sensors_.back().get();
}

AntFsClient* FakeDongle::addAntFsClient(std::unique_ptr<AntFsClient> client) {
  std::lock_guard<std::mutex> lock(mutex_);
  antFsClient_ = std::move(client);
  return antFsClient_.get();
}

std::vector<ns::Data> FakeDongle::networkKeys() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return networkKeys_;
}

std::vector<ns::Data> FakeDongle::hostFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hostFrames_;
}

std::vector<ns::Data> FakeDongle::antMessagesFromHost() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return antFromHost_;
}

int FakeDongle::antFsAcksFromHost(std::uint8_t command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (const ns::Data& m : antFromHost_) {
    // Counts acknowledged messages (0x4F) whose page starts with 0x44 and then the command. The 11
    // bytes are length, ID, channel and 8 data bytes; commands sent as bursts are not counted.
    if (m.size() >= 11 && m[1] == 0x4F && m[3] == 0x44 && m[4] == command) ++n;
  }
  return n;
}

// Network keys are kept. Clearing firmwareLines_ also restarts the count that dataStatusAt is
// compared with.
void FakeDongle::clearRecords() {
  std::lock_guard<std::mutex> lock(mutex_);
  hostFrames_.clear();
  antFromHost_.clear();
  firmwareLines_.clear();
}

FakeDongle::ChipChannel FakeDongle::chipChannel(int n) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return channels_.at(static_cast<std::size_t>(n));
}

// Goes out exactly as given, without frame header or faults, unlike sendAntMessage.
void FakeDongle::sendRaw(const ns::Data& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  writeLocked(bytes);
}

void FakeDongle::sendAntMessage(const ns::Data& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  sendAntLocked(message);
}

bool FakeDongle::hostHasReadEverything() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0) return true;
  int unread = 0;
  // On a local socket the bytes sent stay counted until the peer has read them.
  return outbox_.empty() && ::ioctl(fd_, SIOCOUTQ, &unread) == 0 && unread == 0;
}

bool FakeDongle::hasReadEverythingFromHost() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0) return true;
  int unread = 0;
  // Frames read are answered under the lock, so only unread bytes and a frame's first part remain.
  return inbox_.empty() && ::ioctl(fd_, FIONREAD, &unread) == 0 && unread == 0;
}

// New bytes go behind any backlog before flushing, so the order on the wire holds even when the
// socket was full.
void FakeDongle::writeLocked(const ns::Data& bytes) {
  if (fd_ < 0) return;
  outbox_.insert(outbox_.end(), bytes.begin(), bytes.end());
  flushLocked();
}

void FakeDongle::flushLocked() {
  std::size_t done = 0;
  while (fd_ >= 0 && done < outbox_.size()) {
    // MSG_NOSIGNAL turns a closed host end into an error instead of a SIGPIPE that would end the
    // test process. When the socket is full the rest stays in outbox_ for the next write or pump.
    const ssize_t n = ::send(fd_, outbox_.data() + done, outbox_.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) done = outbox_.size();  // the host end is gone
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  outbox_.erase(outbox_.begin(), outbox_.begin() + static_cast<std::ptrdiff_t>(done));
}

void FakeDongle::sendFrameLocked(std::uint8_t command, const ns::Data& payload) {
  ns::Data bytes;
  // None of these bytes is 0xEE, so a host that searches for the sync finds the real frame right
  // behind them.
  if (faults_.junkBeforeSync) bytes.insert(bytes.end(), {0x00, 0x12, 0xAB, 0x55});
  if (faults_.overlongLength) bytes.insert(bytes.end(), {0xEE, 0x00, 0xF0});
  // The length counts the command byte too: a payload of 3 bytes is announced as 4.
  bytes.insert(bytes.end(), {0xEE, 0x00, static_cast<std::uint8_t>(payload.size() + 1), command});
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  writeLocked(bytes);
}

void FakeDongle::sendAntLocked(const ns::Data& message) {
  ns::Data m = message;
  // Only the length inside the ANT message grows by one; the frame around it stays correct, so the
  // host meets the mismatch one layer further in.
  if (faults_.badAntLength && !m.empty()) m[0] = static_cast<std::uint8_t>(m[0] + 1);
  sendFrameLocked(0x11, m);
}

// Answers the message `answered` with a code, 0 for success: respondLocked(0, 0x42, 0) sends 03 40
// 00 42 00. With `answered` 1 the code is a channel event instead, such as 5 for a transfer that
// went through.
void FakeDongle::respondLocked(std::uint8_t channel, std::uint8_t answered, std::uint8_t code) {
  sendAntLocked({3, 0x40, channel, answered, code});
}

void FakeDongle::answerVersionLocked() {
  const int times = faults_.repeatFirmwareFrame ? 2 : 1;
  for (int i = 0; i < times; ++i) {
    switch (versionReply_) {
      case VersionReply::DeviceInfo:
        sendFrameLocked(0xE1, {0x01, 0x00, 0x02, 0x00, major_, minor_, revision_, 0x00});
        break;
      case VersionReply::FirmwareFrame: sendFrameLocked(0x00, {major_, minor_, revision_}); break;
      case VersionReply::ShortFirmwareFrame: sendFrameLocked(0x00, {major_, minor_}); break;
      case VersionReply::None: break;
    }
  }
}

void FakeDongle::handleHostFrameLocked(const ns::Data& frame) {
  // Recorded before any check, so hostFrames shows malformed frames as well, while
  // antMessagesFromHost holds only those with a matching length.
  hostFrames_.push_back(frame);
  if (frame.size() < 4) return;
  switch (frame[3]) {
    case 0xE0: answerVersionLocked(); break;
    case 0x04: sendFrameLocked(0x05, {0x11, 0x22, 0x33, 0x44}); break;
    case 0x10: channels_ = {}; break;
    case 0xE2:
    case 0xE3:
    case 0xE4: answerFirmwareLocked(frame); break;
    case 0x12: {
      ns::Data message(frame.begin() + 4, frame.end());
      // The first byte of an ANT message counts the data after the ID, so the whole is that count
      // plus 2. A mismatch is dropped without an answer.
      if (message.empty() || static_cast<std::size_t>(message[0]) + 2 != message.size()) return;
      antFromHost_.push_back(message);
      handleAntLocked(message);
      break;
    }
    default: break;
  }
}

void FakeDongle::answerFirmwareLocked(const ns::Data& frame) {
  const std::uint8_t command = frame[3];
  std::uint8_t status = firmwareStatuses_.start;
  if (command == 0xE3) {
    if (frame.size() < 6) return;
    // Taken before the line is added, so dataStatusAt counts from 0: with 2, the third line gets
    // dataStatusThere.
    const int n = static_cast<int>(firmwareLines_.size());
    firmwareLines_.push_back(
        {static_cast<std::uint16_t>(frame[4] | frame[5] << 8), ns::Data(frame.begin() + 6, frame.end())});
    status = n == firmwareStatuses_.dataStatusAt ? firmwareStatuses_.dataStatusThere : firmwareStatuses_.data;
  } else if (command == 0xE4) {
    status = firmwareStatuses_.complete;
  }
  // Built by hand and not through sendFrameLocked, so the junk and length faults do not touch
  // firmware answers.
  const ns::Data ack{0xEE, 0x00, 0x03, 0x03, command, status};
  if (holdFirmwareAcks_) {
    heldFirmwareAcks_.push_back(ack);
  } else {
    writeLocked(ack);
  }
}

void FakeDongle::setFirmwareStatuses(const FirmwareStatuses& statuses) {
  std::lock_guard<std::mutex> lock(mutex_);
  firmwareStatuses_ = statuses;
}

// Turning the hold off affects later answers only; those already held still go out one by one
// through releaseFirmwareAck.
void FakeDongle::holdFirmwareAcks(bool hold) {
  std::lock_guard<std::mutex> lock(mutex_);
  holdFirmwareAcks_ = hold;
}

bool FakeDongle::releaseFirmwareAck() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (heldFirmwareAcks_.empty()) return false;
  writeLocked(heldFirmwareAcks_.front());
  heldFirmwareAcks_.erase(heldFirmwareAcks_.begin());
  return true;
}

std::size_t FakeDongle::heldFirmwareAcks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return heldFirmwareAcks_.size();
}

std::vector<FakeDongle::FirmwareLine> FakeDongle::firmwareLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return firmwareLines_;
}

void FakeDongle::handleAntLocked(const ns::Data& m) {
  if (m.size() < 3) return;
  const std::uint8_t id = m[1];
  switch (id) {
    case 0x4A:  // reset: every channel forgotten, then the start-up message
      channels_ = {};
      sendAntLocked({1, 0x6F, 0x20});
      return;
    case 0x46:  // network key
      // Length, ID, network number and 8 key bytes make 11. The answer carries the network number
      // where others carry the channel.
      if (m.size() < 11) return;
      networkKeys_.emplace_back(m.begin() + 3, m.begin() + 11);
      respondLocked(m[2], id, 0);
      return;
    case 0x49:  // fast search
      respondLocked(m[2] & 0x1F, id, 0);
      return;
    default: break;
  }
  // The low five bits are the channel; in burst packets the upper three hold sequence and end
  // mark. A channel the chip lacks gets no answer.
  const std::uint8_t chNumber = m[2] & 0x1F;
  if (chNumber >= channels_.size()) return;
  ChipChannel& ch = channels_[chNumber];
  auto at = [&m](std::size_t i) -> std::uint8_t { return i < m.size() ? m[i] : 0; };
  constexpr std::uint8_t kWrongState = 0x15;
  // Channel states: 0 unassigned, 1 assigned, 2 searching, 3 receiving. 0x42 leads from 0 to 1,
  // 0x4B opens from 1 to 2, and tick moves between 2 and 3. 0x4C closes back to 1, and 0x41 makes
  // an assigned channel fresh again. A command in another state is answered with kWrongState and
  // changes nothing.
  switch (id) {
    case 0x41:
      if (ch.state == 1) {
        ch = ChipChannel();
        respondLocked(chNumber, id, 0);
      } else {
        respondLocked(chNumber, id, kWrongState);
      }
      break;
    case 0x42:
      if (ch.state == 0) {
        ch.state = 1;
        respondLocked(chNumber, id, 0);
      } else {
        respondLocked(chNumber, id, kWrongState);
      }
      break;
    case 0x51:
    case 0x45:
    case 0x44:
    case 0x43:
    case 0x47:
      if (ch.state == 0) {
        respondLocked(chNumber, id, kWrongState);
        break;
      }
      if (id == 0x51) {
        ch.deviceNumber = static_cast<std::uint16_t>(at(3) | at(4) << 8);
        ch.deviceType = at(5);
        ch.transmissionType = at(6);
      } else if (id == 0x45) {
        ch.rfFrequency = at(3);
      } else if (id == 0x44) {
        ch.searchTimeout = at(3);
      } else if (id == 0x43) {
        ch.period = static_cast<std::uint16_t>(at(3) | at(4) << 8);
      }
      respondLocked(chNumber, id, 0);
      break;
    case 0x4B:
      if (ch.state == 1) {
        ch.state = 2;
        ch.searchTicks = 0;
        respondLocked(chNumber, id, 0);
      } else {
        respondLocked(chNumber, id, kWrongState);
      }
      break;
    case 0x4C:
      if (ch.state >= 2) {
        // The host gets two messages in this order: the answer to the close, then event 0x07 once
        // the channel is down. Forgetting sensor and client makes the next open search afresh.
        respondLocked(chNumber, id, 0);
        ch.state = 1;
        ch.sensor = nullptr;
        ch.antFs = nullptr;
        respondLocked(chNumber, 1, 0x07);
      } else {
        respondLocked(chNumber, id, kWrongState);
      }
      break;
    case 0x4D:
      if (at(3) == 0x52) {
        sendAntLocked({2, 0x52, chNumber, ch.state});
      } else if (at(3) == 0x51) {
        // Once a device is received its own numbers are reported, so a host that searched with 0
        // for any device learns which it found. Before that the configured ID comes back.
        if (ch.antFs && ch.state == 3) {
          sendAntLocked({5, 0x51, chNumber, lo(ch.antFs->config.antDeviceNumber), hi(ch.antFs->config.antDeviceNumber),
                         ch.antFs->config.antDeviceType, 5});
        } else if (ch.sensor && ch.state == 3) {
          sendAntLocked({5, 0x51, chNumber, lo(ch.sensor->deviceNumber()), hi(ch.sensor->deviceNumber()),
                         ch.sensor->deviceType(), ch.sensor->transmissionType()});
        } else {
          sendAntLocked(
              {5, 0x51, chNumber, lo(ch.deviceNumber), hi(ch.deviceNumber), ch.deviceType, ch.transmissionType});
        }
      }
      break;
    case 0x50: {
      if (m.size() < 11) break;
      const bool heard = ch.antFs && ch.state == 3 && !ch.antFs->switches.silent;
      // Sequence 0 marks a first packet and drops what an unfinished burst left behind. On channel
      // 0 a burst of three arrives with 0x00, 0x20 and 0xC0, where 0x80 marks the last.
      if ((m[2] & 0x60) == 0) ch.hostBurst.clear();
      ch.hostBurst.insert(ch.hostBurst.end(), m.begin() + 3, m.begin() + 11);
      if (m[2] & 0x80) {
        if (heard && hostBurstPeriods_ > 0) {
          // The burst is set aside and its result event withheld; tickAntFsLocked delivers both
          // when the count runs out.
          ch.heldBurst = std::move(ch.hostBurst);
          ch.heldBurstPeriods = hostBurstPeriods_;
          ch.hostBurst.clear();
          break;
        }
        const bool taken = heard && ch.antFs->receivedBurst(ch.hostBurst);
        ch.hostBurst.clear();
        respondLocked(chNumber, 1, taken ? 5 : 6);
      }
      break;
    }
    case 0x4E:
    case 0x4F: {
      if (m.size() < 11) break;
      // With a client present, a channel without a sensor counts as an ANT-FS channel even before
      // the client is found. Plain broadcasts from the host are then ignored, and acknowledged
      // ones fail with event 6.
      if (ch.antFs || (antFsClient_ && !ch.sensor)) {
        if (id == 0x4F) {
          const ns::Data page(m.begin() + 3, m.begin() + 11);
          // Only one message is held at a time; another arriving meanwhile goes straight to the
          // client.
          if (hostAckPeriods_ > 0 && ch.antFs && ch.state == 3 && ch.heldAckPeriods == 0) {
            ch.heldAck = page;
            ch.heldAckPeriods = hostAckPeriods_;
            break;
          }
          const bool taken = ch.antFs && ch.state == 3 && ch.antFs->receivedAck(page);
          respondLocked(chNumber, 1, taken ? 5 : 6);
        }
        break;
      }
      std::array<std::uint8_t, 8> page{};
      for (std::size_t i = 0; i < 8; ++i) page[i] = m[3 + i];
      if (id == 0x4E || ackResult_ == 5) {
        if (ch.sensor) ch.sensor->received(page);
      }
      if (id == 0x4F) respondLocked(chNumber, 1, ackResult_);
      break;
    }
    default: break;
  }
}

// Unlike a reset by the host this sends no start-up message, so the host learns of it only from
// the answers to its next commands.
void FakeDongle::resetChip() {
  std::lock_guard<std::mutex> lock(mutex_);
  channels_ = {};
}

bool FakeDongle::tick() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (AntFsClient* client = antFsClient_.get()) {
    bool sending = false;
    // Worked out before the channels move on, so a burst whose last packets go out in this tick
    // still counts as sending. The client's clock advances once per tick, however many channels
    // are open.
    for (const ChipChannel& ch : channels_) sending = sending || (ch.antFs == client && !ch.clientBurst.empty());
    client->passPeriod(sending);
  }
  bool onAir = false;
  for (std::uint8_t n = 0; n < channels_.size(); ++n) {
    ChipChannel& ch = channels_[n];
    if (ch.state < 2) continue;
    onAir = true;
    if (tickAntFsLocked(n, ch)) continue;
    SensorModel* heard = nullptr;
    auto matches = [&ch](SensorModel* s) {
      return s && !s->silent && (ch.deviceType == 0 || ch.deviceType == s->deviceType()) &&
             (ch.deviceNumber == 0 || ch.deviceNumber == s->deviceNumber());
    };
    if (matches(ch.sensor)) {
      heard = ch.sensor;
    } else if (!ch.sensor) {
      for (auto& s : sensors_) {
        if (matches(s.get())) {
          heard = s.get();
          break;
        }
      }
    }
    if (heard) {
      ch.sensor = heard;
      ch.state = 3;
      ch.silentTicks = 0;
      const auto page = heard->nextPage();
      if (heard->sendsBursts) {
        // Burst packets have their own framing: EE AB, then channel and sequence in one byte, then
        // 8 data bytes without a length. Channel 2 with sequence 3 gives 0x62.
        ns::Data burst{0xEE, 0xAB, static_cast<std::uint8_t>(n | (ch.burstSequence++ & 0x03) << 5)};
        burst.insert(burst.end(), page.begin(), page.end());
        writeLocked(burst);
      } else {
        ns::Data message{9, 0x4E, n};
        message.insert(message.end(), page.begin(), page.end());
        sendAntLocked(message);
      }
    } else if (ch.state == 3) {
      respondLocked(n, 1, 0x02);  // receive failed
      // The eighth miss in a row sends both events, receive failed and back to search; one page
      // heard in between resets the count.
      if (++ch.silentTicks >= 8) {
        respondLocked(n, 1, 0x08);  // back to search
        ch.state = 2;
        ch.sensor = nullptr;
        ch.silentTicks = 0;
      }
    } else if (ch.searchTimeout && ch.searchTimeout != 255 && ++ch.searchTicks >= ch.searchTimeout * 10) {
      respondLocked(n, 1, 0x01);  // search timed out
      respondLocked(n, 1, 0x07);  // channel closed
      ch.state = 1;
      ch.searchTicks = 0;
    }
  }
  return onAir;
}

// One message period of an ANT-FS client on channel n: its beacon, or its pending response
// burst. False when no ANT-FS client could be on this channel (sensors are ticked instead).
bool FakeDongle::tickAntFsLocked(std::uint8_t n, ChipChannel& ch) {
  AntFsClient* client = antFsClient_.get();
  if (!client) return false;
  const bool matches = (ch.deviceType == 0 || ch.deviceType == client->config.antDeviceType) &&
                       (ch.deviceNumber == 0 || ch.deviceNumber == client->config.antDeviceNumber);
  if (!matches) return false;
  // The client changes frequency when it is linked, so the host must retune its channel with 0x45
  // or it starts missing beacons.
  const bool heard = !client->switches.silent && ch.rfFrequency == client->frequency();
  if (heard) {
    ch.antFs = client;
    ch.state = 3;
    ch.silentTicks = 0;
    ch.searchTicks = 0;
    // Held messages are delivered before the response is fetched below, so the client's reply can
    // start in this same period.
    if (ch.heldAckPeriods > 0 && --ch.heldAckPeriods == 0) {
      respondLocked(n, 1, client->receivedAck(ch.heldAck) ? 5 : 6);
      ch.heldAck.clear();
    }
    if (ch.heldBurstPeriods > 0 && --ch.heldBurstPeriods == 0) {
      const bool taken = client->receivedBurst(ch.heldBurst);
      ch.heldBurst.clear();
      respondLocked(n, 1, taken ? 5 : 6);
    }
    // A new response is fetched only after the previous burst has gone out completely, which keeps
    // responses whole and in order.
    if (ch.clientBurstAt >= ch.clientBurst.size()) {
      ch.clientBurst = client->takeResponseBurst();
      ch.clientBurstAt = 0;
      ch.clientBurstSequence = 0;
    }
    if (ch.clientBurst.empty()) {
      ns::Data message{9, 0x4E, n};
      const auto beacon = client->beacon();
      message.insert(message.end(), beacon.begin(), beacon.end());
      sendAntLocked(message);
    } else {
      // A long burst takes several periods, as on the air: the host's serial ring holds 1 KB.
      const std::size_t end = std::min(ch.clientBurst.size(), ch.clientBurstAt + kBurstPacketsPerTick);
      // A burst of 40 packets takes three ticks, with 16, 16 and 8 packets; only the very last
      // carries the 0x80 mark.
      for (; ch.clientBurstAt < end; ++ch.clientBurstAt) {
        const bool last = ch.clientBurstAt + 1 == ch.clientBurst.size();
        const std::uint8_t sequence = ch.clientBurstSequence;
        ns::Data frame{0xEE, 0xAB, static_cast<std::uint8_t>(n | sequence << 5 | (last ? 0x80 : 0))};
        const auto& packet = ch.clientBurst[ch.clientBurstAt];
        frame.insert(frame.end(), packet.begin(), packet.end());
        if (!packet.empty()) writeLocked(frame);  // an empty packet is one the client lost on the air
        // The sequence runs 0, 1, 2, 3, 1, 2, 3: 0 belongs to the first packet alone. Lost packets
        // advance it too, which is how the host can notice the gap.
        ch.clientBurstSequence = sequence == 3 ? 1 : static_cast<std::uint8_t>(sequence + 1);
      }
      if (ch.clientBurstAt >= ch.clientBurst.size()) ch.clientBurst.clear();
    }
    return true;
  }
  if (ch.state == 3) {
    respondLocked(n, 1, 0x02);  // receive failed
    if (++ch.silentTicks >= 8) {
      respondLocked(n, 1, 0x08);  // back to search
      ch.state = 2;
      ch.antFs = nullptr;
      ch.silentTicks = 0;
    }
  } else if (ch.searchTimeout && ch.searchTimeout != 255 && ++ch.searchTicks >= ch.searchTimeout * 10) {
    respondLocked(n, 1, 0x01);  // search timed out
    respondLocked(n, 1, 0x07);  // channel closed
    ch.state = 1;
    ch.searchTicks = 0;
  }
  // True even when the client is not heard: a channel whose ID matches the client is never offered
  // to the sensors.
  return true;
}

}  // namespace kelvo::test
