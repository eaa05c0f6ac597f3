#include "foundation/codec/UnzipFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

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

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool UnzipFile(const std::string& zipPath, const std::string& destPath, const UnzipLimits& limits) {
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
  } catch (const Exception&) {
    applog("UnzipFile", "[ZipFile alloc] failed, %@", zipPath);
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
        applog("UnzipFile", "refused, the entries announce more than %lld bytes, %@", static_cast<long long>(budget),
               zipPath);
        zipFile->close();
        return false;
      }
      fs::path target;
      if (!entryTarget(destPath, info.name, &target)) {
        applog("UnzipFile", "unsafe entry name refused, %@", info.name);
        zipFile->close();
        return false;
      }
      if (isSymbolicLink(info)) {
        applog("UnzipFile", "symbolic link entry refused, %@", info.name);
        zipFile->close();
        return false;
      }
      targets.push_back(target);
    }

    std::int64_t written = 0;
    zipFile->goToFirstFileInZip();
    for (std::size_t i = 0; i < infos.size(); ++i) {
      if (i > 0 && !zipFile->goToNextFileInZip()) break;
      const FileInZipInfo& info = infos[i];
      // Earlier entries may have changed the tree; check again right before writing.
      fs::path target;
      if (!entryTarget(destPath, info.name, &target)) {
        applog("UnzipFile", "unsafe entry name refused, %@", info.name);
        zipFile->close();
        return false;
      }
      if (!info.name.empty() && info.name.back() == '/' && info.size == 0) {
        const auto mode = static_cast<mode_t>(ns::creationModeForFolder(target.string()));
        if (::mkdir(target.c_str(), mode) != 0) {
          applog("UnzipFile", "createDirectoryAtPath failed, %@",
                 ns::format("%@: %s", target.string(), std::strerror(errno)));
          zipFile->close();
          return false;
        }
        continue;
      }
      file.reset(ns::openFileForWriting(target.string(), "wb"));
      if (!file) {
        applog("UnzipFile", "fopen() failed");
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
          applog("UnzipFile", "stopped, the entries unpack to more than %lld bytes, %@", static_cast<long long>(budget),
                 zipPath);
          file.reset();
          std::remove(target.c_str());
          zipFile->close();
          return false;
        }
        if (std::fwrite(buffer.data(), 1, n, file.get()) != n) {
          applog("UnzipFile", "fwrite() failed, %@", target.string());
          file.reset();
          std::remove(target.c_str());
          zipFile->close();
          return false;
        }
      }
      // The checksum is only known once the entry is read through.
      stream->finishedReading();
      if (std::fclose(file.release()) != 0) {
        applog("UnzipFile", "fclose() failed, %@", target.string());
        std::remove(target.c_str());
        zipFile->close();
        return false;
      }
      filePath.clear();
    }
    zipFile->close();
    return true;
  } catch (const Exception& e) {
    applog("UnzipFile", "%@, %@", e.name(), e.reason());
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
