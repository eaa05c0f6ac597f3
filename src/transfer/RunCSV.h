#pragma once
// RunCSV: the CSV writer of a ride. Only its file type is here so far.

#include <string>

namespace kelvo {

class RunCSV {
 public:
  static std::string fileType() { return "csv"; }
  static std::string mimeType() { return "text/csv"; }
};

}  // namespace kelvo
