#pragma once
// The one-row tables that hold the application's state and settings (kelvo,
// settings, support), for a host that reads or sets a value outside a launch
// or where no screen of the application does it yet. The database must be open.

#include <cstdint>
#include <optional>

namespace kelvo {

class SettingsRows {
 public:
  // The recorder's state as the kelvo row keeps it between launches.
  static std::int32_t storedRunState();
  // The rider's weight in the settings row (kilograms).
  static void setWeight(double weight);
  // The home's weight measure (0 pounds, 1 kilograms) as the next launch will have it, read from the database
  // file without opening it for the application (read-only: nothing is made or changed, no database needs to
  // be open); for a home without a database, the one its first launch sets. Nothing when the file cannot be
  // read so (damaged, of an earlier version, held by a writer).
  static std::optional<std::int32_t> weightMeasureWithoutLaunch();

  // The support row's time ratios are kept in single precision; a new home has these.
  static constexpr double kNewHomeDemoTimeRatio = 0.0;
  static constexpr double kNewHomeFauxLocationTimeRatio = 1.0;
  // Whether single precision holds `value` as a number: not infinity or NaN, within its range, and not too
  // small to be told from 0.
  static bool singlePrecisionHolds(double value);
  // The support row's ratio as its field can hold it. Anything else stored there (by an older release or an
  // edit: infinity, NaN, past the range, no number at all) is logged under `caller` and a new home's ratio
  // comes instead; the row keeps what it holds.
  static double demoTimeRatio(const char* caller);
  static double fauxLocationTimeRatio(const char* caller);
};

}  // namespace kelvo
