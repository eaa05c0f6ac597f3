/*
 * Runs the host side of an ANT-FS session: it finds a beaconing client, links to it,
 * authenticates, and then downloads, uploads, erases or exchanges raw transfers. A caller's method
 * checks the state and posts one request under the state lock; the state thread takes it up and
 * runs the matching Attempt method, which sends commands and sleeps in WaitForEvent. The receive
 * thread meanwhile turns beacons, channel events and burst packets into shared fields under that
 * same lock and wakes the waiter. Results reach the caller through a separate response queue. Init
 * must come first, and Close ends both threads before the port goes.
 */
#include "antfs/ANTFSHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ns/Log.h"

namespace sl {

namespace {

// Byte 0 of a packet tells a client's beacon from a command or response, and byte 1 of the latter
// carries one of the codes below. DecodeBeacon and HandleBurstPacket branch on these values.
constexpr std::uint8_t kBeaconId = 0x43;
constexpr std::uint8_t kCommandId = 0x44;
constexpr std::uint8_t kLink = 0x02;
constexpr std::uint8_t kDisconnect = 0x03;
constexpr std::uint8_t kAuthenticate = 0x04;
constexpr std::uint8_t kPing = 0x05;
constexpr std::uint8_t kDownloadRequest = 0x09;
constexpr std::uint8_t kUploadRequest = 0x0A;
constexpr std::uint8_t kEraseRequest = 0x0B;
constexpr std::uint8_t kUploadData = 0x0C;
constexpr std::uint8_t kManualTransfer = 0x0D;
// A response code is its command's code with the top bit set, as 0x09 becomes 0x89 and 0x0D
// becomes 0x8D. The short download response, 0x86, is the exception: it answers the same download
// request as 0x89.
constexpr std::uint8_t kAuthResponse = 0x84;
constexpr std::uint8_t kDownloadShortResponse = 0x86;
constexpr std::uint8_t kDownloadResponse = 0x89;
constexpr std::uint8_t kUploadResponse = 0x8A;
constexpr std::uint8_t kEraseResponse = 0x8B;
constexpr std::uint8_t kUploadDataResponse = 0x8C;
constexpr std::uint8_t kManualTransferResponse = 0x8D;

// Client states as found in the low four bits of a beacon's third byte. Their order matters,
// because DecodeBeacon compares them with <= to reject unknown values and to notice a client that
// has dropped back.
constexpr std::uint8_t kClientLink = 0;
constexpr std::uint8_t kClientAuth = 1;
constexpr std::uint8_t kClientTransport = 2;
constexpr std::uint8_t kClientBusy = 3;

// The first three are event codes taken from channel messages. The last three are assigned by
// ProcessReceivedMessage from the message id, so that one variable can tell the data message kinds
// apart.
constexpr std::uint8_t kEventRxSearchTimeout = 0x01;
constexpr std::uint8_t kEventTransferRxFailed = 0x04;
constexpr std::uint8_t kEventTransferTxCompleted = 0x05;
constexpr std::uint8_t kEventBroadcast = 0x9A;
constexpr std::uint8_t kEventAcknowledged = 0x9B;
constexpr std::uint8_t kEventBurst = 0x9C;

constexpr std::uint32_t kCommandTimeout = 1500;
// aucResponseBuffer keeps this size for the host's life, and HandleBurstPacket drops bytes that
// would run past it.
constexpr std::uint32_t kResponseBufferSize = 65551;
// A manual-transfer reply may carry as much as the host may send: up to 64 K units of 8 bytes and a header.
constexpr std::uint32_t kManualResponseBufferSize = 524304;
constexpr std::uint16_t kDeviceType988 = 988;
constexpr std::uint8_t kMaxTries = 8;

// Indexed by the low three bits of a beacon's first status byte. Indexes 5 to 7 have no entry, so
// DecodeBeacon must test the index before it reads the table and marks such a device as not valid.
constexpr std::uint16_t kBeaconPeriods[5] = {65535, 32768, 16384, 8192, 4096};
// The channels a link may move to. ShuffleTransportTable copies them in random order into the
// host's own list, and NextLinkFrequency walks that list.
constexpr std::uint8_t kTransportFrequencies[16] = {3, 7, 15, 20, 25, 29, 34, 40, 45, 49, 54, 60, 65, 70, 75, 80};

// Fields of two and four bytes travel low byte first: the bytes 0x34 0x12 read as 0x1234. The
// conversion helpers take the high byte first, hence the reversed argument order in the functions
// below.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) { return Convert_Bytes_To_ULONG(p[3], p[2], p[1], p[0]); }
void put16(std::uint8_t* p, std::uint16_t v) { Convert_USHORT_To_Bytes(v, p + 1, p); }
void put32(std::uint8_t* p, std::uint32_t v) { Convert_ULONG_To_Bytes(v, p + 3, p + 2, p + 1, p); }

// One entry for each value of a 4-bit half, so CRC_UpdateCRC16 looks up twice per byte, low half
// first.
constexpr std::uint16_t kCrcTable[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                         0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};

}  // namespace

// Takes the running value as its seed, so a checksum can go on where an earlier one stopped:
// feeding A and then B gives the value of A and B together. Uploads and block downloads rely on
// this. Null data or size 0 returns the seed unchanged. For the single byte 0x01 with seed 0, the
// low half gives 0xCC01, and the high half then gives 0x0CC0 ^ 0xCC01 = 0xC0C1.
std::uint16_t CRC_UpdateCRC16(std::uint16_t usCRCSeed, const std::uint8_t* pucData, std::uint32_t ulSize) {
  std::uint16_t crc = usCRCSeed;
  for (std::uint32_t i = 0; pucData && i < ulSize; ++i) {
    std::uint16_t t = kCrcTable[crc & 0xF];
    crc = static_cast<std::uint16_t>((crc >> 4) & 0x0FFF);
    crc = static_cast<std::uint16_t>(crc ^ t ^ kCrcTable[pucData[i] & 0xF]);
    t = kCrcTable[crc & 0xF];
    crc = static_cast<std::uint16_t>((crc >> 4) & 0x0FFF);
    crc = static_cast<std::uint16_t>(crc ^ t ^ kCrcTable[(pucData[i] >> 4) & 0xF]);
  }
  return crc;
}

std::uint16_t CRC_Calc16(const std::uint8_t* pucData, std::uint32_t ulSize) {
  return CRC_UpdateCRC16(0, pucData, ulSize);
}

// Hands out the oldest entry and moves its outcome to the caller. The outcome is reset first, so
// an empty queue leaves no result of an earlier call behind. There is no lock here:
// WaitForResponse calls it with the response-queue mutex held, as AddResponse does for the adding
// side.
ANTFS_RESPONSE ANTFS_ResponseQueue::GetResponse(std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME>* outcome) {
  if (outcome) outcome->reset();
  if (queue_.empty()) return ANTFS_RESPONSE_NONE;
  Entry e = std::move(queue_.front());
  queue_.pop_front();
  if (outcome) *outcome = std::move(e.outcome);
  return e.response;
}

// ---------------------------------------------------------------------------------------------
// Construction and lifecycle

ANTFSHost::ANTFSHost()
    : pclSerialObject(std::make_unique<SLSerial>()),
      pclANT(std::make_unique<ASIFramerANT>()),
      aucResponseBuffer(kResponseBufferSize),
      aucSendDirectBuffer(8 + kManualTransferMax) {
  // The serial object keeps a pointer to the framer, which fixes the order in which the destructor
  // lets the two go.
  pclSerialObject->SetCallback(pclANT.get());
  // The framer keeps the address of bCancel, so setting the flag can end a send that is under way.
  // AttemptDisconnect has to clear the flag for this reason before it sends.
  pclANT->SetCancelParameter(&bCancel);
  bool ok = ASIThread_MutexInit(&stMutexCriticalSection) == ASI_THREAD_SUCCESS;
  // The init call stands before "&& ok" so that it runs even after an earlier failure. The
  // destructor destroys every one of these objects, so none may be skipped.
  ok = ASIThread_MutexInit(&stMutexResponseQueue) == ASI_THREAD_SUCCESS && ok;
  for (ASI_CONDITION* c : {&stCondANTFSThreadExit, &stCondReceiveThreadExit, &stCondRequest, &stCondEventPending,
                           &stCondWaitForResponse}) {
    ok = ASIThread_CondInit(c) == ASI_THREAD_SUCCESS && ok;
  }
  // A constructor cannot return failure; the flag makes ReInitDevice refuse to start.
  bInitFailed = !ok;
}

ANTFSHost::~ANTFSHost() {
  // Ends the threads first, since they use the serial object, the framer, the mutexes and the
  // conditions destroyed below.
  Close();
  // The serial object goes before the framer because it holds the framer as its callback.
  pclSerialObject.reset();
  pclANT.reset();
  for (ASI_CONDITION* c : {&stCondANTFSThreadExit, &stCondReceiveThreadExit, &stCondRequest, &stCondEventPending,
                           &stCondWaitForResponse}) {
    ASIThread_CondDestroy(c);
  }
  ASIThread_MutexDestroy(&stMutexResponseQueue);
  ASIThread_MutexDestroy(&stMutexCriticalSection);
}

// Copies as much of the version text as fits, ends it with a zero and returns the bytes written,
// the zero included. A 4-byte buffer gets three characters and the zero, and the result is 4; a
// 1-byte buffer gets the zero alone and the result is 1. A null or empty buffer returns 0.
std::uint8_t ANTFSHost::GetVersion(std::uint8_t* pucVersionString, std::uint8_t ucBufferSize) {
  static constexpr char kVersion[] = "DOD0.300 ";
  if (!pucVersionString || ucBufferSize == 0) return 0;
  std::uint8_t n = 0;
  while (kVersion[n] && n < 10 && n + 1 < ucBufferSize) {
    pucVersionString[n] = static_cast<std::uint8_t>(kVersion[n]);
    ++n;
  }
  pucVersionString[n] = 0;
  return static_cast<std::uint8_t>(n + 1);
}

// The shim pointer is kept and used again at each reopening of the port, so it must stay valid
// until the host is closed.
bool ANTFSHost::Init(SLSerialShim* pclShim_, std::uint8_t ucANTChannel) {
  pclShim = pclShim_;
  ucChannelNumber = ucANTChannel;
  return ReInitDevice();
}

// Starts again with the shim and channel of an earlier Init; without a shim ReInitDevice returns
// false.
bool ANTFSHost::Init() { return ReInitDevice(); }

// Starts the two threads and posts the opening of the port. True therefore means that the host is
// running, not that the port is open: the state thread opens it later and reports
// ANTFS_RESPONSE_OPEN_PASS. A host that is not off is closed first.
bool ANTFSHost::ReInitDevice() {
  if (bInitFailed || !pclShim) return false;
  if (eState != ANTFS_HOST_STATE_OFF) Close();
  // Both flags must be cleared before the threads are created, or the threads would see the kill
  // flag left by Close and end at once.
  bCancel = false;
  bKillThread = false;
  if (!pclANT->Init(pclSerialObject.get())) return false;
  if (!bANTFSThreadRunning) {
    // Set before the thread exists, because the thread clears the flag itself when it ends;
    // setting it afterwards could overwrite that. If no thread comes of it, the flag is taken
    // back.
    bANTFSThreadRunning = true;
    hANTFSThread = ASIThread_CreateThread(&ANTFSHost::StateThreadStart, this);
    if (!hANTFSThread) {
      bANTFSThreadRunning = false;
      return false;
    }
  }
  if (!bReceiveThreadRunning) {
    bReceiveThreadRunning = true;
    hReceiveThread = ASIThread_CreateThread(&ANTFSHost::ReceiveThreadStart, this);
    if (!hReceiveThread) {
      bReceiveThreadRunning = false;
      return false;
    }
  }
  // The blackout mutex lives from here until Close, and bBlackoutLockCreated tells the blackout
  // methods whether they may lock it. The mutex must exist before the timer, whose callback locks
  // it.
  if (!bBlackoutLockCreated) {
    bBlackoutLockCreated = ASIThread_MutexInit(&stMutexBlackout) == ASI_THREAD_SUCCESS;
    pclTimer = std::make_unique<ASITimer>(&ANTFSHost::BlackoutTimerCallback, this, 1000, true);
  }
  // Each start gets a new order of link frequencies and a stale count of 0.
  ShuffleTransportTable();
  {
    ASILock lock(&stMutexCriticalSection);
    bNewBeacon = false;
    bFoundDeviceFilled = false;
    ulHostSerialNumber = kHostSerialNumber;
    eState = ANTFS_HOST_STATE_IDLE;
  }
  {
    ASILock lock(&stMutexResponseQueue);
    // Responses left from an earlier run must go before the open request is posted, or the caller
    // would take them for answers to this one.
    clResponseQueue.Clear();
  }
  // Posted last, when the state is idle and the queue empty, because the state thread may act on
  // it immediately.
  SetRequest(REQUEST_OPEN);
  return true;
}

// Ends both threads, closes the port and returns the host to off; Init may follow. It waits for
// the state thread to end, so a call from that thread, for example from the progress callback,
// would wait for itself until the time runs out.
void ANTFSHost::Close() {
  {
    // Both flags are needed: bKillThread ends the loops, and bCancel breaks off a framer call that
    // may be in progress.
    ASILock lock(&stMutexCriticalSection);
    bKillThread = true;
    bCancel = true;
    ASIThread_CondSignal(&stCondRequest);
    ASIThread_CondSignal(&stCondEventPending);
  }
  {
    ASILock lock(&stMutexResponseQueue);
    clResponseQueue.Clear();
    ASIThread_CondSignal(&stCondWaitForResponse);
  }
  // Waits until a thread has cleared its running flag, in slices of 100 ms. Each slice signals
  // both conditions again, because the thread may have gone into a wait after the first signal and
  // would otherwise sleep out its own timeout.
  auto waitFor = [this](std::atomic<bool>& running, ASI_CONDITION* cond, std::uint32_t ms) {
    ASILock lock(&stMutexCriticalSection);
    const std::uint32_t start = ASIThread_GetSystemTime();
    while (running && ASIThread_GetSystemTime() - start < ms) {
      ASIThread_CondTimedWait(cond, &stMutexCriticalSection, 100);
      ASIThread_CondSignal(&stCondRequest);
      ASIThread_CondSignal(&stCondEventPending);
    }
  };
  if (hANTFSThread) {
    waitFor(bANTFSThreadRunning, &stCondANTFSThreadExit, 9000);
    ASIThread_DestroyThread(hANTFSThread);
    ASIThread_ReleaseThreadID(hANTFSThread);
    hANTFSThread = nullptr;
  }
  if (hReceiveThread) {
    waitFor(bReceiveThreadRunning, &stCondReceiveThreadExit, 2000);
    ASIThread_DestroyThread(hReceiveThread);
    ASIThread_ReleaseThreadID(hReceiveThread);
    hReceiveThread = nullptr;
  }
  bANTFSThreadRunning = false;
  bReceiveThreadRunning = false;
  // Done once the threads no longer use the port. The idle state means that the port is not open,
  // so CloseDevice is told to leave out the reset command.
  if (eState != ANTFS_HOST_STATE_OFF) CloseDevice(eState == ANTFS_HOST_STATE_IDLE);
  // The timer must go before the mutex, because its callback locks that mutex on each tick.
  pclTimer.reset();
  if (bBlackoutLockCreated) {
    ASIThread_MutexDestroy(&stMutexBlackout);
    bBlackoutLockCreated = false;
  }
  eState = ANTFS_HOST_STATE_OFF;
  eRequest = REQUEST_NONE;
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity of the
  // last download.
  std::vector<std::uint8_t>().swap(aucDownloadBuffer);
}

// Resets the ANT chip before closing, unless the port has failed and a command could not get
// through.
void ANTFSHost::CloseDevice(bool bPortFailed) {
  if (!bPortFailed) pclANT->ResetSystem(0);
  pclSerialObject->Close();
}

// Builds a random order of the 16 frequencies in which each occurs once. Every turn walks on by 1
// to 15 free places, stepping over taken ones. From place 0 with a draw of 3 it stops at place 3
// and takes 20; a draw of 2 next leads to place 5 and takes 29.
void ANTFSHost::ShuffleTransportTable() {
  std::srand(static_cast<unsigned>(ASIThread_GetSystemTime()));
  bool taken[16] = {};
  int pos = 0;
  for (int i = 0; i < 16; ++i) {
    // At least one frequency is still free, so the walk always ends.
    for (int r = std::rand() % 15 + 1; r > 0;) {
      pos = (pos + 1) % 16;
      if (!taken[pos]) --r;
    }
    taken[pos] = true;
    aucTransportFrequencyList[i] = kTransportFrequencies[pos];
  }
  ucTransportFrequencyIndex = 0;
  ucTransportFrequencyStaleCount = 0;
}

// Queues a response and wakes a waiting caller. The state thread calls this while it holds the
// state lock, so the order is state lock first, queue lock second. Code that holds the queue lock
// must not ask for the state lock, or two threads could block each other.
void ANTFSHost::AddResponse(ANTFS_RESPONSE response, std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME> outcome) {
  ASILock lock(&stMutexResponseQueue);
  clResponseQueue.AddResponse(response, std::move(outcome));
  ASIThread_CondSignal(&stCondWaitForResponse);
}

// Sets a response aside until the state thread has settled the request that caused it. The list
// needs no lock, since it is used on the state thread alone.
void ANTFSHost::Respond(ANTFS_RESPONSE response, std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME> outcome) {
  aePendingResponses.push_back({response, std::move(outcome)});
}

// Makes a copy of the download's result that no later request can change. A failed download yields
// the tag, index and size but no data. The header in front of the data in the buffer is skipped,
// and if the buffer is shorter than the sizes claim, the data stays empty.
std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME> ANTFSHost::DownloadOutcome(bool bPassed) {
  ASILock lock(&stMutexCriticalSection);
  auto outcome = std::make_shared<ANTFS_DOWNLOAD_OUTCOME>();
  outcome->ulTag = ulDownloadTag;
  outcome->usFileIndex = usTransferFileIndex;
  outcome->ulFileSize = ulDownloadFileSize;
  if (bPassed) {
    const std::uint32_t n = std::min(ulDownloadHeld, ulDownloadFileSize);
    if (aucDownloadBuffer.size() >= ulDownloadHeaderSize + n) {
      const auto from = aucDownloadBuffer.begin() + ulDownloadHeaderSize;
      outcome->aucData.assign(from, from + n);
    }
  }
  return outcome;
}

// Replaces whatever request is set, so callers that must not disturb a running one test for
// REQUEST_NONE first. Several of them, such as SearchForDevice, already hold the state lock here,
// so the mutex has to allow its owner to lock it again.
void ANTFSHost::SetRequest(REQUEST request) {
  ASILock lock(&stMutexCriticalSection);
  eRequest = request;
  ASIThread_CondSignal(&stCondRequest);
}

// ---------------------------------------------------------------------------------------------
// Caller side

ANTFS_HOST_STATE ANTFSHost::GetStatus() { return static_cast<ANTFS_HOST_STATE>(eState.load()); }

ANTFS_RESPONSE ANTFSHost::WaitForResponse(std::uint32_t ulMilliseconds) {
  return WaitForResponse(ulMilliseconds, nullptr);
}

// Returns the oldest response, waiting for one if the queue is empty. It waits once and not in a
// loop, so ANTFS_RESPONSE_NONE can come before the time is up, and a caller that needs an answer
// should ask again. One call takes one response even if several are queued.
ANTFS_RESPONSE ANTFSHost::WaitForResponse(std::uint32_t ulMilliseconds,
                                          std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME>* pstOutcome) {
  if (pstOutcome) pstOutcome->reset();
  ASILock lock(&stMutexResponseQueue);
  if (bKillThread) return ANTFS_RESPONSE_NONE;
  if (clResponseQueue.IsEmpty()) {
    const std::uint8_t rc = ASIThread_CondTimedWait(&stCondWaitForResponse, &stMutexResponseQueue,
                                                    static_cast<std::int32_t>(ulMilliseconds));
    if (rc == ASI_THREAD_FAIL) {
      ns::Log("Error while waiting for response.");
      return ANTFS_RESPONSE_NONE;
    }
    if (rc != ASI_THREAD_SUCCESS && rc != ASI_THREAD_TIMED_OUT) {
      ns::Log("WaitForResponse(): Error Unknown");
      return ANTFS_RESPONSE_NONE;
    }
  }
  // Tested again after the wait because Close signals this same condition to free a waiting
  // caller.
  if (bKillThread) return ANTFS_RESPONSE_NONE;
  return clResponseQueue.GetResponse(pstOutcome);
}

// Wakes both places where the state thread may be sleeping: inside an Attempt method or waiting
// for a request. The state thread clears the flag itself and answers with
// ANTFS_RESPONSE_CANCEL_DONE, unless the request pending at that point is the opening of the port.
void ANTFSHost::Cancel() {
  ASILock lock(&stMutexCriticalSection);
  bCancel = true;
  ASIThread_CondSignal(&stCondEventPending);
  ASIThread_CondSignal(&stCondRequest);
}

// Adds a device to look for and returns its handle, or 0 if an argument is null or the list is
// full. The mask says which bits of the parameters must agree; see SearchListMatches.
std::uint16_t ANTFSHost::AddSearchDevice(const ANTFS_DEVICE_PARAMETERS* pstDeviceSearchMask,
                                         const ANTFS_DEVICE_PARAMETERS* pstDeviceParameters) {
  if (!pstDeviceSearchMask || !pstDeviceParameters) return 0;
  ASILock lock(&stMutexCriticalSection);
  if (asSearchList.size() >= kMaxSearchDevices) return 0;
  std::uint16_t handle = 1;
  // Finds the lowest free handle, which works because the list is kept sorted by handle. With
  // handles 1, 2 and 4 in use the loop stops at 4 and gives 3; the sort below puts the new entry
  // in its place for the next call.
  for (const SearchEntry& e : asSearchList) {
    if (e.usHandle != handle) break;
    ++handle;
  }
  asSearchList.push_back({handle, *pstDeviceParameters, *pstDeviceSearchMask});
  std::sort(asSearchList.begin(), asSearchList.end(),
            [](const SearchEntry& a, const SearchEntry& b) { return a.usHandle < b.usHandle; });
  return handle;
}

// An unknown handle changes nothing. A removed handle may be given out again by AddSearchDevice.
void ANTFSHost::RemoveSearchDevice(std::uint16_t usHandle) {
  ASILock lock(&stMutexCriticalSection);
  asSearchList.erase(std::remove_if(asSearchList.begin(), asSearchList.end(),
                                    [usHandle](const SearchEntry& e) { return e.usHandle == usHandle; }),
                     asSearchList.end());
}

void ANTFSHost::ClearSearchDeviceList() {
  ASILock lock(&stMutexCriticalSection);
  asSearchList.clear();
}

// Posts a search and returns 1 if it was accepted, 2 if another request is pending or running, and
// 0 if the state does not allow it. The other request methods use the same three values. A connect
// frequency of 0xFF leaves the choice to NextLinkFrequency.
std::uint8_t ANTFSHost::SearchForDevice(std::uint8_t ucSearchRadioFrequency_, std::uint8_t ucConnectRadioFrequency,
                                        std::uint16_t usRadioChannelID_) {
  ASILock lock(&stMutexCriticalSection);
  // eRequest keeps its value while the state thread works on it, so REQUEST_NONE means that
  // nothing is running. The fields below can then be changed without pulling them from under an
  // Attempt method, which reads them without the lock.
  if (eRequest != REQUEST_NONE) return 2;
  // The range test relies on the order of the states in their enumeration.
  if (eState < ANTFS_HOST_STATE_OPEN || eState > ANTFS_HOST_STATE_SEARCHING) return 0;
  ucSearchRadioFrequency = ucSearchRadioFrequency_;
  ucLinkRadioFrequency = ucConnectRadioFrequency;
  usRadioChannelID = usRadioChannelID_;
  SetRequest(REQUEST_SEARCH);
  return 1;
}

// Gives the device of the current connection, and false before there is one. The name buffer's
// size is both input and output: it comes in as the room available and goes out as the bytes
// copied. No terminating zero is added.
bool ANTFSHost::GetFoundDeviceParameters(ANTFS_DEVICE_PARAMETERS* pstDeviceParameters, std::uint8_t* aucFriendlyName_,
                                         std::uint8_t* pucBufferSize) {
  ASILock lock(&stMutexCriticalSection);
  if (eState < ANTFS_HOST_STATE_CONNECTED) return false;
  if (pstDeviceParameters) *pstDeviceParameters = stFoundDeviceParameters;
  if (aucFriendlyName_ && pucBufferSize) {
    const std::uint8_t n = std::min(*pucBufferSize, ucFriendlyNameLength);
    std::memcpy(aucFriendlyName_, aucFriendlyName, n);
    *pucBufferSize = n;
  }
  return true;
}

// Tells how much of the upload has gone out. ulUploadBytesSent starts at 16 above the data
// position, so 16 is taken off: a count of 116 reads as 100 bytes. Without upload data the total
// reads 10. The count is refreshed between bursts, not during one.
bool ANTFSHost::GetUploadStatus(std::uint32_t* pulByteProgress, std::uint32_t* pulTotalLength) {
  ASILock lock(&stMutexCriticalSection);
  const std::uint32_t total = bUploadGiven ? ulUploadSize : 10;
  const std::uint32_t done = ulUploadBytesSent > 16 ? ulUploadBytesSent - 16 : 0;
  if (pulTotalLength) *pulTotalLength = total;
  if (pulByteProgress) *pulByteProgress = std::min(done, total);
  return true;
}

// Until the client has announced the file's size this returns false, with 0 of 10 as the figures.
// Afterwards progress counts from the start of the file, so the requested offset is added to the
// bytes held.
bool ANTFSHost::GetDownloadStatus(std::uint32_t* pulByteProgress, std::uint32_t* pulTotalLength) {
  ASILock lock(&stMutexCriticalSection);
  if (!bDownloadSizeKnown) {
    if (pulTotalLength) *pulTotalLength = 10;
    if (pulByteProgress) *pulByteProgress = 0;
    return false;
  }
  // Added in 64 bits because offset and held bytes together can pass 32 bits; the cap to the file
  // size then brings the sum back into range.
  const std::uint64_t done = static_cast<std::uint64_t>(ulDownloadHeld) + ulTransferRequestedOffset;
  if (pulTotalLength) *pulTotalLength = ulDownloadFileSize;
  if (pulByteProgress) *pulByteProgress = static_cast<std::uint32_t>(std::min<std::uint64_t>(done, ulDownloadFileSize));
  return true;
}

// Copies out the data of the last finished transfer. A call with a null data pointer gives the
// size alone. The method cannot check the size of the caller's buffer, so the caller asks for the
// size first and provides that much.
bool ANTFSHost::GetTransferData(std::uint32_t* pulDataSize, void* pvData) {
  ASILock lock(&stMutexCriticalSection);
  if (!bDataReady) return false;
  // A manual transfer's reply lives in its own buffer with an 8-byte header in front, which is
  // left out of size and data: 40 bytes received give 32. Everything else is served from the
  // download buffer.
  if (eRequest == REQUEST_NONE && ucCurrentResponseID == kManualTransferResponse) {
    if (aucManualResponseBuffer.size() < ulResponseBytes) return false;
    if (pulDataSize) *pulDataSize = ulResponseBytes > 8 ? ulResponseBytes - 8 : 0;
    if (pvData && ulResponseBytes > 8) std::memcpy(pvData, aucManualResponseBuffer.data() + 8, ulResponseBytes - 8);
    return true;
  }
  std::uint32_t n = std::min(ulDownloadHeld, ulDownloadFileSize);
  // A buffer smaller than the sizes claim yields no data instead of a read past its end.
  if (aucDownloadBuffer.size() < ulDownloadHeaderSize + n) n = 0;
  if (pulDataSize) *pulDataSize = n;
  if (pvData && n) std::memcpy(pvData, aucDownloadBuffer.data() + ulDownloadHeaderSize, n);
  return true;
}

// Posts an authentication. The string is copied, but the response buffer and its size are kept as
// pointers and written later by the state thread, so both must stay valid until the response to
// this request has arrived.
std::uint8_t ANTFSHost::Authenticate(std::uint8_t ucAuthenticationType, const std::uint8_t* pucAuthenticationString,
                                     std::uint8_t ucLength, std::uint8_t* pucResponseBuffer,
                                     std::uint8_t* pucResponseBufferSize, std::uint32_t ulResponseTimeout) {
  ASILock lock(&stMutexCriticalSection);
  if (eRequest != REQUEST_NONE) return 2;
  if (eState != ANTFS_HOST_STATE_CONNECTED) return 0;
  ucAuthType = ucAuthenticationType;
  // A null string counts as length 0, and AttemptAuthenticate then sends the command alone as one
  // acknowledged message instead of a burst.
  ucAuthStringLength = pucAuthenticationString ? ucLength : 0;
  if (ucAuthStringLength) std::memcpy(aucAuthString, pucAuthenticationString, ucAuthStringLength);
  pucAuthResponseBuffer = pucResponseBuffer;
  pucAuthResponseBufferSize = pucResponseBufferSize;
  ulAuthResponseTimeout = ulResponseTimeout;
  SetRequest(REQUEST_AUTHENTICATE);
  return 1;
}

// Ends a search or a connection. If a blackout time is given and a device is connected, the device
// is also put on the blackout list. A result of 0 from that step does not stop the disconnect,
// which is posted either way.
std::uint8_t ANTFSHost::Disconnect(std::uint16_t usBlackoutTime) {
  ASILock lock(&stMutexCriticalSection);
  if (eRequest != REQUEST_NONE) return 2;
  if (eState < ANTFS_HOST_STATE_SEARCHING) return 0;
  std::uint8_t result = 1;
  if (eState >= ANTFS_HOST_STATE_CONNECTED && usBlackoutTime) {
    // Must happen before the request is posted, because AttemptDisconnect sets the device type and
    // manufacturer to 0.
    result = Blackout(stFoundDeviceParameters.ulDeviceID, stFoundDeviceParameters.usManufacturerID,
                      stFoundDeviceParameters.usDeviceType, usBlackoutTime)
                 ? 1
                 : 0;
  }
  SetRequest(REQUEST_DISCONNECT);
  return result;
}

// Keeps a device out of searches for a number of seconds; 0xFFFF means until it is removed. A
// device already listed gets the new time instead of a second entry. Returns false for a time of
// 0, a full list, or a host that is not initialised.
bool ANTFSHost::Blackout(std::uint32_t ulDeviceID, std::uint16_t usManufacturerID, std::uint16_t usDeviceType,
                         std::uint16_t usBlackoutTime) {
  if (usBlackoutTime == 0 || !bBlackoutLockCreated) return false;
  ASILock lock(&stMutexBlackout);
  // The list holds just the low 16 bits of the ID, since a search learns no more than that from
  // the channel: 0x12345678 is stored as 0x5678. Devices that share these bits, the manufacturer
  // and the type are therefore treated as one.
  const auto number = static_cast<std::uint16_t>(ulDeviceID & 0xFFFF);
  for (BlackoutEntry& e : asBlackoutList) {
    if (e.usDeviceNumber == number && e.usManufacturerID == usManufacturerID && e.usDeviceType == usDeviceType) {
      e.usSecondsLeft = usBlackoutTime;
      return true;
    }
  }
  if (asBlackoutList.size() >= kMaxBlackoutDevices) return false;
  asBlackoutList.push_back({number, usManufacturerID, usDeviceType, usBlackoutTime});
  std::sort(asBlackoutList.begin(), asBlackoutList.end(), [](const BlackoutEntry& a, const BlackoutEntry& b) {
    if (a.usManufacturerID != b.usManufacturerID) return a.usManufacturerID < b.usManufacturerID;
    if (a.usDeviceType != b.usDeviceType) return a.usDeviceType < b.usDeviceType;
    return a.usDeviceNumber < b.usDeviceNumber;
  });
  return true;
}

// Returns true if an entry was found and taken out. The ID is cut to 16 bits in the same way as in
// Blackout, or the two would not match.
bool ANTFSHost::RemoveBlackout(std::uint32_t ulDeviceID, std::uint16_t usManufacturerID, std::uint16_t usDeviceType) {
  if (!bBlackoutLockCreated) return false;
  ASILock lock(&stMutexBlackout);
  const auto number = static_cast<std::uint16_t>(ulDeviceID & 0xFFFF);
  for (auto it = asBlackoutList.begin(); it != asBlackoutList.end(); ++it) {
    if (it->usDeviceNumber == number && it->usManufacturerID == usManufacturerID && it->usDeviceType == usDeviceType) {
      asBlackoutList.erase(it);
      return true;
    }
  }
  return false;
}

void ANTFSHost::ClearBlackoutList() {
  if (!bBlackoutLockCreated) return;
  ASILock lock(&stMutexBlackout);
  asBlackoutList.clear();
}

std::uint16_t ANTFSHost::BlackoutCount() {
  if (!bBlackoutLockCreated) return 0;
  ASILock lock(&stMutexBlackout);
  return static_cast<std::uint16_t>(asBlackoutList.size());
}

void ANTFSHost::BlackoutTimerCallback(void* self) { static_cast<ANTFSHost*>(self)->BlackoutTick(); }

// Runs once per second on the timer. It counts down the blackout list and also retries the port: a
// failed opening leaves the host idle without a request, and this posts the next attempt.
void ANTFSHost::BlackoutTick() {
  {
    ASILock lock(&stMutexBlackout);
    for (auto it = asBlackoutList.begin(); it != asBlackoutList.end();) {
      // An entry of 0xFFFF is not counted down because the first test fails before the decrement.
      // Any other entry goes when it reaches 0, so a time of 1 ends at the next tick.
      if (it->usSecondsLeft != 0xFFFF && --it->usSecondsLeft == 0) {
        it = asBlackoutList.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The blackout lock has been released by now. Disconnect takes the state lock first and the
  // blackout lock inside it, so holding both here in the opposite order could block the two
  // threads for good.
  ASILock lock(&stMutexCriticalSection);
  if (eState == ANTFS_HOST_STATE_IDLE && eRequest == REQUEST_NONE && !bKillThread) SetRequest(REQUEST_OPEN);
}

std::uint8_t ANTFSHost::Download(std::uint16_t usFileIndex, std::uint32_t ulDataOffset, std::uint32_t ulMaxDataLength) {
  return Download(usFileIndex, ulDataOffset, ulMaxDataLength, 0);
}

// Posts the download of one file from an offset. A maximum length of 0 sets no limit. The tag is
// not sent to the device; it comes back in the outcome, so the caller can tell which request an
// answer belongs to.
std::uint8_t ANTFSHost::Download(std::uint16_t usFileIndex, std::uint32_t ulDataOffset, std::uint32_t ulMaxDataLength,
                                 std::uint32_t ulTag) {
  ASILock lock(&stMutexCriticalSection);
  if (eRequest != REQUEST_NONE) return 2;
  if (eState != ANTFS_HOST_STATE_TRANSPORT) return 0;
  ulDownloadTag = ulTag;
  usTransferFileIndex = usFileIndex;
  ulTransferRequestedOffset = ulDataOffset;
  ulTransferMaxSize = ulMaxDataLength;
  // Chooses between two forms of the request. The device with manufacturer 1 and type 782 gets the
  // 8-byte form with 16-bit offset and size; other devices get the 16-byte form, which also
  // carries a checksum seed.
  bLargeDownloadHeader =
      !(stFoundDeviceParameters.usManufacturerID == 1 && stFoundDeviceParameters.usDeviceType == 782);
  // Cleared before the request is posted, so GetDownloadStatus and GetTransferData cannot report
  // the previous file as if it were this one.
  ulDownloadHeld = 0;
  ulDownloadWrite = 0;
  ulDownloadFileSize = 0;
  bDownloadSizeKnown = false;
  ulDownloadTotal = 0;
  bDataReady = false;
  SetRequest(REQUEST_DOWNLOAD);
  return 1;
}

// Posts an upload. The data is copied, so the caller may release its own copy when this returns.
// Null data makes an upload of size 0.
std::uint8_t ANTFSHost::Upload(std::uint16_t usFileIndex, std::uint32_t ulDataOffset, std::uint32_t ulDataLength,
                               const void* pvData, bool bForceOffset) {
  ASILock lock(&stMutexCriticalSection);
  if (eRequest != REQUEST_NONE) return 2;
  if (eState != ANTFS_HOST_STATE_TRANSPORT) return 0;
  usTransferFileIndex = usFileIndex;
  ulTransferRequestedOffset = ulDataOffset;
  ulUploadSize = pvData ? ulDataLength : 0;
  bUploadGiven = pvData != nullptr;
  const auto* bytes = static_cast<const std::uint8_t*>(pvData);
  aucUploadData.assign(bytes, bytes + ulUploadSize);
  // False asks the client where an earlier upload stopped and resumes there; true makes it start
  // at the given offset. An offset other than 0 forces the start by itself.
  bRestartUpload = bForceOffset || ulDataOffset != 0;
  ulUploadBytesSent = 0;
  SetRequest(REQUEST_UPLOAD);
  return 1;
}

// Builds the whole command in the send buffer at once: an 8-byte header, then the data filled up
// with zeros to a multiple of 8. The offset and length must be within range and data must be
// given, otherwise the result is 0.
std::uint8_t ANTFSHost::ManualTransfer(std::uint16_t usFileIndex, std::uint32_t ulDataOffset,
                                       std::uint32_t ulDataLength, const void* pvData) {
  ASILock lock(&stMutexCriticalSection);
  if (eRequest != REQUEST_NONE) return 2;
  if (eState != ANTFS_HOST_STATE_TRANSPORT || ulDataOffset >= kManualTransferMax || ulDataLength == 0 ||
      ulDataLength > kManualTransferMax || !pvData) {
    return 0;
  }
  // Offset and length go out in units of 8 bytes, and the length field holds one less than the
  // count, so that 65536 units still fit in 16 bits. For 20 bytes the padded size is 24, the field
  // is 2, and 32 bytes are sent in all.
  const std::uint32_t padded = (ulDataLength + 7) / 8 * 8;
  std::uint8_t* command = aucSendDirectBuffer.data();
  std::memset(command, 0, 8 + padded);
  command[0] = kCommandId;
  command[1] = kManualTransfer;
  put16(command + 2, usFileIndex);
  put16(command + 4, static_cast<std::uint16_t>(ulDataOffset / 8));
  put16(command + 6, static_cast<std::uint16_t>(padded / 8 - 1));
  std::memcpy(command + 8, pvData, ulDataLength);
  ulManualTransferSize = 8 + padded;
  bDataReady = false;
  SetRequest(REQUEST_MANUAL_TRANSFER);
  return 1;
}

std::uint8_t ANTFSHost::EraseData(std::uint16_t usFileIndex) {
  ASILock lock(&stMutexCriticalSection);
  if (eRequest != REQUEST_NONE) return 2;
  if (eState != ANTFS_HOST_STATE_TRANSPORT) return 0;
  usTransferFileIndex = usFileIndex;
  SetRequest(REQUEST_ERASE);
  return 1;
}

// A ping goes out when the host has been connected or in transport for about two seconds without a
// request.
bool ANTFSHost::EnablePing(bool bEnable) {
  ASILock lock(&stMutexCriticalSection);
  bPingEnabled = bEnable;
  return true;
}

// Used by the next pass of AttemptSearch; a channel that is already open keeps its settings.
void ANTFSHost::SetChannelID(std::uint8_t ucDeviceType, std::uint8_t ucTransmissionType) {
  ucTheDeviceType = ucDeviceType;
  ucTheTransmissionType = ucTransmissionType;
}

void ANTFSHost::SetMessagePeriod(std::uint16_t usMessagePeriod) { usTheMessagePeriod = usMessagePeriod; }

// Reads exactly 8 bytes from the pointer; null leaves the key as it is. The key reaches the chip
// when the next search configures the channel.
void ANTFSHost::SetNetworkkey(const std::uint8_t* pucKey) {
  if (pucKey) std::memcpy(aucNetworkKey, pucKey, 8);
}

// The callback runs on the state thread, which does nothing else until it returns.
void ANTFSHost::SetDownloadProgressCallback(ANTFS_PROGRESS_CALLBACK pfCallback) { pfProgressCallback = pfCallback; }

bool ANTFSHost::RequestPending() {
  ASILock lock(&stMutexCriticalSection);
  return eRequest != REQUEST_NONE;
}

std::uint8_t ANTFSHost::FoundClientState() {
  ASILock lock(&stMutexCriticalSection);
  return ucFoundClientState;
}

// True once a beacon has been recorded for the current device and its period index was one that
// the table knows.
bool ANTFSHost::FoundDeviceIsValid() {
  ASILock lock(&stMutexCriticalSection);
  return bFoundDeviceFilled && bFoundDeviceIsValid;
}

// ---------------------------------------------------------------------------------------------
// State thread

void* ANTFSHost::StateThreadStart(void* self) {
  static_cast<ANTFSHost*>(self)->StateThread();
  return nullptr;
}

// The loop that runs every request. Each turn handles a cancel, waits for a request or decides to
// ping, runs the Attempt method that belongs to it, and then settles state, next request and
// responses together under the lock.
void ANTFSHost::StateThread() {
  while (!bKillThread) {
    REQUEST request;
    bool ping = false;
    {
      ASILock lock(&stMutexCriticalSection);
      if (bCancel && !bKillThread) {
        bCancel = false;
        // A pending opening of the port survives the cancel. That matters after a serial failure,
        // which itself sets bCancel to break off the running work and leaves REQUEST_OPEN to bring
        // the port back.
        if (eRequest != REQUEST_OPEN) {
          eRequest = REQUEST_NONE;
          AddResponse(ANTFS_RESPONSE_CANCEL_DONE);
        }
      }
      if (eRequest == REQUEST_NONE && !bKillThread) {
        const std::uint8_t rc = ASIThread_CondTimedWait(&stCondRequest, &stMutexCriticalSection, 2000);
        // The ping needs a real timeout with still no request: a wake-up by a signal means that
        // something else is about to happen.
        ping = rc == ASI_THREAD_TIMED_OUT && eRequest == REQUEST_NONE && bPingEnabled &&
               (eState == ANTFS_HOST_STATE_CONNECTED || eState == ANTFS_HOST_STATE_TRANSPORT);
      }
      // Copied under the lock so the whole turn works on one value, although the receive thread
      // may put a lost connection or a serial error into eRequest meanwhile.
      request = static_cast<REQUEST>(eRequest.load());
    }
    if (bKillThread) break;
    if (ping) {
      // Sent without the state lock: its frame, and the chip's answer, may pass through a thread that is
      // posting a request meanwhile. A request posted during the ping runs once it is done.
      const std::uint8_t command[8] = {kCommandId, kPing};
      SendAckWithRetries(command, 3000);
      continue;
    }

    switch (request) {
      case REQUEST_OPEN: {
        // A reopening after a failure also comes through here, so the port is closed before it is
        // set up again.
        pclSerialObject->Close();
        const bool ok = pclSerialObject->Init(pclShim) && pclSerialObject->Open();
        if (ok) {
          eState = ANTFS_HOST_STATE_OPEN;
          Respond(ANTFS_RESPONSE_OPEN_PASS);
        } else {
          // No response is sent for a failed opening. The host stays idle, and BlackoutTick posts
          // the request again within about a second.
          eState = ANTFS_HOST_STATE_IDLE;
        }
        break;
      }
      // Runs search, link and serial-number request in turn. Leaving the state at searching on
      // failure is what continues the search, because the end of the loop then posts
      // REQUEST_SEARCH again.
      case REQUEST_SEARCH: {
        eState = ANTFS_HOST_STATE_SEARCHING;
        const RETURN_STATUS found = AttemptSearch();
        if (found == RETURN_CANCELLED) {
          AttemptDisconnect();
          eState = ANTFS_HOST_STATE_OPEN;
        } else if (found == RETURN_SERIAL_ERROR) {
          SetRequest(REQUEST_SERIAL_ERROR);
        } else if (found == RETURN_PASS) {
          const RETURN_STATUS linked = AttemptConnect();
          if (linked == RETURN_SERIAL_ERROR) {
            SetRequest(REQUEST_SERIAL_ERROR);
          } else if (linked == RETURN_PASS || linked == RETURN_CANCELLED) {
            // A cancel during linking skips the serial-number request and takes the same path as a
            // cancel during that request, so the client is told to disconnect in both cases.
            const RETURN_STATUS serial = linked == RETURN_CANCELLED ? RETURN_CANCELLED : RequestSerialNumber();
            if (serial == RETURN_PASS) {
              ANTFS_DEVICE_PARAMETERS device;
              {
                ASILock lock(&stMutexCriticalSection);
                // The answer's bytes 4 to 7 hold the full 32-bit ID. The search knew just its low
                // half, so the search list is checked once more, this time with all bits.
                stFoundDeviceParameters.ulDeviceID = le32(aucResponseBuffer.data() + 4);
                device = stFoundDeviceParameters;
              }
              if (SearchListMatches(device, false)) {
                eState = ANTFS_HOST_STATE_CONNECTED;
                Respond(ANTFS_RESPONSE_CONNECT_PASS);
              } else {
                AttemptDisconnect();
                eState = ANTFS_HOST_STATE_OPEN;
              }
            } else if (serial == RETURN_CANCELLED) {
              AttemptDisconnect();
              eState = ANTFS_HOST_STATE_OPEN;
            } else {
              AttemptDisconnect();
              eState = ANTFS_HOST_STATE_SEARCHING;
            }
          } else {
            eState = ANTFS_HOST_STATE_SEARCHING;
          }
        }
        break;
      }
      case REQUEST_AUTHENTICATE: {
        eState = ANTFS_HOST_STATE_AUTHENTICATING;
        // The names cross over here: RETURN_NA, which stands for no answer, is reported as a
        // failure, while an unexpected answer or a client in the wrong state is reported as
        // ANTFS_RESPONSE_AUTHENTICATE_NA. In all but the passing case the link is kept and the
        // host returns to connected.
        switch (AttemptAuthenticate()) {
          case RETURN_PASS:
            eState = ANTFS_HOST_STATE_TRANSPORT;
            Respond(ANTFS_RESPONSE_AUTHENTICATE_PASS);
            break;
          case RETURN_REJECT:
            eState = ANTFS_HOST_STATE_CONNECTED;
            Respond(ANTFS_RESPONSE_AUTHENTICATE_REJECT);
            break;
          case RETURN_NA:
            // The stale count rates the current link frequency. At 100 NextLinkFrequency moves on,
            // so starting from 0 two unanswered authentications are enough to change it.
            ucTransportFrequencyStaleCount = static_cast<std::uint8_t>(ucTransportFrequencyStaleCount + 50);
            eState = ANTFS_HOST_STATE_CONNECTED;
            Respond(ANTFS_RESPONSE_AUTHENTICATE_FAIL);
            break;
          case RETURN_CANCELLED:
            eState = ANTFS_HOST_STATE_CONNECTED;
            Respond(ANTFS_RESPONSE_AUTHENTICATE_FAIL);
            break;
          default:
            eState = ANTFS_HOST_STATE_CONNECTED;
            Respond(ANTFS_RESPONSE_AUTHENTICATE_NA);
            break;
        }
        break;
      }
      case REQUEST_DISCONNECT:
        eState = ANTFS_HOST_STATE_DISCONNECTING;
        AttemptDisconnect();
        eState = ANTFS_HOST_STATE_OPEN;
        Respond(ANTFS_RESPONSE_DISCONNECT_PASS);
        break;
      case REQUEST_DOWNLOAD: {
        eState = ANTFS_HOST_STATE_DOWNLOADING;
        std::uint8_t reason = 0;
        const RETURN_STATUS r = AttemptDownload();
        {
          ASILock lock(&stMutexCriticalSection);
          // Byte 2 of the block header is the client's result code. It is read under the lock
          // because the receive thread writes that header.
          reason = aucBlockHeader[2];
        }
        // Taken now: once the host is free, the next request may clear the data before anyone reads it.
        std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME> outcome = DownloadOutcome(r == RETURN_PASS);
        switch (r) {
          case RETURN_PASS:
            eState = ANTFS_HOST_STATE_TRANSPORT;
            Respond(ANTFS_RESPONSE_DOWNLOAD_PASS, std::move(outcome));
            break;
          case RETURN_REJECT:
            eState = ANTFS_HOST_STATE_TRANSPORT;
            // Tells the caller why the client refused. Codes other than 1 to 3 come out as a plain
            // reject.
            Respond(reason == 1   ? ANTFS_RESPONSE_DOWNLOAD_INVALID_INDEX
                    : reason == 2 ? ANTFS_RESPONSE_DOWNLOAD_FILE_NOT_READABLE
                    : reason == 3 ? ANTFS_RESPONSE_DOWNLOAD_NOT_READY
                                  : ANTFS_RESPONSE_DOWNLOAD_REJECT,
                    std::move(outcome));
            break;
          case RETURN_SERIAL_ERROR:
            SetRequest(REQUEST_SERIAL_ERROR);
            Respond(ANTFS_RESPONSE_DOWNLOAD_FAIL, std::move(outcome));
            break;
          case RETURN_CANCELLED:
            // A cancelled download keeps the connection. The caller gets this failure first and
            // ANTFS_RESPONSE_CANCEL_DONE from the next turn of the loop.
            eState = ANTFS_HOST_STATE_TRANSPORT;
            Respond(ANTFS_RESPONSE_DOWNLOAD_FAIL, std::move(outcome));
            break;
          default:
            // A failed download drops the connection, so the caller has to search again. From a
            // count of 0, four such failures bring about a change of link frequency.
            ucTransportFrequencyStaleCount = static_cast<std::uint8_t>(ucTransportFrequencyStaleCount + 25);
            AttemptDisconnect();
            eState = ANTFS_HOST_STATE_OPEN;
            Respond(ANTFS_RESPONSE_DOWNLOAD_FAIL, std::move(outcome));
            break;
        }
        break;
      }
      case REQUEST_UPLOAD: {
        eState = ANTFS_HOST_STATE_UPLOADING;
        const RETURN_STATUS r = AttemptUpload();
        std::uint8_t reason;
        {
          ASILock lock(&stMutexCriticalSection);
          // Usually the client's own code, but UploadOnce writes 3 into this byte itself when the
          // client's limit is too small for the upload.
          reason = aucResponseBuffer[2];
        }
        switch (r) {
          case RETURN_PASS:
            eState = ANTFS_HOST_STATE_TRANSPORT;
            Respond(ANTFS_RESPONSE_UPLOAD_PASS);
            break;
          case RETURN_FAIL:
            ucTransportFrequencyStaleCount = static_cast<std::uint8_t>(ucTransportFrequencyStaleCount + 25);
            AttemptDisconnect();
            eState = ANTFS_HOST_STATE_OPEN;
            Respond(ANTFS_RESPONSE_UPLOAD_FAIL);
            break;
          case RETURN_REJECT:
            eState = ANTFS_HOST_STATE_TRANSPORT;
            Respond(reason == 1   ? ANTFS_RESPONSE_UPLOAD_INVALID_INDEX
                    : reason == 2 ? ANTFS_RESPONSE_UPLOAD_FILE_NOT_WRITEABLE
                    : reason == 3 ? ANTFS_RESPONSE_UPLOAD_INSUFFICIENT_SPACE
                                  : ANTFS_RESPONSE_UPLOAD_REJECT);
            break;
          case RETURN_SERIAL_ERROR:
            SetRequest(REQUEST_SERIAL_ERROR);
            Respond(ANTFS_RESPONSE_UPLOAD_FAIL);
            break;
          // A cancel ends here and keeps the connection, unlike a failure, which disconnects.
          default:
            eState = ANTFS_HOST_STATE_TRANSPORT;
            Respond(ANTFS_RESPONSE_UPLOAD_FAIL);
            break;
        }
        break;
      }
      case REQUEST_MANUAL_TRANSFER: {
        eState = ANTFS_HOST_STATE_SENDING;
        switch (AttemptManualTransfer()) {
          case RETURN_PASS:
            eState = ANTFS_HOST_STATE_TRANSPORT;
            Respond(ANTFS_RESPONSE_MANUAL_TRANSFER_PASS);
            break;
          case RETURN_FAIL:
            ucTransportFrequencyStaleCount = static_cast<std::uint8_t>(ucTransportFrequencyStaleCount + 25);
            AttemptDisconnect();
            eState = ANTFS_HOST_STATE_OPEN;
            Respond(ANTFS_RESPONSE_MANUAL_TRANSFER_FAIL);
            break;
          case RETURN_REJECT:
            ucTransportFrequencyStaleCount = static_cast<std::uint8_t>(ucTransportFrequencyStaleCount + 1);
            eState = ANTFS_HOST_STATE_TRANSPORT;
            Respond(ANTFS_RESPONSE_MANUAL_TRANSFER_REJECT);
            break;
          case RETURN_SERIAL_ERROR: SetRequest(REQUEST_SERIAL_ERROR); break;
          // A cancel reports nothing of its own here; ANTFS_RESPONSE_CANCEL_DONE from the next
          // turn is the answer.
          default: eState = ANTFS_HOST_STATE_TRANSPORT; break;
        }
        break;
      }
      case REQUEST_ERASE: {
        eState = ANTFS_HOST_STATE_ERASING;
        switch (AttemptErase()) {
          case RETURN_PASS:
            eState = ANTFS_HOST_STATE_TRANSPORT;
            Respond(ANTFS_RESPONSE_ERASE_PASS);
            break;
          case RETURN_SERIAL_ERROR:
            SetRequest(REQUEST_SERIAL_ERROR);
            Respond(ANTFS_RESPONSE_ERASE_FAIL);
            break;
          // A failed erase rates the frequency down like the other failures, but then joins the
          // default case, which keeps the connection.
          case RETURN_FAIL:
            ucTransportFrequencyStaleCount = static_cast<std::uint8_t>(ucTransportFrequencyStaleCount + 25);
            [[fallthrough]];
          default:
            eState = ANTFS_HOST_STATE_TRANSPORT;
            Respond(ANTFS_RESPONSE_ERASE_FAIL);
            break;
        }
        break;
      }
      default: break;
    }

    // Settling must be one step under the lock. The receive thread may have replaced eRequest with
    // a lost connection or a serial error while the request ran, and that takes precedence over
    // the normal end.
    ASILock lock(&stMutexCriticalSection);
    if (bKillThread) break;
    if (eRequest == REQUEST_CONNECTION_LOST) {
      eRequest = REQUEST_NONE;
      bNewBeacon = false;
      // A host that is not connected any more has no connection to lose, so it gets no second
      // report.
      if (eState >= ANTFS_HOST_STATE_CONNECTED) {
        eState = ANTFS_HOST_STATE_OPEN;
        Respond(ANTFS_RESPONSE_CONNECTION_LOST);
      }
    } else if (eRequest == REQUEST_SERIAL_ERROR || eRequest == REQUEST_HANDLE_SERIAL_ERROR) {
      // The port is closed and the failure reported once. The host then goes idle and posts the
      // opening itself, so it recovers without the caller's help.
      if (eRequest == REQUEST_SERIAL_ERROR) {
        pclSerialObject->Close();
        eRequest = REQUEST_HANDLE_SERIAL_ERROR;
        Respond(ANTFS_RESPONSE_SERIAL_FAIL);
      }
      eState = ANTFS_HOST_STATE_IDLE;
      eRequest = REQUEST_OPEN;
    } else if (eState == ANTFS_HOST_STATE_SEARCHING) {
      // The search is not over: the next turn takes it up again, and callers are still told that
      // the host is busy.
      eRequest = REQUEST_SEARCH;
    } else {
      eRequest = REQUEST_NONE;
    }
    // Queued only now, with the request settled, so a caller that reacts at once is not refused as busy.
    for (PendingResponse& r : aePendingResponses) AddResponse(r.response, std::move(r.outcome));
    aePendingResponses.clear();
  }
  ASILock lock(&stMutexCriticalSection);
  // Changed and signalled under the lock, so Close cannot test the flag and then miss the signal.
  bANTFSThreadRunning = false;
  ASIThread_CondSignal(&stCondANTFSThreadExit);
}

// Sleeps until the receive thread reports something, the time is up, or a cancel or kill arrives.
// The flag holds one event, however many have come, so true means no more than "look again":
// callers check the shared fields under the lock after each return. False comes on a timeout, and
// on a cancel without an event.
bool ANTFSHost::WaitForEvent(std::uint32_t ulMilliseconds) {
  ASILock lock(&stMutexCriticalSection);
  const std::uint32_t start = ASIThread_GetSystemTime();
  while (!bEventPending && !bCancel && !bKillThread) {
    // Each round waits for the rest of the time alone. Woken without an event after 1200 of 3000
    // ms, it waits another 1800.
    const std::uint32_t elapsed = ASIThread_GetSystemTime() - start;
    if (elapsed >= ulMilliseconds) break;
    ASIThread_CondTimedWait(&stCondEventPending, &stMutexCriticalSection,
                            static_cast<std::int32_t>(ulMilliseconds - elapsed));
  }
  const bool event = bEventPending;
  bEventPending = false;
  return event;
}

// Tries up to eight times, but repeats only ANTFRAMER_FAIL; a pass, a cancel or another result is
// returned at once. Callers must not hold the state lock here, because the receive thread needs it
// for each message it handles while the send waits.
ANTFRAMER_RETURN ANTFSHost::SendAckWithRetries(const std::uint8_t* pucCommand, std::uint32_t ulTimeout) {
  ANTFRAMER_RETURN r = ANTFRAMER_FAIL;
  for (std::uint8_t tries = 0; tries < kMaxTries && !bKillThread; ++tries) {
    r = pclANT->SendAcknowledgedData(ucChannelNumber, pucCommand, ulTimeout);
    if (r != ANTFRAMER_FAIL) break;
  }
  return r;
}

// The same rules as for acknowledged messages. The whole burst is sent anew on each try, so the
// data must be complete, header included.
ANTFRAMER_RETURN ANTFSHost::SendBurstWithRetries(const std::uint8_t* pucData, std::uint32_t ulSize,
                                                 std::uint32_t ulTimeout) {
  ANTFRAMER_RETURN r = ANTFRAMER_FAIL;
  for (std::uint8_t tries = 0; tries < kMaxTries && !bKillThread; ++tries) {
    r = pclANT->SendANTFSTransfer(ucChannelNumber, nullptr, nullptr, pucData, ulSize, ulTimeout, nullptr);
    if (r != ANTFRAMER_FAIL) break;
  }
  return r;
}

// True if the device agrees with at least one entry in all the bits that entry's mask sets; a
// field with mask 0 is not compared. An empty list accepts every device. With ID mask 0xFFFF an
// entry for 0x5678 also accepts 0x00015678.
bool ANTFSHost::SearchListMatches(const ANTFS_DEVICE_PARAMETERS& device, bool bIgnoreUpperID) {
  ASILock lock(&stMutexCriticalSection);
  if (asSearchList.empty()) return true;
  for (const SearchEntry& e : asSearchList) {
    std::uint32_t idMask = e.stMask.ulDeviceID;
    // During the search just the low half of the ID is known, so the upper bits of the mask are
    // left out. Comparing them would reject a wanted device before its serial number could be
    // asked for.
    if (bIgnoreUpperID) idMask &= 0xFFFF;
    if ((device.ulDeviceID & idMask) != (e.stParameters.ulDeviceID & idMask)) continue;
    if ((device.usManufacturerID & e.stMask.usManufacturerID) !=
        (e.stParameters.usManufacturerID & e.stMask.usManufacturerID)) {
      continue;
    }
    if ((device.usDeviceType & e.stMask.usDeviceType) != (e.stParameters.usDeviceType & e.stMask.usDeviceType)) {
      continue;
    }
    if ((device.ucAuthenticationType & e.stMask.ucAuthenticationType) !=
        (e.stParameters.ucAuthenticationType & e.stMask.ucAuthenticationType)) {
      continue;
    }
    if ((device.ucStatusByte1 & e.stMask.ucStatusByte1) != (e.stParameters.ucStatusByte1 & e.stMask.ucStatusByte1)) {
      continue;
    }
    if ((device.ucStatusByte2 & e.stMask.ucStatusByte2) != (e.stParameters.ucStatusByte2 & e.stMask.ucStatusByte2)) {
      continue;
    }
    return true;
  }
  return false;
}

// Compares the low 16 bits of the ID, as Blackout stored them, together with manufacturer and
// type.
bool ANTFSHost::IsBlackedOut(const ANTFS_DEVICE_PARAMETERS& device) {
  if (!bBlackoutLockCreated) return false;
  ASILock lock(&stMutexBlackout);
  for (const BlackoutEntry& e : asBlackoutList) {
    if (e.usDeviceNumber == (device.ulDeviceID & 0xFFFF) && e.usManufacturerID == device.usManufacturerID &&
        e.usDeviceType == device.usDeviceType) {
      return true;
    }
  }
  return false;
}

// Opens the channel and waits for a beacon, again and again, until a client is found that is free
// to link, not blacked out and wanted by the search list. On a pass the channel is still open on
// that client, ready for AttemptConnect.
ANTFSHost::RETURN_STATUS ANTFSHost::AttemptSearch() {
  // A command cut short by a cancel ends the search as cancelled: taken for a serial failure it
  // reopened the port, and taken for "not found" it left the host searching with no search running.
  auto failed = [this](RETURN_STATUS status) { return bCancel ? RETURN_CANCELLED : status; };
  bool configure = true;
  while (eState == ANTFS_HOST_STATE_SEARCHING && !bKillThread) {
    if (configure) {
      // The reset drops all channel settings, so everything below is set from the beginning. The
      // second of sleep gives the chip time before the first command.
      if (!pclANT->ResetSystem(0)) return RETURN_SERIAL_ERROR;
      ASIThread_Sleep(1000);
      if (!pclANT->SetNetworkKey(0, aucNetworkKey, kCommandTimeout) ||
          !pclANT->AssignChannel(ucChannelNumber, 0, 0, kCommandTimeout) ||
          !pclANT->SetChannelPeriod(ucChannelNumber, usTheMessagePeriod, kCommandTimeout) ||
          !pclANT->SetChannelSearchTimeout(ucChannelNumber, 255, kCommandTimeout) ||
          !pclANT->SetChannelRFFrequency(ucChannelNumber, ucSearchRadioFrequency, kCommandTimeout) ||
          !pclANT->SetFastSearch(ucChannelNumber, kCommandTimeout)) {
        return failed(RETURN_SERIAL_ERROR);
      }
      configure = false;
    }
    {
      ASILock lock(&stMutexCriticalSection);
      // Cleared before the channel opens, so that a beacon seen later belongs to this pass. With
      // bFoundDeviceFilled false, DecodeBeacon records the next client's description in place of
      // the last one's.
      bNewBeacon = false;
      bBeaconValid = false;
      bFoundDeviceFilled = false;
      bEventPending = false;
    }
    // Set again on each pass, so the search goes by the requested number and not by that of a
    // client just turned down.
    if (!pclANT->SetChannelID(ucChannelNumber, usRadioChannelID, ucTheDeviceType, ucTheTransmissionType,
                              kCommandTimeout) ||
        !pclANT->OpenChannel(ucChannelNumber, kCommandTimeout)) {
      return failed(RETURN_SERIAL_ERROR);
    }
    for (;;) {
      std::uint8_t status = 0;
      // The low two bits are the channel's state: 2 is searching and 3 is tracking. Anything lower
      // means that the channel is no longer open and no beacon can come.
      if (!pclANT->GetChannelStatus(ucChannelNumber, &status, kCommandTimeout) || (status & 0x03) < 2) {
        return failed(RETURN_NOT_FOUND);
      }
      // The long wait ends early on any event. Without one, the channel's state is asked again
      // after a minute.
      WaitForEvent(60000);
      if (bCancel || bKillThread) return RETURN_CANCELLED;
      ASILock lock(&stMutexCriticalSection);
      if (bNewBeacon) break;
    }
    bool candidate;
    {
      ASILock lock(&stMutexCriticalSection);
      // A client in another state than link is not waiting for a host, so it is passed over.
      candidate = bBeaconValid && ucFoundClientState == kClientLink;
    }
    if (candidate) {
      std::uint16_t number = 0;
      std::uint8_t type = 0, trans = 0;
      if (pclANT->GetChannelID(ucChannelNumber, &number, &type, &trans, kCommandTimeout)) {
        ANTFS_DEVICE_PARAMETERS device;
        {
          ASILock lock(&stMutexCriticalSection);
          // Puts the channel's device number into the low half. The upper half may stem from an
          // earlier device, which is why the check below leaves it out.
          stFoundDeviceParameters.ulDeviceID = (stFoundDeviceParameters.ulDeviceID & 0xFFFF0000u) | number;
          usFoundANTFSDeviceID = number;
          device = stFoundDeviceParameters;
        }
        if (!IsBlackedOut(device) && SearchListMatches(device, true)) return RETURN_PASS;
      }
    }
    // The client did not qualify, so the channel is closed and opened anew. If closing fails, its
    // settings cannot be relied on, and the next pass starts with a reset.
    if (!pclANT->CloseChannel(ucChannelNumber, 2100)) configure = true;
  }
  return bCancel ? RETURN_CANCELLED : RETURN_NOT_FOUND;
}

// Gives the caller's frequency, or, when that is 0xFF, the current one from the shuffled list.
// Failures add to the stale count and it takes 100 to move on, so one small failure does not
// change the frequency. After the sixteenth entry the list starts over.
std::uint8_t ANTFSHost::NextLinkFrequency() {
  if (ucLinkRadioFrequency != 0xFF) return ucLinkRadioFrequency;
  if (ucTransportFrequencyStaleCount >= 100) {
    ucTransportFrequencyIndex = static_cast<std::uint8_t>((ucTransportFrequencyIndex + 1) % 16);
    ucTransportFrequencyStaleCount = 0;
  }
  return aucTransportFrequencyList[ucTransportFrequencyIndex];
}

// Tells the client to move to a new frequency and beacon period, follows it there, and waits for
// it to report the authentication state with this host's serial number.
ANTFSHost::RETURN_STATUS ANTFSHost::AttemptConnect() {
  const std::uint8_t frequency = NextLinkFrequency();
  // The 4 is the index of the beacon period asked for: kBeaconPeriods[4] is 4096, the period the
  // host's own channel gets below. The two must agree.
  std::uint8_t link[8] = {kCommandId, kLink, frequency, 4};
  put32(link + 4, ulHostSerialNumber);
  const ANTFRAMER_RETURN sent = SendAckWithRetries(link, 3000);
  if (sent == ANTFRAMER_CANCELLED) return RETURN_CANCELLED;
  if (sent != ANTFRAMER_PASS) return RETURN_FAIL;
  // Changed after the client has acknowledged the command, and not earlier: until then it still
  // listens on the search frequency.
  if (!pclANT->SetChannelPeriod(ucChannelNumber, 4096, kCommandTimeout) ||
      !pclANT->SetChannelSearchTimeout(ucChannelNumber, 3, kCommandTimeout) ||
      !pclANT->SetChannelRFFrequency(ucChannelNumber, frequency, kCommandTimeout)) {
    return RETURN_SERIAL_ERROR;
  }
  // The client may still send a beacon or two in its old state, so up to four are looked at before
  // the link counts as failed.
  for (int beacons = 0; beacons < 4; ++beacons) {
    {
      ASILock lock(&stMutexCriticalSection);
      bNewBeacon = false;
    }
    for (;;) {
      const bool event = WaitForEvent(3000);
      if (bCancel || bKillThread) return RETURN_CANCELLED;
      ASILock lock(&stMutexCriticalSection);
      if (bNewBeacon) break;
      if (!event) {
        // No beacon at all on the new frequency: 100 is added at once, so that the next link tries
        // another one.
        ucTransportFrequencyStaleCount = static_cast<std::uint8_t>(ucTransportFrequencyStaleCount + 100);
        return RETURN_FAIL;
      }
    }
    ASILock lock(&stMutexCriticalSection);
    if (ucFoundClientState == kClientAuth) {
      // The client repeats the serial number of the host it is linked to. A different number means
      // that another host got there first.
      if (ulFoundBeaconHostID == ulHostSerialNumber) return RETURN_PASS;
      ucTransportFrequencyStaleCount = static_cast<std::uint8_t>(ucTransportFrequencyStaleCount + 100);
      return RETURN_FAIL;
    }
  }
  ucTransportFrequencyStaleCount = static_cast<std::uint8_t>(ucTransportFrequencyStaleCount + 25);
  return RETURN_FAIL;
}

// Sends an authentication command of type 1 without a string. The caller then reads the serial
// number from aucResponseBuffer, while the client's name goes to aucFriendlyName through the same
// pointers that Authenticate uses for the caller's buffer.
ANTFSHost::RETURN_STATUS ANTFSHost::RequestSerialNumber() {
  ucAuthType = 1;
  ucAuthStringLength = 0;
  std::uint8_t size = sizeof aucFriendlyName;
  pucAuthResponseBuffer = aucFriendlyName;
  pucAuthResponseBufferSize = &size;
  const RETURN_STATUS r = AttemptAuthenticate();
  // An accepted or an unexpected answer carries the client's serial number; without an
  // answer (or with a refusal) there is none, and the response buffer holds stale bytes.
  const bool answered = r == RETURN_PASS || r == RETURN_STOP;
  ASILock lock(&stMutexCriticalSection);
  ucFriendlyNameLength = answered ? size : 0;
  // Both pointers must be cleared before returning, since one of them points to the local variable
  // size.
  pucAuthResponseBuffer = nullptr;
  pucAuthResponseBufferSize = nullptr;
  if (answered) return RETURN_PASS;
  return r == RETURN_CANCELLED ? RETURN_CANCELLED : RETURN_FAIL;
}

// Sends the command prepared in the ucAuth fields and waits for the response. Returns RETURN_PASS
// or RETURN_REJECT by the client's code, RETURN_STOP for any other code, RETURN_NA without an
// answer, and RETURN_FAIL if the client is not in a state to authenticate.
ANTFSHost::RETURN_STATUS ANTFSHost::AttemptAuthenticate() {
  {
    ASILock lock(&stMutexCriticalSection);
    if (ucFoundClientState != kClientAuth && ucFoundClientState != kClientBusy) return RETURN_FAIL;
    bBurstComplete = false;
    bTransferError = false;
    ucCurrentResponseID = 0;
  }
  // Room for the 8-byte command, the longest string of 255 bytes and 8 zero bytes. With that
  // string the burst below is 255 + 16 = 271 bytes, the whole array.
  std::uint8_t command[8 + 255 + 8] = {kCommandId, kAuthenticate, ucAuthType, ucAuthStringLength};
  put32(command + 4, ulHostSerialNumber);
  ANTFRAMER_RETURN sent;
  if (ucAuthStringLength == 0) {
    sent = SendAckWithRetries(command, 10000);
  } else {
    std::memcpy(command + 8, aucAuthString, ucAuthStringLength);
    sent = SendBurstWithRetries(command, ucAuthStringLength + 16u, 10000);
  }
  if (sent == ANTFRAMER_CANCELLED) return RETURN_CANCELLED;
  if (sent != ANTFRAMER_PASS) return RETURN_NA;
  int retries = 5;
  for (;;) {
    WaitForEvent(3000);
    if (bCancel || bKillThread) return RETURN_CANCELLED;
    ASILock lock(&stMutexCriticalSection);
    if (bBurstComplete && ucCurrentResponseID == kAuthResponse) {
      const std::uint8_t* r = aucResponseBuffer.data();
      if (pucAuthResponseBuffer && pucAuthResponseBufferSize) {
        // The length the client states is cut to what really arrived and then to the caller's
        // buffer. A client that states 20 with 24 bytes received gives 20, and a 16-byte buffer
        // brings that down to 16, which is also the size handed back.
        std::uint32_t n = r[3];
        if (n > ulResponseBytes - 8 && ulResponseBytes >= 8) n = ulResponseBytes - 8;
        if (n > *pucAuthResponseBufferSize) n = *pucAuthResponseBufferSize;
        std::memcpy(pucAuthResponseBuffer, r + 8, n);
        *pucAuthResponseBufferSize = static_cast<std::uint8_t>(n);
      }
      if (r[2] == 1) return RETURN_PASS;
      if (r[2] == 2) return RETURN_REJECT;
      return RETURN_STOP;
    }
    // A busy client and the devices named here may take longer, so a wake-up without an answer
    // does not count against them; a transfer error still does. For other devices each wake-up
    // uses up one of the five tries.
    const bool patient = ucFoundClientState == kClientBusy || stFoundDeviceParameters.usDeviceType == kDeviceType988 ||
                         (stFoundDeviceParameters.usManufacturerID == 2 && stFoundDeviceParameters.usDeviceType == 1);
    if (bTransferError || !patient) {
      bTransferError = false;
      if (--retries <= 0) return RETURN_NA;
    }
  }
}

// Tells the client to let go, if one has been heard, then resets the chip, which closes the
// channel. It returns RETURN_PASS even if the command did not get through.
ANTFSHost::RETURN_STATUS ANTFSHost::AttemptDisconnect() {
  bool seen;
  {
    ASILock lock(&stMutexCriticalSection);
    seen = bNewBeacon || bFoundDeviceFilled;
  }
  if (seen) {
    std::uint8_t command[8] = {kCommandId, kDisconnect, 0, 0};
    // The framer watches bCancel and would give up this command at once, so the flag is lowered
    // for the send. It is raised again afterwards so that the state thread still reports the
    // cancel.
    const bool wasCancelled = bCancel.exchange(false);
    SendAckWithRetries(command, 3000);
    if (wasCancelled) bCancel = true;
  }
  pclANT->ResetSystem(0);
  ASILock lock(&stMutexCriticalSection);
  // Forgets the device, so DecodeBeacon takes no later beacon for one of this client and records
  // the next one afresh.
  stFoundDeviceParameters.usDeviceType = 0;
  stFoundDeviceParameters.usManufacturerID = 0;
  bFoundDeviceHasData = false;
  bFoundDeviceFilled = false;
  bNewBeacon = false;
  return RETURN_PASS;
}

// Fetches the file in blocks. Each request asks for what follows the bytes held so far; the
// receive thread writes the block behind them, and this method counts it as held once it is
// complete and its checksum agrees. An incomplete block thus costs no more than itself.
ANTFSHost::RETURN_STATUS ANTFSHost::AttemptDownload() {
  // The request budget bounds requests that bring nothing, a restart's among them: every block that
  // adds to the data held renews it, blocks fetched again after a restart too, so a download restarted
  // however late still completes. Those renewals would let a client that restarts for ever go on for
  // ever, so the seventeenth restart in all ends it: a download that fifteen requests in all would
  // complete never restarts that often.
  constexpr int kRequests = 15;
  constexpr int kRestarts = 16;
  bool initial = true;
  int requests = kRequests;
  int restarts = 0;
  auto restart = [&] {
    initial = true;
    return ++restarts <= kRestarts;
  };
  while (requests-- > 0) {
    std::uint32_t offset;
    std::uint16_t seed;
    std::uint32_t maxBlock;
    {
      ASILock lock(&stMutexCriticalSection);
      // Discards what is held at the first request and at each restart. The buffer itself is sized
      // later, when the client has told the file's size.
      if (initial) {
        ulDownloadHeld = 0;
        ulDownloadFileSize = 0;
        bDownloadSizeKnown = false;
        ulDownloadTotal = 0;
        bReceivingDownload = true;  // the next block allocates the buffer
      }
      offset = ulTransferRequestedOffset + ulDownloadHeld;
      // The checksum of everything held so far. The client continues from it, so the value that
      // ends the next block covers the whole data and not just that block.
      seed = ulDownloadHeld && aucDownloadBuffer.size() >= ulDownloadHeaderSize + ulDownloadHeld
                 ? CRC_Calc16(aucDownloadBuffer.data() + ulDownloadHeaderSize, ulDownloadHeld)
                 : 0;
      // What is left of the caller's limit: with a limit of 1000 and 400 held it is 600. Without a
      // limit it stays 0.
      maxBlock = ulTransferMaxSize > ulDownloadHeld ? ulTransferMaxSize - ulDownloadHeld : 0;
      // Cleared before the request is sent, because the answer can be complete before the send
      // call returns.
      bBurstComplete = false;
      bTransferError = false;
      bDownloadBlockValid = false;
      bDownloadFileChanged = false;
      ucCurrentResponseID = 0;
      std::memset(aucBlockHeader, 0, sizeof aucBlockHeader);
    }
    ANTFRAMER_RETURN sent;
    if (!bLargeDownloadHeader) {
      std::uint8_t command[8] = {kCommandId, kDownloadRequest};
      put16(command + 2, usTransferFileIndex);
      put16(command + 4, static_cast<std::uint16_t>(offset));
      put16(command + 6, static_cast<std::uint16_t>(maxBlock));
      sent = SendAckWithRetries(command, 10000);
    } else {
      std::uint8_t command[16] = {kCommandId, kDownloadRequest};
      put16(command + 2, usTransferFileIndex);
      put32(command + 4, offset);
      command[8] = 0;
      // Byte 9 marks the first request of a download as against one that continues with the seed.
      command[9] = initial ? 1 : 0;
      put16(command + 10, seed);
      put32(command + 12, maxBlock);
      sent = SendBurstWithRetries(command, 16, 10000);
    }
    if (sent == ANTFRAMER_CANCELLED || bCancel) return RETURN_CANCELLED;
    if (sent != ANTFRAMER_PASS) {
      // After a failed send the host listens for a sign of life. If none comes within 10 seconds,
      // no more than five further requests are spent on this client.
      if (!WaitForEvent(10000)) requests = std::min(requests, 5);
      continue;
    }
    // Reached after a request got through; one that could not be sent is repeated as the first.
    initial = false;

    std::uint32_t lastActivity = ulBurstActivity;
    std::uint32_t lastProgress = ASIThread_GetSystemTime();
    int quietSlices = 0;
    bool again = false;
    while (!again) {
      WaitForEvent(10000);
      if (bCancel || bKillThread) return RETURN_CANCELLED;
      bool passed = false;
      bool waitBeacon = false;
      {
        ASILock lock(&stMutexCriticalSection);
        if (bBurstComplete &&
            (ucCurrentResponseID == kDownloadResponse || ucCurrentResponseID == kDownloadShortResponse)) {
          // Taken once: without this the next wake-up would handle the same block again.
          bBurstComplete = false;
          const std::uint8_t code = aucBlockHeader[2];
          if (code == 5) {  // CRC mismatch at the client: start over
            if (!restart()) return RETURN_FAIL;
            again = true;
            break;
          }
          if (code != 0) return RETURN_REJECT;
          if (bDownloadFileChanged) {
            // The device rewrote the file between blocks: what is held is part of a file it no longer has, and
            // the new one is fetched whole from its start.
            ns::Log("ANTFSHost: file %u changed on the device during its download (%u bytes, now %u); starting over",
                    static_cast<unsigned>(usTransferFileIndex), static_cast<unsigned>(ulDownloadFileSize),
                    static_cast<unsigned>(ulDownloadChangedSize));
            if (!restart()) return RETURN_FAIL;
            again = true;
            break;
          }
          if (!bDownloadBlockValid) {  // dropped (no buffer, wrong offset)
            again = true;
            break;
          }
          // The long response states the block's length in its header. The short one carries the
          // whole requested data, so the total stands in for it.
          std::uint32_t blockBytes =
              ucCurrentResponseID == kDownloadResponse ? le32(aucBlockHeader + 4) : ulDownloadTotal;
          // Counts all that came in the block, padding and footer included. With a 16-byte header,
          // 1000 bytes held and the write position at 1536, that is 520 bytes.
          const std::uint32_t received = ulDownloadWrite - ulDownloadHeaderSize - ulDownloadHeld;
          // More bytes than the block's length means that the 8-byte footer arrived. In the
          // example above a block of 512 bytes ends at 1528, the footer follows, and its last two
          // bytes hold the checksum of all 1512 bytes from the start of the data.
          if (bLargeDownloadHeader && received > blockBytes && received >= 8) {
            const std::uint8_t* footer = aucDownloadBuffer.data() + ulDownloadWrite - 8;
            const std::uint16_t crc = le16(footer + 6);
            const std::uint32_t upTo = ulDownloadHeld + blockBytes;
            if (CRC_Calc16(aucDownloadBuffer.data() + ulDownloadHeaderSize, upTo) != crc) {
              if (!restart()) return RETURN_FAIL;
              again = true;
              break;
            }
          } else if (received < blockBytes) {
            blockBytes = received;
          }
          // Data the client vouches for past the end of the file it announced: its sizes disagree, and
          // which of them is wrong cannot be told, so neither a cut file nor a longer one is passed.
          const std::uint64_t blockEnd =
              static_cast<std::uint64_t>(ulTransferRequestedOffset) + ulDownloadHeld + blockBytes;
          if (ucCurrentResponseID == kDownloadResponse && blockEnd > ulDownloadFileSize) {
            ns::Log(
                "ANTFSHost: a block of file %u carries data up to byte %llu of a file it says holds %u bytes; "
                "the download failed",
                static_cast<unsigned>(usTransferFileIndex), static_cast<unsigned long long>(blockEnd),
                static_cast<unsigned>(ulDownloadFileSize));
            return RETURN_FAIL;
          }
          const std::uint32_t held = ulDownloadHeld;
          ulDownloadHeld += blockBytes;
          // The buffer is larger than the data wanted, so the count is held to the total;
          // otherwise padding could be passed on as file content.
          if (ulDownloadHeld > ulDownloadTotal) ulDownloadHeld = ulDownloadTotal;
          if (ulDownloadHeld > held) requests = kRequests;
          bDownloadBlockValid = false;  // taken: what it holds counts as held now
          if (ulDownloadHeld >= ulDownloadTotal) {
            bDataReady = true;
            bNewBeacon = false;
            passed = true;
            // Except for type 988, the host waits up to 3 seconds for a further event after the
            // last block, before the caller can send the client a new request.
            waitBeacon = stFoundDeviceParameters.usDeviceType != kDeviceType988;
          } else {
            again = true;
          }
        } else if (ulBurstActivity != lastActivity) {
          lastActivity = ulBurstActivity;
          lastProgress = ASIThread_GetSystemTime();
          quietSlices = 0;
        } else {
          if (ASIThread_GetSystemTime() - lastProgress >= 10000) return RETURN_FAIL;
          // Four wake-ups without a packet, while the client says that it is not busy, mean that
          // the request went unheard, so it is sent again. A busy client gets the full time.
          if (++quietSlices >= 4 && ucFoundClientState != kClientBusy) again = true;
        }
      }
      // What has come so far, and every block taken as it ends.
      ReportDownloadProgress();
      if (passed) {
        if (waitBeacon) WaitForEvent(3000);
        return RETURN_PASS;
      }
    }
  }
  return RETURN_FAIL;
}

// Bytes of the download received so far: the blocks held plus the valid part of the one arriving.
// With 1000 held and 520 bytes in for a block of 512, this is 1512. The cap to the total keeps the
// figure within the download.
std::uint32_t ANTFSHost::DownloadProgress() {
  ASILock lock(&stMutexCriticalSection);
  std::uint64_t inBlock = 0;
  if (bDownloadBlockValid && ulDownloadWrite > ulDownloadHeaderSize + ulDownloadHeld) {
    inBlock = ulDownloadWrite - ulDownloadHeaderSize - ulDownloadHeld;
    // A block's padding and footer are no file bytes.
    if (ucCurrentResponseID == kDownloadResponse) inBlock = std::min<std::uint64_t>(inBlock, le32(aucBlockHeader + 4));
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(ulDownloadHeld + inBlock, ulDownloadTotal));
}

// The pointer is loaded once, so a change by SetDownloadProgressCallback cannot come between the
// test and the call.
void ANTFSHost::ReportDownloadProgress() {
  // Called without the state lock: a callback that waits on another thread must not hold up its requests.
  if (ANTFS_PROGRESS_CALLBACK progress = pfProgressCallback.load()) progress(DownloadProgress());
}

// Sends one block: it asks the client for permission, works out where to start, sends header, data
// and footer as one burst and waits for the verdict. RETURN_RESTART means that the client's
// partial file does not match this data and the next call begins at the requested offset.
ANTFSHost::RETURN_STATUS ANTFSHost::UploadOnce(std::uint32_t* pulBytesSentInAttempt) {
  const std::uint32_t end = ulTransferRequestedOffset + ulUploadSize;
  {
    ASILock lock(&stMutexCriticalSection);
    bBurstComplete = false;
    bTransferError = false;
    ucCurrentResponseID = 0;
  }
  std::uint8_t request[16] = {kCommandId, kUploadRequest};
  put16(request + 2, usTransferFileIndex);
  put32(request + 4, end);
  // The client gets either the position to start from or 0xFFFFFFFF, which asks it to name the
  // point where it stopped.
  put32(request + 12, bRestartUpload ? ulTransferRequestedOffset : 0xFFFFFFFFu);
  const ANTFRAMER_RETURN sent = SendBurstWithRetries(request, 16, 10000);
  if (sent == ANTFRAMER_CANCELLED) return RETURN_CANCELLED;
  if (sent != ANTFRAMER_PASS) return RETURN_FAIL;

  // Waits for one kind of response in slices of a second. A transfer error, or a client that is
  // not busy, uses up one of five tries, since a client at work on the request would report busy.
  // The total limits the wait in any case.
  auto awaitResponse = [this](std::uint8_t id, std::uint32_t total) -> RETURN_STATUS {
    const std::uint32_t start = ASIThread_GetSystemTime();
    int retries = 5;
    for (;;) {
      WaitForEvent(1000);
      if (bCancel || bKillThread) return RETURN_CANCELLED;
      ASILock lock(&stMutexCriticalSection);
      if (bBurstComplete && ucCurrentResponseID == id) {
        bBurstComplete = false;
        return RETURN_PASS;
      }
      if (bTransferError || ucFoundClientState != kClientBusy) {
        bTransferError = false;
        if (--retries <= 0) return RETURN_FAIL;
      }
      if (ASIThread_GetSystemTime() - start >= total) return RETURN_FAIL;
    }
  };
  RETURN_STATUS r = awaitResponse(kUploadResponse, 3000);
  if (r != RETURN_PASS) return r;
  std::uint32_t lastOffset, maxFile, maxBlock;
  std::uint16_t clientCrc;
  {
    ASILock lock(&stMutexCriticalSection);
    const std::uint8_t* b = aucResponseBuffer.data();
    if (b[2] != 0) return RETURN_REJECT;
    lastOffset = le32(b + 4);
    maxFile = le32(b + 8);
    maxBlock = le32(b + 12);
    clientCrc = le16(b + 22);
    // The sum is made in 64 bits so that it cannot wrap and pass the test. Code 3 is written in
    // the client's place, and the state thread reports it as insufficient space.
    if (static_cast<std::uint64_t>(ulTransferRequestedOffset) + ulUploadSize > maxFile) {
      aucResponseBuffer[2] = 3;
      return RETURN_REJECT;
    }
  }
  std::uint32_t start = ulTransferRequestedOffset;
  std::uint16_t seed = 0;
  if (!bRestartUpload) {
    const std::uint32_t held = lastOffset >= ulTransferRequestedOffset ? lastOffset - ulTransferRequestedOffset : 0;
    // The range tests must stand before the checksum: they ensure that no more bytes are read than
    // the upload holds. If the client stopped at 400 of 1000 bytes, its checksum must equal that
    // of the first 400 here; then 600 remain to be sent from there.
    if (lastOffset > end || lastOffset < ulTransferRequestedOffset ||
        CRC_Calc16(aucUploadData.data(), held) != clientCrc) {
      bRestartUpload = true;
      return RETURN_RESTART;
    }
    start = lastOffset;
    seed = clientCrc;
  }
  std::uint32_t block = end - start;
  // A limit of 0 from the client means none. A smaller limit leaves the rest for the next call
  // from AttemptUpload.
  if (maxBlock && block > maxBlock) block = maxBlock;
  const std::uint8_t* data = aucUploadData.data() + (start - ulTransferRequestedOffset);
  std::uint8_t header[8] = {kCommandId, kUploadData};
  put16(header + 2, seed);
  put32(header + 4, start);
  std::uint8_t footer[8] = {};
  // Continues from the seed in the header, so on a resumed upload the checksum covers the data
  // from its beginning and not this block alone.
  put16(footer + 6, CRC_UpdateCRC16(seed, data, block));
  {
    ASILock lock(&stMutexCriticalSection);
    // The 16 is the offset that GetUploadStatus and AttemptUpload take off again. On a resumed
    // upload the count starts at the resume point, so progress does not fall back to 0.
    ulUploadBytesSent = 16 + (start - ulTransferRequestedOffset);
    bBurstComplete = false;
    ucCurrentResponseID = 0;
  }
  std::uint32_t progress = ulUploadBytesSent;
  // The time allowed grows with the upload: 10,000 bytes give 2 * 10,000 + 3000 = 23,000.
  const ANTFRAMER_RETURN burst =
      pclANT->SendANTFSTransfer(ucChannelNumber, header, footer, data, block, 2 * ulUploadSize + 3000, &progress);
  {
    ASILock lock(&stMutexCriticalSection);
    *pulBytesSentInAttempt = progress - ulUploadBytesSent;
    ulUploadBytesSent = progress;
  }
  if (burst == ANTFRAMER_CANCELLED) return RETURN_CANCELLED;
  if (burst != ANTFRAMER_PASS) return RETURN_FAIL;
  r = awaitResponse(kUploadDataResponse, 60000);
  if (r != RETURN_PASS) return r;
  ASILock lock(&stMutexCriticalSection);
  // A bad result after the data counts as a failure and not as a refusal, so AttemptUpload may try
  // again.
  return aucResponseBuffer[2] == 0 ? RETURN_PASS : RETURN_FAIL;
}

// Repeats UploadOnce until all bytes are sent and accepted. Refusals, cancels and serial errors
// end it at once; failures are retried as long as the upload keeps moving forward.
ANTFSHost::RETURN_STATUS ANTFSHost::AttemptUpload() {
  int restarts = 3;
  std::uint32_t mark = 0;
  std::uint32_t markTime = ASIThread_GetSystemTime();
  for (;;) {
    std::uint32_t sentNow = 0;
    const RETURN_STATUS r = UploadOnce(&sentNow);
    const std::uint32_t sent = ulUploadBytesSent > 16 ? ulUploadBytesSent - 16 : 0;
    if (r == RETURN_PASS && sent >= ulUploadSize) return RETURN_PASS;
    // Something got across since the last mark. The 15 seconds begin anew, and the next block
    // resumes where the client says it stopped. Without clearing bRestartUpload, an upload in
    // several blocks would start at its first byte each time.
    if ((r == RETURN_PASS && ulUploadBytesSent - mark > 16) || (r == RETURN_FAIL && ulUploadBytesSent > mark + 64)) {
      bRestartUpload = false;
      mark = ulUploadBytesSent;
      markTime = ASIThread_GetSystemTime();
    }
    if (r == RETURN_RESTART) {
      // Three restarts are allowed, and a fourth ends the upload. The counters go back to 0 so
      // that the repeated bytes count as progress again.
      if (restarts-- <= 0) return RETURN_FAIL;
      ASILock lock(&stMutexCriticalSection);
      ulUploadBytesSent = 0;
      mark = 0;
    }
    if (r == RETURN_REJECT || r == RETURN_CANCELLED || r == RETURN_SERIAL_ERROR) return r;
    if (ASIThread_GetSystemTime() - markTime > 15000) return RETURN_FAIL;
    if (bKillThread) return RETURN_CANCELLED;
  }
}

// Sends the prepared command once, without a retry, and waits for the reply, which the receive
// thread collects in aucManualResponseBuffer. The data is then ready for GetTransferData.
ANTFSHost::RETURN_STATUS ANTFSHost::AttemptManualTransfer() {
  {
    ASILock lock(&stMutexCriticalSection);
    bBurstComplete = false;
    bTransferError = false;
    ucCurrentResponseID = 0;
    ucTransportBeaconCount = 0;
    bTransferSent = false;
  }
  std::uint32_t progress = 0;
  const ANTFRAMER_RETURN sent = pclANT->SendANTFSTransfer(ucChannelNumber, nullptr, nullptr, aucSendDirectBuffer.data(),
                                                          ulManualTransferSize, 120000, &progress);
  if (sent == ANTFRAMER_CANCELLED) return RETURN_CANCELLED;
  if (sent != ANTFRAMER_PASS) return RETURN_FAIL;
  // From here on the host counts as receiving; a channel timeout in this state is treated as a
  // broken transfer and not as a lost connection.
  eState = ANTFS_HOST_STATE_RECEIVING;
  std::uint32_t lastActivity = ulBurstActivity;
  std::uint32_t lastTime = ASIThread_GetSystemTime();
  for (;;) {
    WaitForEvent(10000);
    if (bCancel || bKillThread) return RETURN_CANCELLED;
    ASILock lock(&stMutexCriticalSection);
    if (bBurstComplete && ucCurrentResponseID == kManualTransferResponse) {
      const std::uint8_t* b = aucManualResponseBuffer.data();
      // A header whose last six bytes are all 0xFF is the client's refusal.
      if (b[2] == 0xFF && b[3] == 0xFF && b[4] == 0xFF && b[5] == 0xFF && b[6] == 0xFF && b[7] == 0xFF) {
        return RETURN_REJECT;
      }
      bDataReady = true;
      return RETURN_PASS;
    }
    // The reply was lost or came broken: a failed transfer, not a refusal by the client.
    if (bTransferError) return RETURN_FAIL;
    // Five transport beacons since the command went out, and no reply: the client has received it
    // and does nothing with it. Without bTransferSent, beacons from before the end of the sending
    // would count.
    if (bTransferSent && ucTransportBeaconCount > 4) return RETURN_REJECT;
    // Any burst packet renews the 10 seconds, so a long reply is not cut off while it still
    // arrives.
    if (ulBurstActivity != lastActivity) {
      lastActivity = ulBurstActivity;
      lastTime = ASIThread_GetSystemTime();
    } else if (ASIThread_GetSystemTime() - lastTime >= 10000) {
      return RETURN_FAIL;
    }
  }
}

// Asks up to five times. A non-zero result from the client leads to another try; a command that
// cannot be sent, or 60 seconds without an answer, ends it immediately.
ANTFSHost::RETURN_STATUS ANTFSHost::AttemptErase() {
  int retries = 5;
  for (;;) {
    {
      ASILock lock(&stMutexCriticalSection);
      bBurstComplete = false;
      ucCurrentResponseID = 0;
    }
    std::uint8_t command[8] = {kCommandId, kEraseRequest};
    put16(command + 2, usTransferFileIndex);
    const ANTFRAMER_RETURN sent = SendAckWithRetries(command, 10000);
    if (sent == ANTFRAMER_CANCELLED) return RETURN_CANCELLED;
    if (sent != ANTFRAMER_PASS) return RETURN_FAIL;
    const std::uint32_t start = ASIThread_GetSystemTime();
    bool answered = false;
    while (!answered) {
      WaitForEvent(5000);
      if (bCancel || bKillThread) return RETURN_CANCELLED;
      ASILock lock(&stMutexCriticalSection);
      if (bBurstComplete && ucCurrentResponseID == kEraseResponse) {
        if (aucResponseBuffer[2] == 0) return RETURN_PASS;
        answered = true;
      } else if (ASIThread_GetSystemTime() - start >= 60000) {
        return RETURN_FAIL;
      }
    }
    if (--retries <= 0) return RETURN_FAIL;
  }
}

// ---------------------------------------------------------------------------------------------
// Receive side

void* ANTFSHost::ReceiveThreadStart(void* self) {
  static_cast<ANTFSHost*>(self)->ReceiveThread();
  return nullptr;
}

void ANTFSHost::ReceiveThread() {
  // The id comes first and the payload after it, as ProcessReceivedMessage expects.
  std::uint8_t message[1 + kANTMaxPayload + 2];
  while (!bKillThread) {
    // Waits no longer than a second at a time, so the kill flag is seen soon even if the port is
    // silent.
    const std::uint16_t size = pclANT->WaitForMessage(1000);
    if (bKillThread) break;
    if (size == kANTNoMessage) continue;
    const std::uint16_t got = pclANT->GetMessage(message, kANTMaxPayload);
    if (got == kANTNoMessage) continue;
    ProcessReceivedMessage(message, got);
  }
  ASILock lock(&stMutexCriticalSection);
  bReceiveThreadRunning = false;
  ASIThread_CondSignal(&stCondReceiveThreadExit);
}

// The caller must hold the state lock. The flag stays set until WaitForEvent takes it, so an event
// that comes before the wait begins is not lost.
void ANTFSHost::SignalEvent() {
  bEventPending = true;
  ASIThread_CondSignal(&stCondEventPending);
}

// Entry point for everything received. The lock is held for the whole message, so the state thread
// sees each message's changes together and not half of them.
void ANTFSHost::ProcessReceivedMessage(const std::uint8_t* pucMessage, std::uint16_t usSize) {
  if (!pucMessage) return;
  ASILock lock(&stMutexCriticalSection);
  if (usSize == kANTMessageError) {
    // The port has failed. The cancel flag breaks off whatever the state thread is waiting for,
    // and the request tells it why. The comparison keeps an error that is already being handled
    // from being posted twice.
    bCancel = true;
    SignalEvent();
    if (eRequest < REQUEST_SERIAL_ERROR) {
      eRequest = REQUEST_SERIAL_ERROR;
      ASIThread_CondSignal(&stCondRequest);
    }
    return;
  }
  if (usSize > kANTMaxPayload) return;
  // Starts as zeros, so bytes beyond a short message read as 0.
  std::uint8_t payload[kANTMaxPayload] = {};
  std::memcpy(payload, pucMessage + 1, usSize);
  const std::uint8_t id = pucMessage[0];
  if (id == 0x40) {
    // The code 1 marks a channel event as opposed to a reply to a command. The low five bits of
    // the first byte are the channel, and other channels are ignored.
    if (usSize >= 3 && payload[1] == 1 && (payload[0] & 0x1F) == ucChannelNumber) HandleChannelEvent(payload[2]);
    return;
  }
  std::uint8_t event;
  switch (id) {
    case 0x4E: event = kEventBroadcast; break;
    case 0x4F: event = kEventAcknowledged; break;
    case 0x50: event = kEventBurst; break;
    case 0x5D: event = 0x9D; break;
    case 0x5E: event = 0x9E; break;
    case 0x5F: event = 0x9F; break;
    default: return;
  }
  // One channel byte and 8 data bytes are needed; the decoders below read them without further
  // checks.
  if (usSize < 9) return;
  if (event == kEventBroadcast || event == kEventAcknowledged) {
    if ((payload[0] & 0x1F) == ucChannelNumber && payload[1] == kBeaconId) DecodeBeacon(payload + 1);
  } else if (event == kEventBurst) {
    HandleBurstPacket(payload);
  }
}

void ANTFSHost::HandleChannelEvent(std::uint8_t ucEvent) {
  const std::uint8_t state = eState;
  // The chip gave up searching for the client's signal. What that means depends on what the host
  // was doing.
  if (ucEvent == kEventRxSearchTimeout) {
    if (state == ANTFS_HOST_STATE_SEARCHING) {
      // The timeout of 0 keeps this thread, which holds the state lock, from waiting for the
      // chip's answer.
      pclANT->OpenChannel(ucChannelNumber, 0);
    } else if (state == ANTFS_HOST_STATE_DOWNLOADING || state == ANTFS_HOST_STATE_UPLOADING ||
               state == ANTFS_HOST_STATE_SENDING || state == ANTFS_HOST_STATE_RECEIVING) {
      // In a transfer the channel is opened again and the burst is marked as broken, so the
      // waiting Attempt method can retry or give up by its own rules.
      pclANT->OpenChannel(ucChannelNumber, 0);
      bTransferError = true;
      bBurstInProgress = false;
      SignalEvent();
    } else if (state == ANTFS_HOST_STATE_CONNECTED || state == ANTFS_HOST_STATE_AUTHENTICATING ||
               state == ANTFS_HOST_STATE_TRANSPORT || state == ANTFS_HOST_STATE_ERASING) {
      // Replaces a caller's request but not an error already noted. The order of the request
      // values makes this one comparison enough.
      if (eRequest <= REQUEST_ERASE) {
        eRequest = REQUEST_CONNECTION_LOST;
        ASIThread_CondSignal(&stCondRequest);
        SignalEvent();
      }
    }
  } else if (ucEvent == kEventTransferRxFailed) {
    FailBurst();
  } else if (ucEvent == kEventTransferTxCompleted) {
    // Transport beacons count from the end of the host's last transfer out: a client beaconing
    // while the host was still sending says nothing of whether it ignores the command. Marked
    // here, in the order the messages came: the sender hears of the end before the beacons
    // queued ahead of it have been read.
    ucTransportBeaconCount = 0;
    bTransferSent = true;
    SignalEvent();
  }
}

// Marks the response as lost. With bBurstComplete false no waiter takes the partial data, and with
// bBurstInProgress false the burst's remaining packets are ignored until a new one starts. The
// caller must hold the state lock.
void ANTFSHost::FailBurst() {
  bTransferError = true;
  bBurstInProgress = false;
  bBurstComplete = false;
  SignalEvent();
}

// Reads a beacon: status bits in byte 1, client state in byte 2, authentication type in byte 3.
// Bytes 4 to 7 hold device type and manufacturer while the client waits for a link, and the host's
// serial number after that. The first beacon after a reset describes the device; later ones update
// its state.
void ANTFSHost::DecodeBeacon(const std::uint8_t* b) {
  const std::uint8_t status1 = b[1];
  const std::uint8_t clientState = b[2] & 0x0F;
  if (!bFoundDeviceFilled) {
    bFoundDeviceFilled = true;
    const std::uint8_t period = status1 & 0x07;
    bFoundDeviceIsValid = period < 5;
    usFoundBeaconPeriod = period < 5 ? kBeaconPeriods[period] : 0;
    bFoundDevicePairingEnabled = (status1 & 0x08) != 0;
    bFoundDeviceUploadEnabled = (status1 & 0x10) != 0;
    bFoundDeviceHasData = (status1 & 0x20) != 0;
    ucFoundDeviceAuthenticationType = b[3];
    stFoundDeviceParameters.ucAuthenticationType = b[3];
    stFoundDeviceParameters.ucStatusByte1 = status1;
    stFoundDeviceParameters.ucStatusByte2 = b[2];
    // In other states these bytes hold a serial number, which would be mistaken for a type and
    // manufacturer.
    if (clientState == kClientLink) {
      usFoundANTFSDeviceType = le16(b + 4);
      usFoundANTFSManufacturerID = le16(b + 6);
      stFoundDeviceParameters.usDeviceType = usFoundANTFSDeviceType;
      stFoundDeviceParameters.usManufacturerID = usFoundANTFSManufacturerID;
    }
    ucFoundClientState = clientState;
  }
  // A beacon counts when it names this host, or, from an unlinked client, when it shows the
  // recorded type and manufacturer. Beacons meant for another host therefore do not change the
  // client's state here.
  const bool carriesSerial = clientState != kClientLink && le32(b + 4) == ulHostSerialNumber;
  const bool carriesKnown = clientState == kClientLink && le16(b + 4) == stFoundDeviceParameters.usDeviceType &&
                            le16(b + 6) == stFoundDeviceParameters.usManufacturerID;
  const bool valid = bFoundDeviceIsValid && clientState <= kClientBusy && (carriesSerial || carriesKnown);
  const std::uint8_t host = eState;
  // The client is in an earlier state than the host believes, so it has dropped the link or the
  // authentication by itself.
  const bool fallback = (clientState == kClientLink && host >= ANTFS_HOST_STATE_CONNECTED) ||
                        (clientState <= kClientAuth && host >= ANTFS_HOST_STATE_TRANSPORT);
  if (fallback) {
    // One such beacon is tolerated after a valid one, since it may have been sent before the
    // client changed state. A valid beacon sets the allowance to 2, so the second in a row closes
    // the channel and reports the connection as lost.
    if (ucFallbackAllowance > 0 && --ucFallbackAllowance == 0) {
      pclANT->CloseChannel(ucChannelNumber, 0);
      if (eRequest <= REQUEST_ERASE) {
        eRequest = REQUEST_CONNECTION_LOST;
        ASIThread_CondSignal(&stCondRequest);
      }
    }
  } else if (valid) {
    ucFallbackAllowance = 2;
    ucFoundClientState = clientState;
    if (clientState == kClientTransport) ++ucTransportBeaconCount;
    if (clientState == kClientAuth) ulFoundBeaconHostID = le32(b + 4);
  }
  // The beacon is reported as new even if it is not valid. AttemptSearch wakes for it, sees
  // bBeaconValid false and goes on to the next pass.
  bBeaconValid = valid && !fallback;
  bNewBeacon = true;
  SignalEvent();
}

// Puts a burst together packet by packet. It usually opens with a beacon, followed by the
// response, whose first packet tells where the rest belongs. The control byte holds the channel in
// bits 0 to 4, the sequence in bits 5 and 6 and the end mark in bit 7: 0xA0 is sequence 1 and the
// last packet, on channel 0.
void ANTFSHost::HandleBurstPacket(const std::uint8_t* p) {
  const std::uint8_t control = p[0];
  const std::uint8_t* d = p + 1;
  const bool last = (control & 0x80) != 0;
  const std::uint8_t sequence = (control >> 5) & 0x03;
  // The Attempt methods compare this counter with its last value to see whether data is still
  // coming.
  ++ulBurstActivity;
  // Sequence 0 occurs just at the start of a burst, so everything left of an earlier one is
  // dropped here.
  if (sequence == 0) {
    ulBurstPacketCount = 0;
    bBurstInProgress = true;
    bBurstComplete = false;
    ucCurrentResponseID = 0;
    ucBurstNextSequence = 1;
    ulBurstAnnounced = 0;
    if (stFoundDeviceParameters.usDeviceType != kDeviceType988 || d[0] == kBeaconId) {
      if ((control & 0x1F) == ucChannelNumber && d[0] == kBeaconId) {
        const std::uint8_t clientState = d[2] & 0x0F;
        if (clientState <= kClientBusy) ucFoundClientState = clientState;
        // The beacon is not part of the response. Setting 1 here makes the next packet the
        // response's first, for which the code below tests.
        ulBurstPacketCount = 1;
      } else {
        bTransferError = true;
        bBurstInProgress = false;
        return;
      }
    } else {
      ulBurstPacketCount = 1;  // a 988 device may open with its response
    }
    if (d[0] == kBeaconId) {
      // A burst of nothing but a beacon tells the client's state, but it is not a response, so
      // bBurstComplete stays false.
      if (last) {
        bBurstInProgress = false;
        SignalEvent();
      }
      return;
    }
  } else if (bBurstInProgress) {
    // A packet lost on the way leaves the rest of the response shifted: the whole burst is lost.
    if (sequence != ucBurstNextSequence) {
      ns::Log("ANTFSHost: burst packet with sequence %u came where %u was due; the response is dropped",
              static_cast<unsigned>(sequence), static_cast<unsigned>(ucBurstNextSequence));
      FailBurst();
      return;
    }
    // The sequence runs 0, 1, 2, 3, 1, 2, 3 and so on; 0 does not come again.
    ucBurstNextSequence = sequence == 3 ? 1 : static_cast<std::uint8_t>(sequence + 1);
  }
  if (!bBurstInProgress) return;
  // The first packet of the response names its type and decides the buffer for what follows.
  if (ulBurstPacketCount == 1) {
    if (d[0] != kCommandId) {
      FailBurst();
      return;
    }
    ucCurrentResponseID = d[1];
    ulBurstAnnounced = AnnouncedResponseLength(d);
    switch (d[1]) {
      case kAuthResponse:
      case kUploadResponse:
      case kEraseResponse:
      case kUploadDataResponse:
        std::memcpy(aucResponseBuffer.data(), d, 8);
        ulResponseBytes = 8;
        break;
      case kDownloadResponse:
        // The header alone does not show which part of the file comes. The block is not valid
        // until the second packet has given its offset.
        std::memcpy(aucBlockHeader, d, 8);
        bDownloadBlockValid = false;
        break;
      case kDownloadShortResponse: {
        std::memcpy(aucBlockHeader, d, 8);
        ulDownloadHeaderSize = 8;
        const std::uint32_t length = le16(d + 6);
        // The short response brings the data in one go behind 8 bytes of header. The 24 spare
        // bytes cover the header and the padding of the last packet: 100 bytes arrive as 13
        // packets, so 8 + 104 = 112 of the 124 bytes are used.
        aucDownloadBuffer.assign(length + 24u, 0);
        std::memcpy(aucDownloadBuffer.data(), d, 8);
        ulDownloadFileSize = length;
        bDownloadSizeKnown = true;
        ulDownloadTotal = length;
        ulDownloadHeld = 0;
        ulDownloadWrite = 8;
        bDownloadBlockValid = true;
        break;
      }
      case kManualTransferResponse: {
        // The offset comes in units of 8 bytes. A reply in several bursts continues the same
        // buffer, and offset 0 starts a new one.
        const std::uint32_t offset = le16(d + 4) * 8u;
        if (offset == 0 || aucManualResponseBuffer.empty()) {
          try {
            aucManualResponseBuffer.assign(kManualResponseBufferSize, 0);
          } catch (const std::bad_alloc&) {
            // Without memory the reply is dropped like a broken one; the exception must not leave
            // the receive thread.
            aucManualResponseBuffer.clear();
            ucCurrentResponseID = 0;
            FailBurst();
            return;
          }
          ulResponseBytes = 0;
        }
        std::memcpy(aucManualResponseBuffer.data(), d, 8);
        // The header takes the first 8 bytes once; a later burst of the same reply overwrites it
        // and goes on behind the data already there.
        if (ulResponseBytes < 8) ulResponseBytes = 8;
        break;
      }
      default:
        ucCurrentResponseID = 0;
        FailBurst();
        return;
    }
  } else if (ucCurrentResponseID == kDownloadResponse && ulBurstPacketCount == 2) {
    // The second packet of a long download response gives the block's offset and the size of the
    // whole file.
    std::memcpy(aucBlockHeader + 8, d, 8);
    const std::uint32_t dataOffset = le32(d);
    const std::uint32_t fileSize = le32(d + 4);
    if (aucBlockHeader[2] == 0) {
      ulDownloadHeaderSize = 16;
      if (bReceivingDownload) {
        bReceivingDownload = false;
        // What will be kept: the file's size or the caller's limit, whichever is smaller. The 40
        // extra bytes hold the 16-byte header, up to 7 bytes of padding and the 8-byte footer.
        std::uint64_t keep = fileSize;
        if (ulTransferMaxSize && keep > ulTransferMaxSize) keep = ulTransferMaxSize;
        const std::uint64_t want = keep + 40;
        // A size the client may announce but this host cannot hold (up to 4 GB) is refused, not wrapped.
        if (want > kMaxDownloadBuffer) {
          bTransferError = true;
          // Set again so that the next response tries the allocation once more instead of writing
          // into a buffer of the wrong size.
          bReceivingDownload = true;
          ulDownloadFileSize = fileSize;
          bDownloadSizeKnown = true;
        } else {
          try {
            aucDownloadBuffer.assign(static_cast<std::size_t>(want), 0);
            ulDownloadFileSize = fileSize;
            bDownloadSizeKnown = true;
            ulDownloadTotal = static_cast<std::uint32_t>(keep);
          } catch (const std::bad_alloc&) {
            bTransferError = true;
            bReceivingDownload = true;
          }
        }
      } else if (fileSize != ulDownloadFileSize) {
        // Just noted here; AttemptDownload decides to start over when the burst has ended.
        bDownloadFileChanged = true;
        ulDownloadChangedSize = fileSize;
      }
      // A block is accepted when it starts exactly behind the bytes held. With a requested offset
      // of 100 and 512 bytes held, only 612 will do. The last comparison is needed because an
      // offset below the requested one would wrap in the unsigned subtraction.
      if (!bTransferError && !bDownloadFileChanged && aucDownloadBuffer.size() >= 16 &&
          dataOffset - ulTransferRequestedOffset == ulDownloadHeld && dataOffset >= ulTransferRequestedOffset) {
        std::memcpy(aucDownloadBuffer.data(), aucBlockHeader, 16);
        // Writing begins behind the held data, so the remains of a block that failed earlier are
        // overwritten.
        ulDownloadWrite = ulDownloadHeaderSize + ulDownloadHeld;
        bDownloadBlockValid = true;
      }
    }
  } else if (ucCurrentResponseID == kDownloadResponse || ucCurrentResponseID == kDownloadShortResponse) {
    // Packets of a block that was not accepted, or that would run past the buffer, are dropped;
    // AttemptDownload then asks again.
    if (bDownloadBlockValid && ulDownloadWrite + 8 <= aucDownloadBuffer.size()) {
      std::memcpy(aucDownloadBuffer.data() + ulDownloadWrite, d, 8);
      ulDownloadWrite += 8;
    }
  } else if (ucCurrentResponseID != 0) {
    std::vector<std::uint8_t>& buffer =
        ucCurrentResponseID == kManualTransferResponse ? aucManualResponseBuffer : aucResponseBuffer;
    // Bytes beyond the buffer's end are dropped, and ulResponseBytes stays at what was really
    // stored.
    if (ulResponseBytes + 8 <= buffer.size()) {
      std::memcpy(buffer.data() + ulResponseBytes, d, 8);
      ulResponseBytes += 8;
    }
  }
  ++ulBurstPacketCount;
  if (last) {
    // The count stands one ahead of the response's 8-byte packets: it began at 1 with the first.
    const std::uint64_t received = 8u * static_cast<std::uint64_t>(ulBurstPacketCount - 1);
    // An end mark alone does not prove that the response is whole. An authentication response with
    // a 5-byte name announces 13 bytes and needs two packets; if it ends after one, 8 is less than
    // 13 and it is dropped.
    if (ucCurrentResponseID != 0 && received < ulBurstAnnounced) {
      ns::Log("ANTFSHost: response 0x%02X ended after %u of the %llu bytes it announced; dropped",
              static_cast<unsigned>(ucCurrentResponseID), static_cast<unsigned>(received),
              static_cast<unsigned long long>(ulBurstAnnounced));
      FailBurst();
      return;
    }
    bBurstInProgress = false;
    // The waiting Attempt method looks at this flag together with the response id, so both must be
    // final before the signal.
    bBurstComplete = ucCurrentResponseID != 0;
    SignalEvent();
  }
}

// Gives the least number of bytes a response must have, as told by its first packet; padding and
// the download footer are not counted. HandleBurstPacket uses it to notice a response that ends
// too soon. A refusal is a single packet of 8 bytes.
std::uint64_t ANTFSHost::AnnouncedResponseLength(const std::uint8_t* d) {
  const bool accepted = d[2] == 0;
  switch (d[1]) {
    case kAuthResponse: return 8u + d[3];
    // UploadOnce reads an accepted response up to byte 23, where the checksum ends, so 24 bytes
    // must have come.
    case kUploadResponse: return accepted ? 24 : 8;
    // Added in 64 bits, because the client may state any 32-bit length and the sum must not wrap
    // to a small number.
    case kDownloadResponse: return accepted ? 16u + static_cast<std::uint64_t>(le32(d + 4)) : 8;
    case kDownloadShortResponse: return accepted ? 8u + le16(d + 6) : 8;
    case kManualTransferResponse: {
      const bool refused = std::all_of(d + 2, d + 8, [](std::uint8_t b) { return b == 0xFF; });
      // Whether the length field counts the reply's 8-byte units or, as the command's does, one
      // less, the reply holds at least this many bytes.
      return refused ? 8 : 8u + 8u * static_cast<std::uint64_t>(le16(d + 6));
    }
    default: return 8;
  }
}

}  // namespace sl
