#pragma once
// loc::CsvFileSource: a track as CSV lines "lat,lon,ele,time" (an optional
// header line whose first field is not a number; an empty ele means no
// altitude; time in ISO 8601 or as seconds since 1970), queued into a
// ScriptedSource like GpxFileSource.

#include <optional>
#include <string>
#include <vector>

#include "loc/Location.h"
#include "loc/ScriptedSource.h"

namespace loc {

class CsvFileSource {
 public:
  static std::optional<std::vector<Location>> parse(const std::string& text, std::string* error);
  static int loadFile(const std::string& path, ScriptedSource& source, std::optional<ns::Date> start,
                      std::string* error);
};

}  // namespace loc
