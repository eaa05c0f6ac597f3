#include "ns/UserDefaults.h"

#include <memory>
#include <optional>
#include <string>

#include "ns/Bundle.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/HomeFiles.h"
#include "ns/Log.h"
#include "ns/RegularFile.h"
#include "xml/PropertyList.h"

namespace ns {
namespace {
std::unique_ptr<UserDefaults>& slot() {
  static std::unique_ptr<UserDefaults> defaults;
  return defaults;
}
std::mutex& slotMutex() {
  static std::mutex m;
  return m;
}
}  // namespace

UserDefaults& UserDefaults::standardUserDefaults() {
  std::lock_guard<std::mutex> lock(slotMutex());
  auto& d = slot();
  if (!d) d.reset(new UserDefaults());
  return *d;
}

void UserDefaults::resetStandardUserDefaults() {
  std::lock_guard<std::mutex> lock(slotMutex());
  auto& d = slot();
  if (!d) return;
  std::lock_guard<std::mutex> inner(d->mutex_);
  d->loaded_ = false;
  d->loadedPath_.clear();
  d->values_.clear();
  d->dirty_ = false;
  d->unreadable_ = false;
}

std::string UserDefaults::filePath() const {
  return FileManager::preferencesDirectory() + "/" + Bundle::main().bundleIdentifier() + ".plist";
}

// The file follows the current home, so a new home (tests, --home) reads its own values.
void UserDefaults::loadLocked() const {
  std::string path = filePath();
  if (loaded_ && path == loadedPath_) return;
  loaded_ = true;
  loadedPath_ = path;
  values_.clear();
  unreadable_ = false;
  // Never read through a link in the file's place (to a user's file) nor waited on: what stands there instead
  // is said, and the settings start empty; the next save puts a file of the home's own in its place.
  const std::optional<std::string> text = homeFileText(path);
  if (!text) {
    if (const std::string why = notUsableAsRegularFile(path); !why.empty()) {
      Log("UserDefaults: %@: %@; starting empty", path, why);
    } else if (const std::string refused = unreadableHomeFile(path); !refused.empty()) {
      // What it holds is the user's: never saved over, for when it can be read again.
      unreadable_ = true;
      Log("UserDefaults: %@; starting empty, saving nothing", refused);
      noteHomeFileProblem(refused + "; the settings were not read, and none this command changed are kept");
    } else if (FileManager::defaultManager().fileExistsAtPath(path))
      Log("UserDefaults: %@ is not a readable dictionary; starting empty", path);
    return;
  }
  auto value = xml::PropertyList::valueFromData(*text);
  if (!value || !value->asDict()) {
    Log("UserDefaults: %@ is not a readable dictionary; starting empty", path);
    return;
  }
  values_ = std::move(*value->asDict());
}

ns::Value UserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  loadLocked();
  auto it = values_.find(key);
  return it == values_.end() ? ns::Value() : it->second;
}

std::string UserDefaults::stringForKey(const std::string& key) const {
  ns::Value v = objectForKey(key);
  if (auto s = v.asString()) return *s;
  if (v.isNumber()) return v.description();
  return "";
}

std::int32_t UserDefaults::integerForKey(const std::string& key) const { return objectForKey(key).intValue(); }
double UserDefaults::doubleForKey(const std::string& key) const { return objectForKey(key).doubleValue(); }
float UserDefaults::floatForKey(const std::string& key) const {
  return static_cast<float>(objectForKey(key).doubleValue());
}
bool UserDefaults::boolForKey(const std::string& key) const { return objectForKey(key).boolValue(); }

void UserDefaults::setObject_forKey(const ns::Value& value, const std::string& key) {
  if (value.isNull()) {
    removeObjectForKey(key);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    values_[key] = value;
    dirty_ = true;
  }
  // Written through at once: nothing else would save the values before the process ends.
  synchronize();
}

void UserDefaults::setString_forKey(const std::string& value, const std::string& key) {
  setObject_forKey(ns::Value(value), key);
}
void UserDefaults::setInteger_forKey(std::int32_t value, const std::string& key) {
  setObject_forKey(ns::Value(value), key);
}
void UserDefaults::setDouble_forKey(double value, const std::string& key) { setObject_forKey(ns::Value(value), key); }
void UserDefaults::setFloat_forKey(float value, const std::string& key) {
  setObject_forKey(ns::Value(static_cast<double>(value)), key);
}
void UserDefaults::setBool_forKey(bool value, const std::string& key) { setObject_forKey(ns::Value(value), key); }

void UserDefaults::removeObjectForKey(const std::string& key) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    if (values_.erase(key) == 0) return;
    dirty_ = true;
  }
  synchronize();
}

bool UserDefaults::synchronize() {
  std::lock_guard<std::mutex> lock(mutex_);
  loadLocked();
  if (!dirty_) return true;
  if (unreadable_) return false;
  std::string text = xml::PropertyList::dataFromValue(ns::Value(values_));
  FileManager::defaultManager().createDirectoryAtPath(FileManager::preferencesDirectory(), true);
  if (!writeStringToFile(loadedPath_, text, true)) {
    Log("UserDefaults: cannot save %@", loadedPath_);
    // Written beside its place and renamed into it: its folder is what this user must be able to write.
    const std::string folder = FileManager::preferencesDirectory();
    if (const std::string above = unreadableHomeFolder(loadedPath_); !above.empty())
      noteHomeFileProblem(format("%@ cannot be written: %@; the settings this command changed are not kept",
                                 pathThroughDescriptor(loadedPath_), above));
    else if (const std::string why = accessProblem(folder, true); !why.empty())
      noteHomeFileProblem(format("%@ cannot be written: %@%@; the settings this command changed are not kept",
                                 pathThroughDescriptor(loadedPath_), why.rfind("it ", 0) == 0 ? "its folder " : "",
                                 why.rfind("it ", 0) == 0 ? why.substr(3) : why));
    return false;
  }
  dirty_ = false;
  return true;
}

}  // namespace ns
