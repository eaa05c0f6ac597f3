#pragma once
// RunKML: the KML writer of a ride. Only its file type and the writer's
// surface are here so far; the writer comes with the export.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ns/Value.h"

namespace kelvo {

class RunKML {
 public:
  static std::string fileType() { return "kml"; }
  static std::string mimeType() { return "application/vnd.google-earth.kml+xml"; }
  // The writer of the run's KML file; nothing until the export is built.
  static std::shared_ptr<RunKML> initWithRunID_includeTavixXML(std::int32_t runID, bool includeTavixXML);
  // The file's bytes; nothing when there is nothing to write.
  std::optional<ns::Data> data() const { return std::nullopt; }
};

}  // namespace kelvo
