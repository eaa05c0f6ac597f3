#pragma once
// loc::GpxFileSource and the shared track-file helpers: read a track (points
// with latitude, longitude, elevation and time) into a ScriptedSource, so a
// recorded ride can be replayed through the platform's location manager. This
// is a replayer of the platform layer, not the application's GPX import.
//
// With a start date given, the whole track is shifted so that its first point
// falls on that date (the intervals between points are kept). Points without a
// time, or with bad numbers, make the whole file fail: nothing is queued.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loc/Location.h"
#include "loc/ScriptedSource.h"

namespace loc {

// Accuracies given to replayed fixes: a good GPS fix.
inline constexpr double kTrackHorizontalAccuracy = 5.0;
inline constexpr double kTrackVerticalAccuracy = 8.0;

// "2011-05-01T08:00:00Z", with optional fraction and "+hh:mm" offset; nothing when malformed.
std::optional<ns::Date> dateFromISO8601(std::string_view text);

// What a track file does not say about its fixes.
struct TrackAccuracy {
  double horizontal = kTrackHorizontalAccuracy;
  double vertical = kTrackVerticalAccuracy;  // given only to points with an elevation
};

// Bounds on what a replay takes: a replay steps through every timer due across
// its span, so a decade between two fixes would hold the recorder for hours.
inline constexpr double kTrackMaxFixGap = 2 * 3600.0;         // seconds between two fixes
inline constexpr double kTrackMaxSpan = 48 * 3600.0;          // seconds from the first fix to the last
inline constexpr std::int64_t kTrackMaxFileBytes = 64 << 20;  // a track file read whole

// Whether the fixes (in time order) lie within the bounds above; false with *error when not.
bool checkTrackBounds(const std::vector<Location>& points, std::string* error);
bool checkTrackBounds(const std::vector<ScriptedSource::Fix>& fixes, std::string* error);

// Whether a track file is within kTrackMaxFileBytes (false with *error when not,
// or when it is a folder, a FIFO or a device); a file that cannot be read is left to the reader.
bool checkTrackFileSize(const std::string& path, std::string* error);
// Reads a track file whole; false with *error when it cannot be read or is
// larger than kTrackMaxFileBytes (then nothing of it is read).
bool readTrackFile(const std::string& path, std::string* text, std::string* error);

// Queues the points (shifted to start, when given) and answers how many; -1 on failure.
int queueTrack(std::vector<Location> points, ScriptedSource& source, std::optional<ns::Date> start);
int queueTrack(std::vector<ScriptedSource::Fix> fixes, ScriptedSource& source, std::optional<ns::Date> start);

class GpxFileSource {
 public:
  // The track points (trkpt, else rtept/wpt) of GPX text; nothing on malformed
  // input (bad numbers, a point without a time, times going backwards), with *error set.
  static std::optional<std::vector<Location>> parse(const std::string& text, std::string* error,
                                                    const TrackAccuracy& accuracy = {});
  // The same, read from a file as it streams (the text is never held whole);
  // nothing, with *error set, when it cannot be read or is malformed.
  static std::optional<std::vector<Location>> parseFile(const std::string& path, std::string* error,
                                                        const TrackAccuracy& accuracy = {});
  // The same as the fixes a source queues: a long track is held once, in its smallest form.
  static std::optional<std::vector<ScriptedSource::Fix>> parseFixes(const std::string& text, std::string* error,
                                                                    const TrackAccuracy& accuracy = {});
  static std::optional<std::vector<ScriptedSource::Fix>> parseFileFixes(const std::string& path, std::string* error,
                                                                        const TrackAccuracy& accuracy = {});
  // Reads the file, checks its bounds and queues its points; -1 on failure (with *error set).
  static int loadFile(const std::string& path, ScriptedSource& source, std::optional<ns::Date> start,
                      std::string* error, const TrackAccuracy& accuracy = {});
};

}  // namespace loc
