#include "transfer/UploadFile.h"

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Applog.h"
#include "ns/FileManager.h"
#include "ns/URL.h"

namespace kelvo {

namespace {

constexpr const char* kUploadFileExtension = "upload2";

std::string trimmed(const std::string& s) {
  const char* space = " \t\r\n";
  std::size_t b = s.find_first_not_of(space);
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(space) - b + 1);
}

bool isRequestFileName(const std::string& name) {
  std::size_t dot = name.find('.');
  return dot != std::string::npos && name.find('.', dot + 1) == std::string::npos &&
         name.substr(dot + 1) == kUploadFileExtension;
}

// Keys in file order; each line split at its first ":".
std::vector<std::pair<std::string, std::string>> loadUploadFile(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    keys.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
  }
  return keys;
}

bool saveUploadFile(const std::string& path, const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string text;
  for (const auto& [key, value] : keys) text += ns::format("%@: %@\n", key, value);
  // Written beside the request and moved over it, so a crash leaves the old request whole.
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.good()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

void UploadFile::urlEncodeRegisterUploadFileParams() {
  std::string folder = ns::FileManager::documentsDirectory();
  for (const std::string& name : ns::FileManager::defaultManager().contentsOfDirectoryAtPath(folder)) {
    if (!isRequestFileName(name)) continue;
    std::string path = folder + "/" + name;
    auto keys = loadUploadFile(path);
    bool registration = false;
    std::string* params = nullptr;
    for (auto& [key, value] : keys) {
      if (key == "Input" && value == "register") registration = true;
      if (key == "Params") params = &value;
    }
    if (!registration || !params || params->empty()) continue;
    std::string escaped;
    std::size_t start = 0;
    while (true) {
      std::size_t amp = params->find('&', start);
      std::string piece = params->substr(start, amp == std::string::npos ? std::string::npos : amp - start);
      escaped += (start ? "&" : "") + ns::stringByAddingPercentEscapes(piece);
      if (amp == std::string::npos) break;
      start = amp + 1;
    }
    *params = escaped;
    if (!saveUploadFile(path, keys)) {
      applog("UploadFile urlEncodeRegisterUploadFileParams", "cannot save %@", name);
    }
  }
}

}  // namespace kelvo
