#pragma once
// RemoteControl: the headset remote control's process-wide state. Only what the launch calls is here so far, with least
// behaviour.

namespace kelvo {

class RemoteControl {
 public:
  static void classInit();
  static void classRelease();
};

}  // namespace kelvo
