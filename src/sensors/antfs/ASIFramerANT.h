#pragma once
// ASIFramerANT turns the serial port's byte stream into ANT messages and back.
// Received frames are checked and queued for a reader thread; sends are framed,
// written and, when asked, matched against the chip's response. One method per
// configuration command the ANT-FS host needs, an acknowledged send and a burst
// send with completion tracking.
//
// Three threads meet here: the port's receive thread (ProcessByte, Error), the
// reader (WaitForMessage, GetMessage) and one sender. The queue is a fixed ring
// inside the object, so allocate the framer on the heap.

#include <atomic>
#include <cstdint>

#include "system/ASISerial.h"
#include "system/ASIThread.h"

namespace sl {

inline constexpr std::uint8_t kANTSync = 0xA4;
inline constexpr std::uint8_t kANTMaxPayload = 20;
inline constexpr std::uint16_t kANTNoMessage = 0xFFFE;
inline constexpr std::uint16_t kANTMessageError = 0xFFFF;

// Results of the acknowledged and burst sends.
enum ANTFRAMER_RETURN : std::uint8_t {
  ANTFRAMER_FAIL = 0,
  ANTFRAMER_PASS = 1,
  ANTFRAMER_TIMEOUT = 2,
  ANTFRAMER_CANCELLED = 3,
};

std::uint8_t CheckSum_Calc8(const void* data, std::uint16_t length);

struct ANT_MESSAGE {
  std::uint8_t ucMessageID;
  std::uint8_t aucData[kANTMaxPayload];
};

struct ANT_MESSAGE_ITEM {
  std::uint8_t ucSize;
  ANT_MESSAGE stANTMessage;
};

class ASIFramerANT;

// One pending wait for an incoming message.
struct ANTMessageResponse {
  ASIFramerANT* pclFramer;
  ANTMessageResponse* pstNext;
  std::uint8_t ucBytesToMatch;
  std::uint8_t ucSize;
  std::uint8_t ucMessageID;
  std::uint8_t aucData[kANTMaxPayload];
  ASI_CONDITION* pstCondResponseReady;
  ASI_CONDITION stOwnCondition;
  bool bResponseReady;
};

class ASIFramer : public ASISerialCallback {
 public:
  ~ASIFramer() override = default;
  virtual bool WriteMessage(void* pvData, std::uint16_t usMessageSize) = 0;
  virtual std::uint16_t WaitForMessage(std::uint32_t ulMilliseconds) = 0;
  virtual std::uint16_t GetMessage(void* pvData, std::uint16_t usSize = 0) = 0;

 protected:
  ASISerial* pclSerial = nullptr;
};

class ASIFramerANT : public ASIFramer {
 public:
  ASIFramerANT();
  ~ASIFramerANT() override;
  ASIFramerANT(const ASIFramerANT&) = delete;
  ASIFramerANT& operator=(const ASIFramerANT&) = delete;

  bool Init(ASISerial* pclSerial_ = nullptr);
  void SetCancelParameter(std::atomic<bool>* pbCancel);

  // Receive side.
  void ProcessByte(std::uint8_t ucByte) override;
  void Error(std::uint8_t ucError) override;
  std::uint16_t GetMessageSize();
  std::uint16_t WaitForMessage(std::uint32_t ulMilliseconds) override;
  std::uint16_t GetMessage(void* pvData, std::uint16_t usSize = 0) override;

  // Send side (timeouts in engine milliseconds; 0 means no waiting).
  bool WriteMessage(void* pvData, std::uint16_t usMessageSize) override;
  bool SendCommand(ANT_MESSAGE* pstMessage, std::uint16_t usMessageSize, std::uint32_t ulResponseTime);
  bool SendRequest(std::uint8_t ucMessageID, std::uint8_t ucANTChannel, ANT_MESSAGE_ITEM* pstResponse,
                   std::uint32_t ulResponseTime);
  bool AssignChannel(std::uint8_t ucANTChannel, std::uint8_t ucChannelType, std::uint8_t ucNetworkNumber,
                     std::uint32_t ulResponseTime);
  bool SetChannelPeriod(std::uint8_t ucANTChannel, std::uint16_t usMessagePeriod, std::uint32_t ulResponseTime);
  bool SetChannelSearchTimeout(std::uint8_t ucANTChannel, std::uint8_t ucSearchTimeout, std::uint32_t ulResponseTime);
  bool SetChannelRFFrequency(std::uint8_t ucANTChannel, std::uint8_t ucRFFrequency, std::uint32_t ulResponseTime);
  bool SetNetworkKey(std::uint8_t ucNetworkNumber, const std::uint8_t* pucKey, std::uint32_t ulResponseTime);
  bool SetFastSearch(std::uint8_t ucANTChannel, std::uint32_t ulResponseTime);
  bool OpenChannel(std::uint8_t ucANTChannel, std::uint32_t ulResponseTime);
  bool SetChannelID(std::uint8_t ucANTChannel, std::uint16_t usDeviceNumber, std::uint8_t ucDeviceType,
                    std::uint8_t ucTransmissionType, std::uint32_t ulResponseTime);
  bool CloseChannel(std::uint8_t ucANTChannel, std::uint32_t ulResponseTime);
  bool ResetSystem(std::uint32_t ulResponseTime);
  bool GetChannelStatus(std::uint8_t ucANTChannel, std::uint8_t* pucStatus, std::uint32_t ulResponseTime);
  bool GetChannelID(std::uint8_t ucANTChannel, std::uint16_t* pusDeviceNumber, std::uint8_t* pucDeviceType,
                    std::uint8_t* pucTransmitType, std::uint32_t ulResponseTime);
  ANTFRAMER_RETURN SetupAckDataTransfer(std::uint8_t ucMessageID, std::uint8_t ucANTChannel,
                                        const std::uint8_t* pucData, std::uint8_t ucDataSize,
                                        std::uint32_t ulResponseTime);
  ANTFRAMER_RETURN SendAcknowledgedData(std::uint8_t ucANTChannel, const std::uint8_t* pucData,
                                        std::uint32_t ulResponseTime);
  ANTFRAMER_RETURN SendANTFSTransfer(std::uint8_t ucANTChannel, const std::uint8_t* pucHeader,
                                     const std::uint8_t* pucFooter, const std::uint8_t* pucData, std::uint32_t ulSize,
                                     std::uint32_t ulResponseTime, std::uint32_t* pulProgress);

 private:
  static constexpr std::uint32_t kQueueSize = 65536;
  struct QueueEntry {
    std::uint8_t ucSize;
    std::uint8_t ucMessageID;
    std::uint8_t aucData[kANTMaxPayload];
  };

  void ProcessMessage();
  ANTMessageResponse* AttachResponse(std::uint8_t ucMessageID, const std::uint8_t* pucMatch, std::uint8_t ucMatchSize,
                                     ANTMessageResponse* pstShareWith);
  void DetachResponse(ANTMessageResponse* pstResponse);
  bool WaitForResponse(ANTMessageResponse* pstResponse, std::uint32_t ulMilliseconds);
  // Waits for any of `count` responses sharing one condition; the index of the one that came, or -1.
  ANTFRAMER_RETURN WaitForCompletion(ANTMessageResponse* const* responses, std::uint32_t ulStart,
                                     std::uint32_t ulResponseTime);
  bool Cancelled() const { return pbCancel_->load(); }

  std::uint8_t ucRxState = 0;
  // One byte more than the longest frame the length check lets in, whose checksum lands at index 32.
  std::uint8_t aucRxBuffer[33] = {};
  std::uint8_t ucRxCheckSum = 0;
  std::uint8_t ucCheckSumIndex = 0;
  std::uint16_t usWriteIndex = 0;
  std::uint16_t usReadIndex = 0;
  QueueEntry* pastQueue;
  std::uint8_t ucError = 0;
  std::uint8_t ucSerialError = 0;
  bool bInitialised = true;
  std::atomic<bool> bLocalCancel_{false};
  std::atomic<bool>* pbCancel_ = &bLocalCancel_;
  ASI_MUTEX stMutexQueue;
  ASI_CONDITION stCondQueue;
  ASI_MUTEX stMutexResponse;
  ANTMessageResponse* pstResponseList = nullptr;
};

}  // namespace sl
