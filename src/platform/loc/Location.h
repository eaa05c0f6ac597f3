#pragma once
// loc::Location: one location fix as the location services deliver it. A plain
// value; "no fix" is an empty std::optional<loc::Location> at the call sites.
//
// Distances are great-circle distances on a sphere (haversine, radius
// 6,371,000 m). Track generators and test oracles use the same formula, so
// expected distances are exact.

#include <string>

#include "ns/Date.h"
#include "ns/Object.h"

namespace loc {

// The error domain of location failures; code 1 is denied access.
inline constexpr const char* kErrorDomain = "kCLErrorDomain";
inline constexpr int kErrorLocationUnknown = 0;
inline constexpr int kErrorDenied = 1;

inline constexpr double kEarthRadius = 6371000.0;

struct Coordinate2D {
  double latitude = 0.0;
  double longitude = 0.0;
};

// Haversine distance in metres.
double distanceBetweenCoordinates(Coordinate2D a, Coordinate2D b);

class Location : public ns::Object {
  KELVO_CLASS_NAMED("CLLocation", ns::Object)

 public:
  Location() = default;
  // Speed and course -1 (none).
  Location(Coordinate2D coordinate, double altitude, double horizontalAccuracy, double verticalAccuracy,
           ns::Date timestamp);
  Location(Coordinate2D coordinate, double altitude, double horizontalAccuracy, double verticalAccuracy, double course,
           double speed, ns::Date timestamp);

  Coordinate2D coordinate() const { return coordinate_; }
  // Metres; meaningful only when verticalAccuracy > 0.
  double altitude() const { return altitude_; }
  // Metres; negative means the coordinate is invalid.
  double horizontalAccuracy() const { return horizontalAccuracy_; }
  // Metres; negative means the altitude is invalid.
  double verticalAccuracy() const { return verticalAccuracy_; }
  // Metres per second, negative when the service has none.
  double speed() const { return speed_; }
  // Degrees, negative when the service has none.
  double course() const { return course_; }
  ns::Date timestamp() const { return timestamp_; }

  double distanceFromLocation(const Location& other) const;

  // "<+lat,+lon> +/- h m (speed s mps / course c) @ date"
  std::string description() const override;

 private:
  Coordinate2D coordinate_;
  // Of the latitude in radians, worked out once: every distance needs it.
  double cosLatitude_ = 1.0;
  double altitude_ = 0.0;
  double horizontalAccuracy_ = -1.0;
  double verticalAccuracy_ = -1.0;
  double speed_ = -1.0;
  double course_ = -1.0;
  ns::Date timestamp_;
};

}  // namespace loc
