#pragma once
// loc::ScriptedSource: the fixes behind the platform's location manager. Fixes
// are queued with their timestamps and handed, in timestamp order, to every
// manager that is updating, by a timer on the main run loop that fires at each
// fix's time (so the fake clock replays a ride exactly). A fix is taken off the
// queue when it is handed over: stopping and starting updates neither loses the
// fixes still queued nor hands a fix over twice. Fixes whose time passed while
// no manager was updating are handed over, in order, as soon as one starts.
//
// One timer at a time stands for the whole queue: it is set for the first
// fix's time only. A long track is queued in one call (addLocations), which
// takes the points over without copying them when nothing is queued yet.
//
// One process-wide source, main thread only. Managers attach themselves while
// they update; the source does not own them.

#include <cstddef>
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
  void addLocations(std::vector<Location>&& locations);
  // A failure, at once, to every updating manager (code kErrorDenied: access denied).
  void failWithError(const std::string& domain, int code, const std::string& description = "");
  void clear();

  std::size_t pendingCount() const { return queue_.size() - head_; }
  std::optional<ns::Date> nextFixDate() const;

  // Called by managers as they start and stop updating.
  void attach(LocationManager* manager);
  void detach(LocationManager* manager);

 private:
  ScriptedSource() = default;
  void reschedule();
  void fire();
  // Drops the fixes already handed over once they are most of the buffer.
  void compact();

  // The queue is queue_[head_ ...], in timestamp order.
  std::vector<Location> queue_;
  std::size_t head_ = 0;
  std::vector<LocationManager*> managers_;
  std::unique_ptr<ns::Timer> timer_;
};

}  // namespace loc
