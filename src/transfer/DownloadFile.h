#pragma once
// DownloadFile: downloads of files from the device-request server. Only what the launch calls is here so far, with least
// behaviour.

namespace kelvo {

class DownloadFile {
 public:
  static void classInit();
  static void classRelease();
};

}  // namespace kelvo
