// Any bytes through the GPX track reader that `kelvo ride` replays: a failure
// always says why; what is read lies on the globe, in time order, and passes
// or fails the replay's bounds with a reason.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "loc/GpxFileSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto points = loc::GpxFileSource::parse(text, &error);
  if (!points) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (std::size_t i = 0; i < points->size(); ++i) {
    const loc::Location& p = (*points)[i];
    const double lat = p.coordinate().latitude, lon = p.coordinate().longitude;
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90 || std::fabs(lon) > 180) std::abort();
    if (!std::isfinite(p.altitude())) std::abort();
    if (i > 0 && p.timestamp() < (*points)[i - 1].timestamp()) std::abort();
  }
  error.clear();
  if (!loc::checkTrackBounds(*points, &error) && error.empty()) std::abort();
  return 0;
}
