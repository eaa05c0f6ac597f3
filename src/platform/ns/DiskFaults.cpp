/*
 * Holds one fault for the whole process: a kind, a budget of bytes and a piece of path. inject()
 * sets the three under a mutex, and allowWrite() spends the budget as writers ask, telling how
 * much of a write may go through. The kind is atomic as well, so that allowWrite() can answer
 * without the mutex while nothing is armed. configureFromEnvironment() parses a text and arms the
 * fault through the same inject().
 */
#include "ns/DiskFaults.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "ns/HomeFiles.h"

namespace ns {
namespace {

std::atomic<DiskFaults::Kind> gKind{DiskFaults::Kind::none};
std::mutex gMutex;
std::int64_t gBudget = 0;
std::string gPathPart;

}  // namespace

void DiskFaults::inject(Kind kind, std::int64_t bytesAllowed, const std::string& pathPart) {
  std::lock_guard<std::mutex> lock(gMutex);
  gBudget = bytesAllowed < 0 ? 0 : bytesAllowed;
  gPathPart = pathPart;
  gKind.store(kind, std::memory_order_relaxed);
}

void DiskFaults::clear() { inject(Kind::none); }

DiskFaults::Kind DiskFaults::kind() { return gKind.load(std::memory_order_relaxed); }

std::size_t DiskFaults::allowWrite(const std::string& path, std::size_t size, int* error) {
  if (gKind.load(std::memory_order_relaxed) == Kind::none) return size;
  std::lock_guard<std::mutex> lock(gMutex);
  // Read again under the mutex, since the fault may have been cleared or changed after the first
  // look.
  Kind kind = gKind.load(std::memory_order_relaxed);
  // A path through a held folder ("/proc/self/fd/N/...") is matched by the folder's own path too.
  if (kind == Kind::none || (!gPathPart.empty() && path.find(gPathPart) == std::string::npos &&
                             pathThroughDescriptor(path).find(gPathPart) == std::string::npos))
    return size;
  // With 100 bytes left, a write of 60 passes whole, the next of 60 gets 40, and later ones get 0.
  std::size_t allowed = gBudget >= static_cast<std::int64_t>(size) ? size : static_cast<std::size_t>(gBudget);
  gBudget -= static_cast<std::int64_t>(allowed);
  if (allowed < size && error) *error = kind == Kind::full ? ENOSPC : EIO;
  return allowed;
}

bool DiskFaults::configureFromEnvironment(std::string* problem) {
#ifdef KELVO_DISK_FAULTS
  const char* value = std::getenv("KELVO_DISK_FAULT");
  if (!value || !*value) return true;
  std::string text = value;
  std::size_t colon = text.find(':');
  std::string kindText = text.substr(0, colon);
  Kind kind = kindText == "full" ? Kind::full : kindText == "io" ? Kind::ioError : Kind::none;
  std::int64_t budget = 0;
  std::string pathPart;
  bool ok = kind != Kind::none;
  if (ok && colon != std::string::npos) {
    std::string rest = text.substr(colon + 1);
    std::size_t second = rest.find(':');
    std::string number = rest.substr(0, second);
    char* end = nullptr;
    long long n = std::strtoll(number.c_str(), &end, 10);
    // The whole number must parse, so 12k, a negative one and an empty one are refused.
    ok = !number.empty() && end && *end == '\0' && n >= 0;
    budget = n;
    if (second != std::string::npos) pathPart = rest.substr(second + 1);
  }
  if (!ok) {
    if (problem) *problem = "KELVO_DISK_FAULT takes full|io[:BYTES[:PATH-PART]], not \"" + text + "\"";
    return false;
  }
  inject(kind, budget, pathPart);
#else
  (void)problem;
#endif
  return true;
}

}  // namespace ns
