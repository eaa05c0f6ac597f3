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
// fix's time only. A long track is queued in one call (addLocations); it is
// kept as plain data, and the memory under fixes already handed over is given
// back as the replay goes.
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
  // The same, letting go of the caller's copy at once.
  void addLocations(std::vector<Location>&& locations);
  struct Fix;
  // Fixes as they are queued: a long track read straight into them is never held twice.
  void addFixes(std::vector<Fix>&& fixes);
  // A failure, at once, to every updating manager (code kErrorDenied: access denied).
  void failWithError(const std::string& domain, int code, const std::string& description = "");
  void clear();

  std::size_t pendingCount() const { return queue_.size() - head_; }
  std::optional<ns::Date> nextFixDate() const;

  // Called by managers as they start and stop updating.
  void attach(LocationManager* manager);
  void detach(LocationManager* manager);

  // A queued fix as plain data: the pages under those handed over can go back
  // to the system without a destructor ever looking at them again.
  struct Fix {
    Coordinate2D coordinate;
    double altitude, horizontalAccuracy, verticalAccuracy, course, speed;
    ns::Date timestamp;
    static Fix of(const Location& l);
    Location location() const;
  };

 private:
  ScriptedSource() = default;
  void reschedule();
  void fire();
  // Drops the fixes already handed over once they are most of the buffer.
  void compact();
  // Gives back the memory under the fixes handed over since the last call.
  void releaseDelivered();

  // The queue is queue_[head_ ...], in timestamp order.
  std::vector<Fix> queue_;
  std::size_t head_ = 0;
  // queue_[0, released_) may no longer be read: its pages went back to the system.
  std::size_t released_ = 0;
  std::vector<LocationManager*> managers_;
  std::unique_ptr<ns::Timer> timer_;
};

}  // namespace loc
