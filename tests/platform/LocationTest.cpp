#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "loc/Location.h"

namespace KELVO_FILE_NS {

// The haversine formula written out plainly, every cosine computed on the spot.
double plainHaversine(loc::Coordinate2D a, loc::Coordinate2D b) {
  constexpr double kRad = M_PI / 180.0;
  const double lat1 = a.latitude * kRad;
  const double lat2 = b.latitude * kRad;
  const double dLat = lat2 - lat1;
  const double dLon = (b.longitude - a.longitude) * kRad;
  const double s1 = std::sin(dLat * 0.5);
  const double s2 = std::sin(dLon * 0.5);
  double h = s1 * s1 + std::cos(lat1) * std::cos(lat2) * s2 * s2;
  if (h > 1.0) h = 1.0;
  if (h < 0.0) h = 0.0;
  return 2.0 * loc::kEarthRadius * std::asin(std::sqrt(h));
}

bool sameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

loc::Location at(loc::Coordinate2D c) { return loc::Location(c, 10.0, 5.0, 5.0, 0.0, 3.0, ns::Date(0.0)); }

// Locations keep their latitude's cosine: distances between them, and between
// their copies, are the plain formula's to the bit.
TEST(LocationDistanceTest, SameToTheBitAsThePlainFormula) {
  std::vector<std::pair<loc::Coordinate2D, loc::Coordinate2D>> pairs = {
      {{0, 0}, {0, 0}},
      {{51.5, -0.12}, {51.5, -0.12}},
      {{51.5, -0.12}, {51.50001, -0.11999}},
      {{89.9999, 10}, {-89.9999, -170}},  // nearly antipodal
      {{0, 0}, {0, 180}},
      {{0, 179.9999}, {0, -179.9999}},
      {{-33.9, 151.2}, {40.7, -74.0}},
      {{90, 0}, {-90, 0}},
      {{1e-300, 5e-324}, {-1e-300, 0}},
  };
  std::mt19937_64 rng(20);
  std::uniform_real_distribution<double> latitude(-90.0, 90.0), longitude(-180.0, 180.0), step(-0.001, 0.001);
  for (int i = 0; i < 20000; ++i) {
    const loc::Coordinate2D a{latitude(rng), longitude(rng)};
    // Mostly fixes a few metres apart, as a ride's are; some anywhere.
    const loc::Coordinate2D b = i % 4 ? loc::Coordinate2D{a.latitude + step(rng), a.longitude + step(rng)}
                                      : loc::Coordinate2D{latitude(rng), longitude(rng)};
    pairs.emplace_back(a, b);
  }
  for (const auto& [a, b] : pairs) {
    const double expected = plainHaversine(a, b);
    const loc::Location la = at(a), lb = at(b);
    loc::Location copy;
    copy = lb;
    ASSERT_TRUE(sameBits(loc::distanceBetweenCoordinates(a, b), expected)) << a.latitude << "," << a.longitude;
    ASSERT_TRUE(sameBits(la.distanceFromLocation(lb), expected)) << a.latitude << "," << a.longitude;
    ASSERT_TRUE(sameBits(la.distanceFromLocation(copy), expected)) << a.latitude << "," << a.longitude;
    ASSERT_TRUE(sameBits(lb.distanceFromLocation(la), plainHaversine(b, a))) << b.latitude << "," << b.longitude;
  }
  // A default location stands at 0,0.
  EXPECT_TRUE(sameBits(loc::Location().distanceFromLocation(at({12.5, 3.25})), plainHaversine({0, 0}, {12.5, 3.25})));
  // Not-a-number coordinates give not-a-number distances, as before.
  EXPECT_TRUE(std::isnan(at({std::nan(""), 0}).distanceFromLocation(at({1, 1}))));
}

}  // namespace KELVO_FILE_NS
