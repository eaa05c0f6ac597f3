#pragma once
// GPX tracks of one path written as devices of several fix rates write them: a fix every 1/hz s stamped
// with its fraction of a second, or the same fixes stamped with their whole second only, so that several
// share each second. The path runs due north on the location services' sphere, where a step's length is
// exactly the radius times its change of latitude.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace kelvo::e2e {

struct PathLeg {
  double seconds;  // how long the leg lasts
  double speed;    // metres per second over the ground
  double climb;    // metres per second up (negative down)
};

// One fix of a track: seconds from the start, metres north of the start, height.
struct TrackFix {
  double t, north, altitude;
};

constexpr double kTrackEarthRadius = 6371000.0;

// The path's fixes `hz` times a second, from 0 to the end of its last leg.
inline std::vector<TrackFix> pathFixes(const std::vector<PathLeg>& legs, int hz, double startAltitude = 200.0) {
  std::vector<TrackFix> fixes;
  double total = 0;
  for (const PathLeg& leg : legs) total += leg.seconds;
  const long n = std::lround(total * hz);
  for (long k = 0; k <= n; ++k) {
    const double t = static_cast<double>(k) / hz;
    double north = 0, altitude = startAltitude, at = 0;
    for (const PathLeg& leg : legs) {
      const double in = std::min(std::max(t - at, 0.0), leg.seconds);
      north += leg.speed * in;
      altitude += leg.climb * in;
      at += leg.seconds;
    }
    fixes.push_back({t, north, altitude});
  }
  return fixes;
}

// "2011-05-01T08:00:00Z" plus t seconds, with milliseconds or cut to the whole second.
inline std::string trackTime(double t, bool fraction) {
  const long ms = std::lround(t * 1000.0);
  const long s = ms / 1000;
  char text[48];
  if (fraction)
    std::snprintf(text, sizeof text, "2011-05-01T%02ld:%02ld:%02ld.%03ldZ", 8 + s / 3600, s / 60 % 60, s % 60,
                  ms % 1000);
  else
    std::snprintf(text, sizeof text, "2011-05-01T%02ld:%02ld:%02ldZ", 8 + s / 3600, s / 60 % 60, s % 60);
  return text;
}

// Writes the fixes as one track of one segment per entry of `segments` (fixes by index, [from, to)); all
// of them in one segment when `segments` is empty.
inline bool writeTrack(const std::string& path, const std::vector<TrackFix>& fixes, bool fraction,
                       std::vector<std::pair<std::size_t, std::size_t>> segments = {}) {
  if (segments.empty()) segments.push_back({0, fixes.size()});
  std::ofstream out(path);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gpx version=\"1.1\" creator=\"gen\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>Rates</name>\n";
  char line[200];
  for (const auto& [from, to] : segments) {
    out << "<trkseg>\n";
    for (std::size_t i = from; i < to && i < fixes.size(); ++i) {
      const TrackFix& f = fixes[i];
      std::snprintf(line, sizeof line,
                    "<trkpt lat=\"%.9f\" lon=\"7.000000000\"><ele>%.3f</ele><time>%s</time></trkpt>\n",
                    45.0 + f.north / kTrackEarthRadius * 180.0 / M_PI, f.altitude, trackTime(f.t, fraction).c_str());
      out << line;
    }
    out << "</trkseg>\n";
  }
  out << "</trk>\n</gpx>\n";
  return static_cast<bool>(out);
}

}  // namespace kelvo::e2e
