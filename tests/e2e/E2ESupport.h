#pragma once
// What the end-to-end tests share: running the built `kelvo` and reading what
// it printed, a scratch directory per test, and a look into a home's database.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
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
inline std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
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

// What several entries of one ctest run need alike (a kit voice, a home with stored rides) is made once per
// run, in a folder that the run makes first and removes last (tests/CMakeLists.txt), and copied from there.
// `make` fills the folder it is given and says whether it could. The result is the made folder, or "" when
// this process runs outside such a run or the making failed: the caller then makes its own.
inline std::string madeOncePerRun(const std::string& name, const std::function<bool(const std::string&)>& make) {
  namespace fs = std::filesystem;
  const std::string root = std::string(KELVO_BINARY_DIR) + "/tests/e2e-shared";
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return "";
  const std::string made = root + "/" + name;
  if (fs::is_directory(made, ec)) return made;
  // Entries that start together wait for the first to make it rather than each making it again; one that
  // ended while making it leaves no folder, only its temporary.
  const int lock = ::open((made + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) ::close(lock);
    return "";
  }
  if (!fs::is_directory(made, ec)) {
    const std::string mine = made + ".tmp-" + std::to_string(::getpid());
    fs::remove_all(mine, ec);
    if (fs::create_directories(mine, ec) && make(mine)) fs::rename(mine, made, ec);
    fs::remove_all(mine, ec);
  }
  ::close(lock);
  return fs::is_directory(made, ec) ? made : "";
}

// A home at `home` as `make` makes one at the folder it is given: made once per run under `name` and copied (a
// copy costs far less than the sanitized launches that make it), or made at `home` itself outside such a run.
// Whether the home is there.
inline bool homeMadeOncePerRun(const std::string& name, const std::string& home,
                               const std::function<bool(const std::string&)>& make) {
  const std::string made = madeOncePerRun(name, [&make](const std::string& dir) { return make(dir + "/home"); });
  if (made.empty()) return make(home);
  std::error_code ec;
  std::filesystem::copy(made + "/home", home, std::filesystem::copy_options::recursive, ec);
  return !ec;
}

// A voice of the kit (make-test-voice OPTIONS, without --out) in `folder`; its standard error in *err.
// Returns make-test-voice's status. The same options give the same files, so one run makes each voice once.
inline int makeTestVoice(const std::string& folder, const std::string& options, std::string* err = nullptr) {
  namespace fs = std::filesystem;
  auto make = [&options](const std::string& out, const std::string& errPath) {
    const std::string tool =
        std::string("'") + MAKE_TEST_VOICE + "' --out '" + out + "' " + options + " > /dev/null 2> '" + errPath + "'";
    const int raw = std::system(tool.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  std::string key = "voice";
  for (const char c : options) key += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  const std::string shared =
      madeOncePerRun(key, [&make](const std::string& dir) { return make(dir + "/voice", dir + "/made.err") == 0; });
  std::error_code ec;
  if (!shared.empty()) {
    fs::remove_all(folder, ec);
    fs::create_directories(fs::path(folder).parent_path(), ec);
    fs::copy(shared + "/voice", folder, fs::copy_options::recursive, ec);
    if (!ec) {
      if (err) *err = readAll(shared + "/made.err");
      return 0;
    }
  }
  const std::string errPath = fs::path(folder).parent_path().string() + "/make-test-voice.err";
  fs::create_directories(fs::path(folder).parent_path(), ec);
  const int status = make(folder, errPath);
  if (err) *err = readAll(errPath);
  fs::remove(errPath, ec);
  return status;
}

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
