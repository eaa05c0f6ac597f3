#include "foundation/codec/UnzipFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "foundation/Applog.h"
#include "foundation/codec/ZipFile.h"
#include "ns/HomeFiles.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferSize = 65536;

// Archive names come from the network: the joined path must stay inside the
// destination, also through symbolic links already there.
bool entryTarget(const fs::path& dest, const std::string& name, fs::path* target) {
  if (name.empty() || name.front() == '/') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(dest, ec);
  if (ec) return false;
  const fs::path joined = fs::weakly_canonical(root / name, ec);
  if (ec) return false;
  auto rel = joined.lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..") {
    // Only the destination itself may map onto the destination ("./").
    if (joined != root) return false;
  }
  *target = dest / name;
  return true;
}

// A symbolic link entry would be written as a plain file holding its target; unpacked by another tool it
// would point anywhere. Archives mark one by the Unix file type in the external attributes.
bool isSymbolicLink(const FileInZipInfo& info) { return ((info.externalAttributes >> 16) & 0170000) == 0120000; }

// Logs why the unpacking fails and hands the same text to the caller.
void note(std::string* problem, const std::string& text) {
  applog("UnzipFile", "%@", text);
  if (problem) *problem = text;
}

// Why an entry could not be written, the full disk said as such: the one failure the user can mend.
std::string writeFailure(const char* call, const std::string& target, int error) {
  if (error == ENOSPC || error == EDQUOT) return ns::format("the disk is full, %@ could not be written", target);
  return ns::format("%s failed, %@: %s", call, target, std::strerror(error));
}

// The components of an entry's name, without empty and "." ones, as one text: "a/./b//c/" gives "a/b/c".
std::string folderKey(const std::string& name) {
  std::string key;
  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (!part.empty() && part != ".") key += key.empty() ? part : "/" + part;
    start = end + 1;
  }
  return key;
}

// Makes the folders of `parents` (a folderKey) that are missing below the destination: many archivers list no
// folders at all. Those made go into *made, so that a folder entry coming after its files finds its own folder.
bool makeFolders(const fs::path& dest, const std::string& parents, std::set<std::string>* made, std::string* problem) {
  std::size_t end = 0;
  while (end < parents.size()) {
    end = parents.find('/', end + 1);
    if (end == std::string::npos) end = parents.size();
    const std::string prefix = parents.substr(0, end);
    const fs::path folder = dest / prefix;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      errno = ENOTDIR;
    } else if (::mkdir(folder.c_str(), static_cast<mode_t>(ns::creationModeForFolder(folder.string()))) == 0) {
      made->insert(prefix);
      continue;
    }
    const int error = errno;
    note(problem, ns::format("createDirectoryAtPath failed, %@: %s", folder.string(), std::strerror(error)));
    return false;
  }
  return true;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool UnzipFile(const std::string& zipPath, const std::string& destPath, const UnzipLimits& limits,
               std::string* problem) {
  std::error_code sizeError;
  const std::uintmax_t archiveBytes = fs::file_size(zipPath, sizeError);
  // The bytes all entries together may unpack to.
  std::int64_t budget = limits.maxTotalBytes;
  if (!sizeError && limits.maxRatio < INT64_MAX &&
      archiveBytes < static_cast<std::uintmax_t>(INT64_MAX / std::max<std::int64_t>(limits.maxRatio, 1)))
    budget =
        std::min(budget, std::max(static_cast<std::int64_t>(archiveBytes) * limits.maxRatio, limits.ratioFloorBytes));
  std::unique_ptr<ZipFile> zipFile;
  try {
    zipFile = std::make_unique<ZipFile>(zipPath, ZipFileModeUnzip);
  } catch (const Exception& e) {
    applog("UnzipFile", "[ZipFile alloc] failed, %@: %@", zipPath, e.reason());
    if (problem) *problem = "it is not a zip archive, or a damaged one; fetch the file again";
    return false;
  }

  std::unique_ptr<std::FILE, FileCloser> file;
  fs::path filePath;
  try {
    ns::Data buffer(kBufferSize);
    const std::vector<FileInZipInfo> infos = zipFile->listFileInZipInfos();
    std::vector<fs::path> targets;
    std::uint64_t announced = 0;
    for (const auto& info : infos) {
      announced += info.length;
      if (announced > static_cast<std::uint64_t>(budget)) {
        note(problem, ns::format("refused, the entries announce more than %lld bytes, %@",
                                 static_cast<long long>(budget), zipPath));
        zipFile->close();
        return false;
      }
      fs::path target;
      if (!entryTarget(destPath, info.name, &target)) {
        note(problem, ns::format("unsafe entry name refused, %@", info.name));
        zipFile->close();
        return false;
      }
      if (isSymbolicLink(info)) {
        note(problem, ns::format("symbolic link entry refused, %@", info.name));
        zipFile->close();
        return false;
      }
      targets.push_back(target);
    }

    std::int64_t written = 0;
    // Folders this unpacking made, by their names below the destination.
    std::set<std::string> made;
    zipFile->goToFirstFileInZip();
    for (std::size_t i = 0; i < infos.size(); ++i) {
      if (i > 0 && !zipFile->goToNextFileInZip()) break;
      const FileInZipInfo& info = infos[i];
      // Earlier entries may have changed the tree; check again right before writing.
      fs::path target;
      if (!entryTarget(destPath, info.name, &target)) {
        note(problem, ns::format("unsafe entry name refused, %@", info.name));
        zipFile->close();
        return false;
      }
      if (!info.name.empty() && info.name.back() == '/' && info.size == 0) {
        // A folder already there before this archive fails it; one its earlier entries made does not.
        const std::string key = folderKey(info.name);
        if (made.count(key) != 0) continue;
        const std::size_t slash = key.rfind('/');
        if (!makeFolders(destPath, slash == std::string::npos ? "" : key.substr(0, slash), &made, problem)) {
          zipFile->close();
          return false;
        }
        const auto mode = static_cast<mode_t>(ns::creationModeForFolder(target.string()));
        if (::mkdir(target.c_str(), mode) != 0) {
          const int error = errno;
          note(problem, ns::format("createDirectoryAtPath failed, %@: %s", target.string(), std::strerror(error)));
          zipFile->close();
          return false;
        }
        made.insert(key);
        continue;
      }
      const std::string key = folderKey(info.name);
      const std::size_t slash = key.rfind('/');
      if (slash != std::string::npos && !makeFolders(destPath, key.substr(0, slash), &made, problem)) {
        zipFile->close();
        return false;
      }
      file.reset(ns::openFileForWriting(target.string(), "wb"));
      if (!file) {
        note(problem, writeFailure("fopen()", target.string(), errno));
        zipFile->close();
        return false;
      }
      filePath = target;
      auto stream = zipFile->readCurrentFileInZip();
      for (;;) {
        const std::uint32_t n = stream->readDataWithBuffer(buffer);
        if (n == 0) break;
        written += n;
        if (written > budget) {
          note(problem, ns::format("stopped, the entries unpack to more than %lld bytes, %@",
                                   static_cast<long long>(budget), zipPath));
          file.reset();
          std::remove(target.c_str());
          zipFile->close();
          return false;
        }
        if (std::fwrite(buffer.data(), 1, n, file.get()) != n) {
          note(problem, writeFailure("fwrite()", target.string(), errno));
          file.reset();
          std::remove(target.c_str());
          zipFile->close();
          return false;
        }
      }
      // The checksum is only known once the entry is read through.
      stream->finishedReading();
      if (std::fclose(file.release()) != 0) {
        note(problem, writeFailure("fclose()", target.string(), errno));
        std::remove(target.c_str());
        zipFile->close();
        return false;
      }
      filePath.clear();
    }
    zipFile->close();
    return true;
  } catch (const Exception& e) {
    note(problem, ns::format("%@, %@", e.name(), e.reason()));
    if (file) {
      file.reset();
      std::remove(filePath.c_str());
    }
    try {
      zipFile->close();
    } catch (const Exception&) {
    }
    return false;
  }
}

}  // namespace kelvo
