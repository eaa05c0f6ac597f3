/*
 * Carries bytes between the dongle's streams and the rest of the program, with one buffer for each
 * direction. A has-bytes event posts a read to the stream thread, which fills rxData_ and wakes
 * the receive thread; the cut frames then travel to the main run loop, where handleFrame picks a
 * handler. Commands are appended whole to dataToWrite_, which is drained at once and again when
 * the output stream reports space. Opening a session starts both threads, and closing it joins
 * them before session_ is released, an order the unlocked use of session_ on the stream thread
 * depends on.
 */
#include "dongle/SLHardwareController.h"

#include <mutex>
#include <vector>

#include "ant/SLAntController.h"
#include "dongle/SLDongleFrame.h"
#include "firmware/SLFirmwareUpdater.h"
#include "ns/Log.h"
#include "ns/RunLoop.h"

namespace sl {

namespace {

// Bytes taken by one read; 300 waiting bytes come in as 128, 128 and 44 when the stream fills the
// buffer each time.
constexpr std::size_t kReadPiece = 128;

bool isFirmwareCommand(std::uint8_t command) { return command == 0xE2 || command == 0xE3 || command == 0xE4; }

}  // namespace

// The observer is registered before the attached accessories are walked, so a dongle plugged in
// earlier is found by the walk and a later one by the notification. If both report the same
// dongle, findDongle ignores the second report.
SLHardwareController::SLHardwareController(SLHardwareControllerDelegate* delegate)
    : delegate_(delegate), alive_(std::make_shared<SLHardwareController*>(this)) {
  ns::NotificationCenter::defaultCenter().addObserver(this, ea::EAAccessoryDidConnectNotification,
                                                      [this](const ns::Notification& n) { accessoryConnected(n); });
  observing_ = true;
  ea::AccessoryManager& manager = ea::AccessoryManager::sharedAccessoryManager();
  manager.registerForLocalNotifications();
  for (const auto& accessory : manager.connectedAccessories()) findDongle(accessory);
}

// alive_ is cleared first, so a frame task that runs later finds null instead of this object.
SLHardwareController::~SLHardwareController() {
  *alive_ = nullptr;
  // The timer's callback captures a bare this, so the timer must not outlast the controller.
  resetTimer_.reset();
  closeSession();
  if (observing_) ns::NotificationCenter::defaultCenter().removeObserver(this);
  if (accessory_) accessory_->setDelegate(nullptr);
}

void SLHardwareController::setAntController(std::shared_ptr<SLAntController> antController) {
  antController_ = std::move(antController);
}

// ---------------------------------------------------------------------------------------------
// Accessory and session

void SLHardwareController::findDongle(const std::shared_ptr<ea::Accessory>& accessory) {
  if (!accessory || accessory->name() != ea::dongleAccessoryName()) return;
  // A repeated report of the linked dongle would otherwise close the running session and open a
  // new one.
  if (accessory == accessory_ && session_) return;  // already linked
  for (const auto& protocol : accessory->protocolStrings()) {
    if (protocol != ea::dongleProtocolString()) continue;
    setupControllerForAccessory_withProtocolString(accessory, protocol);
    openSession();
  }
}

void SLHardwareController::accessoryConnected(const ns::Notification& notification) {
  const ns::Value& value = notification.userInfo[ea::EAAccessoryKey];
  const auto* object = value.asObject();
  if (!object) return;
  // The cast gives null for an object of another type, which findDongle turns away.
  findDongle(std::dynamic_pointer_cast<ea::Accessory>(*object));
}

void SLHardwareController::setupControllerForAccessory_withProtocolString(std::shared_ptr<ea::Accessory> accessory,
                                                                          const std::string& protocolString) {
  // The previous accessory loses its delegate first. accessoryDidDisconnect does not check which
  // accessory it was called for, so a late call from the old one would close the new session.
  if (accessory_) accessory_->setDelegate(nullptr);
  accessory_ = std::move(accessory);
  if (accessory_) accessory_->setDelegate(this);
  protocolString_ = protocolString;
}

bool SLHardwareController::openSession() {
  if (session_) closeSession();
  session_ = ea::Session::initWithAccessory_forProtocol(accessory_, protocolString_);
  if (!session_) {
    ns::Log("openSession: create session failed.");
    return false;
  }
  // Stream events arrive on the loop of the calling thread, so this has to be called on the main
  // thread, where the other session state is used.
  ns::RunLoop& loop = ns::RunLoop::current();
  for (ns::Stream* stream : {static_cast<ns::Stream*>(session_->inputStream().get()),
                             static_cast<ns::Stream*>(session_->outputStream().get())}) {
    stream->setDelegate(this);
    stream->scheduleInRunLoop(loop);
    stream->open();
  }
  isDeviceConnected_ = true;
  // Cleared for each session, so the first firmware-version frame after a reconnect is reported to
  // the delegate again.
  fwMessageProcessed_ = false;
  bReceiveEnabled_ = true;
  startThreads();
  // Sent after the threads have started, because stream_handleEvent throws input away while there
  // is no stream thread, and the answer would be lost.
  Anlink_RequestDeviceInfo();
  return true;
}

// With no session open this still joins the threads and empties both buffers, so a repeated call
// finds nothing left to do.
void SLHardwareController::closeSession() {
  if (session_) {
    session_->inputStream()->close();
    session_->outputStream()->close();
  }
  stopThreads();
  if (session_) {
    for (ns::Stream* stream : {static_cast<ns::Stream*>(session_->inputStream().get()),
                               static_cast<ns::Stream*>(session_->outputStream().get())}) {
      // Off the run loop and without a delegate, a stream can no longer deliver events to this
      // controller, even if something else still holds it.
      stream->removeFromRunLoop();
      stream->setDelegate(nullptr);
    }
  }
  session_.reset();
  clearDataToWrite();
  isDeviceConnected_ = false;
  fwMessageProcessed_ = false;
  bReceiveEnabled_ = false;
}

void SLHardwareController::accessoryDidDisconnect(ea::Accessory* accessory) {
  (void)accessory;
  // The delegate is told before the session closes, so during its callback hasSession() and
  // isDeviceConnected() still give their earlier values.
  if (delegate_) delegate_->hardwareControllerDeviceDisconnected(this);
  closeSession();
}

// Stops receiving, sends the reset and returns before receiving is back. The caller is blocked for
// 0.5 s and the timer adds 0.25 s, so input resumes about 0.75 s after the command is queued. The
// result says whether the command was issued, not whether the dongle carried it out.
bool SLHardwareController::reset() {
  if (!session_) return false;
  bReceiveEnabled_ = false;
  stopThreads();
  // Emptied before the reset command is queued; afterwards, this would discard any part of the
  // command still waiting, and without it old messages would go out first.
  clearDataToWrite();
  const bool sent = Anlink_ResetANT();
  ns::sleepFor(0.5);  // the dongle's reset
  resetTimer_ = ns::Timer::scheduledOn(ns::RunLoop::main(), 0.25, false, [this] {
    // A has-bytes event may have gone with the stopped stream thread, unread: this read
    // drops what came during the reset and lets the stream announce bytes again.
    dropInput();
    enableReceiveStream();
    startThreads();
  });
  return sent;
}

void SLHardwareController::enableReceiveStream() {
  bReceiveEnabled_ = true;
  if (delegate_) delegate_->hardwareControllerReset();
}

// The reset is issued while the session is still open, since writeData ignores bytes without one.
// closeSession then empties the queue, so the dongle gets the command only if the stream takes it
// at once. The connect observer is removed and is registered nowhere but in the constructor, so
// this object will not notice a later attachment.
void SLHardwareController::prepareForBackground() {
  clearDataToWrite();
  Anlink_ResetANT();
  closeSession();
  if (accessory_) accessory_->setDelegate(nullptr);
  accessory_.reset();
  if (observing_) ns::NotificationCenter::defaultCenter().removeObserver(this, ea::EAAccessoryDidConnectNotification);
  observing_ = false;
}

// ---------------------------------------------------------------------------------------------
// Writing

void SLHardwareController::clearDataToWrite() {
  std::lock_guard<ns::Lock> lock(theTxLock_);
  dataToWrite_.clear();
}

void SLHardwareController::writeData(const std::uint8_t* bytes, std::size_t length) {
  if (!session_) return;
  {
    // The lock covers just the append and is released before writeData(), which takes theTxLock_
    // itself.
    std::lock_guard<ns::Lock> lock(theTxLock_);
    dataToWrite_.insert(dataToWrite_.end(), bytes, bytes + length);
  }
  writeData();
}

// Writes until the queue is empty or the stream is full. If 20 bytes are queued and the stream
// takes 12, the other 8 move to the front and go out first next time, so byte order is kept.
void SLHardwareController::writeData() {
  if (!session_) return;
  ns::OutputStream& out = *session_->outputStream();
  std::lock_guard<ns::Lock> lock(theTxLock_);
  while (!dataToWrite_.empty() && out.hasSpaceAvailable()) {
    const ssize_t n = out.write(dataToWrite_.data(), dataToWrite_.size());
    if (n < 0) break;  // the bytes stay queued for the next has-space event
    // Nothing was taken, so another pass would try the same bytes again and could spin with the
    // lock held.
    if (n == 0) break;
    dataToWrite_.erase(dataToWrite_.begin(), dataToWrite_.begin() + n);
  }
}

void SLHardwareController::sendCommand(std::initializer_list<std::uint8_t> bytes) {
  writeData(bytes.begin(), bytes.size());
}

void SLHardwareController::Anlink_HostAntTransfer_withLength(const std::uint8_t* message, std::size_t length) {
  // The length byte also counts the command byte, so 254 is the largest message that fits: 254 + 1
  // = 255. A 3-byte message is sent as EE 01 04 12 and its 3 bytes.
  if (!message || length > 254) return;
  ns::Data frame;
  frame.reserve(length + 4);
  frame.insert(frame.end(), {kSLDongleSync, 0x01, static_cast<std::uint8_t>(length + 1), 0x12});
  frame.insert(frame.end(), message, message + length);
  writeData(frame.data(), frame.size());
}

bool SLHardwareController::Anlink_ResetANT() {
  if (isDeviceConnected_) sendCommand({kSLDongleSync, 0x01, 0x01, 0x10});
  return isDeviceConnected_;
}

void SLHardwareController::Anlink_RequestDeviceInfo() { sendCommand({kSLDongleSync, 0x01, 0x01, 0xE0}); }

void SLHardwareController::Anlink_RequestSerialNumber() { sendCommand({kSLDongleSync, 0x01, 0x01, 0x04}); }

void SLHardwareController::Anlink_WriteSerialNumber_b1_b2_msb(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                                                              std::uint8_t msb) {
  sendCommand({kSLDongleSync, 0x01, 0x05, 0x50, b0, b1, b2, msb});
}

void SLHardwareController::Anlink_FirmwareACK(std::uint8_t value) {
  sendCommand({kSLDongleSync, 0x01, 0x02, 0x01, value});
}

void SLHardwareController::sendFirmwareAck(std::uint8_t value) { Anlink_FirmwareACK(value); }

// The length 6 counts the command and five arguments; the low address byte goes before the high
// one.
void SLHardwareController::Anlink_StartFirmwareUpdate_minor_revision_baseAddressLSB_baseAddressMSB(
    std::uint8_t major, std::uint8_t minor, std::uint8_t revision, std::uint8_t addrLSB, std::uint8_t addrMSB) {
  sendCommand({kSLDongleSync, 0x01, 0x06, 0xE2, major, minor, revision, addrLSB, addrMSB});
}

void SLHardwareController::Anlink_FirmwareData_baseAddressLSB_baseAddressMSB(const ns::Data& data, std::uint8_t addrLSB,
                                                                             std::uint8_t addrMSB) {
  // The length byte covers the command, two address bytes and the data, so 252 + 3 = 255 is the
  // limit. With 16 data bytes it is 19 and the whole frame is 22 bytes.
  if (data.size() > 252) return;
  ns::Data frame{kSLDongleSync, 0x01, static_cast<std::uint8_t>(data.size() + 3), 0xE3, addrLSB, addrMSB};
  frame.insert(frame.end(), data.begin(), data.end());
  writeData(frame.data(), frame.size());
}

void SLHardwareController::Anlink_FirmwareDataComplete_checksumMSB(std::uint8_t checksumLSB, std::uint8_t checksumMSB) {
  sendCommand({kSLDongleSync, 0x01, 0x03, 0xE4, checksumLSB, checksumMSB});
}

// ---------------------------------------------------------------------------------------------
// Stream events and the two threads

void SLHardwareController::stream_handleEvent(ns::Stream& stream, ns::StreamEvent event) {
  if (!session_) return;
  if (&stream == session_->inputStream().get() && event == ns::kStreamEventHasBytesAvailable) {
    // While receiving is off the input is still read and discarded, because a stream left unread
    // would not announce bytes again.
    if (bReceiveEnabled_ && bStreamThreadRunning()) {
      streamThread_->post([this] { readStream(); });
    } else {
      dropInput();
    }
  } else if (&stream == session_->outputStream().get() && event == ns::kStreamEventHasSpaceAvailable) {
    writeData();
  }
}

void SLHardwareController::dropInput() {
  if (!session_) return;
  std::uint8_t piece[kReadPiece];
  ns::InputStream& in = *session_->inputStream();
  // At least one read, as in readStream.
  while (in.read(piece, sizeof piece) > 0 && in.hasBytesAvailable()) {
  }
}

void SLHardwareController::startThreads() {
  {
    std::lock_guard<ns::Lock> lock(theRxLock_);
    // Leftover bytes of an earlier run could be the start of a frame and would be joined to the
    // first new bytes.
    rxData_.clear();
  }
  // Raised before the thread exists, since readStream leaves its loop as soon as it sees this flag
  // down.
  bStreamThreadEnabled_ = true;
  streamThread_ = std::make_unique<ns::Thread>("SLStreamThread");
  streamThread_->post([this] { streamThreadMain(); });
  bReceiveThreadEnabled_ = true;
  receiveThread_ = std::make_unique<ns::Thread>("SLReceiveThread");
  receiveThread_->post([this] { receiveThreadMain(); });
}

void SLHardwareController::streamThreadMain() { ns::Thread::setThreadPriority(1.0); }

void SLHardwareController::receiveThreadMain() { ns::Thread::setThreadPriority(0.4); }

// Joining (the thread destructor) guarantees neither thread touches this controller afterwards.
void SLHardwareController::stopStreamThread() {
  // Lowered before the join, so a read loop in progress ends after its current pass instead of
  // holding up the join while input keeps coming.
  bStreamThreadEnabled_ = false;
  streamThread_.reset();
}

void SLHardwareController::stopReceiveThread() {
  bReceiveThreadEnabled_ = false;
  receiveThread_.reset();
}

void SLHardwareController::stopThreads() {
  // The stream thread goes first because readStream posts to receiveThread_, which must exist
  // until the last read has ended.
  stopStreamThread();
  stopReceiveThread();
  std::lock_guard<ns::Lock> lock(theRxLock_);
  rxData_.clear();
}

void SLHardwareController::readStream() {
  // The session and its streams outlive this thread: closeSession joins it first.
  std::shared_ptr<ns::InputStream> in = session_ ? session_->inputStream() : nullptr;
  if (!in) return;
  std::uint8_t piece[kReadPiece];
  bool got = false;
  // The stream announces bytes once and again only after a read. An earlier pass of
  // this loop may already have taken the bytes this event announced; reading only
  // while bytes are available would then never read, and the link would go silent
  // for good. So every event gets at least one read (which returns 0 when empty).
  while (bStreamThreadEnabled_) {
    const ssize_t n = in->read(piece, sizeof piece);
    if (n <= 0) break;
    {
      std::lock_guard<ns::Lock> lock(theRxLock_);
      rxData_.insert(rxData_.end(), piece, piece + n);
    }
    got = true;
    if (!in->hasBytesAvailable()) break;
  }
  // One wake-up covers all the bytes this call gathered; without it they would wait in rxData_
  // until a later event brought more.
  if (got && bReceiveThreadRunning()) receiveThread_->post([this] { wakeAndRun(); });
}

void SLHardwareController::wakeAndRun() { processRxData(); }

// Works on a copy so that cutting does not hold up the stream thread, then removes the used bytes
// from the front. Meanwhile the stream thread can only append, so the front is unchanged. With 40
// bytes holding a 30-byte frame and 10 bytes of the next, 30 are used; if 20 more arrived during
// the cut, 30 remain.
void SLHardwareController::processRxData() {
  if (!bReceiveThreadEnabled_) return;
  ns::Data pending;
  {
    std::lock_guard<ns::Lock> lock(theRxLock_);
    pending = rxData_;
  }
  if (pending.empty()) return;
  std::vector<SLDongleFrame> frames;
  const std::size_t used = SLCutDongleFrames(pending.data(), pending.size(), frames);
  {
    std::lock_guard<ns::Lock> lock(theRxLock_);
    rxData_.erase(rxData_.begin(), rxData_.begin() + static_cast<std::ptrdiff_t>(used));
  }
  for (auto& frame : frames) {
    // The task owns its frame and a share of alive_, so both can still be read after the
    // controller is gone.
    ns::RunLoop::main().post([alive = alive_, frame = std::move(frame)] {
      if (SLHardwareController* self = *alive) self->handleFrame(frame);
    });
  }
}

void SLHardwareController::handleFrame(const SLDongleFrame& frame) {
  switch (frame.handler) {
    case SLDongleHandler::FirmwareVersion: Anlink_FirmwareVersion(frame.bytes); break;
    case SLDongleHandler::Ack: Anlink_ACK(frame.bytes); break;
    case SLDongleHandler::SerialNumber: Anlink_ReturnSerialNumber(frame.bytes); break;
    case SLDongleHandler::DevAntTransfer: Anlink_DevAntTransfer(frame.bytes); break;
    case SLDongleHandler::DeviceInfo: Anlink_ReturnDeviceInfo(frame.bytes); break;
    case SLDongleHandler::BurstPacket: Anlink_BurstPacket(frame.bytes); break;
  }
}

// ---------------------------------------------------------------------------------------------
// Received frames (main thread)

void SLHardwareController::Anlink_FirmwareVersion(const ns::Data& frame) {
  if (frame.size() < 7) return;
  Anlink_FirmwareACK(0);
  if (!fwMessageProcessed_ && delegate_) {
    delegate_->hardwareController_connectedDeviceWithFirmwareVersion_versionMinor_versionRevision(this, frame[4],
                                                                                                  frame[5], frame[6]);
  }
  fwMessageProcessed_ = true;
}

// Byte 4 names the acknowledged command and byte 5 its status. Acknowledgements of commands
// outside the firmware update are dropped here.
void SLHardwareController::Anlink_ACK(const ns::Data& frame) {
  if (frame.size() < 6) return;
  const std::uint8_t command = frame[4];
  const std::uint8_t status = frame[5];
  if (isFirmwareCommand(command) && firmwareUpdater_) firmwareUpdater_->processAck_forCommand(status, command);
}

void SLHardwareController::Anlink_ReturnSerialNumber(const ns::Data& frame) { (void)frame; }

void SLHardwareController::Anlink_DevAntTransfer(const ns::Data& frame) {
  // Skips the sync, type, length and command bytes, leaving the ANT message that starts with its
  // own length byte.
  constexpr std::size_t kAntStart = 4;
  if (frame.size() < kAntStart + 2) return;
  const std::size_t antSize = frame.size() - kAntStart;
  // An ANT length byte that disagrees with its frame would make every reader above
  // trust bytes that are not there.
  if (static_cast<std::size_t>(frame[kAntStart]) + 2 != antSize) {
    ns::Log("SLHardwareController: ANT message length %d does not fit its frame of %d bytes; dropped",
            static_cast<int>(frame[kAntStart]), static_cast<int>(frame.size()));
    return;
  }
  // The pointer leads into the frame, which is freed when its task ends, so bytes needed later
  // must be copied during the call.
  if (antController_) antController_->processMessage(frame.data() + kAntStart, antSize);
}

void SLHardwareController::Anlink_ReturnDeviceInfo(const ns::Data& frame) {
  // An installed updater takes the answer for itself, and the delegate is not told the version.
  if (firmwareUpdater_) {
    firmwareUpdater_->processDeviceInfo(frame);
    return;
  }
  if (frame.size() < 11) return;
  if (delegate_) {
    delegate_->hardwareController_connectedDeviceWithFirmwareVersion_versionMinor_versionRevision(this, frame[8],
                                                                                                  frame[9], frame[10]);
  }
}

void SLHardwareController::Anlink_BurstPacket(const ns::Data& message) {
  // Passed on from byte 0, because the cutter has already replaced the dongle header with an ANT
  // length and id.
  if (antController_) antController_->processMessage(message.data(), message.size());
}

}  // namespace sl
