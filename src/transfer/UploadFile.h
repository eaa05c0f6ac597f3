#pragma once
// UploadFile: the persistent queue of requests to the device-request server.
// Only what the launch, the event log and an upgrade step call is here so far:
// the queue's files are handled for real, nothing is sent yet.

#include <optional>
#include <string>

#include "ns/Value.h"

namespace kelvo {

class UploadFile {
 public:
  static void classInit();
  static void classRelease();

  // Queues the quit statistics as a GET of the stats address: reuses the
  // queued "stats" request or takes a new number. Params is the query text
  // when given. Returns the request file name; nothing when it cannot be written.
  static std::optional<std::string> createStatsUploadFile(const std::optional<std::string>& params);
  // Deletes every queued request with its body file (and its Input file when
  // Remove-Input is "yes"). Support mode starts with an empty queue.
  static void removeAllUploads();
  // Makes requests deferred to this launch eligible (nothing while offline).
  static void promoteRestartUploads();
  // Whether the database or the log is queued.
  static bool haveSupportUpload();
  // Writes the data to Documents/<fileName> and queues its POST under that name
  // (reusing a queued request of the same Input). The name must be a plain file
  // name. Returns the request file name; nothing (logged) when it cannot be written.
  static std::optional<std::string> createDataUploadFile_data(const std::string& fileName, const ns::Data& data);
  // Body files of the eligible requests; a sending pass. Not built yet.
  static void createPostBodyFiles();
  static void uploadFiles();

  // For every queued request ("<n>.upload2" in Documents) whose Input is
  // "register" and whose Params is not empty: percent-escapes each "&"-separated
  // piece of Params and saves the request. Touches files only; a file that
  // cannot be read or written is left as it is, with a log line.
  static void urlEncodeRegisterUploadFileParams();
};

}  // namespace kelvo
