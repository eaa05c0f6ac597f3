#include "storage/SQLUpgradeFileWork.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/Applog.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/HomeFiles.h"
#include "ns/PausePoints.h"
#include "ns/Process.h"
#include "storage/SQLStatement.h"

namespace kelvo {

namespace {

constexpr const char* kTag = "SQLUpgradeFuncs";
constexpr const char* kNotePrefix = "upgrade-owed-";

// The work one upgrade owes, as its note says it.
struct OwedFiles {
  dev_t device = 0;
  ino_t inode = 0;
  std::int32_t version = 0;
  std::vector<std::pair<std::string, std::string>> moves;  // staged name, name; both in Documents
  std::vector<std::string> removals;                       // folders, relative to the home
  bool whole = false;                                      // the note was written to its end
};

// The work of the upgrade under way in this process, behind its held note.
struct Pending {
  std::string note;  // its name in Documents
  int held = -1;
  OwedFiles files;
};
std::optional<Pending> gPending;

std::function<bool(const std::string&)>& fileCallHook() {
  static std::function<bool(const std::string&)> hook;
  return hook;
}

// Before each file-system call of the owed work: a test may end the work there.
bool fileCall(const std::string& path) {
  ns::PausePoints::reach("upgrade-file");
  return !fileCallHook() || fileCallHook()(path);
}

std::string inDocuments(const std::string& name) { return ns::FileManager::documentsDirectory() + "/" + name; }

bool present(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// "upgrade-owed-PID-N", nothing more.
bool isNoteName(const std::string& name) {
  if (name.rfind(kNotePrefix, 0) != 0) return false;
  const std::string rest = name.substr(std::strlen(kNotePrefix));
  const std::size_t dash = rest.find('-');
  const auto digits = [](const std::string& t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return dash != std::string::npos && digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

std::string noteText(const OwedFiles& files) {
  std::string text = ns::format("Database: %llu:%llu\nVersion: %d\n", static_cast<unsigned long long>(files.device),
                                static_cast<unsigned long long>(files.inode), files.version);
  for (const auto& [staged, name] : files.moves) text += "Move: " + staged + " " + name + "\n";
  for (const std::string& folder : files.removals) text += "Remove: " + folder + "\n";
  return text + "End: yes\n";
}

// A note names files of Documents and folders below the home, and nothing else, whatever it was made to say.
bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}
bool inTheHome(const std::string& path) {
  if (path.empty() || path.front() == '/') return false;
  for (const auto& part : std::filesystem::path(path))
    if (!plainName(part.string())) return false;
  return true;
}

OwedFiles parseNote(const std::string& text) {
  OwedFiles files;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) break;  // a line cut short: the note was not written to its end
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
    if (key == "Database") {
      unsigned long long device = 0, inode = 0;
      if (std::sscanf(value.c_str(), "%llu:%llu", &device, &inode) == 2) {
        files.device = static_cast<dev_t>(device);
        files.inode = static_cast<ino_t>(inode);
      }
    } else if (key == "Version") {
      files.version = std::atoi(value.c_str());
    } else if (key == "Move" && value.find(' ') != std::string::npos) {
      const std::string staged = value.substr(0, value.find(' ')), name = value.substr(value.find(' ') + 1);
      if (plainName(staged) && plainName(name)) files.moves.emplace_back(staged, name);
    } else if (key == "Remove" && inTheHome(value)) {
      files.removals.push_back(value);
    } else if (key == "End") {
      files.whole = files.inode != 0 && files.version > 0;
    }
  }
  return files;
}

// The regular file at `path` (a link at its end followed only when asked); false when there is none.
bool identity(const std::string& path, bool followLinks, dev_t* device, ino_t* inode) {
  struct stat st {};
  if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0 || !S_ISREG(st.st_mode)) return false;
  *device = st.st_dev;
  *inode = st.st_ino;
  return true;
}

// Empties and removes the folder; false when ended on the way or when it cannot be done now. A folder on the way
// to it that is a link (to a user's folder) is not the home's: nothing is removed there.
bool removeFolder(const std::string& path) {
  const ns::PlaceInHome place(path);
  if (!place.isOpen()) {
    applog(kTag, "%@ is not removed: %@", path, place.problem());
    return true;
  }
  if (!present(place.path())) return true;
  bool ended = false;
  ns::clearFolder(path, [&ended](const std::string& entry, const struct stat& st) {
    if (ended || !fileCall(entry)) {
      ended = true;
      return ns::ClearEntry::Keep;
    }
    return S_ISDIR(st.st_mode) ? ns::ClearEntry::Clear : ns::ClearEntry::Remove;
  });
  if (ended) return false;
  if (!present(place.path())) return true;
  if (!fileCall(path)) return false;
  ns::Error error;
  if (!ns::FileManager::defaultManager().removeItemAtPath(place.path(), &error)) {
    applog(kTag, "cannot remove %@: %@", path, error.localizedDescription);
    return false;
  }
  return true;
}

// Does the work; false when it was ended on the way or a piece cannot be done now (it stays owed).
bool doWork(const OwedFiles& files) {
  for (const auto& [staged, name] : files.moves) {
    // Moved already by an earlier try.
    if (!present(ns::FileManager::documentsPathInUse(staged))) continue;
    if (!fileCall(inDocuments(name))) return false;
    if (const int error = ns::renameFileOver(inDocuments(staged), inDocuments(name)); error != 0) {
      applog(kTag, "cannot put %@ in place: %s", inDocuments(name), std::strerror(error));
      return false;
    }
  }
  for (const std::string& folder : files.removals)
    if (!removeFolder(ns::FileManager::homeDirectory() + "/" + folder)) return false;
  return true;
}

void removeQuietly(const std::string& name) {
  if (present(ns::FileManager::documentsPathInUse(name))) ns::removeFileQuietly(inDocuments(name));
}

void letGo(Pending& pending) {
  if (pending.held >= 0) ns::releaseHeldFile(pending.held);
  pending.held = -1;
}

// The note of the upgrade under way, made at the first piece of work it owes, before anything is staged.
Pending& pending() {
  if (gPending) return *gPending;
  static unsigned serial = 0;
  Pending made;
  for (int tries = 0; tries < 100000 && made.held < 0; ++tries) {
    made.note = ns::format("%@%d-%u", kNotePrefix, ns::Process::processIdentifier(), serial++);
    made.held = ns::createHeldFile(inDocuments(made.note));
    if (made.held < 0 && errno != EEXIST) break;
  }
  if (made.held < 0)
    applogWithException(kTag, "cannot write a note of the upgrade's file work: %s", std::strerror(errno));
  gPending = std::move(made);
  return *gPending;
}

}  // namespace

bool SQLUpgradeFileWorkAllowed() {
  const char* file = gSQL ? sqlite3_db_filename(gSQL, "main") : nullptr;
  return !ns::homeReadOnly() && file && *file;
}

void SQLUpgradeStageFile(const std::string& name, const std::string& text) {
  Pending& work = pending();
  const std::string staged = work.note + "." + name;
  work.files.moves.emplace_back(staged, name);
  if (!ns::writeStringToFile(inDocuments(staged), text))
    applogWithException(kTag, "cannot write %@: %s", inDocuments(staged), std::strerror(errno));
}

void SQLUpgradeOweRemoval(const std::string& pathInHome) { pending().files.removals.push_back(pathInHome); }

void SQLUpgradeOweFileWork(std::int32_t version) {
  if (!gPending) return;
  OwedFiles& files = gPending->files;
  files.version = version;
  if (!identity(sqlite3_db_filename(gSQL, "main"), true, &files.device, &files.inode))
    applogWithException(kTag, "cannot tell the database file the upgrade's file work belongs to");
  if (!ns::writeHeldFile(gPending->held, inDocuments(gPending->note), noteText(files)))
    applogWithException(kTag, "cannot write a note of the upgrade's file work: %s", std::strerror(errno));
}

void SQLUpgradeRunFileWork() {
  if (!gPending) return;
  Pending work = std::move(*gPending);
  gPending.reset();
  if (doWork(work.files) && fileCall(inDocuments(work.note))) ns::removeFileQuietly(inDocuments(work.note));
  letGo(work);
}

void SQLUpgradeDiscardFileWork() {
  if (!gPending) return;
  Pending work = std::move(*gPending);
  gPending.reset();
  for (const auto& move : work.files.moves) removeQuietly(move.first);
  removeQuietly(work.note);
  letGo(work);
}

void SQLUpgradeFinishOwedFileWork() {
  if (ns::homeReadOnly()) return;
  const std::string documents = ns::FileManager::documentsDirectoryInUse();
  const std::vector<std::string> names = ns::FileManager::defaultManager().contentsOfDirectoryAtPath(documents);
  std::set<std::string> notes;
  for (const std::string& name : names)
    if (isNoteName(name)) notes.insert(name);
  // What is staged beside a note that is gone (its drop ended on the way).
  for (const std::string& name : names) {
    if (name.rfind(kNotePrefix, 0) != 0 || notes.count(name) != 0) continue;
    if (notes.count(name.substr(0, name.find('.'))) == 0) removeQuietly(name);
  }
  dev_t homeDevice = 0, openDevice = 0;
  ino_t homeInode = 0, openInode = 0;
  const bool homeDatabase = identity(ns::FileManager::documentsPathInUse("Kelvo.db"), false, &homeDevice, &homeInode);
  const char* open = gSQL ? sqlite3_db_filename(gSQL, "main") : nullptr;
  const bool homeOpen = homeDatabase && open && *open && identity(open, true, &openDevice, &openInode) &&
                        openDevice == homeDevice && openInode == homeInode;
  for (const std::string& note : notes) {
    // A note a running process holds is its own work.
    Pending left;
    left.note = note;
    left.held = ns::takeAbandonedFile(documents + "/" + note);
    if (left.held < 0) continue;
    left.files = parseNote(ns::stringWithContentsOfFile(documents + "/" + note).value_or(""));
    const OwedFiles& files = left.files;
    const bool ours = files.whole && homeDatabase && files.device == homeDevice && files.inode == homeInode;
    if (ours && !homeOpen) {
      letGo(left);  // whether its commit is in is read once the database is open
      continue;
    }
    std::int32_t version = 0;
    if (ours) {
      try {
        SQLStatement read("SELECT dbVersion FROM kelvo WHERE key=1");
        read.step();
        version = read.columnInt();
      } catch (const std::exception&) {
        letGo(left);  // unreadable now (another program's lock): left for a later command
        continue;
      }
    }
    if (ours && version >= files.version) {
      applog(kTag, "finishing the file work of an upgrade to version %d that ended before it was done", files.version);
      if (doWork(files)) {
        // What it staged and does not name (a note made to say otherwise) goes with it.
        for (const std::string& name : names)
          if (name.rfind(note + ".", 0) == 0) removeQuietly(name);
        if (fileCall(documents + "/" + note)) ns::removeFileQuietly(inDocuments(note));
      }
    } else {
      applog(kTag, "%@ dropped with what it staged: its upgrade never reached the home's database", note);
      for (const std::string& name : names)
        if (name.rfind(note + ".", 0) == 0) removeQuietly(name);
      removeQuietly(note);
    }
    letGo(left);
  }
  // Earlier versions staged the key under this one name and lost it when ended before the rename; a key found
  // there with none in its place is that move, finished now.
  const std::string leftKey = ns::FileManager::documentsPathInUse("supportkey.txt.upgrade");
  std::error_code ec;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(leftKey, ec)) &&
      !present(ns::FileManager::documentsPathInUse("supportkey.txt")) && fileCall(inDocuments("supportkey.txt"))) {
    if (const int error = ns::renameFileOver(inDocuments("supportkey.txt.upgrade"), inDocuments("supportkey.txt"));
        error != 0)
      applog(kTag, "cannot put %@ in place: %s", inDocuments("supportkey.txt"), std::strerror(error));
    else
      applog(kTag, "the support key an earlier upgrade left staged is in its place");
  }
}

void SQLUpgradeSetFileCallHook(std::function<bool(const std::string& path)> hook) { fileCallHook() = std::move(hook); }

}  // namespace kelvo
