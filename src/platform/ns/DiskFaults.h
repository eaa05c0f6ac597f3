#pragma once
// ns::DiskFaults: a disk that fails on demand, for tests. The writers of the
// platform layer (ns::AppendFile, ns::FileWriter, ns::FileManager's writers and copies,
// and the database's file layer through allowWrite) ask it before each write; once armed, a write whose path
// matches fails as on a full disk (ENOSPC) or a failing one (EIO), after an
// optional budget of bytes that still go through. Disarmed, it costs one
// relaxed atomic load per write.
//
// Test builds (KELVO_DISK_FAULTS) also arm it from the environment when the
// process starts a command: KELVO_DISK_FAULT="full|io[:BYTES[:PATH-PART]]",
// e.g. "full:200000:Kelvo.db" lets 200,000 bytes reach files whose path holds
// "Kelvo.db" and fails every write to them after that.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ns {

class DiskFaults {
 public:
  enum class Kind { none, full, ioError };

  // Arms the fault for writes to paths containing `pathPart` ("" = every path),
  // after `bytesAllowed` more bytes.
  static void inject(Kind kind, std::int64_t bytesAllowed = 0, const std::string& pathPart = "");
  static void clear();
  static Kind kind();

  // How many of the `size` bytes about to be written to `path` may go through;
  // when fewer than `size`, *error is the errno the write fails with.
  static std::size_t allowWrite(const std::string& path, std::size_t size, int* error);

  // Arms the fault from KELVO_DISK_FAULT in builds made with the fault switch;
  // false (and nothing armed) on a malformed value. Without the switch, true.
  static bool configureFromEnvironment(std::string* problem);
};

}  // namespace ns
