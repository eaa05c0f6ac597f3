/*
 * Runs an ANT-FS session for one kind of device: supplies its connection settings, forwards
 * session events and starts follow-up downloads. setAntFSChannel makes the manager the delegate of
 * the channel's SLAntFS, so it has to come before connecting or requesting, which return false
 * without a channel. Requests only report whether they were started; results come back later
 * through the antFS_ callbacks. The base passes these on to its own delegate and keeps the path of
 * the last good download for getFitRecordsFromFile. The weight scale, blood pressure and pedometer
 * kinds also issue their next request from inside these callbacks.
 */
#include "antfs/SLAntFileManager.h"

#include "ant/SLAntChannel.h"
#include "ant/SLAntController.h"
#include "ns/FileManager.h"

namespace sl {

namespace {

// The two network keys, kept as two 32-bit halves each and written out at run time.
constexpr std::uint32_t kFitDeviceKey[2] = {0x4B564C31u, 0x46534B31u};
constexpr std::uint32_t kHealthDeviceKey[2] = {0x4B564C32u, 0x46534B32u};

// Writes the most significant byte of each half first, whatever the byte order of the machine:
// half 1 with i 0 shifts by 24 and fills out[4]. out needs room for eight bytes.
void writeKey(std::uint8_t* out, const std::uint32_t (&key)[2]) {
  for (int half = 0; half < 2; ++half) {
    for (int i = 0; i < 4; ++i) out[half * 4 + i] = static_cast<std::uint8_t>(key[half] >> (8 * (3 - i)));
  }
}

// Clears the whole struct before setting fields, so nothing from an earlier call survives. p is
// dereferenced unchecked and must not be null.
void fill(SL_ANTFS_CHANNEL_CONFIG_T* p, std::uint16_t manufacturer, std::uint16_t deviceType, std::uint16_t period,
          std::uint8_t link, std::uint8_t search, const std::uint32_t (&key)[2]) {
  *p = {};
  p->ulDeviceID = 0;
  p->usManufacturerID = manufacturer;
  p->usDeviceType = deviceType;
  p->ucTransType = 5;
  // ANT counts a message period in 1/32768 s, so 4096 gives 8 messages a second and 8192 gives 4.
  p->usMsgPeriod = period;
  p->ucLinkFrequency = link;
  p->ucSearchFrequency = search;
  writeKey(p->aucNetworkKey, key);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SLAntFileManagerBase

SLAntFileManagerBase::SLAntFileManagerBase() = default;

// SLAntFS holds a plain pointer to its delegate and can outlive this object through the shared
// channel, so the pointer is cleared here. The comparison leaves a different delegate registered
// since then in place.
SLAntFileManagerBase::~SLAntFileManagerBase() {
  if (antFSChannel_ && antFSChannel_->antFS() && antFSChannel_->antFS()->delegate() == this) {
    antFSChannel_->antFS()->setDelegate(nullptr);
  }
}

// The cast is unchecked: it holds only while the object really is an SLAntFileManager, so not for
// a bare base object.
SLAntFileManager* SLAntFileManagerBase::self() { return static_cast<SLAntFileManager*>(this); }

void SLAntFileManagerBase::setAntFSChannel(std::shared_ptr<SLAntFSChannel> channel) {
  antFSChannel_ = std::move(channel);
  if (antFSChannel_ && antFSChannel_->antFS()) antFSChannel_->antFS()->setDelegate(this);
}

// Leaves params untouched and says so with false; the kinds fill it and return true.
bool SLAntFileManagerBase::setDeviceParams(SL_ANTFS_CHANNEL_CONFIG_T* params) {
  (void)params;
  return false;
}

void SLAntFileManagerBase::antFS_receivedResponse(SLAntFS* antFS, std::uint8_t response) {
  (void)antFS;
  // Responses, progress and directory info are optional for a delegate, so it is asked first.
  // Finished downloads and passkeys go to it without asking.
  if (delegate_ && delegate_->respondsToReceivedResponse())
    delegate_->antFileManager_receivedResponse(self(), response);
}

void SLAntFileManagerBase::antFS_downloadProgress(SLAntFS* antFS, std::uint32_t bytes) {
  (void)antFS;
  if (delegate_ && delegate_->respondsToDownloadProgress()) delegate_->antFileManager_downloadProgress(self(), bytes);
}

void SLAntFileManagerBase::antFS_receivedDirectoryInfo_numberOfEntries(SLAntFS* antFS,
                                                                       const SL_ANTFS_DIRECTORY_ENTRY* entries,
                                                                       std::uint32_t count) {
  (void)antFS;
  if (delegate_ && delegate_->respondsToReceivedDirectoryInfo()) {
    delegate_->antFileManager_receivedDirectoryInfo_numberOfEntries(self(), entries, count);
  }
}

void SLAntFileManagerBase::antFS_downloadFinished_filePath(SLAntFS* antFS, bool success,
                                                           const std::optional<std::string>& path) {
  (void)antFS;
  // Stored before the delegate is told, so it can call getFitRecordsFromFile from its callback. A
  // failed download keeps the earlier path.
  if (success && path) fitFilePath_ = path;
  if (delegate_) delegate_->antFileManager_downloadFinished_filePath(self(), success, path);
}

void SLAntFileManagerBase::antFS_updatePasskey_length(SLAntFS* antFS, const std::uint8_t* passkey,
                                                      std::uint8_t length) {
  (void)antFS;
  if (delegate_) delegate_->antFileManager_updatePasskey_length(self(), passkey, length);
}

// ---------------------------------------------------------------------------------------------
// SLAntFileManager

SLAntFileManager::~SLAntFileManager() {
  // Ends the session before the base destructor detaches the delegate. Without a controller the
  // channel is left as it is.
  if (antController_) close();
}

// deviceParams_ is sent as it stands, so it must be filled before this call. The passkey is handed
// over before the connection is attempted.
bool SLAntFileManager::connectToDevice_passkeyLength(const std::uint8_t* passkey, std::uint8_t length) {
  if (!antFSChannel_ || !antFSChannel_->antFS()) return false;
  antFSChannel_->startAntFS();
  antFSChannel_->antFS()->setDevicePasskey_passkeyLength(passkey, length);
  return antFSChannel_->connectToDevice(deviceParams_);
}

bool SLAntFileManager::requestDirectoryInfo() {
  return antFSChannel_ && antFSChannel_->antFS() && antFSChannel_->antFS()->initDirectory();
}

bool SLAntFileManager::requestFile_fileSize(std::uint16_t index, std::uint32_t size) {
  return antFSChannel_ && antFSChannel_->antFS() && antFSChannel_->antFS()->requestFile_fileSize(index, size);
}

bool SLAntFileManager::setDeviceTime() {
  return antFSChannel_ && antFSChannel_->antFS() && antFSChannel_->antFS()->setDate();
}

std::vector<std::shared_ptr<SLFitFileInfo>> SLAntFileManager::parseDirectoryInfo_numberOfEntries(
    const SL_ANTFS_DIRECTORY_ENTRY* entries, std::uint32_t count) {
  std::vector<std::shared_ptr<SLFitFileInfo>> result;
  for (std::uint32_t i = 0; entries && i < count; ++i) {
    const SL_ANTFS_DIRECTORY_ENTRY& e = entries[i];
    // Both values must match, so the result can be shorter than count and its positions differ
    // from the directory's. Use usFileIndex to request a file.
    if (e.ucFileDataType != 128 || e.ucFileSubType != 4) continue;
    auto info = std::make_shared<SLFitFileInfo>();
    info->usFileIndex = e.usFileIndex;
    info->ucFileDataType = e.ucFileDataType;
    info->ucFileSubType = e.ucFileSubType;
    info->usFileNumber = e.usFileNumber;
    info->ucSpecificFlags = e.ucSpecificFlags;
    info->ucGeneralFlags = e.ucGeneralFlags;
    info->ulFileSize = e.ulFileSize;
    info->timestamp = SLAntFS::getDate(e.ulTimeStamp);
    result.push_back(std::move(info));
  }
  return result;
}

// No value means nothing has been downloaded yet; an empty list means the file was there to try
// but gave no records.
std::optional<std::vector<std::shared_ptr<ns::Object>>> SLAntFileManager::getFitRecordsFromFile() {
  if (!fitFilePath_) return std::nullopt;
  return SLAntFS::parseFit(*fitFilePath_);
}

// The channel stays set, so the destructor can reach closeAntFS again after an explicit close.
void SLAntFileManager::close() {
  if (antFSChannel_) antFSChannel_->closeAntFS();
}

// ---------------------------------------------------------------------------------------------
// Kinds

bool SLFitDeviceManager::setDeviceParams(SL_ANTFS_CHANNEL_CONFIG_T* params) {
  fill(params, 0, 0, 4096, 255, 50, kFitDeviceKey);
  return true;
}

bool SLFitDeviceManager::connectToDevice_passkeyLength(const std::uint8_t* passkey, std::uint8_t length) {
  const bool result = SLAntFileManager::connectToDevice_passkeyLength(passkey, length);
  // Asked for whether or not the connect succeeded; only the connect result is returned.
  if (antFSChannel_ && antFSChannel_->antFS()) antFSChannel_->antFS()->enableKeepAlive(true);
  return result;
}

bool SLFitDeviceKind4Manager::setDeviceParams(SL_ANTFS_CHANNEL_CONFIG_T* params) {
  fill(params, 1, 1018, 4096, 255, 50, kFitDeviceKey);
  return true;
}

bool SLFitDeviceKind5Manager::setDeviceParams(SL_ANTFS_CHANNEL_CONFIG_T* params) {
  fill(params, 2, 1, 4096, 255, 50, kFitDeviceKey);
  return true;
}

bool SLGenericFitDeviceManager::setDeviceParams(SL_ANTFS_CHANNEL_CONFIG_T* params) {
  fill(params, 0, 0, 4096, 255, 50, kFitDeviceKey);
  return true;
}

bool SLWeightScaleManager::setDeviceParams(SL_ANTFS_CHANNEL_CONFIG_T* params) {
  fill(params, 0, 119, 8192, 57, 57, kHealthDeviceKey);
  return true;
}

bool SLBloodPressureManager::setDeviceParams(SL_ANTFS_CHANNEL_CONFIG_T* params) {
  fill(params, 0, 18, 8192, 57, 57, kHealthDeviceKey);
  return true;
}

bool SLPedometerManager::setDeviceParams(SL_ANTFS_CHANNEL_CONFIG_T* params) {
  // Link and search frequency differ here, 60 and 50, so their argument order matters.
  fill(params, 0, 988, 8192, 60, 50, kHealthDeviceKey);
  return true;
}

namespace {

// Weight scale and blood pressure: after authentication the directory, and from it the third entry.
void requestThirdEntry(SLAntFileManager* manager, const SL_ANTFS_DIRECTORY_ENTRY* entries, std::uint32_t count) {
  // Picks by position, not by file type; with two entries nothing is requested.
  if (entries && count >= 3) manager->requestFile_fileSize(entries[2].usFileIndex, entries[2].ulFileSize);
}

}  // namespace

void SLWeightScaleManager::antFS_receivedResponse(SLAntFS* antFS, std::uint8_t response) {
  SLAntFileManagerBase::antFS_receivedResponse(antFS, response);
  // The delegate hears the response first, then the directory request goes out.
  if (response == 7) requestDirectoryInfo();
}

void SLWeightScaleManager::antFS_receivedDirectoryInfo_numberOfEntries(SLAntFS* antFS,
                                                                       const SL_ANTFS_DIRECTORY_ENTRY* entries,
                                                                       std::uint32_t count) {
  // The file is requested before the delegate sees the entries, so a request made from its
  // callback comes second.
  requestThirdEntry(this, entries, count);
  SLAntFileManagerBase::antFS_receivedDirectoryInfo_numberOfEntries(antFS, entries, count);
}

void SLBloodPressureManager::antFS_receivedResponse(SLAntFS* antFS, std::uint8_t response) {
  SLAntFileManagerBase::antFS_receivedResponse(antFS, response);
  if (response == 7) requestDirectoryInfo();
}

void SLBloodPressureManager::antFS_receivedDirectoryInfo_numberOfEntries(SLAntFS* antFS,
                                                                         const SL_ANTFS_DIRECTORY_ENTRY* entries,
                                                                         std::uint32_t count) {
  requestThirdEntry(this, entries, count);
  SLAntFileManagerBase::antFS_receivedDirectoryInfo_numberOfEntries(antFS, entries, count);
}

void SLPedometerManager::antFS_receivedResponse(SLAntFS* antFS, std::uint8_t response) {
  SLAntFileManagerBase::antFS_receivedResponse(antFS, response);
  // Needs no directory: the file is always index 0, and 72 bytes are an 8-byte header plus eight
  // 8-byte entries, as parsePedometerFile reads them.
  if (response == 7) requestFile_fileSize(0, 72);
}

std::optional<SLPedometerData> SLPedometerManager::parsePedometerFile(const std::string& path) {
  const std::optional<ns::Data> file = ns::FileManager::defaultManager().contentsAtPath(path);
  // The layout needs all 72 bytes; a shorter download is not a pedometer file.
  if (!file || file->size() < 72) return std::nullopt;
  const ns::Data& f = *file;
  SLPedometerData data{};
  // Each header pair is swapped and its first byte turned into an is-zero flag: bytes 0, 9, 5, 12
  // become 9, 1, 12, 0.
  data.aucHeader[0] = f[1];
  data.aucHeader[1] = f[0] == 0 ? 1 : 0;
  data.aucHeader[2] = f[3];
  data.aucHeader[3] = f[2] == 0 ? 1 : 0;
  for (int k = 0; k < 8; ++k) {
    // Entry 7 starts at byte 64 and ends at 71, the last byte the size check guarantees.
    const std::uint8_t* g = f.data() + 8 + 8 * k;
    // The 16-bit values are little-endian: g[1] 0x34 and g[2] 0x12 give 0x1234. g[0] and g[3] are
    // not used.
    data.astEntries[k] = {g[7], g[6], static_cast<std::uint16_t>(g[1] | g[2] << 8),
                          static_cast<std::uint16_t>(g[4] | g[5] << 8)};
  }
  return data;
}

}  // namespace sl
