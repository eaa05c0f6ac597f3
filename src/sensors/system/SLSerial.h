#pragma once
// SLSerial is the ANT-FS host's serial port. There is no device behind it:
// received bytes come from a ring buffer (SLSerialShim) that the ANT-FS object
// fills with the frames the dongle delivers, and written bytes go back through
// the shim to that object. Open starts a receive thread that hands every byte
// of the ring to the callback in order; Close stops and joins it.
//
// The shim must outlive the port.

#include <atomic>
#include <cstdint>

#include "system/ASISerial.h"
#include "system/ASIThread.h"

namespace sl {

class SLSerialShim {
 public:
  static constexpr std::uint16_t kRingSize = 1024;

  SLSerialShim();
  virtual ~SLSerialShim();
  SLSerialShim(const SLSerialShim&) = delete;
  SLSerialShim& operator=(const SLSerialShim&) = delete;

  // The port's writes; the base takes them and does nothing.
  virtual bool WriteBytes(const void* pvData, std::uint16_t usSize);
  // Takes up to `count` bytes from the ring; returns how many.
  virtual std::uint16_t ReadBytes(std::uint8_t* buffer, std::uint16_t count);
  // Appends up to `count` (at most 255) bytes until the ring is full; returns how many were taken.
  std::uint16_t LoadMessage(const std::uint8_t* data, std::uint16_t count);
  // As LoadMessage, but while a reader has the ring open it waits up to `milliseconds` (engine
  // time) for the reader to make room for the rest; what still does not fit then is dropped
  // (and logged). Without a reader nobody would make room, so it does not wait.
  std::uint16_t LoadMessageWaiting(const std::uint8_t* data, std::uint16_t count, std::uint32_t milliseconds);
  // The port marks the ring open while its receive thread reads it; closing wakes every writer.
  void SetReaderOpen(bool open);
  // Waits at most `milliseconds` (engine time) for the ring to hold a byte.
  bool WaitForBytes(std::int32_t milliseconds);
  // Bytes in the ring now.
  std::uint16_t BytesHeld();
  // Wakes a WaitForBytes at once (the reader is stopping).
  void Wake();

 private:
  std::uint8_t aucRing[kRingSize] = {};
  ASI_MUTEX stMutex;
  ASI_CONDITION stDataCondition;
  ASI_CONDITION stRoomCondition;
  bool bReaderOpen = false;
  std::uint16_t usWriteIndex = 0;
  std::uint16_t usReadIndex = 0;
};

class SLSerial : public ASISerial {
 public:
  SLSerial() = default;
  ~SLSerial() override;

  bool Init(SLSerialShim* shim) override;
  bool Open() override;
  void Close(bool bReset = false) override;
  bool WriteBytes(const void* pvData, std::uint16_t usSize) override;

 private:
  static void* ReceiveThreadStart(void* self);
  void ReceiveThread();

  ASI_THREAD_HANDLE hReceiveThread = nullptr;
  ASI_MUTEX stMutexCriticalSection;
  ASI_CONDITION stEventReceiveThreadExit;
  std::atomic<bool> bStopReceiveThread{true};
  SLSerialShim* pclShim = nullptr;
  bool bThreadExited_ = true;
};

}  // namespace sl
