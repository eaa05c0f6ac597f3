#pragma once
// Route: the routes a run can be filed under. Only the selected route's ID is
// here so far; the records, their list and the selection logic come with the
// rest of the class.

#include <cstdint>

namespace kelvo {

class Route {
 public:
  // The stored selection (the kelvo row's selectedRouteID); 0 when there is none.
  static std::int32_t selectedRouteID();
};

}  // namespace kelvo
