#include "antfs/SLAntFS.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "ant/SLAntInterface.h"
#include "antfs/ANTFSHost.h"
#include "fit/Fit.h"
#include "fit/FitFileReader.h"
#include "ns/DateFormatter.h"
#include "ns/FileManager.h"
#include "ns/Log.h"
#include "ns/RunLoop.h"

namespace sl {

namespace {

// The object whose file download is in progress, for the host's progress callback.
std::mutex gProgressMutex;
SLAntFS* gProgressTarget = nullptr;

std::atomic<std::uint8_t> gDateSequence{0};

// How long the serial thread waits for the host's reader to make room in the ring before a frame
// is cut. A burst arrives faster than a busy machine may schedule the reader, so dropping at once
// lost packets; a reader that takes nothing for the host's own limit of a silent burst (10 s)
// has lost the transfer anyway, and waiting longer would only hold up the host's writes.
constexpr std::uint32_t kRingRoomWait = 10000;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(Fit_ReadLe(p, 2)); }
std::uint32_t le32(const std::uint8_t* p) { return static_cast<std::uint32_t>(Fit_ReadLe(p, 4)); }

void registerProgress(SLAntFS* target) {
  std::lock_guard<std::mutex> lock(gProgressMutex);
  gProgressTarget = target;
}

void unregisterProgress(SLAntFS* target) {
  std::lock_guard<std::mutex> lock(gProgressMutex);
  if (gProgressTarget == target) gProgressTarget = nullptr;
}

// A field of a decoded FIT message, or `fallback` when the profile lacks it.
std::uint32_t fitField(const FitMesgDef* def, const std::uint8_t* mesg, std::uint8_t num, std::uint8_t size) {
  const std::uint8_t at = Fit_GetFieldOffset(def, num);
  if (at == kFitFieldAbsent) return 0;
  return static_cast<std::uint32_t>(Fit_ReadLe(mesg + at, size));
}

}  // namespace

bool SLAntFSShim::WriteBytes(const void* pvData, std::uint16_t usSize) {
  if (SLAntFS* owner = owner_.load()) owner->processAntFSMessage(static_cast<const std::uint8_t*>(pvData), usSize);
  return true;
}

SLAntFS::SLAntFS() : alive_(std::make_shared<SLAntFS*>(this)) {}

SLAntFS::SLAntFS(std::uint8_t channelNumber)
    : pclSerialShim_(std::make_unique<SLAntFSShim>()),
      pclAntFSHost_(std::make_unique<ANTFSHost>()),
      channelNumber_(channelNumber),
      alive_(std::make_shared<SLAntFS*>(this)) {}

SLAntFS::~SLAntFS() {
  *alive_ = nullptr;
  close();
  unregisterProgress(this);
}

template <class F>
void SLAntFS::postToDelegate(F&& f) {
  ns::RunLoop::main().post([alive = alive_, f = std::forward<F>(f)]() mutable {
    if (SLAntFS* self = *alive) f(self);
  });
}

// ---------------------------------------------------------------------------------------------
// Threads

void SLAntFS::startAntFS() {
  if (!pclAntFSHost_ || serialThread_ || bClosed_) return;
  bSerialThreadEnabled_ = true;
  bAntFSThreadEnabled_ = true;
  bSerialThreadRunning_ = true;
  bAntFSThreadRunning_ = true;
  serialThread_ = std::make_unique<ns::Thread>("Serial_Thread", [this] { serialThreadMain(); });
  antFSThread_ = std::make_unique<ns::Thread>("Response_Thread", [this] { antFSThreadMain(); });
  {
    std::lock_guard<std::mutex> lock(startMutex_);
    threadsAssigned_ = true;
  }
  startCondition_.notify_all();
  // The host must be open before the first command; on the fake clock a sleep would not wait for it.
  std::unique_lock<std::mutex> lock(startMutex_);
  startCondition_.wait_for(lock, std::chrono::seconds(5), [this] { return hostStarted_; });
}

void SLAntFS::serialThreadMain() {
  ns::Thread::setThreadPriority(0.7);
  {
    // The host writes through serialThread_: it must be set before the host starts.
    std::unique_lock<std::mutex> lock(startMutex_);
    startCondition_.wait(lock, [this] { return threadsAssigned_; });
  }
  pclSerialShim_->setOwner(this);
  pclAntFSHost_->Init(pclSerialShim_.get(), channelNumber_);
  pclAntFSHost_->WaitForResponse(999);
  {
    std::lock_guard<std::mutex> lock(startMutex_);
    hostStarted_ = true;
  }
  startCondition_.notify_all();
  ns::RunLoop& loop = ns::RunLoop::current();
  while (bSerialThreadEnabled_) loop.runOnce(0.05);
  bSerialThreadRunning_ = false;
}

void SLAntFS::antFSThreadMain() {
  ns::Thread::setThreadPriority(0.5);
  {
    // The host's first response is the serial thread's to drop. Taken here first, it was reported,
    // and the serial thread waited out its bound with the host's writes, and startAntFS, held up.
    std::unique_lock<std::mutex> lock(startMutex_);
    startCondition_.wait(lock, [this] { return hostStarted_ || !bAntFSThreadEnabled_; });
  }
  while (bAntFSThreadEnabled_) {
    std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME> outcome;
    const std::uint8_t response = pclAntFSHost_->WaitForResponse(999, &outcome);
    if (response < 1 || response > 27 || !bAntFSThreadEnabled_) continue;
    std::function<void(std::uint8_t)> hook;
    {
      std::lock_guard<std::mutex> lock(hookMutex_);
      hook = responseHook_;
    }
    if (hook) hook(response);
    handleResponse(response, outcome);
  }
  bAntFSThreadRunning_ = false;
}

void SLAntFS::stopSerialThread() { bSerialThreadEnabled_ = false; }

void SLAntFS::close() {
  bClosed_ = true;
  if (pclAntFSHost_) pclAntFSHost_->Close();
  // The serial thread stops before the shim goes: frames still posted to it must find the ring.
  stopSerialThread();
  {
    std::lock_guard<std::mutex> lock(startMutex_);
    bAntFSThreadEnabled_ = false;
  }
  startCondition_.notify_all();
  serialThread_.reset();
  antFSThread_.reset();
  if (pclSerialShim_) pclSerialShim_->setOwner(nullptr);
  unregisterProgress(this);
}

// ---------------------------------------------------------------------------------------------
// Frames

void SLAntFS::processMessage(const std::uint8_t* frame, std::size_t size) {
  if (!frame || size < 4 || size > 255 || !serialThread_ || !bSerialThreadEnabled_) return;
  std::vector<std::uint8_t> copy(frame, frame + size);
  SLAntFSShim* shim = pclSerialShim_.get();
  auto sendMessageToAntFS = [shim, copy = std::move(copy)] {
    shim->LoadMessageWaiting(copy.data(), static_cast<std::uint16_t>(copy.size()), kRingRoomWait);
  };
  serialThread_->post(std::move(sendMessageToAntFS));
}

void SLAntFS::processAntFSMessage(const std::uint8_t* frame, std::size_t size) {
  if (!frame || size < 4 || bClosed_) return;
  const std::size_t length = frame[1];
  if (length + 2 > size - 1) return;
  // The copy is made on the serial thread while the writer waits, so frames leave in write order.
  struct Done {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  auto sendMessageToController = [alive = alive_,
                                  pucTxBuffer = std::vector<std::uint8_t>(frame + 1, frame + 1 + length + 2), done] {
    ns::RunLoop::main().post([alive, pucTxBuffer] {
      if (SLAntFS* self = *alive) self->processTxMessage(pucTxBuffer);
    });
    std::lock_guard<std::mutex> lock(done->m);
    done->done = true;
    done->cv.notify_all();
  };
  if (!serialThread_ || !bSerialThreadRunning_) return;
  serialThread_->post(sendMessageToController);
  std::unique_lock<std::mutex> lock(done->m);
  while (!done->done && bSerialThreadRunning_ && !bClosed_) done->cv.wait_for(lock, std::chrono::milliseconds(100));
}

void SLAntFS::processTxMessage(std::vector<std::uint8_t> message) {
  if (bClosed_ || !antInterface_) return;
  antInterface_->TransmitData(message.data(), message.size());
}

// ---------------------------------------------------------------------------------------------
// Commands

bool SLAntFS::connectToDevice(const SL_ANTFS_CHANNEL_CONFIG_T& settings) {
  std::lock_guard<std::mutex> lock(commandMutex_);
  if (!pclAntFSHost_) return false;
  // The settings and the search list are the running search's too: a search the host would refuse
  // must leave them alone.
  const ANTFS_HOST_STATE state = pclAntFSHost_->GetStatus();
  if (pclAntFSHost_->RequestPending() || state < ANTFS_HOST_STATE_OPEN || state > ANTFS_HOST_STATE_SEARCHING) {
    return false;
  }
  deviceParams_ = settings;
  pclAntFSHost_->SetChannelID(static_cast<std::uint8_t>(settings.ulDeviceID & 0xFF), settings.ucTransType);
  pclAntFSHost_->SetMessagePeriod(settings.usMsgPeriod);
  pclAntFSHost_->SetNetworkkey(settings.aucNetworkKey);
  pclAntFSHost_->ClearSearchDeviceList();
  ANTFS_DEVICE_PARAMETERS wanted{};
  ANTFS_DEVICE_PARAMETERS mask{};
  wanted.ulDeviceID = settings.ulDeviceID;
  wanted.usManufacturerID = settings.usManufacturerID;
  wanted.usDeviceType = settings.usDeviceType;
  mask.ulDeviceID = settings.ulDeviceID ? 0xFFFFFFFFu : 0;
  mask.usManufacturerID = settings.usManufacturerID ? 0xFFFF : 0;
  mask.usDeviceType = settings.usDeviceType ? 0xFFFF : 0;
  if (pclAntFSHost_->AddSearchDevice(&mask, &wanted) == 0) return false;
  return pclAntFSHost_->SearchForDevice(settings.ucSearchFrequency, settings.ucLinkFrequency, 0) == 1;
}

void SLAntFS::setDevicePasskey_passkeyLength(const std::uint8_t* passkey, std::uint8_t length) {
  std::lock_guard<std::mutex> lock(commandMutex_);
  if (!passkey) length = 0;
  if (length) std::memcpy(aucDevicePassword_, passkey, length);
  ucDevicePasswordLength_ = length;
}

bool SLAntFS::initAuthentication() {
  std::lock_guard<std::mutex> lock(commandMutex_);
  if (!pclAntFSHost_ ||
      pclAntFSHost_->Authenticate(3, aucDevicePassword_, ucDevicePasswordLength_, nullptr, nullptr, 9999) != 1) {
    return false;
  }
  bPairing_ = false;
  return true;
}

bool SLAntFS::initPairing() {
  std::lock_guard<std::mutex> lock(commandMutex_);
  // The answer's room stays 255 bytes between pairings, so nothing is set before the host takes this one.
  if (!pclAntFSHost_ ||
      pclAntFSHost_->Authenticate(2, aucFriendlyName_, 0, aucPairingAnswer_, &ucPairingAnswerLength_, 9999) != 1) {
    return false;
  }
  ucFriendlyNameLength_ = 0;
  bPairing_ = true;
  return true;
}

std::uint32_t SLAntFS::nextDownloadTag(bool directory) { return (++downloadCount_ << 1) | (directory ? 1u : 0u); }

bool SLAntFS::initDirectory() {
  std::lock_guard<std::mutex> lock(commandMutex_);
  // Without a limit: the directory's size is not known before it comes, and a cut one hides files.
  if (!pclAntFSHost_ || pclAntFSHost_->Download(0, 0, 0, nextDownloadTag(true)) != 1) return false;
  // The file the registration is for has ended, though its outcome may not have been handled yet: what the
  // host counts now is the directory, which reports no progress.
  unregisterProgress(this);
  progressTag_ = 0;
  return true;
}

bool SLAntFS::requestFile_fileSize(std::uint16_t index, std::uint32_t size) {
  std::lock_guard<std::mutex> lock(commandMutex_);
  if (!pclAntFSHost_) return false;
  pclAntFSHost_->SetDownloadProgressCallback(&SLAntFS::progressCallback);
  const std::uint32_t tag = nextDownloadTag(false);
  if (pclAntFSHost_->Download(index, 0, size, tag) != 1) return false;
  progressTag_ = tag;
  registerProgress(this);
  return true;
}

bool SLAntFS::setDate() {
  if (!pclAntFSHost_) return false;
  std::uint8_t command[16] = {3, 0, 0, gDateSequence.fetch_add(1)};
  const double seconds = ns::Date::date().timeIntervalSinceDate(getDate(0));
  const auto whole = static_cast<std::uint32_t>(seconds > 0 ? seconds : 0);
  for (int i = 0; i < 4; ++i) command[4 + i] = static_cast<std::uint8_t>(whole >> (8 * i));
  return pclAntFSHost_->Upload(0xFFFE, 0, sizeof command, command, false) == 1;
}

void SLAntFS::resetDateSequenceForTesting() { gDateSequence = 0; }

void SLAntFS::setResponseHookForTesting(std::function<void(std::uint8_t response)> hook) {
  std::lock_guard<std::mutex> lock(hookMutex_);
  responseHook_ = std::move(hook);
}

bool SLAntFS::enableKeepAlive(bool enable) { return pclAntFSHost_ && pclAntFSHost_->EnablePing(enable); }

bool SLAntFS::disconnect() { return pclAntFSHost_ && pclAntFSHost_->Disconnect(0) == 1; }

// ---------------------------------------------------------------------------------------------
// Responses (response thread)

void SLAntFS::reportResponse(std::uint8_t response) {
  postToDelegate([response](SLAntFS* self) {
    if (self->delegate_) self->delegate_->antFS_receivedResponse(self, response);
  });
}

void SLAntFS::handleResponse(std::uint8_t response, const std::shared_ptr<const ANTFS_DOWNLOAD_OUTCOME>& outcome) {
  switch (response) {
    case ANTFS_RESPONSE_CONNECT_PASS: {
      ANTFS_DEVICE_PARAMETERS device{};
      std::uint8_t nameLength = sizeof aucFriendlyName_;
      pclAntFSHost_->GetFoundDeviceParameters(&device, aucFriendlyName_, &nameLength);
      if (device.ucStatusByte1 & 0x08) {
        initPairing();
      } else {
        initAuthentication();
      }
      reportResponse(response);
      break;
    }
    case ANTFS_RESPONSE_AUTHENTICATE_PASS: {
      std::vector<std::uint8_t> passkey;
      std::uint8_t length = 0;
      {
        std::lock_guard<std::mutex> lock(commandMutex_);
        if (bPairing_) {
          ucDevicePasswordLength_ = ucPairingAnswerLength_;
          std::memcpy(aucDevicePassword_, aucPairingAnswer_, ucDevicePasswordLength_);
        }
        endPairing();
        length = ucDevicePasswordLength_;
        passkey.assign(aucDevicePassword_, aucDevicePassword_ + length);
      }
      postToDelegate([passkey, length](SLAntFS* self) {
        if (self->delegate_) self->delegate_->antFS_updatePasskey_length(self, passkey.data(), length);
      });
      reportResponse(response);
      break;
    }
    case ANTFS_RESPONSE_AUTHENTICATE_NA:
    case ANTFS_RESPONSE_AUTHENTICATE_REJECT:
    case ANTFS_RESPONSE_AUTHENTICATE_FAIL: {
      std::lock_guard<std::mutex> lock(commandMutex_);
      endPairing();
      reportResponse(response);
      break;
    }
    case ANTFS_RESPONSE_DOWNLOAD_PASS:
    case ANTFS_RESPONSE_DOWNLOAD_REJECT:
    case ANTFS_RESPONSE_DOWNLOAD_INVALID_INDEX:
    case ANTFS_RESPONSE_DOWNLOAD_FILE_NOT_READABLE:
    case ANTFS_RESPONSE_DOWNLOAD_NOT_READY:
    case ANTFS_RESPONSE_DOWNLOAD_FAIL: {
      {
        // The next file may have been asked for, and registered, since this one ended.
        std::lock_guard<std::mutex> lock(commandMutex_);
        if (outcome && outcome->ulTag == progressTag_) {
          unregisterProgress(this);
          progressTag_ = 0;
        }
      }
      if (response != ANTFS_RESPONSE_DOWNLOAD_PASS) {
        reportResponse(response);
      } else if (outcome && (outcome->ulTag & 1u)) {
        getDirectory(outcome.get());
      } else {
        downloadData(outcome.get());
      }
      break;
    }
    default: reportResponse(response); break;
  }
}

void SLAntFS::endPairing() {
  bPairing_ = false;
  ucPairingAnswerLength_ = sizeof aucPairingAnswer_;
}

namespace {

// A passed download's data, or nothing (logged) when the device holds more than came: a part is no file.
std::optional<ns::Data> wholeData(const ANTFS_DOWNLOAD_OUTCOME* outcome, const char* what) {
  if (!outcome) return std::nullopt;
  if (outcome->aucData.size() < outcome->ulFileSize) {
    ns::Log("SLAntFS: the %@ was cut at %@ bytes of the %@ the device holds; dropped", what, outcome->aucData.size(),
            outcome->ulFileSize);
    return std::nullopt;
  }
  return outcome->aucData;
}

}  // namespace

void SLAntFS::getDirectory(const ANTFS_DOWNLOAD_OUTCOME* outcome) {
  const std::optional<ns::Data> data = wholeData(outcome, "directory");
  // A header without a single entry is no directory.
  if (!data || data->size() <= 16) {
    reportResponse(ANTFS_RESPONSE_DOWNLOAD_FAIL);
    return;
  }
  std::vector<SL_ANTFS_DIRECTORY_ENTRY> entries((data->size() - 16) / 16);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint8_t* e = data->data() + 16 + 16 * i;
    entries[i] = {le16(e), e[2], e[3], le16(e + 4), e[6], e[7], le32(e + 8), le32(e + 12)};
  }
  reportResponse(ANTFS_RESPONSE_DOWNLOAD_PASS);
  postToDelegate([entries = std::move(entries)](SLAntFS* self) {
    self->pstDirectory_ = entries;
    if (self->delegate_) {
      self->delegate_->antFS_receivedDirectoryInfo_numberOfEntries(self, self->pstDirectory_.data(),
                                                                   self->ulDirectoryEntries());
    }
  });
}

void SLAntFS::downloadData(const ANTFS_DOWNLOAD_OUTCOME* outcome) {
  std::optional<ns::Data> data = wholeData(outcome, "file");
  // Written on the main thread as it is reported: every file goes to the one path, so a file written ahead
  // would replace the one the delegate is about to hear of.
  postToDelegate([data = std::move(data)](SLAntFS* self) {
    std::optional<std::string> path;
    if (data) {
      const std::string target = ns::FileManager::temporaryDirectory() + "download.fit";
      if (ns::FileManager::defaultManager().createFileAtPath_contents(target, *data)) {
        path = target;
      } else {
        ns::Log("SLAntFS: could not write %s", target.c_str());
      }
    }
    self->bDownloadSuccess_ = path.has_value();
    self->fitFilePath_ = path;
    if (self->delegate_) self->delegate_->antFS_downloadFinished_filePath(self, path.has_value(), path);
  });
}

void SLAntFS::progressCallback(std::uint32_t bytes) {
  std::lock_guard<std::mutex> lock(gProgressMutex);
  if (gProgressTarget) gProgressTarget->reportProgress(bytes);
}

void SLAntFS::reportProgress(std::uint32_t bytes) {
  postToDelegate([bytes](SLAntFS* self) {
    if (self->delegate_) self->delegate_->antFS_downloadProgress(self, bytes);
  });
}

// ---------------------------------------------------------------------------------------------
// Dates and FIT files

ns::Date SLAntFS::getDate(std::uint32_t seconds) {
  static const ns::Date epoch = [] {
    ns::DateFormatter formatter;
    formatter.setDateFormat("MM/dd/yyyy HH:mm:ss");
    return formatter.dateFromString("12/31/1989 00:00:00").value_or(ns::Date::dateWithTimeIntervalSince1970(631065600));
  }();
  return ns::Date::dateWithTimeIntervalSinceReferenceDate(epoch.timeIntervalSinceReferenceDate() + seconds);
}

std::vector<std::shared_ptr<ns::Object>> SLAntFS::parseFit(const std::string& path) {
  std::vector<std::shared_ptr<ns::Object>> result;
  const std::optional<ns::Data> bytes = ns::FileManager::defaultManager().contentsAtPath(path);
  if (!bytes) return result;
  std::shared_ptr<SLFitFileData> file;
  std::size_t taken = 0;  // records, not the files holding them
  auto take = [&](std::uint16_t num, const std::uint8_t* m) {
    const FitMesgDef* def = Fit_GetMesgDef(num);
    if (!def) return;
    const std::uint32_t time = fitField(def, m, kFitFieldNumTimestamp, 4);
    switch (num) {
      case FIT_MESG_NUM_FILE_ID:
        if (fitField(def, m, 0, 1) != 4) break;
        if (!file) {
          file = std::make_shared<SLFitFileData>();
          result.push_back(file);
        }
        file->setFileId(m);
        break;
      case FIT_MESG_NUM_RECORD: {
        if (!file) break;
        auto record = std::make_shared<SLFitDataRecord>();
        record->timestamp = getDate(time);
        record->setFields(m);
        file->addDataRecord(record);
        ++taken;
        break;
      }
      case FIT_MESG_NUM_WEIGHT_SCALE: {
        auto record = std::make_shared<SLWeightScaleFitRecord>();
        record->timestamp = getDate(time);
        record->weight = fitField(def, m, 0, 2) / 100.0;
        result.push_back(record);
        ++taken;
        break;
      }
      case FIT_MESG_NUM_ACTIVITY: {
        if (!file) break;
        auto record = std::make_shared<SLFitActivityRecord>();
        record->timestamp = getDate(time);
        record->localTimestamp = getDate(fitField(def, m, 5, 4));
        record->setFields(m);
        file->addActivityRecord(record);
        ++taken;
        break;
      }
      case FIT_MESG_NUM_BLOOD_PRESSURE: {
        auto record = std::make_shared<SLBloodPressureFitRecord>();
        record->timestamp = getDate(time);
        record->systolicPressure = static_cast<std::uint16_t>(fitField(def, m, 0, 2));
        record->diastolicPressure = static_cast<std::uint16_t>(fitField(def, m, 1, 2));
        record->heartRate = static_cast<std::uint16_t>(fitField(def, m, 6, 1));
        result.push_back(record);
        ++taken;
        break;
      }
      default: break;
    }
  };
  // Each chained file is an activity file of its own.
  const FitChainedRead read = Fit_ReadChainedFiles(bytes->data(), bytes->size(), take, [&](int) { file.reset(); });
  // What was read before the damage is kept, in whichever chained file it lies: a download whose end was
  // cut or garbled still holds the ride up to there.
  if (!read.whole) {
    const std::size_t rest = bytes->size() - read.readWhole;
    ns::Log(
        "SLAntFS: %@ is damaged (%@): kept the %@ record%@ read before the damage, dropped the rest from byte "
        "offset %@ (%@ byte%@)",
        path, read.problem, taken, taken == 1 ? "" : "s", read.readWhole, rest, rest == 1 ? "" : "s");
  }
  return result;
}

}  // namespace sl
