#pragma once
// MapVC: only the class-wide refresh the recorder calls is here so far.

namespace kelvo {

class MapVC {
 public:
  // Every shown MapVC re-reads the model's values.
  static void update();
};

}  // namespace kelvo
