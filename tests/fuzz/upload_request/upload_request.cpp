// Any bytes as an upload request file: what is read writes back, in the file's
// order, as text that reads to the same keys, less only those writing leaves out.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "transfer/UploadFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kelvo::UploadFile;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> order;
  UploadFile::Keys keys = UploadFile::keysFromText(text, &order);
  if (order.size() != keys.size()) std::abort();
  std::vector<std::string> leftOut;
  std::string written = UploadFile::textFromKeys(keys, &leftOut, order);
  for (const std::string& key : leftOut) keys.erase(key);
  std::vector<std::string> againOrder;
  if (UploadFile::keysFromText(written, &againOrder) != keys) std::abort();
  if (UploadFile::textFromKeys(keys, nullptr, againOrder) != written) std::abort();
  return 0;
}
