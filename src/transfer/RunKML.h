#pragma once
// RunKML: the KML writer of a ride. Only its file type is here so far.

#include <string>

namespace kelvo {

class RunKML {
 public:
  static std::string fileType() { return "kml"; }
};

}  // namespace kelvo
