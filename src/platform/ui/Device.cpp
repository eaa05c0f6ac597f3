/*
 * Serves one shared Device, made on first use, that reads model, system and battery values from
 * the current Environment on each call. Battery readings pass through only while monitoring is on.
 * The identifier is looked up in the Environment, then in a file in the home directory, and is
 * otherwise generated; whichever is found is kept in the Environment, so later calls skip the
 * file.
 */
#include "ui/Device.h"

#include <cctype>
#include <memory>
#include <random>

#include "Environment.h"
#include "ns/FileManager.h"
#include "ns/Log.h"
#include "ns/NotificationCenter.h"
#include "ns/RegularFile.h"

namespace ui {
namespace {
std::unique_ptr<Device>& slot() {
  static std::unique_ptr<Device> device;
  return device;
}

// Accepts eight or more hex digits and nothing else, with no upper limit. The cast matters because
// isxdigit is undefined for negative char values.
bool plausibleIdentifier(const std::string& s) {
  if (s.size() < 8) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string makeIdentifier() {
  std::random_device rd;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  // Each digit uses the low four bits of one draw, so 40 digits carry 160 bits.
  for (int i = 0; i < 40; ++i) id += kHex[rd() & 15u];
  return id;
}
}  // namespace

Device& Device::currentDevice() {
  auto& d = slot();
  if (!d) d = std::make_unique<Device>();
  return *d;
}

// Reset in place: callers may hold the reference.
void Device::resetForTesting() {
  if (slot()) *slot() = Device();
}

std::string Device::model() { return platform::Environment::current().deviceModel; }
std::string Device::machine() { return platform::Environment::current().deviceMachine; }
std::string Device::systemName() { return platform::Environment::current().systemName; }
std::string Device::systemVersion() { return platform::Environment::current().systemVersion; }

int Device::systemMajorVersion() {
  const std::string v = systemVersion();
  int major = 0;
  std::size_t i = 0;
  // "4.3.1" gives 4 and "v4" gives 0. The limit on major prevents overflow: the last step starts
  // from at most 99999, so the result never passes 999999 and further digits are ignored.
  for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])) && major < 100000; ++i)
    major = major * 10 + (v[i] - '0');
  return i == 0 ? 0 : major;
}

float Device::batteryLevel() {
  if (!batteryMonitoringEnabled) return -1.0f;
  float level = platform::Environment::current().batteryLevel;
  if (level < 0.0f) return -1.0f;
  return level > 1.0f ? 1.0f : level;
}

DeviceBatteryState Device::batteryState() {
  if (!batteryMonitoringEnabled) return kDeviceBatteryStateUnknown;
  float level = platform::Environment::current().batteryLevel;
  if (level < 0.0f) return kDeviceBatteryStateUnknown;
  // Full means a level of 1.0 or more; the charging state is never returned.
  return level >= 1.0f ? kDeviceBatteryStateFull : kDeviceBatteryStateUnplugged;
}

void Device::setOrientation(int o) {
  if (o == orientation) return;
  // Stored before posting, so observers that read orientation get the new value.
  orientation = o;
  ns::NotificationCenter::defaultCenter().post("UIDeviceOrientationDidChangeNotification");
}

bool Device::isMultitaskingSupported() { return platform::Environment::current().backgroundSupported; }

std::string Device::uniqueIdentifier() {
  auto& env = platform::Environment::current();
  if (!env.uniqueIdentifier.empty()) return env.uniqueIdentifier;
  const std::string path = ns::FileManager::homeDirectory() + "/.device-id";
  if (auto text = ns::stringWithContentsOfFile(path)) {
    // Strips the newline added when the file was written, which the hex check would reject.
    // Leading blanks are not stripped and make the text malformed.
    std::string id = *text;
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
    if (plausibleIdentifier(id)) {
      env.uniqueIdentifier = id;
      return id;
    }
    ns::Log("Device: ignoring a malformed identifier in %@", path);
  }
  std::string id = makeIdentifier();
  // One there that this user may not read is the device's all the same: kept, and this command goes by one of its
  // own.
  if (const std::string refused = ns::unreadableHomeFile(path); !refused.empty()) {
    ns::Log("Device: %@; an identifier of this command's own is used", refused);
    ns::noteHomeFileProblem(refused + "; the device's identifier was not read, and one of this command's own was used");
    env.uniqueIdentifier = id;
    return id;
  }
  // Reached when the file is absent or malformed, and replaces its text. If writing fails, the
  // identifier still holds for this run through the Environment.
  if (!ns::writeStringToFile(path, id + "\n")) ns::Log("Device: identifier not kept; it changes on next start");
  env.uniqueIdentifier = id;
  return id;
}

}  // namespace ui
