#pragma once
// SLAntFS binds an ANT-FS host to one ANT channel of the dongle. The channel
// hands it every ANT frame it receives (processMessage) and lends it the ANT
// interface for sending. It runs two threads: the serial thread moves frames
// between the dongle side and the host's serial shim, the response thread
// turns the host's responses into follow-up steps and delegate messages.
//
// Created and used on the main thread; the delegate (not retained) hears
// everything on the main thread, through posts that are dropped once this
// object is gone. close() stops and joins both threads and the host's.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "antfs/SLFitRecords.h"
#include "ns/Date.h"
#include "ns/Thread.h"
#include "system/SLSerial.h"

namespace sl {

class ANTFSHost;
class SLAntFS;
struct ANTFS_DOWNLOAD_OUTCOME;
class SLAntInterface;

// Connection settings of an ANT-FS search.
struct SL_ANTFS_CHANNEL_CONFIG_T {
  std::uint32_t ulDeviceID;
  std::uint16_t usManufacturerID;
  std::uint16_t usDeviceType;
  std::uint8_t ucTransType;
  std::uint16_t usMsgPeriod;
  std::uint8_t ucLinkFrequency;
  std::uint8_t ucSearchFrequency;
  std::uint8_t aucNetworkKey[8];
};

// One entry of an ANT-FS directory (16 bytes on the wire, little-endian).
struct SL_ANTFS_DIRECTORY_ENTRY {
  std::uint16_t usFileIndex;
  std::uint8_t ucFileDataType;
  std::uint8_t ucFileSubType;
  std::uint16_t usFileNumber;
  std::uint8_t ucSpecificFlags;
  std::uint8_t ucGeneralFlags;
  std::uint32_t ulFileSize;
  std::uint32_t ulTimeStamp;
};

struct SLAntFSDelegate {
  virtual ~SLAntFSDelegate() = default;
  virtual void antFS_receivedResponse(SLAntFS* antFS, std::uint8_t response) = 0;
  virtual void antFS_downloadProgress(SLAntFS* antFS, std::uint32_t bytes) = 0;
  virtual void antFS_receivedDirectoryInfo_numberOfEntries(SLAntFS* antFS, const SL_ANTFS_DIRECTORY_ENTRY* entries,
                                                           std::uint32_t count) = 0;
  virtual void antFS_downloadFinished_filePath(SLAntFS* antFS, bool success,
                                               const std::optional<std::string>& path) = 0;
  virtual void antFS_updatePasskey_length(SLAntFS* antFS, const std::uint8_t* passkey, std::uint8_t length) = 0;
};

// The shim the host's serial port uses: its writes go to the owning SLAntFS.
class SLAntFSShim : public SLSerialShim {
 public:
  void setOwner(SLAntFS* owner) { owner_.store(owner); }
  bool WriteBytes(const void* pvData, std::uint16_t usSize) override;

 private:
  std::atomic<SLAntFS*> owner_{nullptr};
};

class SLAntFS {
 public:
  SLAntFS();                                     // init
  explicit SLAntFS(std::uint8_t channelNumber);  // initWithChannel:
  ~SLAntFS();
  SLAntFS(const SLAntFS&) = delete;
  SLAntFS& operator=(const SLAntFS&) = delete;

  std::uint8_t channelNumber() const { return channelNumber_; }
  const std::shared_ptr<SLAntInterface>& antInterface() const { return antInterface_; }
  void setAntInterface(std::shared_ptr<SLAntInterface> antInterface) { antInterface_ = std::move(antInterface); }
  SLAntFSDelegate* delegate() const { return delegate_; }
  void setDelegate(SLAntFSDelegate* delegate) { delegate_ = delegate; }
  ANTFSHost* host() const { return pclAntFSHost_.get(); }

  void startAntFS();
  void close();

  bool connectToDevice(const SL_ANTFS_CHANNEL_CONFIG_T& settings);
  void setDevicePasskey_passkeyLength(const std::uint8_t* passkey, std::uint8_t length);
  bool initAuthentication();
  bool initPairing();
  bool initDirectory();
  bool requestFile_fileSize(std::uint16_t index, std::uint32_t size);
  bool setDate();
  bool enableKeepAlive(bool enable);
  bool disconnect();

  static ns::Date getDate(std::uint32_t seconds);
  // Nothing (logged) unless the whole file decodes and its CRC is right.
  static std::vector<std::shared_ptr<ns::Object>> parseFit(const std::string& path);
  // The sequence number the next setDate sends (process-wide; tests reset it).
  static void resetDateSequenceForTesting();
  // Runs on the response thread with each response taken from the host, before anything is done with it.
  void setResponseHookForTesting(std::function<void(std::uint8_t response)> hook);

  // A complete ANT frame (sync, length, id, payload, checksum) of `size` bytes.
  void processMessage(const std::uint8_t* frame, std::size_t size);
  // A frame the host writes (sync, length, id, payload, checksum, two zeros).
  void processAntFSMessage(const std::uint8_t* frame, std::size_t size);

  const std::optional<std::string>& fitFilePath() const { return fitFilePath_; }
  bool bDownloadSuccess() const { return bDownloadSuccess_; }
  const std::vector<SL_ANTFS_DIRECTORY_ENTRY>& pstDirectory() const { return pstDirectory_; }
  std::uint32_t ulDirectoryEntries() const { return static_cast<std::uint32_t>(pstDirectory_.size()); }
  bool bClosed() const { return bClosed_; }

 private:
  void serialThreadMain();
  void stopSerialThread();
  void antFSThreadMain();
  void handleResponse(std::uint8_t response, const std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME>& outcome);
  void getDirectory(const ANTFS_DOWNLOAD_OUTCOME* outcome);
  void downloadData(const ANTFS_DOWNLOAD_OUTCOME* outcome);
  void endPairing();
  // A download's tag: which request it was, and whether it is the directory.
  std::uint32_t nextDownloadTag(bool directory);
  void reportResponse(std::uint8_t response);
  void processTxMessage(std::vector<std::uint8_t> message);
  static void progressCallback(std::uint32_t bytes);
  void reportProgress(std::uint32_t bytes);
  template <class F>
  void postToDelegate(F&& f);

  std::optional<std::string> fitFilePath_;
  bool bDownloadSuccess_ = false;
  std::vector<SL_ANTFS_DIRECTORY_ENTRY> pstDirectory_;
  SLAntFSDelegate* delegate_ = nullptr;
  std::unique_ptr<ns::Thread> serialThread_;
  std::unique_ptr<ns::Thread> antFSThread_;
  std::atomic<bool> bSerialThreadEnabled_{false};
  std::atomic<bool> bSerialThreadRunning_{false};
  std::atomic<bool> bAntFSThreadEnabled_{false};
  std::atomic<bool> bAntFSThreadRunning_{false};
  std::atomic<bool> bClosed_{false};
  std::shared_ptr<SLAntInterface> antInterface_;
  std::unique_ptr<SLAntFSShim> pclSerialShim_;
  std::unique_ptr<ANTFSHost> pclAntFSHost_;
  std::uint8_t channelNumber_ = 0;
  SL_ANTFS_CHANNEL_CONFIG_T deviceParams_{};
  std::uint8_t aucFriendlyName_[255] = {};
  std::uint8_t ucFriendlyNameLength_ = 255;
  std::uint8_t aucDevicePassword_[255] = {};
  std::uint8_t ucDevicePasswordLength_ = 8;
  // Commands, and the response thread's reading of what they set, one at a time: a command changes
  // nothing here before the host has taken it, so a refused one leaves the running request as it was.
  std::mutex commandMutex_;
  // A pairing's answer lands here, not in the passkey in use, until the pairing passes.
  std::uint8_t aucPairingAnswer_[255] = {};
  std::uint8_t ucPairingAnswerLength_ = 255;
  bool bPairing_ = false;  // the authentication the host took is a pairing
  // Each download the host takes carries a tag back with its outcome, so a finished one is reported as what
  // it was asked for with its own data, whatever the host was asked next.
  std::uint32_t downloadCount_ = 0;
  std::uint32_t progressTag_ = 0;  // the file download the progress registration is for
  std::mutex hookMutex_;
  std::function<void(std::uint8_t)> responseHook_;
  std::mutex startMutex_;
  std::condition_variable startCondition_;
  bool hostStarted_ = false;
  bool threadsAssigned_ = false;
  // Posted work checks this; cleared when the object goes.
  std::shared_ptr<SLAntFS*> alive_;
};

}  // namespace sl
