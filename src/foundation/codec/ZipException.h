#pragma once
// Raised by the zip archive classes: name "ZipException", the message as its
// reason, and the library's error code (0 when the failure is ours).

#include <cstdint>
#include <string>

#include "foundation/Exception.h"

namespace kelvo {

// Our error code for an encrypted entry opened with a wrong or missing password;
// the library's codes end at -105.
constexpr std::int32_t kZipBadPassword = -106;

class ZipException : public Exception {
 public:
  ZipException(std::int32_t error, std::string reason) : Exception("ZipException", std::move(reason)), error_(error) {}
  std::int32_t error() const { return error_; }

 private:
  std::int32_t error_;
};

}  // namespace kelvo
