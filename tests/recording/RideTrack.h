#pragma once
// Synthetic 1 Hz tracks laid out on the sphere of the location services
// (haversine, radius 6,371,000 m), so each step's length is exact, and an
// independent oracle of what the recorder should make of them.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "loc/Location.h"

namespace kelvo::test {

// The point `meters` from `from` on the great circle of initial `bearing` (degrees).
inline loc::Coordinate2D Destination(loc::Coordinate2D from, double bearing, double meters) {
  const double r = M_PI / 180.0;
  const double d = meters / loc::kEarthRadius;
  const double lat1 = from.latitude * r, lon1 = from.longitude * r, b = bearing * r;
  const double lat2 = std::asin(std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(b));
  const double lon2 =
      lon1 + std::atan2(std::sin(b) * std::sin(d) * std::cos(lat1), std::cos(d) - std::sin(lat1) * std::sin(lat2));
  return {lat2 / r, lon2 / r};
}

struct TrackLeg {
  double seconds;  // duration, whole seconds
  double bearing;  // degrees; ignored when speed is 0
  double speed;    // metres per second; 0 stands (with jitter)
  double altitudeTo;
};

// One fix a second from `start` (t = 0) to the end of the last leg. Standing
// fixes are jittered by up to `jitter` metres on both axes, since stop
// detection ignores repeated identical fixes.
inline std::vector<loc::Location> MakeTrack(ns::Date t0, loc::Coordinate2D start, double startAltitude,
                                            const std::vector<TrackLeg>& legs, double jitter = 0.3, double hAcc = 5.0,
                                            double vAcc = 8.0, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> jit(-jitter, jitter);
  std::vector<loc::Location> out;
  loc::Coordinate2D at = start;
  double altitude = startAltitude;
  double t = 0;
  out.emplace_back(at, altitude, hAcc, vAcc, t0);
  for (const TrackLeg& leg : legs) {
    const double climb = (leg.altitudeTo - altitude) / leg.seconds;
    for (int i = 0; i < static_cast<int>(leg.seconds); ++i) {
      t += 1;
      altitude += climb;
      loc::Coordinate2D c;
      if (leg.speed > 0) {
        at = Destination(at, leg.bearing, leg.speed);
        c = at;
      } else if (jitter > 0) {
        c = Destination(Destination(at, 0, jit(rng)), 90, jit(rng));
      } else {
        c = at;
      }
      out.emplace_back(c, altitude, hAcc, vAcc, t0.dateByAddingTimeInterval(t));
    }
  }
  return out;
}

// The ride of the acceptance figures: 45 N 7 E; north at 6 m/s for 600 s
// climbing 200 to 290 m; 60 s standing; east at 7 m/s for 1140 s down to 230 m.
inline std::vector<loc::Location> AcceptanceTrack(ns::Date t0) {
  return MakeTrack(t0, {45.0, 7.0}, 200.0, {{600, 0, 6.0, 290}, {60, 0, 0, 290}, {1140, 90, 7.0, 230}});
}

struct TrackOracle {
  double distance = 0;  // haversine sum over moving steps
  double ascent = 0;    // with 10 m hysteresis
  double descent = 0;
  double maxSpeed = 0;
};

// Distances of standing (jittered) steps are left out: they are noise, not
// travel; a step out of a stand carries its jitter, so only a step that follows
// a moving one counts for the top speed. Climb counts between turning points
// of a 10 m hysteresis, the end of the track being the last turning point.
inline TrackOracle Oracle(const std::vector<loc::Location>& track, double standingBelow = 1.0) {
  TrackOracle o;
  if (track.empty()) return o;
  bool previousMoving = false;
  for (std::size_t i = 1; i < track.size(); ++i) {
    const double d = track[i - 1].distanceFromLocation(track[i]);
    const double dt = track[i].timestamp().timeIntervalSinceDate(track[i - 1].timestamp());
    const bool moving = d >= standingBelow;
    if (moving) o.distance += d;
    if (moving && previousMoving && dt > 0) o.maxSpeed = std::max(o.maxSpeed, d / dt);
    previousMoving = moving;
  }
  std::vector<double> turns{track.front().altitude()};
  double extreme = turns.back();
  int direction = 0;  // 1 climbing, -1 descending, 0 not yet known
  for (const loc::Location& l : track) {
    const double a = l.altitude();
    if (direction == 0) {
      if (std::fabs(a - turns.back()) >= 10) {
        direction = a > turns.back() ? 1 : -1;
        extreme = a;
      }
    } else if ((a - extreme) * direction > 0) {
      extreme = a;
    } else if ((extreme - a) * direction >= 10) {
      turns.push_back(extreme);
      direction = -direction;
      extreme = a;
    }
  }
  if (direction != 0) turns.push_back(extreme);
  turns.push_back(track.back().altitude());
  for (std::size_t i = 1; i < turns.size(); ++i) {
    const double delta = turns[i] - turns[i - 1];
    (delta > 0 ? o.ascent : o.descent) += std::fabs(delta);
  }
  return o;
}

}  // namespace kelvo::test
