/*
 * Received bytes pass through a small state machine that assembles a frame, checks it and appends
 * its message to a ring, which the reader empties with WaitForMessage and GetMessage. On the way,
 * the message also completes the pending responses whose id and leading payload bytes it matches.
 * A send that wants an answer attaches such a response before writing, waits on it and detaches
 * it. stMutexQueue guards the receive state, ring and error codes, and stMutexResponse guards the
 * response list; where both are held, stMutexQueue comes first. Init must have been given a port
 * before anything can be written.
 */
#include "antfs/ASIFramerANT.h"

#include <cstring>

namespace sl {

namespace {

constexpr std::uint8_t kResponseEvent = 0x40;
constexpr std::uint8_t kRequestMessage = 0x4D;
constexpr std::uint8_t kAckData = 0x4F;
constexpr std::uint8_t kBurstData = 0x50;
// These codes are the third payload byte of a response event, after the channel and a 1. In a
// reply to a command, the command's id stands in place of the 1.
constexpr std::uint8_t kEventTransferTxCompleted = 5;
constexpr std::uint8_t kEventTransferTxFailed = 6;
constexpr std::uint8_t kEventChannelClosed = 7;
// Longest single wait on a response, so that a cancel flag, which signals no condition, is noticed
// within one slice.
constexpr std::uint32_t kWaitSlice = 1000;

}  // namespace

std::uint8_t CheckSum_Calc8(const void* data, std::uint16_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::uint8_t sum = 0;
  // XOR of all bytes; null data or a zero length gives 0.
  for (std::uint16_t i = 0; bytes && i < length; ++i) sum ^= bytes[i];
  return sum;
}

// The ring is a heap block of its own: 65536 entries of 22 bytes, about 1.4 MB. A failed mutex or
// condition can't be returned from here, so it is kept in bInitialised for Init to report.
ASIFramerANT::ASIFramerANT() : pastQueue(new QueueEntry[kQueueSize]) {
  if (ASIThread_MutexInit(&stMutexQueue) != ASI_THREAD_SUCCESS) bInitialised = false;
  if (ASIThread_CondInit(&stCondQueue) != ASI_THREAD_SUCCESS) bInitialised = false;
  if (ASIThread_MutexInit(&stMutexResponse) != ASI_THREAD_SUCCESS) bInitialised = false;
}

ASIFramerANT::~ASIFramerANT() {
  ASIThread_MutexDestroy(&stMutexResponse);
  ASIThread_CondDestroy(&stCondQueue);
  ASIThread_MutexDestroy(&stMutexQueue);
  delete[] pastQueue;
}

// Drops a half-received frame, the queued messages and any pending error; pending responses stay
// attached. A null argument keeps the port given earlier, and without one the result is false.
bool ASIFramerANT::Init(ASISerial* pclSerial_) {
  ASILock lock(&stMutexQueue);
  ucRxState = 0;
  usWriteIndex = 0;
  usReadIndex = 0;
  ucError = 0;
  ucSerialError = 0;
  if (pclSerial_) pclSerial = pclSerial_;
  if (!pclSerial) return false;
  return bInitialised;
}

// Null goes back to the framer's own flag, which stays false, so pbCancel_ can be read without a
// null check. A flag passed in must outlive its use here.
void ASIFramerANT::SetCancelParameter(std::atomic<bool>* pbCancel) { pbCancel_ = pbCancel ? pbCancel : &bLocalCancel_; }

// ---------------------------------------------------------------------------------------------
// Receive side

void ASIFramerANT::ProcessByte(std::uint8_t ucByte) {
  // ucRxState is 0 while looking for a sync byte and 1 at the length; from 2 on it is also the
  // index in aucRxBuffer of the next byte.
  ASILock lock(&stMutexQueue);
  switch (ucRxState) {
    case 0:
      if (ucByte == kANTSync) {
        aucRxBuffer[0] = ucByte;
        ucRxCheckSum = ucByte;
        ucRxState = 1;
      }
      break;
    case 1:
      // The largest length let through is 29, which puts the checksum at index 32, the last
      // element of aucRxBuffer.
      if (ucByte + 3 > 32) {
        // An impossible length; a sync byte in its place may start the next frame.
        if (ucByte == kANTSync) {
          aucRxBuffer[0] = ucByte;
          ucRxCheckSum = ucByte;
          ucRxState = 1;
        } else {
          ucRxState = 0;
        }
        break;
      }
      aucRxBuffer[1] = ucByte;
      ucRxCheckSum ^= ucByte;
      // Sync, length and id take three bytes before the payload. With length 3 the payload fills
      // indexes 3 to 5 and the checksum is expected at 6.
      ucCheckSumIndex = static_cast<std::uint8_t>(ucByte + 3);
      ucRxState = 2;
      break;
    default:
      aucRxBuffer[ucRxState] = ucByte;
      if (ucRxState < ucCheckSumIndex) {
        ucRxCheckSum ^= ucByte;
        ++ucRxState;
      } else {
        // The running XOR covers everything from the sync byte to the end of the payload. A frame
        // that fails the check is dropped without setting ucError, and its bytes are not searched
        // for another sync.
        if (ucByte == ucRxCheckSum) ProcessMessage();
        ucRxState = 0;
      }
      break;
  }
}

void ASIFramerANT::ProcessMessage() {
  const std::uint8_t length = aucRxBuffer[1];
  const std::uint8_t id = aucRxBuffer[2];
  const std::uint8_t* payload = aucRxBuffer + 3;
  {
    // Taken while ProcessByte holds stMutexQueue. Code holding stMutexResponse must therefore not
    // take stMutexQueue, or the two threads could block each other.
    ASILock lock(&stMutexResponse);
    // The walk goes on after a match, so one message can complete several responses. It is queued
    // for the reader as well, matched or not.
    for (ANTMessageResponse* r = pstResponseList; r; r = r->pstNext) {
      // A response already completed is skipped, so it keeps its first answer and the waiting
      // thread can read it after releasing the lock.
      if (r->bResponseReady || r->ucMessageID != id || r->ucBytesToMatch > length) continue;
      if (std::memcmp(r->aucData, payload, r->ucBytesToMatch) != 0) continue;
      r->ucSize = length;
      // The matched bytes are equal already, so only the rest is copied, up to the 20 the response
      // has room for.
      for (std::uint8_t i = r->ucBytesToMatch; i < length && i < kANTMaxPayload; ++i) r->aucData[i] = payload[i];
      r->bResponseReady = true;
      ASIThread_CondSignal(r->pstCondResponseReady);
    }
  }
  // The 16-bit index wraps from 65535 to 0 by itself, which works only because kQueueSize is
  // 65536. One slot stays empty to tell a full ring from an empty one, so it holds 65535 messages.
  const auto next = static_cast<std::uint16_t>(usWriteIndex + 1);
  if (next == usReadIndex) {
    // On a full ring the new message is lost and the older ones stay.
    ucError = 1;
  } else {
    QueueEntry& e = pastQueue[usWriteIndex];
    // The true length is kept even when the copy below is cut to 20 bytes; GetMessage recognises
    // an oversized message by it.
    e.ucSize = length;
    e.ucMessageID = id;
    std::memcpy(e.aucData, payload, length < kANTMaxPayload ? length : kANTMaxPayload);
    usWriteIndex = next;
  }
  // Signalled after an overflow too, so that a waiting reader wakes and learns of the error.
  ASIThread_CondSignal(&stCondQueue);
}

void ASIFramerANT::Error(std::uint8_t ucError_) {
  ASILock lock(&stMutexQueue);
  // Replaces a pending overflow code, as there is room for one error at a time. It stays set until
  // GetMessage reports it.
  ucError = 2;
  ucSerialError = ucError_;
  ASIThread_CondSignal(&stCondQueue);
}

std::uint16_t ASIFramerANT::GetMessageSize() {
  ASILock lock(&stMutexQueue);
  // A pending error is reported ahead of queued messages and is not cleared here.
  if (ucError) return kANTMessageError;
  if (usReadIndex == usWriteIndex) return kANTNoMessage;
  return pastQueue[usReadIndex].ucSize;
}

std::uint16_t ASIFramerANT::WaitForMessage(std::uint32_t ulMilliseconds) {
  ASILock lock(&stMutexQueue);
  // Waits at most once, without a loop: a wake-up that brought nothing returns kANTNoMessage, so
  // callers have to be ready to call again.
  if (!ucError && usReadIndex == usWriteIndex && ulMilliseconds != 0) {
    const std::uint8_t rc =
        ASIThread_CondTimedWait(&stCondQueue, &stMutexQueue, static_cast<std::int32_t>(ulMilliseconds));
    if (rc == ASI_THREAD_FAIL) return kANTMessageError;
  }
  // GetMessageSize locks stMutexQueue again on this thread, so the mutex must allow nested
  // locking.
  return GetMessageSize();
}

// Writes the message id to the first byte and the payload after it. usSize limits the payload
// alone, so the buffer needs usSize + 1 bytes, or 21 when usSize is 0, which means no limit. The
// return value is the full payload length even if the copy was cut.
std::uint16_t ASIFramerANT::GetMessage(void* pvData, std::uint16_t usSize) {
  auto* out = static_cast<std::uint8_t*>(pvData);
  if (!out) return kANTNoMessage;
  ASILock lock(&stMutexQueue);
  // Reporting an error clears it but takes no message from the ring, so the next call continues
  // with the queued ones. Code 2 is followed by the port's own error byte.
  if (ucError) {
    out[0] = ucError;
    if (ucError == 2) out[1] = ucSerialError;
    ucError = 0;
    return kANTMessageError;
  }
  if (usReadIndex == usWriteIndex) return kANTNoMessage;
  const QueueEntry& e = pastQueue[usReadIndex];
  // The entry is consumed before its size is checked, otherwise an oversized one would block the
  // ring for good.
  usReadIndex = static_cast<std::uint16_t>(usReadIndex + 1);
  if (e.ucSize > kANTMaxPayload) {
    out[0] = 3;
    return kANTMessageError;
  }
  std::uint16_t n = e.ucSize;
  if (usSize != 0 && n > usSize) n = usSize;
  out[0] = e.ucMessageID;
  std::memcpy(out + 1, e.aucData, n);
  return e.ucSize;
}

// ---------------------------------------------------------------------------------------------
// Responses

ANTMessageResponse* ASIFramerANT::AttachResponse(std::uint8_t ucMessageID, const std::uint8_t* pucMatch,
                                                 std::uint8_t ucMatchSize, ANTMessageResponse* pstShareWith) {
  // Value-initialised, so the response starts as not ready and payload bytes that never arrive
  // read as zero. ucMatchSize may be at most kANTMaxPayload; 0 accepts any message with the id.
  auto* r = new ANTMessageResponse{};
  r->pclFramer = this;
  r->ucMessageID = ucMessageID;
  r->ucBytesToMatch = ucMatchSize;
  if (ucMatchSize) std::memcpy(r->aucData, pucMatch, ucMatchSize);
  // Sharing one condition lets a single thread wait for several outcomes at once. The response
  // that owns the condition must be detached last.
  if (pstShareWith) {
    r->pstCondResponseReady = pstShareWith->pstCondResponseReady;
  } else {
    ASIThread_CondInit(&r->stOwnCondition);
    r->pstCondResponseReady = &r->stOwnCondition;
  }
  // Linked in only once complete, because the receive thread may fill it as soon as the lock is
  // released.
  ASILock lock(&stMutexResponse);
  r->pstNext = pstResponseList;
  pstResponseList = r;
  return r;
}

void ASIFramerANT::DetachResponse(ANTMessageResponse* pstResponse) {
  // Null is accepted so that senders that attached nothing can clean up the same way.
  if (!pstResponse) return;
  {
    // Unlinking under the lock ensures that ProcessMessage is no longer using the response when it
    // is deleted below.
    ASILock lock(&stMutexResponse);
    for (ANTMessageResponse** p = &pstResponseList; *p; p = &(*p)->pstNext) {
      if (*p == pstResponse) {
        *p = pstResponse->pstNext;
        break;
      }
    }
  }
  // Only the owner destroys the condition; a response that shares one merely points to it.
  if (pstResponse->pstCondResponseReady == &pstResponse->stOwnCondition) {
    ASIThread_CondDestroy(&pstResponse->stOwnCondition);
  }
  delete pstResponse;
}

bool ASIFramerANT::WaitForResponse(ANTMessageResponse* pstResponse, std::uint32_t ulMilliseconds) {
  const std::uint32_t start = ASIThread_GetSystemTime();
  ASILock lock(&stMutexResponse);
  while (!pstResponse->bResponseReady) {
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 gives 32.
    const std::uint32_t elapsed = ASIThread_GetSystemTime() - start;
    if (elapsed >= ulMilliseconds || Cancelled()) break;
    // A wait of 2500 runs as slices of 1000, 1000 and 500, and the flag and cancellation are
    // checked again after each.
    const std::uint32_t left = ulMilliseconds - elapsed;
    ASIThread_CondTimedWait(pstResponse->pstCondResponseReady, &stMutexResponse,
                            static_cast<std::int32_t>(left < kWaitSlice ? left : kWaitSlice));
  }
  return pstResponse->bResponseReady;
}

// ---------------------------------------------------------------------------------------------
// Send side

bool ASIFramerANT::WriteMessage(void* pvData, std::uint16_t usMessageSize) {
  // usMessageSize counts the payload without the id, so pvData must hold one byte more than it
  // says.
  if (!pvData || usMessageSize > kANTMaxPayload || !pclSerial) return false;
  const auto* message = static_cast<const std::uint8_t*>(pvData);
  std::uint8_t frame[kANTMaxPayload + 6];
  frame[0] = kANTSync;
  frame[1] = static_cast<std::uint8_t>(usMessageSize);
  std::memcpy(frame + 2, message, usMessageSize + 1u);
  // For a 3-byte payload, the id and payload sit at 2 to 5, the checksum over the first 6 bytes at
  // 6, and two zero bytes outside the checksum at 7 and 8: 9 bytes written.
  frame[3 + usMessageSize] = CheckSum_Calc8(frame, static_cast<std::uint16_t>(usMessageSize + 3));
  frame[4 + usMessageSize] = 0;
  frame[5 + usMessageSize] = 0;
  return pclSerial->WriteBytes(frame, static_cast<std::uint16_t>(usMessageSize + 6));
}

// With ulResponseTime 0, true means only that the frame was written. Otherwise it means that a
// reply came in time and carried result code 0.
bool ASIFramerANT::SendCommand(ANT_MESSAGE* pstMessage, std::uint16_t usMessageSize, std::uint32_t ulResponseTime) {
  if (!pstMessage) return false;
  ANTMessageResponse* response = nullptr;
  if (ulResponseTime) {
    // A reply begins with the first payload byte and the id of the command it answers, followed by
    // the result code.
    std::uint8_t match[2] = {pstMessage->aucData[0], pstMessage->ucMessageID};
    std::uint8_t matchSize = 2;
    // Only the low five bits are matched for this id: a first byte of 0x45 waits for a reply with
    // 0x05.
    if (pstMessage->ucMessageID == 0x56) match[0] &= 0x1F;
    if (pstMessage->ucMessageID == 0x57 && pstMessage->aucData[1] == 1) {
      match[0] = 4;
      matchSize = 1;
    }
    response = AttachResponse(kResponseEvent, match, matchSize, nullptr);
  }
  if (!WriteMessage(pstMessage, usMessageSize)) {
    DetachResponse(response);
    return false;
  }
  if (!response) return true;
  const bool arrived = WaitForResponse(response, ulResponseTime);
  // arrived has to be tested as well, since the code byte of an unanswered response is still 0 and
  // would pass for success.
  const bool ok = arrived && response->aucData[2] == 0;
  DetachResponse(response);
  return ok;
}

bool ASIFramerANT::SendRequest(std::uint8_t ucMessageID, std::uint8_t ucANTChannel, ANT_MESSAGE_ITEM* pstResponse,
                               std::uint32_t ulResponseTime) {
  ANT_MESSAGE message{};
  message.ucMessageID = kRequestMessage;
  message.aucData[0] = ucANTChannel;
  message.aucData[1] = ucMessageID;
  ANTMessageResponse* response = nullptr;
  // The answer carries the requested id itself and is matched on that alone, whatever channel it
  // names.
  if (ulResponseTime && pstResponse) response = AttachResponse(ucMessageID, nullptr, 0, nullptr);
  if (!WriteMessage(&message, 2)) {
    DetachResponse(response);
    return false;
  }
  if (!response) return true;
  const bool arrived = WaitForResponse(response, ulResponseTime);
  if (arrived) {
    pstResponse->ucSize = response->ucSize;
    pstResponse->stANTMessage.ucMessageID = ucMessageID;
    std::memcpy(pstResponse->stANTMessage.aucData, response->aucData, kANTMaxPayload);
  }
  DetachResponse(response);
  return arrived;
}

namespace {

// Unlisted payload bytes are zero. The list is not checked against the 20 bytes available, and the
// caller passes the payload size to the send separately.
ANT_MESSAGE makeMessage(std::uint8_t id, std::initializer_list<std::uint8_t> payload) {
  ANT_MESSAGE m{};
  m.ucMessageID = id;
  std::size_t i = 0;
  for (std::uint8_t b : payload) m.aucData[i++] = b;
  return m;
}

}  // namespace

// This and the other configuration commands put the channel or network number first in the
// payload, because SendCommand matches the reply on that byte.
bool ASIFramerANT::AssignChannel(std::uint8_t ucANTChannel, std::uint8_t ucChannelType, std::uint8_t ucNetworkNumber,
                                 std::uint32_t ulResponseTime) {
  ANT_MESSAGE m = makeMessage(0x42, {ucANTChannel, ucChannelType, ucNetworkNumber});
  return SendCommand(&m, 3, ulResponseTime);
}

bool ASIFramerANT::SetChannelPeriod(std::uint8_t ucANTChannel, std::uint16_t usMessagePeriod,
                                    std::uint32_t ulResponseTime) {
  // Sent low byte first: 8192 (0x2000) goes out as 0x00, 0x20.
  ANT_MESSAGE m = makeMessage(0x43, {ucANTChannel, static_cast<std::uint8_t>(usMessagePeriod & 0xFF),
                                     static_cast<std::uint8_t>(usMessagePeriod >> 8)});
  return SendCommand(&m, 3, ulResponseTime);
}

bool ASIFramerANT::SetChannelSearchTimeout(std::uint8_t ucANTChannel, std::uint8_t ucSearchTimeout,
                                           std::uint32_t ulResponseTime) {
  ANT_MESSAGE m = makeMessage(0x44, {ucANTChannel, ucSearchTimeout});
  return SendCommand(&m, 2, ulResponseTime);
}

bool ASIFramerANT::SetChannelRFFrequency(std::uint8_t ucANTChannel, std::uint8_t ucRFFrequency,
                                         std::uint32_t ulResponseTime) {
  ANT_MESSAGE m = makeMessage(0x45, {ucANTChannel, ucRFFrequency});
  return SendCommand(&m, 2, ulResponseTime);
}

bool ASIFramerANT::SetNetworkKey(std::uint8_t ucNetworkNumber, const std::uint8_t* pucKey,
                                 std::uint32_t ulResponseTime) {
  ANT_MESSAGE m = makeMessage(0x46, {ucNetworkNumber});
  // pucKey must point to 8 bytes. The size of 9 below is the network number plus these; with a
  // null pointer they go out as zeros.
  if (pucKey) std::memcpy(m.aucData + 1, pucKey, 8);
  return SendCommand(&m, 9, ulResponseTime);
}

bool ASIFramerANT::SetFastSearch(std::uint8_t ucANTChannel, std::uint32_t ulResponseTime) {
  ANT_MESSAGE m = makeMessage(0x49, {ucANTChannel, 0x53, 0x00});
  return SendCommand(&m, 3, ulResponseTime);
}

bool ASIFramerANT::OpenChannel(std::uint8_t ucANTChannel, std::uint32_t ulResponseTime) {
  ANT_MESSAGE m = makeMessage(0x4B, {ucANTChannel});
  return SendCommand(&m, 1, ulResponseTime);
}

bool ASIFramerANT::SetChannelID(std::uint8_t ucANTChannel, std::uint16_t usDeviceNumber, std::uint8_t ucDeviceType,
                                std::uint8_t ucTransmissionType, std::uint32_t ulResponseTime) {
  ANT_MESSAGE m = makeMessage(0x51, {ucANTChannel, static_cast<std::uint8_t>(usDeviceNumber & 0xFF),
                                     static_cast<std::uint8_t>(usDeviceNumber >> 8), ucDeviceType, ucTransmissionType});
  return SendCommand(&m, 5, ulResponseTime);
}

// Closing has two stages, the reply to the command and a later event that the channel has closed.
// True with a response time means that both came.
bool ASIFramerANT::CloseChannel(std::uint8_t ucANTChannel, std::uint32_t ulResponseTime) {
  ANT_MESSAGE m = makeMessage(0x4C, {ucANTChannel});
  if (!ulResponseTime) return WriteMessage(&m, 1);
  const std::uint8_t closed[3] = {ucANTChannel, 1, kEventChannelClosed};
  // Attached before the command is sent, since the event may follow the reply before this thread
  // runs again.
  ANTMessageResponse* event = AttachResponse(kResponseEvent, closed, 3, nullptr);
  const std::uint32_t start = ASIThread_GetSystemTime();
  bool ok = SendCommand(&m, 1, ulResponseTime);
  if (ok) {
    const std::uint32_t elapsed = ASIThread_GetSystemTime() - start;
    // Both stages share one time limit: if the reply took 1200 of 5000, the event has 3800 left.
    ok = elapsed < ulResponseTime && WaitForResponse(event, ulResponseTime - elapsed);
  }
  DetachResponse(event);
  return ok;
}

bool ASIFramerANT::ResetSystem(std::uint32_t ulResponseTime) {
  ANT_MESSAGE m = makeMessage(0x4A, {0});
  // A reset is confirmed by a message with id 0x6F and any payload, not by a response event, so
  // SendCommand's matching does not fit here.
  ANTMessageResponse* startup = ulResponseTime ? AttachResponse(0x6F, nullptr, 0, nullptr) : nullptr;
  if (!WriteMessage(&m, 1)) {
    DetachResponse(startup);
    return false;
  }
  if (!startup) return true;
  const bool ok = WaitForResponse(startup, ulResponseTime);
  DetachResponse(startup);
  return ok;
}

bool ASIFramerANT::GetChannelStatus(std::uint8_t ucANTChannel, std::uint8_t* pucStatus, std::uint32_t ulResponseTime) {
  ANT_MESSAGE_ITEM item{};
  if (!SendRequest(0x52, ucANTChannel, &item, ulResponseTime)) return false;
  // Byte 0 of the answer is skipped, as in GetChannelID. ulResponseTime must not be 0, because
  // SendRequest then returns true without filling the item.
  if (pucStatus) *pucStatus = item.stANTMessage.aucData[1];
  return true;
}

bool ASIFramerANT::GetChannelID(std::uint8_t ucANTChannel, std::uint16_t* pusDeviceNumber, std::uint8_t* pucDeviceType,
                                std::uint8_t* pucTransmitType, std::uint32_t ulResponseTime) {
  ANT_MESSAGE_ITEM item{};
  if (!SendRequest(0x51, ucANTChannel, &item, ulResponseTime)) return false;
  const std::uint8_t* d = item.stANTMessage.aucData;
  // The device number arrives low byte first, as SetChannelID sends it: 0x34, 0x12 gives 0x1234.
  if (pusDeviceNumber) *pusDeviceNumber = static_cast<std::uint16_t>(d[1] | d[2] << 8);
  if (pucDeviceType) *pucDeviceType = d[3];
  if (pucTransmitType) *pucTransmitType = d[4];
  return true;
}

ANTFRAMER_RETURN ASIFramerANT::WaitForCompletion(ANTMessageResponse* const* responses, std::uint32_t ulStart,
                                                 std::uint32_t ulResponseTime) {
  // Expects success in responses[0] and the two kinds of failure in [1] and [2], all sharing the
  // condition of [0]. An outcome that has arrived wins over cancellation and timeout. Time runs
  // from ulStart, so the caller's writing counts too.
  ASILock lock(&stMutexResponse);
  for (;;) {
    if (responses[0]->bResponseReady) return ANTFRAMER_PASS;
    if (responses[1]->bResponseReady || responses[2]->bResponseReady) return ANTFRAMER_FAIL;
    if (Cancelled()) return ANTFRAMER_CANCELLED;
    const std::uint32_t elapsed = ASIThread_GetSystemTime() - ulStart;
    if (elapsed >= ulResponseTime) return ANTFRAMER_TIMEOUT;
    const std::uint32_t left = ulResponseTime - elapsed;
    ASIThread_CondTimedWait(responses[0]->pstCondResponseReady, &stMutexResponse,
                            static_cast<std::int32_t>(left < kWaitSlice ? left : kWaitSlice));
  }
}

ANTFRAMER_RETURN ASIFramerANT::SetupAckDataTransfer(std::uint8_t ucMessageID, std::uint8_t ucANTChannel,
                                                    const std::uint8_t* pucData, std::uint8_t ucDataSize,
                                                    std::uint32_t ulResponseTime) {
  ANT_MESSAGE m{};
  m.ucMessageID = ucMessageID;
  m.aucData[0] = ucANTChannel;
  // ucDataSize includes the channel byte, so one byte less is read from pucData.
  if (ucDataSize > kANTMaxPayload) ucDataSize = kANTMaxPayload;
  if (pucData && ucDataSize > 1) std::memcpy(m.aucData + 1, pucData, ucDataSize - 1u);
  if (!ulResponseTime) return WriteMessage(&m, ucDataSize) ? ANTFRAMER_PASS : ANTFRAMER_FAIL;
  const std::uint32_t start = ASIThread_GetSystemTime();
  const std::uint8_t done[3] = {ucANTChannel, 1, kEventTransferTxCompleted};
  const std::uint8_t failed[3] = {ucANTChannel, 1, kEventTransferTxFailed};
  // Any reply naming the message itself counts as a refusal, whatever its code, because success is
  // reported by the completed event instead.
  const std::uint8_t refused[2] = {ucANTChannel, ucMessageID};
  ANTMessageResponse* r[3];
  r[0] = AttachResponse(kResponseEvent, done, 3, nullptr);
  r[1] = AttachResponse(kResponseEvent, failed, 3, r[0]);
  r[2] = AttachResponse(kResponseEvent, refused, 2, r[0]);
  ANTFRAMER_RETURN result = ANTFRAMER_FAIL;
  if (WriteMessage(&m, ucDataSize)) result = WaitForCompletion(r, start, ulResponseTime);
  // r[0] goes last, as it owns the condition the other two point to.
  DetachResponse(r[2]);
  DetachResponse(r[1]);
  DetachResponse(r[0]);
  return result;
}

ANTFRAMER_RETURN ASIFramerANT::SendAcknowledgedData(std::uint8_t ucANTChannel, const std::uint8_t* pucData,
                                                    std::uint32_t ulResponseTime) {
  // 9 is the channel byte plus 8 data bytes, so pucData must hold 8 or be null, which sends zeros.
  return SetupAckDataTransfer(kAckData, ucANTChannel, pucData, 9, ulResponseTime);
}

ANTFRAMER_RETURN ASIFramerANT::SendANTFSTransfer(std::uint8_t ucANTChannel, const std::uint8_t* pucHeader,
                                                 const std::uint8_t* pucFooter, const std::uint8_t* pucData,
                                                 std::uint32_t ulSize, std::uint32_t ulResponseTime,
                                                 std::uint32_t* pulProgress) {
  // The limit covers the whole transfer, writing included. With ulResponseTime 0 nothing is
  // attached, and PASS means only that the packets were written.
  const std::uint32_t start = ASIThread_GetSystemTime();
  ANTMessageResponse* r[3] = {nullptr, nullptr, nullptr};
  if (ulResponseTime) {
    const std::uint8_t done[3] = {ucANTChannel, 1, kEventTransferTxCompleted};
    const std::uint8_t failed[3] = {ucANTChannel, 1, kEventTransferTxFailed};
    const std::uint8_t refused[2] = {ucANTChannel, kBurstData};
    r[0] = AttachResponse(kResponseEvent, done, 3, nullptr);
    r[1] = AttachResponse(kResponseEvent, failed, 3, r[0]);
    r[2] = AttachResponse(kResponseEvent, refused, 2, r[0]);
  }
  const std::uint32_t headerSize = pucHeader ? 8 : 0;
  // Header and data form one stream cut into 8-byte packets, and the footer gets a packet of its
  // own. A header with 20 data bytes makes 28, so 4 packets, the last padded with 4 zeros, and a
  // fifth for the footer. 64 bits keep the sums from overflowing for an ulSize near the 32-bit
  // limit.
  const std::uint64_t streamSize = headerSize + static_cast<std::uint64_t>(pucData ? ulSize : 0);
  const std::uint64_t dataPackets = (streamSize + 7) / 8;
  const std::uint64_t packets = dataPackets + (pucFooter ? 1 : 0);
  std::uint8_t sequence = 0;
  ANTFRAMER_RETURN result = ANTFRAMER_PASS;
  for (std::uint64_t p = 0; p < packets && result == ANTFRAMER_PASS; ++p) {
    const bool cancelled = Cancelled();
    ANT_MESSAGE m{};
    m.ucMessageID = kBurstData;
    const bool last = p + 1 == packets;
    // Low five bits channel, next two the sequence, top bit the last packet: channel 2 with
    // sequence 0x40 on the last packet gives 0xC2.
    m.aucData[0] = static_cast<std::uint8_t>(sequence | (ucANTChannel & 0x1F) | (last ? 0x80 : 0));
    std::uint32_t dataBytes = 0;
    if (p < dataPackets) {
      for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint64_t at = p * 8 + i;
        if (at >= streamSize) break;
        if (at < headerSize) {
          m.aucData[1 + i] = pucHeader[at];
        } else {
          m.aucData[1 + i] = pucData[at - headerSize];
          ++dataBytes;
        }
      }
    } else {
      std::memcpy(m.aucData + 1, pucFooter, 8);
    }
    if (!WriteMessage(&m, 9)) {
      result = ANTFRAMER_FAIL;
      break;
    }
    // Adds to the caller's count without resetting it. Header, footer and padding are left out,
    // and the bytes are counted as written, not as received by the device.
    if (pulProgress) *pulProgress += dataBytes;
    // The flag was read before the packet was built, so that packet is still written and counted
    // before the transfer stops.
    if (cancelled) {
      result = ANTFRAMER_CANCELLED;
      break;
    }
    // Runs 0x00, 0x20, 0x40, 0x60, then 0x20 again; 0x00 marks only the first packet.
    sequence = sequence == 0x60 ? 0x20 : static_cast<std::uint8_t>(sequence + 0x20);
    if (ulResponseTime) {
      ASILock lock(&stMutexResponse);
      // A failure reported midway ends the burst here rather than after all remaining packets have
      // been written.
      if (r[1]->bResponseReady || r[2]->bResponseReady) {
        result = ANTFRAMER_FAIL;
      } else if (ASIThread_GetSystemTime() - start >= ulResponseTime) {
        result = ANTFRAMER_TIMEOUT;
      }
    }
  }
  // Completion is awaited only if every packet went out; an earlier failure, cancellation or
  // timeout is returned as it is.
  if (result == ANTFRAMER_PASS && ulResponseTime) result = WaitForCompletion(r, start, ulResponseTime);
  // Backwards, so that r[0], the owner of the shared condition, is released last.
  for (int i = 2; i >= 0; --i) DetachResponse(r[i]);
  return result;
}

}  // namespace sl
