#pragma once
// The one-row tables that hold the application's state and settings (kelvo,
// settings, support), for a host that reads or sets a value outside a launch
// or where no screen of the application does it yet. The database must be open.

#include <cstdint>

namespace kelvo {

class SettingsRows {
 public:
  // The recorder's state as the kelvo row keeps it between launches.
  static std::int32_t storedRunState();
  // The rider's weight in the settings row (kilograms).
  static void setWeight(double weight);
};

}  // namespace kelvo
