/*
 * Carries bytes from a ring buffer to the serial callback on a receive thread. Writers append to
 * the ring and signal the data condition; the thread drains it in batches, signals the room
 * condition and passes the bytes on in order. One recursive mutex guards the ring indexes and the
 * reader flag, while the port has its own mutex and condition for the thread's exit. Init and
 * SetCallback must come before Open, which fails without a shim or a callback.
 */
#include "system/SLSerial.h"

#include "ns/Log.h"

namespace sl {

// ---------------------------------------------------------------------------------------------
// SLSerialShim

SLSerialShim::SLSerialShim() {
  ASIThread_MutexInit(&stMutex);
  ASIThread_CondInit(&stDataCondition);
  ASIThread_CondInit(&stRoomCondition);
}

SLSerialShim::~SLSerialShim() {
  ASIThread_CondDestroy(&stRoomCondition);
  ASIThread_CondDestroy(&stDataCondition);
  ASIThread_MutexDestroy(&stMutex);
}

bool SLSerialShim::WriteBytes(const void* pvData, std::uint16_t usSize) {
  (void)pvData;
  (void)usSize;
  return true;
}

std::uint16_t SLSerialShim::ReadBytes(std::uint8_t* buffer, std::uint16_t count) {
  if (!buffer) return 0;
  ASILock lock(&stMutex);
  std::uint16_t n = 0;
  // Equal indexes mean an empty ring.
  while (n < count && usReadIndex != usWriteIndex) {
    buffer[n++] = aucRing[usReadIndex];
    usReadIndex = static_cast<std::uint16_t>((usReadIndex + 1) % kRingSize);
  }
  if (n) ASIThread_CondSignal(&stRoomCondition);
  return n;
}

std::uint16_t SLSerialShim::LoadMessage(const std::uint8_t* data, std::uint16_t count) {
  if (!data) return 0;
  if (count > 255) count = 255;
  ASILock lock(&stMutex);
  std::uint16_t n = 0;
  while (n < count) {
    // One slot stays unused so that a full ring differs from an empty one: it holds at most 1023
    // bytes. With the read index at 0 and the write index at 1023, next is 0 and the ring is full.
    const auto next = static_cast<std::uint16_t>((usWriteIndex + 1) % kRingSize);
    if (next == usReadIndex) break;  // full: the rest is dropped
    aucRing[usWriteIndex] = data[n++];
    usWriteIndex = next;
  }
  if (n) ASIThread_CondSignal(&stDataCondition);
  return n;
}

std::uint16_t SLSerialShim::LoadMessageWaiting(const std::uint8_t* data, std::uint16_t count,
                                               std::uint32_t milliseconds) {
  if (!data) return 0;
  if (count > 255) count = 255;
  // The recursive mutex lets LoadMessage lock again inside. That inner lock is gone before the
  // wait below, so the wait really frees the mutex for the reader.
  ASILock lock(&stMutex);
  std::uint16_t taken = LoadMessage(data, count);
  const std::uint32_t start = ASIThread_GetSystemTime();
  while (taken < count && bReaderOpen) {
    const std::uint32_t waited = ASIThread_GetSystemTime() - start;
    if (waited >= milliseconds) {
      ns::Log("SLSerialShim: the reader left the ring full for %u ms; %u bytes of a frame dropped", milliseconds,
              static_cast<unsigned>(count - taken));
      break;
    }
    // Each pass waits only for what is left of the limit: after 300 of 1000 ms, 700 remain.
    ASIThread_CondTimedWait(&stRoomCondition, &stMutex, static_cast<std::int32_t>(milliseconds - waited));
    taken = static_cast<std::uint16_t>(taken + LoadMessage(data + taken, static_cast<std::uint16_t>(count - taken)));
  }
  return taken;
}

void SLSerialShim::SetReaderOpen(bool open) {
  ASILock lock(&stMutex);
  bReaderOpen = open;
  ASIThread_CondSignal(&stRoomCondition);
}

bool SLSerialShim::WaitForBytes(std::int32_t milliseconds) {
  ASILock lock(&stMutex);
  // Waits once, without a loop, so Wake can end it early; the result then comes from the ring
  // itself and may be false.
  if (usReadIndex == usWriteIndex) ASIThread_CondTimedWait(&stDataCondition, &stMutex, milliseconds);
  return usReadIndex != usWriteIndex;
}

std::uint16_t SLSerialShim::BytesHeld() {
  ASILock lock(&stMutex);
  // Adding the ring size keeps the difference positive after a wrap: write 5 and read 1020 give 9.
  return static_cast<std::uint16_t>((usWriteIndex + kRingSize - usReadIndex) % kRingSize);
}

void SLSerialShim::Wake() {
  ASILock lock(&stMutex);
  ASIThread_CondSignal(&stDataCondition);
}

// ---------------------------------------------------------------------------------------------
// SLSerial

SLSerial::~SLSerial() { Close(); }

bool SLSerial::Init(SLSerialShim* shim) {
  if (!shim) return false;
  pclShim = shim;
  return true;
}

bool SLSerial::Open() {
  // Ends an earlier session first, since the mutex and condition below are initialised anew.
  Close();
  if (!pclCallback || !pclShim) return false;
  if (ASIThread_MutexInit(&stMutexCriticalSection) != ASI_THREAD_SUCCESS) return false;
  if (ASIThread_CondInit(&stEventReceiveThreadExit) != ASI_THREAD_SUCCESS) {
    ASIThread_MutexDestroy(&stMutexCriticalSection);
    return false;
  }
  // Both flags are set before the thread starts, because its loop ends at once if it finds the
  // stop flag set.
  bStopReceiveThread = false;
  bThreadExited_ = false;
  hReceiveThread = ASIThread_CreateThread(&SLSerial::ReceiveThreadStart, this);
  if (!hReceiveThread) {
    bStopReceiveThread = true;
    bThreadExited_ = true;
    ASIThread_CondDestroy(&stEventReceiveThreadExit);
    ASIThread_MutexDestroy(&stMutexCriticalSection);
    return false;
  }
  pclShim->SetReaderOpen(true);
  return true;
}

void SLSerial::Close(bool bReset) {
  (void)bReset;
  // Without a thread the mutex and condition do not exist, so a repeated Close must stop here.
  if (!hReceiveThread) return;
  // Writers waiting for room give up now: nobody will read what they hold.
  if (pclShim) pclShim->SetReaderOpen(false);
  {
    ASILock lock(&stMutexCriticalSection);
    bStopReceiveThread = true;
    if (pclShim) pclShim->Wake();
    const std::uint32_t start = ASIThread_GetSystemTime();
    while (!bThreadExited_ && ASIThread_GetSystemTime() - start < 3000) {
      // The short wait repeats the wake: the thread may have tested the stop flag just before it
      // was set and begun its wait only after the first Wake.
      ASIThread_CondTimedWait(&stEventReceiveThreadExit, &stMutexCriticalSection, 100);
      if (pclShim) pclShim->Wake();
    }
  }
  ASIThread_DestroyThread(hReceiveThread);
  ASIThread_ReleaseThreadID(hReceiveThread);
  hReceiveThread = nullptr;
  ASIThread_CondDestroy(&stEventReceiveThreadExit);
  ASIThread_MutexDestroy(&stMutexCriticalSection);
}

bool SLSerial::WriteBytes(const void* pvData, std::uint16_t usSize) {
  if (pclShim) pclShim->WriteBytes(pvData, usSize);
  return true;
}

void* SLSerial::ReceiveThreadStart(void* self) {
  static_cast<SLSerial*>(self)->ReceiveThread();
  return nullptr;
}

void SLSerial::ReceiveThread() {
  std::uint8_t buffer[255];
  while (!bStopReceiveThread) {
    const std::uint16_t n = pclShim->ReadBytes(buffer, sizeof buffer);
    if (n == 0) {
      // Waits for the ring instead of spinning; bytes still reach the callback in order.
      pclShim->WaitForBytes(1000);
      continue;
    }
    // The callback runs on this thread, and a stop takes effect only after the current batch of up
    // to 255 bytes.
    for (std::uint16_t i = 0; i < n; ++i) pclCallback->ProcessByte(buffer[i]);
  }
  ASILock lock(&stMutexCriticalSection);
  bStopReceiveThread = true;
  bThreadExited_ = true;
  ASIThread_CondSignal(&stEventReceiveThreadExit);
}

}  // namespace sl
