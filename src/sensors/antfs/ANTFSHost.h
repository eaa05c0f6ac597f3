#pragma once
// ANTFSHost is the host side of the ANT-FS file-transfer protocol over one ANT
// channel: it searches for a client's beacon, links on a transport frequency,
// authenticates, downloads, uploads, erases or exchanges data blocks, and
// disconnects. Callers post requests through non-blocking methods and collect
// the outcomes (ANTFS_RESPONSE) with WaitForResponse.
//
// It owns its serial port (SLSerial over a caller's shim, which must outlive
// it) and framer, and runs a state thread, a receive thread and a one-second
// blackout timer; Close stops and joins them all.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "antfs/ASIFramerANT.h"
#include "system/ASIThread.h"
#include "system/ASITimer.h"
#include "system/SLSerial.h"

namespace sl {

struct ANTFS_DEVICE_PARAMETERS {
  std::uint32_t ulDeviceID;
  std::uint16_t usManufacturerID;
  std::uint16_t usDeviceType;
  std::uint8_t ucAuthenticationType;
  std::uint8_t ucStatusByte1;
  std::uint8_t ucStatusByte2;
  std::uint8_t ucPad;
};

enum ANTFS_HOST_STATE : std::uint8_t {
  ANTFS_HOST_STATE_OFF = 0,
  ANTFS_HOST_STATE_IDLE = 1,
  ANTFS_HOST_STATE_OPEN = 2,
  ANTFS_HOST_STATE_DISCONNECTING = 3,
  ANTFS_HOST_STATE_SEARCHING = 4,
  ANTFS_HOST_STATE_CONNECTED = 5,
  ANTFS_HOST_STATE_AUTHENTICATING = 6,
  ANTFS_HOST_STATE_TRANSPORT = 7,
  ANTFS_HOST_STATE_DOWNLOADING = 8,
  ANTFS_HOST_STATE_UPLOADING = 9,
  ANTFS_HOST_STATE_ERASING = 10,
  ANTFS_HOST_STATE_SENDING = 11,
  ANTFS_HOST_STATE_RECEIVING = 12,
};

enum ANTFS_RESPONSE : std::uint8_t {
  ANTFS_RESPONSE_NONE = 0,
  ANTFS_RESPONSE_OPEN_PASS = 1,
  ANTFS_RESPONSE_SERIAL_FAIL = 2,
  ANTFS_RESPONSE_CONNECT_PASS = 3,
  ANTFS_RESPONSE_DISCONNECT_PASS = 4,
  ANTFS_RESPONSE_CONNECTION_LOST = 5,
  ANTFS_RESPONSE_AUTHENTICATE_NA = 6,
  ANTFS_RESPONSE_AUTHENTICATE_PASS = 7,
  ANTFS_RESPONSE_AUTHENTICATE_REJECT = 8,
  ANTFS_RESPONSE_AUTHENTICATE_FAIL = 9,
  ANTFS_RESPONSE_DOWNLOAD_PASS = 10,
  ANTFS_RESPONSE_DOWNLOAD_REJECT = 11,
  ANTFS_RESPONSE_DOWNLOAD_INVALID_INDEX = 12,
  ANTFS_RESPONSE_DOWNLOAD_FILE_NOT_READABLE = 13,
  ANTFS_RESPONSE_DOWNLOAD_NOT_READY = 14,
  ANTFS_RESPONSE_DOWNLOAD_FAIL = 15,
  ANTFS_RESPONSE_UPLOAD_PASS = 16,
  ANTFS_RESPONSE_UPLOAD_REJECT = 17,
  ANTFS_RESPONSE_UPLOAD_INVALID_INDEX = 18,
  ANTFS_RESPONSE_UPLOAD_FILE_NOT_WRITEABLE = 19,
  ANTFS_RESPONSE_UPLOAD_INSUFFICIENT_SPACE = 20,
  ANTFS_RESPONSE_UPLOAD_FAIL = 21,
  ANTFS_RESPONSE_ERASE_PASS = 22,
  ANTFS_RESPONSE_ERASE_FAIL = 23,
  ANTFS_RESPONSE_MANUAL_TRANSFER_PASS = 24,
  ANTFS_RESPONSE_MANUAL_TRANSFER_REJECT = 25,
  ANTFS_RESPONSE_MANUAL_TRANSFER_FAIL = 26,
  ANTFS_RESPONSE_CANCEL_DONE = 27,
};

// What a download request came to, as it ended: it travels with the download's response (10-15), so a
// caller reads the download it asks about, whatever the host was asked to do since.
struct ANTFS_DOWNLOAD_OUTCOME {
  std::uint32_t ulTag = 0;  // the caller's, given with the request
  std::uint16_t usFileIndex = 0;
  std::uint32_t ulFileSize = 0;       // as the device announced it; 0 when no block came
  std::vector<std::uint8_t> aucData;  // a passed download's data, from the requested offset
};

// First-in-first-out list of responses (no locking of its own); a download's response carries its outcome.
class ANTFS_ResponseQueue {
 public:
  void AddResponse(ANTFS_RESPONSE response, std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME> outcome = nullptr) {
    queue_.push_back({response, std::move(outcome)});
  }
  ANTFS_RESPONSE GetResponse(std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME>* outcome = nullptr);
  void Clear() { queue_.clear(); }
  bool IsEmpty() const { return queue_.empty(); }

 private:
  struct Entry {
    ANTFS_RESPONSE response;
    std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME> outcome;
  };
  std::deque<Entry> queue_;
};

// CRC-16/ARC (reflected polynomial 0xA001), four bits at a time.
std::uint16_t CRC_UpdateCRC16(std::uint16_t usCRCSeed, const std::uint8_t* pucData, std::uint32_t ulSize);
std::uint16_t CRC_Calc16(const std::uint8_t* pucData, std::uint32_t ulSize);

class ANTFSHostInterface {
 public:
  virtual ~ANTFSHostInterface() = default;
  virtual std::uint8_t GetVersion(std::uint8_t* pucVersionString, std::uint8_t ucBufferSize) = 0;
  virtual bool Init(SLSerialShim* pclShim, std::uint8_t ucANTChannel) = 0;
  virtual void Close() = 0;
  virtual ANTFS_HOST_STATE GetStatus() = 0;
  virtual ANTFS_RESPONSE WaitForResponse(std::uint32_t ulMilliseconds) = 0;
  virtual void Cancel() = 0;
  virtual std::uint16_t AddSearchDevice(const ANTFS_DEVICE_PARAMETERS* pstDeviceSearchMask,
                                        const ANTFS_DEVICE_PARAMETERS* pstDeviceParameters) = 0;
  virtual void RemoveSearchDevice(std::uint16_t usHandle) = 0;
  virtual void ClearSearchDeviceList() = 0;
  virtual std::uint8_t SearchForDevice(std::uint8_t ucSearchRadioFrequency, std::uint8_t ucConnectRadioFrequency,
                                       std::uint16_t usRadioChannelID) = 0;
  virtual bool GetFoundDeviceParameters(ANTFS_DEVICE_PARAMETERS* pstDeviceParameters, std::uint8_t* aucFriendlyName,
                                        std::uint8_t* pucBufferSize) = 0;
  virtual bool GetUploadStatus(std::uint32_t* pulByteProgress, std::uint32_t* pulTotalLength) = 0;
  virtual bool GetDownloadStatus(std::uint32_t* pulByteProgress, std::uint32_t* pulTotalLength) = 0;
  virtual bool GetTransferData(std::uint32_t* pulDataSize, void* pvData) = 0;
  virtual std::uint8_t Authenticate(std::uint8_t ucAuthenticationType, const std::uint8_t* pucAuthenticationString,
                                    std::uint8_t ucLength, std::uint8_t* pucResponseBuffer,
                                    std::uint8_t* pucResponseBufferSize, std::uint32_t ulResponseTimeout) = 0;
  virtual std::uint8_t Disconnect(std::uint16_t usBlackoutTime) = 0;
  virtual bool Blackout(std::uint32_t ulDeviceID, std::uint16_t usManufacturerID, std::uint16_t usDeviceType,
                        std::uint16_t usBlackoutTime) = 0;
  virtual bool RemoveBlackout(std::uint32_t ulDeviceID, std::uint16_t usManufacturerID, std::uint16_t usDeviceType) = 0;
  virtual void ClearBlackoutList() = 0;
  virtual std::uint8_t Download(std::uint16_t usFileIndex, std::uint32_t ulDataOffset,
                                std::uint32_t ulMaxDataLength) = 0;
  virtual std::uint8_t Upload(std::uint16_t usFileIndex, std::uint32_t ulDataOffset, std::uint32_t ulDataLength,
                              const void* pvData, bool bForceOffset) = 0;
  virtual std::uint8_t ManualTransfer(std::uint16_t usFileIndex, std::uint32_t ulDataOffset, std::uint32_t ulDataLength,
                                      const void* pvData) = 0;
  virtual std::uint8_t EraseData(std::uint16_t usFileIndex) = 0;
  virtual bool EnablePing(bool bEnable) = 0;
};

using ANTFS_PROGRESS_CALLBACK = void (*)(std::uint32_t ulBytes);

class ANTFSHost : public ANTFSHostInterface {
 public:
  static constexpr std::uint32_t kHostSerialNumber = 0xFAAEECDE;
  static constexpr std::uint16_t kMaxSearchDevices = 512;
  static constexpr std::uint16_t kMaxBlackoutDevices = 2048;
  static constexpr std::uint32_t kManualTransferMax = 524288;
  // The largest download buffer the host will allocate: a client announcing more is refused.
  static constexpr std::uint64_t kMaxDownloadBuffer = 64u * 1024 * 1024;

  ANTFSHost();
  ~ANTFSHost() override;
  ANTFSHost(const ANTFSHost&) = delete;
  ANTFSHost& operator=(const ANTFSHost&) = delete;

  std::uint8_t GetVersion(std::uint8_t* pucVersionString, std::uint8_t ucBufferSize) override;
  bool Init(SLSerialShim* pclShim, std::uint8_t ucANTChannel) override;
  bool Init();
  void Close() override;
  ANTFS_HOST_STATE GetStatus() override;
  ANTFS_RESPONSE WaitForResponse(std::uint32_t ulMilliseconds) override;
  // As above; a download's response (10-15) comes with its outcome, any other with none.
  ANTFS_RESPONSE WaitForResponse(std::uint32_t ulMilliseconds,
                                 std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME>* pstOutcome);
  void Cancel() override;
  std::uint16_t AddSearchDevice(const ANTFS_DEVICE_PARAMETERS* pstDeviceSearchMask,
                                const ANTFS_DEVICE_PARAMETERS* pstDeviceParameters) override;
  void RemoveSearchDevice(std::uint16_t usHandle) override;
  void ClearSearchDeviceList() override;
  std::uint8_t SearchForDevice(std::uint8_t ucSearchRadioFrequency, std::uint8_t ucConnectRadioFrequency,
                               std::uint16_t usRadioChannelID) override;
  bool GetFoundDeviceParameters(ANTFS_DEVICE_PARAMETERS* pstDeviceParameters, std::uint8_t* aucFriendlyName,
                                std::uint8_t* pucBufferSize) override;
  bool GetUploadStatus(std::uint32_t* pulByteProgress, std::uint32_t* pulTotalLength) override;
  bool GetDownloadStatus(std::uint32_t* pulByteProgress, std::uint32_t* pulTotalLength) override;
  bool GetTransferData(std::uint32_t* pulDataSize, void* pvData) override;
  std::uint8_t Authenticate(std::uint8_t ucAuthenticationType, const std::uint8_t* pucAuthenticationString,
                            std::uint8_t ucLength, std::uint8_t* pucResponseBuffer, std::uint8_t* pucResponseBufferSize,
                            std::uint32_t ulResponseTimeout) override;
  std::uint8_t Disconnect(std::uint16_t usBlackoutTime) override;
  bool Blackout(std::uint32_t ulDeviceID, std::uint16_t usManufacturerID, std::uint16_t usDeviceType,
                std::uint16_t usBlackoutTime) override;
  bool RemoveBlackout(std::uint32_t ulDeviceID, std::uint16_t usManufacturerID, std::uint16_t usDeviceType) override;
  void ClearBlackoutList() override;
  std::uint8_t Download(std::uint16_t usFileIndex, std::uint32_t ulDataOffset, std::uint32_t ulMaxDataLength) override;
  // As above, the download's outcome carrying `ulTag`.
  std::uint8_t Download(std::uint16_t usFileIndex, std::uint32_t ulDataOffset, std::uint32_t ulMaxDataLength,
                        std::uint32_t ulTag);
  std::uint8_t Upload(std::uint16_t usFileIndex, std::uint32_t ulDataOffset, std::uint32_t ulDataLength,
                      const void* pvData, bool bForceOffset) override;
  std::uint8_t ManualTransfer(std::uint16_t usFileIndex, std::uint32_t ulDataOffset, std::uint32_t ulDataLength,
                              const void* pvData) override;
  std::uint8_t EraseData(std::uint16_t usFileIndex) override;
  bool EnablePing(bool bEnable) override;

  void SetChannelID(std::uint8_t ucDeviceType, std::uint8_t ucTransmissionType);
  void SetMessagePeriod(std::uint16_t usMessagePeriod);
  void SetNetworkkey(const std::uint8_t* pucKey);
  void SetDownloadProgressCallback(ANTFS_PROGRESS_CALLBACK pfCallback);

  // The receive path without the receive thread: one message as GetMessage returns it
  // (id, then payload), or an error (size 0xFFFF). The receive thread runs every message through here.
  void ProcessReceivedMessage(const std::uint8_t* pucMessage, std::uint16_t usSize);
  // Whether a request waits or runs: the settings a search uses are its while it does.
  bool RequestPending();
  // The found device's last recorded client state (0 link .. 3 busy).
  std::uint8_t FoundClientState();
  bool FoundDeviceIsValid();
  std::uint16_t BlackoutCount();

 private:
  enum RETURN_STATUS : std::uint8_t {
    RETURN_FAIL,
    RETURN_PASS,
    RETURN_STOP,
    RETURN_REJECT,
    RETURN_NA,
    RETURN_SERIAL_ERROR,
    RETURN_CANCELLED,
    RETURN_NOT_FOUND,
    RETURN_RESTART,
  };
  enum REQUEST : std::uint8_t {
    REQUEST_NONE = 0,
    REQUEST_OPEN = 1,
    REQUEST_SEARCH = 2,
    REQUEST_AUTHENTICATE = 7,
    REQUEST_DISCONNECT = 9,
    REQUEST_DOWNLOAD = 10,
    REQUEST_UPLOAD = 11,
    REQUEST_MANUAL_TRANSFER = 12,
    REQUEST_ERASE = 13,
    REQUEST_CONNECTION_LOST = 14,
    REQUEST_SERIAL_ERROR = 15,
    REQUEST_HANDLE_SERIAL_ERROR = 16,
  };
  struct SearchEntry {
    std::uint16_t usHandle;
    ANTFS_DEVICE_PARAMETERS stParameters;
    ANTFS_DEVICE_PARAMETERS stMask;
  };
  struct BlackoutEntry {
    std::uint16_t usDeviceNumber;
    std::uint16_t usManufacturerID;
    std::uint16_t usDeviceType;
    std::uint16_t usSecondsLeft;
  };

  static void* StateThreadStart(void* self);
  static void* ReceiveThreadStart(void* self);
  static void BlackoutTimerCallback(void* self);
  void StateThread();
  void ReceiveThread();
  void BlackoutTick();
  bool ReInitDevice();
  void CloseDevice(bool bReset);
  void ShuffleTransportTable();
  void AddResponse(ANTFS_RESPONSE response, std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME> outcome = nullptr);
  // State thread: a response queued once the step's request is settled.
  void Respond(ANTFS_RESPONSE response, std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME> outcome = nullptr);
  // State thread: the running download's outcome, its data when it passed.
  std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME> DownloadOutcome(bool bPassed);
  void SetRequest(REQUEST request);

  // Protocol steps (state thread).
  RETURN_STATUS AttemptSearch();
  RETURN_STATUS AttemptConnect();
  RETURN_STATUS AttemptAuthenticate();
  RETURN_STATUS AttemptDisconnect();
  RETURN_STATUS AttemptDownload();
  RETURN_STATUS AttemptUpload();
  RETURN_STATUS UploadOnce(std::uint32_t* pulBytesSentInAttempt);
  RETURN_STATUS AttemptManualTransfer();
  RETURN_STATUS AttemptErase();
  RETURN_STATUS RequestSerialNumber();
  ANTFRAMER_RETURN SendAckWithRetries(const std::uint8_t* pucCommand, std::uint32_t ulTimeout);
  ANTFRAMER_RETURN SendBurstWithRetries(const std::uint8_t* pucData, std::uint32_t ulSize, std::uint32_t ulTimeout);
  // Waits on the event condition for at most `ms`; true when an event came.
  bool WaitForEvent(std::uint32_t ulMilliseconds);
  // The running download's bytes held and arrived so far, at most what it ends at.
  std::uint32_t DownloadProgress();
  void ReportDownloadProgress();
  bool Cancelled() const { return bCancel.load(); }

  // Receive side.
  void DecodeBeacon(const std::uint8_t* pucBeacon);
  void HandleChannelEvent(std::uint8_t ucEvent);
  void HandleBurstPacket(const std::uint8_t* pucPacket);
  // A burst that cannot be used, handled as the chip's failed-burst event: transfer error, no response.
  void FailBurst();
  // The bytes a response's first packet (0x44, id, ...) says the whole response holds.
  static std::uint64_t AnnouncedResponseLength(const std::uint8_t* pucFirstPacket);
  void SignalEvent();

  bool SearchListMatches(const ANTFS_DEVICE_PARAMETERS& device, bool bIgnoreUpperID);
  bool IsBlackedOut(const ANTFS_DEVICE_PARAMETERS& device);
  std::uint8_t NextLinkFrequency();

  // Owned pieces.
  std::unique_ptr<SLSerial> pclSerialObject;
  std::unique_ptr<ASIFramerANT> pclANT;
  SLSerialShim* pclShim = nullptr;
  bool bInitFailed = false;

  // Threads and locks.
  ASI_THREAD_HANDLE hANTFSThread = nullptr;
  ASI_THREAD_HANDLE hReceiveThread = nullptr;
  std::atomic<bool> bANTFSThreadRunning{false};
  std::atomic<bool> bReceiveThreadRunning{false};
  std::atomic<bool> bKillThread{false};
  std::atomic<bool> bCancel{false};
  ASI_MUTEX stMutexCriticalSection;
  ASI_CONDITION stCondANTFSThreadExit;
  ASI_CONDITION stCondReceiveThreadExit;
  ASI_CONDITION stCondRequest;
  ASI_CONDITION stCondEventPending;
  ASI_MUTEX stMutexResponseQueue;
  ASI_CONDITION stCondWaitForResponse;
  ASI_MUTEX stMutexBlackout;
  bool bBlackoutLockCreated = false;
  std::unique_ptr<ASITimer> pclTimer;

  // Settings.
  std::uint8_t ucChannelNumber = 0;
  std::uint16_t usRadioChannelID = 0;
  std::uint8_t ucTheDeviceType = 1;
  std::uint8_t ucTheTransmissionType = 5;
  std::uint16_t usTheMessagePeriod = 4096;
  std::uint8_t ucSearchRadioFrequency = 50;
  std::uint8_t ucLinkRadioFrequency = 0xFF;
  std::uint8_t aucNetworkKey[8] = {};
  std::uint32_t ulAuthResponseTimeout = 5000;
  std::uint32_t ulHostSerialNumber = kHostSerialNumber;
  std::atomic<ANTFS_PROGRESS_CALLBACK> pfProgressCallback{nullptr};

  // State (guarded by stMutexCriticalSection).
  std::atomic<std::uint8_t> eState{ANTFS_HOST_STATE_OFF};
  std::atomic<std::uint8_t> eRequest{REQUEST_NONE};
  bool bPingEnabled = false;
  ANTFS_ResponseQueue clResponseQueue;
  struct PendingResponse {
    ANTFS_RESPONSE response;
    std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME> outcome;
  };
  std::vector<PendingResponse> aePendingResponses;  // state thread only

  // Found device.
  ANTFS_DEVICE_PARAMETERS stFoundDeviceParameters{};
  bool bFoundDeviceIsValid = false;
  bool bFoundDeviceFilled = false;
  std::uint16_t usFoundBeaconPeriod = 0;
  bool bFoundDeviceHasData = false;
  bool bFoundDeviceUploadEnabled = false;
  bool bFoundDevicePairingEnabled = false;
  std::uint8_t ucFoundDeviceAuthenticationType = 0;
  std::uint16_t usFoundANTFSDeviceID = 0;
  std::uint16_t usFoundANTFSManufacturerID = 0;
  std::uint16_t usFoundANTFSDeviceType = 0;
  std::uint8_t ucFoundClientState = 0;
  std::uint32_t ulFoundBeaconHostID = 0;
  std::uint8_t aucFriendlyName[255] = {};
  std::uint8_t ucFriendlyNameLength = 0;
  std::uint8_t ucFallbackAllowance = 2;
  std::uint8_t ucTransportBeaconCount = 0;

  // Flags set by the receive thread.
  bool bNewBeacon = false;
  bool bBeaconValid = false;
  bool bEventPending = false;
  bool bTransferError = false;
  bool bBurstInProgress = false;
  bool bBurstComplete = false;
  bool bDataReady = false;
  bool bRestartUpload = false;
  bool bTransferSent = false;  // the chip has reported the host's last transfer out done
  std::uint32_t ulBurstPacketCount = 0;
  std::uint8_t ucBurstNextSequence = 0;           // the sequence number the next packet of the burst must carry
  std::uint64_t ulBurstAnnounced = 0;             // bytes its first packet says it holds
  std::atomic<std::uint32_t> ulBurstActivity{0};  // counts packets received, so a waiter sees activity

  // Request arguments.
  std::uint8_t ucAuthType = 0;
  std::uint8_t aucAuthString[255] = {};
  std::uint8_t ucAuthStringLength = 0;
  std::uint8_t* pucAuthResponseBuffer = nullptr;
  std::uint8_t* pucAuthResponseBufferSize = nullptr;
  std::uint16_t usTransferFileIndex = 0;
  std::uint32_t ulTransferRequestedOffset = 0;
  std::uint32_t ulTransferMaxSize = 0;
  std::uint32_t ulDownloadTag = 0;
  bool bLargeDownloadHeader = true;
  std::uint32_t ulUploadSize = 0;
  bool bUploadGiven = false;  // an upload of 0 bytes has a size too
  std::vector<std::uint8_t> aucUploadData;
  std::uint32_t ulUploadBytesSent = 0;

  // Receive buffers.
  std::vector<std::uint8_t> aucResponseBuffer;        // 65,551 bytes: short responses
  std::vector<std::uint8_t> aucManualResponseBuffer;  // 524,304 bytes from a manual-transfer reply at offset 0
  std::uint32_t ulResponseBytes = 0;
  std::uint8_t ucCurrentResponseID = 0;
  std::vector<std::uint8_t> aucSendDirectBuffer;  // 8-byte command + up to 524,288 bytes
  std::uint32_t ulManualTransferSize = 0;
  // The download: a 16-byte header, then the file data from the requested offset.
  std::vector<std::uint8_t> aucDownloadBuffer;
  std::uint32_t ulDownloadHeaderSize = 16;
  std::uint32_t ulDownloadHeld = 0;   // data bytes held from the requested offset
  std::uint32_t ulDownloadWrite = 0;  // write position of the running block
  std::uint32_t ulDownloadFileSize = 0;
  bool bDownloadSizeKnown = false;    // a file of 0 bytes has a size too
  std::uint32_t ulDownloadTotal = 0;  // what the download ends at (the file size cut to the maximum)
  bool bDownloadBlockValid = false;
  // A block announced another file size than the download began with: the file changed on the device.
  bool bDownloadFileChanged = false;
  std::uint32_t ulDownloadChangedSize = 0;
  std::uint8_t aucBlockHeader[16] = {};
  bool bReceivingDownload = false;

  // Lists.
  std::vector<SearchEntry> asSearchList;
  std::vector<BlackoutEntry> asBlackoutList;
  std::uint8_t aucTransportFrequencyList[16] = {};
  std::uint8_t ucTransportFrequencyIndex = 0;
  std::uint8_t ucTransportFrequencyStaleCount = 0;
};

}  // namespace sl
