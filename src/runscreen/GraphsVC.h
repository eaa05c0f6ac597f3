#pragma once
// GraphsVC: only the class-wide refresh the recorder calls is here so far.

namespace kelvo {

class GraphsVC {
 public:
  // Every shown GraphsVC re-reads the model's values.
  static void update();
};

}  // namespace kelvo
