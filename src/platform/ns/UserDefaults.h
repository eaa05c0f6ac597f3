#pragma once
// ns::UserDefaults: the platform's small key-value store, kept as an XML property
// list in <home>/Library/Preferences/<bundle id>.plist. Loaded on first use;
// synchronize() writes it (atomically). Thread-safe: every call takes the mutex.
// Absent keys read as "" / 0 / false / a null Value.

#include <cstdint>
#include <mutex>
#include <string>

#include "ns/Value.h"

namespace ns {

class UserDefaults {
 public:
  static UserDefaults& standardUserDefaults();
  // Drops the loaded values so the next call reads the file of the current home (tests).
  static void resetStandardUserDefaults();

  std::string stringForKey(const std::string& key) const;  // "" unless a string (numbers as text)
  std::int32_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  float floatForKey(const std::string& key) const;
  bool boolForKey(const std::string& key) const;
  ns::Value objectForKey(const std::string& key) const;

  void setString_forKey(const std::string& value, const std::string& key);
  void setInteger_forKey(std::int32_t value, const std::string& key);
  void setDouble_forKey(double value, const std::string& key);
  void setFloat_forKey(float value, const std::string& key);
  void setBool_forKey(bool value, const std::string& key);
  void setObject_forKey(const ns::Value& value, const std::string& key);  // a null value removes the key
  void removeObjectForKey(const std::string& key);
  // Writes the values when something changed; false (logged) when the file cannot be written.
  bool synchronize();

  std::string filePath() const;

 private:
  UserDefaults() = default;
  void loadLocked() const;

  mutable std::mutex mutex_;
  mutable bool loaded_ = false;
  mutable std::string loadedPath_;
  mutable ns::Dict values_;
  bool dirty_ = false;
  // The file is there but this user may not read it: nothing is saved over it.
  mutable bool unreadable_ = false;
};

}  // namespace ns
