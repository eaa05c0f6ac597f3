#pragma once
// RunVC: only the class-wide refresh the recorder calls is here so far.

namespace kelvo {

class RunVC {
 public:
  // Every shown RunVC re-reads the model's values.
  static void update();
};

}  // namespace kelvo
