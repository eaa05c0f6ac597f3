#pragma once
// TXVoice: the voice catalogue, downloads and installs. Only what the launch calls is here so far, with least
// behaviour.

namespace kelvo {

class TXVoice {
 public:
  static void classInit();
  static void classRelease();
};

}  // namespace kelvo
