#pragma once
// The sensor library's public face for ANT-FS devices. A caller asks the
// hardware connector for a file manager of a device kind; the manager takes
// the dongle's ANT-FS channel, connects with its kind's settings and an
// optional passkey, fetches the directory or a file, and turns downloaded FIT
// files into record objects. Kinds differ only in their connection settings
// and in what they do once authenticated.
//
// Main thread only; the delegate is not retained.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "antfs/SLAntFS.h"
#include "antfs/SLFitRecords.h"

namespace sl {

class SLAntController;
class SLAntFSChannel;
class SLAntFileManager;

struct SLAntFileManagerDelegate {
  virtual ~SLAntFileManagerDelegate() = default;
  // Required: the manager asked for (nullptr when no ANT-FS channel was free).
  virtual void antFileManager_instanceCreated(std::shared_ptr<SLAntFileManager> manager, bool created) = 0;
  virtual void antFileManager_downloadFinished_filePath(SLAntFileManager* manager, bool success,
                                                        const std::optional<std::string>& path) = 0;
  virtual void antFileManager_updatePasskey_length(SLAntFileManager* manager, const std::uint8_t* passkey,
                                                   std::uint8_t length) = 0;
  // Optional: forwarded only when respondsToDownloadProgress() and friends say so.
  virtual void antFileManager_downloadProgress(SLAntFileManager* manager, std::uint32_t bytes) {
    (void)manager;
    (void)bytes;
  }
  virtual void antFileManager_receivedDirectoryInfo_numberOfEntries(SLAntFileManager* manager,
                                                                    const SL_ANTFS_DIRECTORY_ENTRY* entries,
                                                                    std::uint32_t count) {
    (void)manager;
    (void)entries;
    (void)count;
  }
  virtual void antFileManager_receivedResponse(SLAntFileManager* manager, std::uint8_t response) {
    (void)manager;
    (void)response;
  }
  virtual bool respondsToDownloadProgress() const { return false; }
  virtual bool respondsToReceivedDirectoryInfo() const { return false; }
  virtual bool respondsToReceivedResponse() const { return false; }
};

// Pedometer file as parsePedometerFile returns it.
struct SLPedometerEntry {
  std::uint8_t ucByte7;
  std::uint8_t ucByte6;
  std::uint16_t usValue1;
  std::uint16_t usValue2;
};
struct SLPedometerData {
  std::uint8_t aucHeader[4];
  SLPedometerEntry astEntries[8];
};

class SLAntFileManagerBase : public SLAntFSDelegate {
 public:
  ~SLAntFileManagerBase() override;
  SLAntFileManagerBase(const SLAntFileManagerBase&) = delete;
  SLAntFileManagerBase& operator=(const SLAntFileManagerBase&) = delete;

  SLAntFileManagerDelegate* delegate() const { return delegate_; }
  void setDelegate(SLAntFileManagerDelegate* delegate) { delegate_ = delegate; }
  const std::optional<std::string>& fitFilePath() const { return fitFilePath_; }
  const std::shared_ptr<SLAntFSChannel>& antFSChannel() const { return antFSChannel_; }
  // Also makes this manager the delegate of the channel's SLAntFS.
  void setAntFSChannel(std::shared_ptr<SLAntFSChannel> channel);
  const std::shared_ptr<SLAntController>& antController() const { return antController_; }
  void setAntController(std::shared_ptr<SLAntController> controller) { antController_ = std::move(controller); }
  const SL_ANTFS_CHANNEL_CONFIG_T& deviceParams() const { return deviceParams_; }
  // Fills the kind's settings; the base has none and answers NO.
  virtual bool setDeviceParams(SL_ANTFS_CHANNEL_CONFIG_T* params);

  // SLAntFSDelegate
  void antFS_receivedResponse(SLAntFS* antFS, std::uint8_t response) override;
  void antFS_downloadProgress(SLAntFS* antFS, std::uint32_t bytes) override;
  void antFS_receivedDirectoryInfo_numberOfEntries(SLAntFS* antFS, const SL_ANTFS_DIRECTORY_ENTRY* entries,
                                                   std::uint32_t count) override;
  void antFS_downloadFinished_filePath(SLAntFS* antFS, bool success, const std::optional<std::string>& path) override;
  void antFS_updatePasskey_length(SLAntFS* antFS, const std::uint8_t* passkey, std::uint8_t length) override;

 protected:
  SLAntFileManagerBase();
  SLAntFileManager* self();

  SLAntFileManagerDelegate* delegate_ = nullptr;
  std::optional<std::string> fitFilePath_;
  std::shared_ptr<SLAntFSChannel> antFSChannel_;
  std::shared_ptr<SLAntController> antController_;
  SL_ANTFS_CHANNEL_CONFIG_T deviceParams_{};
};

class SLAntFileManager : public SLAntFileManagerBase {
 public:
  SLAntFileManager() = default;
  ~SLAntFileManager() override;

  virtual bool connectToDevice_passkeyLength(const std::uint8_t* passkey, std::uint8_t length);
  bool requestDirectoryInfo();
  bool requestFile_fileSize(std::uint16_t index, std::uint32_t size);
  bool setDeviceTime();
  // The FIT activity files (data type 128, sub type 4) of a directory, in order.
  static std::vector<std::shared_ptr<SLFitFileInfo>> parseDirectoryInfo_numberOfEntries(
      const SL_ANTFS_DIRECTORY_ENTRY* entries, std::uint32_t count);
  // nullopt without a downloaded file.
  std::optional<std::vector<std::shared_ptr<ns::Object>>> getFitRecordsFromFile();
  void close();
};

class SLFitDeviceManager : public SLAntFileManager {
 public:
  SLFitDeviceManager() { setDeviceParams(&deviceParams_); }
  bool setDeviceParams(SL_ANTFS_CHANNEL_CONFIG_T* params) override;
  bool connectToDevice_passkeyLength(const std::uint8_t* passkey, std::uint8_t length) override;
};

// Kind 4: FIT device of manufacturer 1, device type 1018.
class SLFitDeviceKind4Manager : public SLFitDeviceManager {
 public:
  SLFitDeviceKind4Manager() { setDeviceParams(&deviceParams_); }
  bool setDeviceParams(SL_ANTFS_CHANNEL_CONFIG_T* params) override;
};

// Kind 5: FIT device of manufacturer 2, device type 1.
class SLFitDeviceKind5Manager : public SLFitDeviceManager {
 public:
  SLFitDeviceKind5Manager() { setDeviceParams(&deviceParams_); }
  bool setDeviceParams(SL_ANTFS_CHANNEL_CONFIG_T* params) override;
};

class SLGenericFitDeviceManager : public SLFitDeviceManager {
 public:
  SLGenericFitDeviceManager() { setDeviceParams(&deviceParams_); }
  bool setDeviceParams(SL_ANTFS_CHANNEL_CONFIG_T* params) override;
};

class SLWeightScaleManager : public SLAntFileManager {
 public:
  SLWeightScaleManager() { setDeviceParams(&deviceParams_); }
  bool setDeviceParams(SL_ANTFS_CHANNEL_CONFIG_T* params) override;
  void antFS_receivedResponse(SLAntFS* antFS, std::uint8_t response) override;
  void antFS_receivedDirectoryInfo_numberOfEntries(SLAntFS* antFS, const SL_ANTFS_DIRECTORY_ENTRY* entries,
                                                   std::uint32_t count) override;
};

class SLBloodPressureManager : public SLAntFileManager {
 public:
  SLBloodPressureManager() { setDeviceParams(&deviceParams_); }
  bool setDeviceParams(SL_ANTFS_CHANNEL_CONFIG_T* params) override;
  void antFS_receivedResponse(SLAntFS* antFS, std::uint8_t response) override;
  void antFS_receivedDirectoryInfo_numberOfEntries(SLAntFS* antFS, const SL_ANTFS_DIRECTORY_ENTRY* entries,
                                                   std::uint32_t count) override;
};

class SLPedometerManager : public SLAntFileManager {
 public:
  SLPedometerManager() { setDeviceParams(&deviceParams_); }
  bool setDeviceParams(SL_ANTFS_CHANNEL_CONFIG_T* params) override;
  void antFS_receivedResponse(SLAntFS* antFS, std::uint8_t response) override;
  // The 72-byte pedometer file at `path`; nullopt when it holds fewer bytes.
  static std::optional<SLPedometerData> parsePedometerFile(const std::string& path);
};

}  // namespace sl
