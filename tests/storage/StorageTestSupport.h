#pragma once
// Helpers of the storage tests: a home with the statement layer set up, log
// capture, and raw file access for the fault tests.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/Applog.h"
#include "storage/SQLStatement.h"
#include "support/TestHost.h"

namespace kelvo::test {

// Everything logged while it lives: the log's own text plus stderr (where
// lines also go while no log file is open).
class LogCapture {
 public:
  LogCapture() { ::testing::internal::CaptureStderr(); }
  ~LogCapture() {
    if (!taken_) ::testing::internal::GetCapturedStderr();
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::string text() {
    if (!taken_) {
      stderr_ = ::testing::internal::GetCapturedStderr();
      taken_ = true;
    }
    return stderr_ + "\n" + kelvo::applogText(1000);
  }

 private:
  bool taken_ = false;
  std::string stderr_;
};

inline std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::int64_t queryInt64(const char* sql) {
  SQLStatement stmt(sql);
  return stmt.step() == SQLITE_ROW ? sqlite3_column_int64(stmt.sqlite3Stmt(), 0) : 0;
}

inline std::string queryString(const char* sql) {
  SQLStatement stmt(sql);
  stmt.step();
  return stmt.columnNSString();
}

// A fresh home with its log open; the statement layer is released at the end if
// a test left it open.
class DatabaseTest : public ::testing::Test {
 protected:
  DatabaseTest() { kelvo::applogInit(); }
  ~DatabaseTest() override { kelvo::applogRelease(); }
  void TearDown() override {
    if (kelvo::gSQL && !kelvo::gSQLReleaseCalled) {
      try {
        SQLStatement::classRelease();
      } catch (const kelvo::Exception&) {
      }
    }
  }
  std::string dbPath() const { return host_.documentsPath("Kelvo.db"); }

  TestHost host_;
};

}  // namespace kelvo::test
