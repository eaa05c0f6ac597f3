#include "transfer/UploadFile.h"

#include <strings.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <cstdlib>

#include "foundation/Applog.h"
#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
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

std::string documentsPath(const std::string& name) { return ns::FileManager::documentsDirectory() + "/" + name; }

std::int32_t requestNumber(const std::string& name) { return static_cast<std::int32_t>(std::atoi(name.c_str())); }

std::vector<std::string> requestFileNames() {
  std::vector<std::string> names;
  for (const std::string& name :
       ns::FileManager::defaultManager().contentsOfDirectoryAtPath(ns::FileManager::documentsDirectory())) {
    if (isRequestFileName(name)) names.push_back(name);
  }
  return names;
}

std::string valueForKey(const std::vector<std::pair<std::string, std::string>>& keys, const std::string& key) {
  for (const auto& [k, v] : keys)
    if (k == key) return v;
  return std::string();
}

bool equalsIgnoringCase(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// The first request, in listing order, whose Input is `input`.
std::optional<std::string> haveUploadFile(const std::string& input) {
  for (const std::string& name : requestFileNames())
    if (valueForKey(loadUploadFile(documentsPath(name)), "Input") == input) return name;
  return std::nullopt;
}

std::string getNewUploadFile() {
  std::int32_t largest = 0;
  for (const std::string& name : requestFileNames()) largest = std::max(largest, requestNumber(name));
  return ns::format("%d.%@", largest + 1, kUploadFileExtension);
}

}  // namespace

void UploadFile::classInit() {}
void UploadFile::classRelease() {}
void UploadFile::createPostBodyFiles() {}
void UploadFile::uploadFiles() {}

std::optional<std::string> UploadFile::createStatsUploadFile(const std::optional<std::string>& params) {
  std::string name = haveUploadFile("stats").value_or(getNewUploadFile());
  std::vector<std::pair<std::string, std::string>> keys = {
      {"URL", ns::format("http://%@/stats-3/", EditionConfig::deviceRequestServerHost())},
      {"Method", "GET"},
      {"Quiet", "yes"},
      {"Keep-Upon-Failure", "no"},
      {"Restart", "no"},
      {"Input", "stats"},
  };
  // A line break would end the value early and turn the rest into keys of its own.
  if (params && params->find_first_of("\r\n") == std::string::npos) {
    keys.emplace_back("Params", *params);
  } else if (params) {
    applog("UploadFile createStatsUploadFile", "params with a line break left out");
  }
  if (!saveUploadFile(documentsPath(name), keys)) {
    applog("UploadFile createStatsUploadFile", "cannot save %@", name);
    return std::nullopt;
  }
  return name;
}

std::optional<std::string> UploadFile::createDataUploadFile_data(const std::string& fileName, const ns::Data& data) {
  // The name becomes a path in Documents and a line of the request file.
  if (fileName.empty() || fileName == "." || fileName == ".." ||
      fileName.find_first_of("/\\\r\n") != std::string::npos) {
    applog("UploadFile createDataUploadFile", "refused file name \"%@\"", fileName);
    return std::nullopt;
  }
  if (!ns::FileManager::defaultManager().createFileAtPath_contents(documentsPath(fileName), data)) {
    applog("UploadFile createDataUploadFile", "cannot write %@", fileName);
    return std::nullopt;
  }
  std::string name = haveUploadFile(fileName).value_or(getNewUploadFile());
  std::vector<std::pair<std::string, std::string>> keys = {
      {"URL", ns::format("http://%@/upload-3/", EditionConfig::deviceRequestServerHost())},
      {"Method", "POST"},
      {"Quiet", "yes"},
      {"Keep-Upon-Failure", "yes"},
      {"Restart", "no"},
      {"Input", fileName},
      {"Output", fileName},
      {"Remove-Input", "yes"},
  };
  if (!saveUploadFile(documentsPath(name), keys)) {
    applog("UploadFile createDataUploadFile", "cannot save %@", name);
    return std::nullopt;
  }
  return name;
}

void UploadFile::removeAllUploads() {
  ns::FileManager& fm = ns::FileManager::defaultManager();
  for (const std::string& name : requestFileNames()) {
    std::string path = documentsPath(name);
    auto keys = loadUploadFile(path);
    std::string input = valueForKey(keys, "Input");
    // Only a plain file name in Documents: an Input can never reach outside it.
    if (equalsIgnoringCase(valueForKey(keys, "Remove-Input"), "yes") && !input.empty() &&
        input.find('/') == std::string::npos && input != "." && input != "..") {
      fm.removeItemAtPath(documentsPath(input));
    }
    fm.removeItemAtPath(path);
    fm.removeItemAtPath(path + ".postBody2");
  }
}

void UploadFile::promoteRestartUploads() {
  if (gAppOffline) return;
  for (const std::string& name : requestFileNames()) {
    std::string path = documentsPath(name);
    auto keys = loadUploadFile(path);
    bool changed = false;
    for (auto& [key, value] : keys) {
      if (key == "Restart" && equalsIgnoringCase(value, "yes")) {
        value = "no";
        changed = true;
      }
    }
    if (changed && !saveUploadFile(path, keys)) applog("UploadFile promoteRestartUploads", "cannot save %@", name);
  }
}

bool UploadFile::haveSupportUpload() {
  for (const std::string& name : requestFileNames()) {
    std::string input = valueForKey(loadUploadFile(documentsPath(name)), "Input");
    if (input == "Kelvo.db" || input == "applog.txt") return true;
  }
  return false;
}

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
