/*
 * Computes great-circle distances on a sphere and builds and prints location fixes. Both
 * constructors store the cosine of the latitude beside the coordinate, so measuring between two
 * fixes skips two cosine calls. The two values must stay in step: a changed latitude with the old
 * cosine would give wrong distances.
 */
#include "loc/Location.h"

#include <cmath>

#include "ns/Format.h"

namespace loc {

namespace {

constexpr double kRad = M_PI / 180.0;

double cosOfLatitude(double latitude) { return std::cos(latitude * kRad); }

// The latitudes' cosines come in ready; every operation is the one the plain
// formula makes, in its order, so a distance is the same to the bit either way.
double haversine(Coordinate2D a, double cosLatitudeA, Coordinate2D b, double cosLatitudeB) {
  const double lat1 = a.latitude * kRad;
  const double lat2 = b.latitude * kRad;
  const double dLat = lat2 - lat1;
  // Needs no wrapping at the 180° meridian, since the squared sine of the half angle repeats:
  // 179.9 to -179.9 gives -359.8°, whose half counts the same as 0.1°.
  const double dLon = (b.longitude - a.longitude) * kRad;
  const double s1 = std::sin(dLat * 0.5);
  const double s2 = std::sin(dLon * 0.5);
  double h = s1 * s1 + cosLatitudeA * cosLatitudeB * s2 * s2;
  // Rounding can push h a hair outside 0..1 for antipodal points.
  if (h > 1.0) h = 1.0;
  if (h < 0.0) h = 0.0;
  // At h = 1 the arcsine is π/2, giving π * kEarthRadius, half the circumference and the longest
  // possible result.
  return 2.0 * kEarthRadius * std::asin(std::sqrt(h));
}

}  // namespace

double distanceBetweenCoordinates(Coordinate2D a, Coordinate2D b) {
  return haversine(a, cosOfLatitude(a.latitude), b, cosOfLatitude(b.latitude));
}

Location::Location(Coordinate2D coordinate, double altitude, double horizontalAccuracy, double verticalAccuracy,
                   ns::Date timestamp)
    : coordinate_(coordinate),
      cosLatitude_(cosOfLatitude(coordinate.latitude)),
      altitude_(altitude),
      horizontalAccuracy_(horizontalAccuracy),
      verticalAccuracy_(verticalAccuracy),
      timestamp_(timestamp) {}

// Course comes before speed here; both are doubles, so swapped arguments still compile.
Location::Location(Coordinate2D coordinate, double altitude, double horizontalAccuracy, double verticalAccuracy,
                   double course, double speed, ns::Date timestamp)
    : coordinate_(coordinate),
      cosLatitude_(cosOfLatitude(coordinate.latitude)),
      altitude_(altitude),
      horizontalAccuracy_(horizontalAccuracy),
      verticalAccuracy_(verticalAccuracy),
      speed_(speed),
      course_(course),
      timestamp_(timestamp) {}

double Location::distanceFromLocation(const Location& other) const {
  return haversine(coordinate_, cosLatitude_, other.coordinate_, other.cosLatitude_);
}

std::string Location::description() const {
  // Eight decimals of a degree resolve about a millimetre of latitude.
  return ns::format("<%+.8f,%+.8f> +/- %.2fm (speed %.2f mps / course %.2f) @ %@", coordinate_.latitude,
                    coordinate_.longitude, horizontalAccuracy_, speed_, course_, timestamp_.description());
}

}  // namespace loc
