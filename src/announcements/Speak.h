#pragma once
// Speak: the front to the speech engine. Only what the launch calls is here so far, with least
// behaviour.

namespace kelvo {

class Speak {
 public:
  static void classInit();
  static void classRelease();
};

}  // namespace kelvo
