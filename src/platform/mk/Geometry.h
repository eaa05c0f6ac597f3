#pragma once
// The map's region record: a centre and the spans around it, in degrees
// (doubles, as the map stores them). Plain values.

#include "loc/Location.h"

namespace mk {

struct CoordinateSpan {
  double latitudeDelta = 0.0;
  double longitudeDelta = 0.0;
};

struct CoordinateRegion {
  loc::Coordinate2D center;
  CoordinateSpan span;
};

inline constexpr CoordinateSpan CoordinateSpanMake(double latitudeDelta, double longitudeDelta) {
  return CoordinateSpan{latitudeDelta, longitudeDelta};
}
inline constexpr CoordinateRegion CoordinateRegionMake(loc::Coordinate2D center, CoordinateSpan span) {
  return CoordinateRegion{center, span};
}

}  // namespace mk
