#pragma once
// UploadFile: the persistent queue of requests to the device-request server.
// Only the rewrite of queued registration requests is here so far; the queue
// itself comes with the server transfer.

namespace kelvo {

class UploadFile {
 public:
  // For every queued request ("<n>.upload2" in Documents) whose Input is
  // "register" and whose Params is not empty: percent-escapes each "&"-separated
  // piece of Params and saves the request. Touches files only; a file that
  // cannot be read or written is left as it is, with a log line.
  static void urlEncodeRegisterUploadFileParams();
};

}  // namespace kelvo
