#pragma once
// SLHardwareController owns the link to the ANT dongle (the accessory named
// ea::dongleAccessoryName() speaking ea::dongleProtocolString()).
//
// It opens the accessory session, and runs two threads around a receive
// buffer: the stream thread reads the input stream into it, the receive thread
// cuts it into dongle frames (SLDongleFrame.h) and hands each frame to the main
// thread, where the handlers below route it to the ANT controller, the
// firmware updater or the delegate. Outgoing ANT messages and the dongle's own
// commands are wrapped into frames and queued for the output stream.
//
// Everything but the two threads runs on the main thread. The controller is
// owned by the connector; frames still on their way to the main thread when
// it goes are dropped. The ANT controller it routes to is retained; that
// controller holds this one only weakly.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ea/Accessory.h"
#include "ns/NotificationCenter.h"
#include "ns/Stream.h"
#include "ns/Thread.h"
#include "ns/Timer.h"
#include "ns/Value.h"

namespace sl {

class SLAntController;
class SLFirmwareUpdater;
struct SLDongleFrame;
class SLHardwareController;

struct SLHardwareControllerDelegate {
  virtual ~SLHardwareControllerDelegate() = default;
  virtual void hardwareController_connectedDeviceWithFirmwareVersion_versionMinor_versionRevision(
      SLHardwareController* controller, std::uint8_t major, std::uint8_t minor, std::uint8_t revision) = 0;
  // The receive path is back after a reset.
  virtual void hardwareControllerReset() = 0;
  virtual void hardwareControllerDeviceDisconnected(SLHardwareController* controller) = 0;
};

class SLHardwareController : public ns::StreamDelegate, public ea::AccessoryDelegate {
 public:
  // initWithDelegate: opens a session at once when the dongle is attached.
  explicit SLHardwareController(SLHardwareControllerDelegate* delegate);
  ~SLHardwareController() override;
  SLHardwareController(const SLHardwareController&) = delete;
  SLHardwareController& operator=(const SLHardwareController&) = delete;

  SLHardwareControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(SLHardwareControllerDelegate* delegate) { delegate_ = delegate; }

  void accessoryConnected(const ns::Notification& notification);
  void setupControllerForAccessory_withProtocolString(std::shared_ptr<ea::Accessory> accessory,
                                                      const std::string& protocolString);
  bool openSession();
  void closeSession();
  void accessoryDidDisconnect(ea::Accessory* accessory) override;
  // Resets the dongle's ANT side; the receive path comes back 0.25 s later.
  bool reset();
  void enableReceiveStream();
  void prepareForBackground();

  // Queues bytes for the output stream and writes what it takes.
  void writeData(const std::uint8_t* bytes, std::size_t length);
  void writeData();

  // Commands to the dongle (nothing is queued while no session is open).
  // An ANT message (length byte, id, payload) of `length` bytes, at most 254.
  void Anlink_HostAntTransfer_withLength(const std::uint8_t* message, std::size_t length);
  bool Anlink_ResetANT();
  void Anlink_RequestDeviceInfo();
  void Anlink_RequestSerialNumber();
  void Anlink_WriteSerialNumber_b1_b2_msb(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t msb);
  void Anlink_FirmwareACK(std::uint8_t value);
  void sendFirmwareAck(std::uint8_t value);
  void Anlink_StartFirmwareUpdate_minor_revision_baseAddressLSB_baseAddressMSB(std::uint8_t major, std::uint8_t minor,
                                                                               std::uint8_t revision,
                                                                               std::uint8_t addrLSB,
                                                                               std::uint8_t addrMSB);
  // At most 252 data bytes.
  void Anlink_FirmwareData_baseAddressLSB_baseAddressMSB(const ns::Data& data, std::uint8_t addrLSB,
                                                         std::uint8_t addrMSB);
  void Anlink_FirmwareDataComplete_checksumMSB(std::uint8_t checksumLSB, std::uint8_t checksumMSB);

  // Received-frame handlers (main thread), each given the whole frame.
  void Anlink_FirmwareVersion(const ns::Data& frame);
  void Anlink_ACK(const ns::Data& frame);
  void Anlink_ReturnSerialNumber(const ns::Data& frame);
  void Anlink_DevAntTransfer(const ns::Data& frame);
  void Anlink_ReturnDeviceInfo(const ns::Data& frame);
  // The 11-byte ANT burst message rebuilt from a burst frame.
  void Anlink_BurstPacket(const ns::Data& message);
  // A cut frame to its handler (main thread).
  void handleFrame(const SLDongleFrame& frame);

  const std::shared_ptr<ea::Accessory>& accessory() const { return accessory_; }
  const std::string& protocolString() const { return protocolString_; }
  bool isDeviceConnected() const { return isDeviceConnected_; }
  bool hasSession() const { return session_ != nullptr; }
  const std::shared_ptr<SLAntController>& antController() const { return antController_; }
  void setAntController(std::shared_ptr<SLAntController> antController);
  const std::shared_ptr<SLFirmwareUpdater>& firmwareUpdater() const { return firmwareUpdater_; }
  void setFirmwareUpdater(std::shared_ptr<SLFirmwareUpdater> updater) { firmwareUpdater_ = std::move(updater); }

  void stream_handleEvent(ns::Stream& stream, ns::StreamEvent event) override;
  // A thread runs from startThreads until stopThreads joins it.
  bool bStreamThreadRunning() const { return streamThread_ != nullptr; }
  bool bReceiveThreadRunning() const { return receiveThread_ != nullptr; }

 private:
  void findDongle(const std::shared_ptr<ea::Accessory>& accessory);
  void sendCommand(std::initializer_list<std::uint8_t> bytes);
  void startThreads();
  void stopThreads();
  void stopStreamThread();
  void stopReceiveThread();
  // First task of each thread: its priority.
  void streamThreadMain();
  void receiveThreadMain();
  void readStream();  // stream thread
  // The receive thread's turn after the stream thread appended bytes.
  void wakeAndRun();
  void processRxData();  // receive thread
  void dropInput();      // main thread, while receiving is off
  void clearDataToWrite();

  SLHardwareControllerDelegate* delegate_;
  std::shared_ptr<ea::Accessory> accessory_;
  std::shared_ptr<ea::Session> session_;
  std::string protocolString_;
  ns::Data dataToWrite_;  // guarded by theTxLock_
  ns::Data rxData_;       // guarded by theRxLock_
  std::shared_ptr<SLAntController> antController_;
  std::shared_ptr<SLFirmwareUpdater> firmwareUpdater_;
  bool isDeviceConnected_ = false;
  bool fwMessageProcessed_ = false;
  std::atomic<bool> bReceiveEnabled_{false};
  std::unique_ptr<ns::Thread> streamThread_;
  std::unique_ptr<ns::Thread> receiveThread_;
  std::atomic<bool> bStreamThreadEnabled_{false};
  std::atomic<bool> bReceiveThreadEnabled_{false};
  ns::Lock theRxLock_;
  ns::Lock theTxLock_;
  std::unique_ptr<ns::Timer> resetTimer_;
  bool observing_ = false;
  // Frames posted to the main thread check this: cleared (on the main thread) when the controller goes.
  std::shared_ptr<SLHardwareController*> alive_;
};

}  // namespace sl
