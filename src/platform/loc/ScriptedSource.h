#pragma once
// loc::ScriptedSource: the fixes behind the platform's location manager. Fixes
// are queued with their timestamps and handed, in timestamp order, to every
// manager that is updating, by a timer on the main run loop that fires at each
// fix's time (so the fake clock replays a ride exactly). A fix is taken off the
// queue when it is handed over: stopping and starting updates neither loses the
// fixes still queued nor hands a fix over twice. Fixes whose time passed while
// no manager was updating are handed over, in order, as soon as one starts.
//
// One process-wide source, main thread only. Managers attach themselves while
// they update; the source does not own them.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loc/Location.h"
#include "ns/Timer.h"

namespace loc {

class LocationManager;

class ScriptedSource {
 public:
  static ScriptedSource& shared();
  // Tests: empties the queue and forgets the attached managers.
  static void resetShared();

  // Queued after the fixes of the same or an earlier time.
  void addLocation(const Location& location);
  void addLocations(const std::vector<Location>& locations);
  // A failure, at once, to every updating manager (code kErrorDenied: access denied).
  void failWithError(const std::string& domain, int code, const std::string& description = "");
  void clear();

  std::size_t pendingCount() const { return queue_.size(); }
  std::optional<ns::Date> nextFixDate() const;

  // Called by managers as they start and stop updating.
  void attach(LocationManager* manager);
  void detach(LocationManager* manager);

 private:
  ScriptedSource() = default;
  void reschedule();
  void fire();

  std::deque<Location> queue_;
  std::vector<LocationManager*> managers_;
  std::unique_ptr<ns::Timer> timer_;
};

}  // namespace loc
