#pragma once
// What the end-to-end tests share: running the built `kelvo` and reading what
// it printed, a scratch directory per test, and a look into a home's database.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include "TestPaths.h"

namespace kelvo::e2e {

struct Result {
  int status = -1;  // the exit status; -1 when the process did not exit normally
  std::string out;
};

// Whether the error output is read along with the standard output, dropped, or read alone.
enum class Stderr { Merge, Drop, Only };

// Runs a shell command line and reads what it writes on its standard output (redirect the rest in the line).
inline Result runShell(const std::string& command) {
  Result r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
  const int raw = ::pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// Runs `kelvo ARGS` through the shell (ARGS is shell text).
inline Result runKelvo(const std::string& args, Stderr err = Stderr::Merge) {
  const char* redirect = err == Stderr::Merge ? " 2>&1" : err == Stderr::Drop ? " 2>/dev/null" : " 2>&1 >/dev/null";
  // Read alone, the error output is the program's own: the leak checker of sanitizer builds keeps its list
  // of suppressions to itself.
  const std::string quiet = err == Stderr::Only ? "LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" " : "";
  return runShell(quiet + std::string(KELVO_EXE) + " " + args + redirect);
}

// The whole file, or what could be read of it ("" when it cannot be opened); one read, not a byte at a time.
inline std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// How many times `part` stands in `text` (overlapping ones too).
inline std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The text's lines, without their ends (LF or CR LF: gpsbabel ends lines with CR LF).
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> list;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    list.push_back(line);
  }
  return list;
}

// A fresh directory under /tmp, removed with everything in it at the end.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // Empty when no directory could be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The first column of the first row, or -1 without one. Opened read-write, a
// journal that a failed commit left behind is rolled back first, as the next
// launch would.
inline int sqlInt(const std::string& path, const char* sql, int openFlags = SQLITE_OPEN_READONLY) {
  sqlite3* db = nullptr;
  int value = -1;
  if (sqlite3_open_v2(path.c_str(), &db, openFlags, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      value = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return value;
}

inline void sqlExec(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

}  // namespace kelvo::e2e
