#pragma once

#include <string>

#include "ns/Value.h"

namespace ns {

inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
inline constexpr const char* kFileErrorDomain = "NSFileErrorDomain";
inline constexpr const char* kPOSIXErrorDomain = "NSPOSIXErrorDomain";
// A file write that found the disk full (ENOSPC, EDQUOT).
inline constexpr int kFileWriteOutOfSpaceError = 640;
inline constexpr int kURLErrorUnknown = -1;
inline constexpr int kURLErrorCancelled = -999;
inline constexpr int kURLErrorBadURL = -1000;
inline constexpr int kURLErrorTimedOut = -1001;
inline constexpr int kURLErrorUnsupportedURL = -1002;
inline constexpr int kURLErrorCannotFindHost = -1003;
inline constexpr int kURLErrorCannotConnectToHost = -1004;
inline constexpr int kURLErrorNetworkConnectionLost = -1005;
inline constexpr int kURLErrorBadServerResponse = -1011;
inline constexpr int kURLErrorNotConnectedToInternet = -1009;
inline constexpr int kURLErrorHTTPTooManyRedirects = -1007;
// A redirect the request does not follow (to another host, or one that drops its method or body): the
// system's nearest, a redirect to a location the request cannot go to.
inline constexpr int kURLErrorRedirectNotFollowed = -1010;
inline constexpr int kURLErrorRequestBodyStreamExhausted = -1021;
inline constexpr int kURLErrorSecureConnectionFailed = -1200;
inline constexpr int kURLErrorServerCertificateUntrusted = -1202;
inline constexpr int kURLErrorFileDoesNotExist = -1100;
inline constexpr int kURLErrorCannotCreateFile = -3000;
inline constexpr int kURLErrorCannotWriteToFile = -3003;

struct Error {
  int code = 0;
  std::string domain;
  std::string localizedDescription;
  Value userInfo;

  std::string description() const;
};

}  // namespace ns
