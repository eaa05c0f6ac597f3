#pragma once
// kelvo::test::TestHost: a clean platform for one test. Makes a fresh temporary
// home under /tmp, resets platform::Environment and the platform singletons, sets
// up the home's folders and starts the fake clock. The destructor removes the
// home. One at a time per process.

#include <string>

#include "ns/Date.h"

namespace kelvo::test {

class TestHost {
 public:
  // 2011-05-01T08:00:00Z
  static constexpr ns::Date kDefaultStart = ns::Date::dateWithTimeIntervalSince1970(1304236800.0);

  explicit TestHost(ns::Date start = kDefaultStart);
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  const std::string& home() const { return home_; }
  std::string documentsPath(const std::string& name) const;

 private:
  std::string home_;
};

}  // namespace kelvo::test
