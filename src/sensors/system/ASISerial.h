#pragma once
// ASISerial is the serial port under the ANT framer. Bytes received go to its
// callback one at a time (ProcessByte); errors go to Error.

#include <cstdint>

namespace sl {

class SLSerialShim;

class ASISerialCallback {
 public:
  virtual ~ASISerialCallback() = default;
  virtual void ProcessByte(std::uint8_t byte) = 0;
  virtual void Error(std::uint8_t code) = 0;
};

class ASISerial {
 public:
  virtual ~ASISerial() = default;
  virtual bool Init(SLSerialShim* shim) = 0;
  virtual void SetCallback(ASISerialCallback* callback) { pclCallback = callback; }
  virtual bool Open() = 0;
  virtual void Close(bool bReset = false) = 0;
  virtual bool WriteBytes(const void* pvData, std::uint16_t usSize) = 0;

 protected:
  ASISerialCallback* pclCallback = nullptr;
};

}  // namespace sl
