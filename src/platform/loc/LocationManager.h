#pragma once
// loc::LocationManager: the location services as the recorder sees them. A
// manager delivers fixes and failures to its delegate (a raw pointer, not
// retained; the delegate clears it before it goes away) on the main run loop,
// only between startUpdatingLocation and stopUpdatingLocation.
//
// LocationManager::create() makes the platform's manager: it reads the
// process-wide ScriptedSource (tests and `kelvo ride` queue fixes there), or,
// on a device without GPS, a NullLocationManager, which is always creatable and
// never delivers anything. Subclasses (the recorder's simulated manager) feed
// their own fixes through deliverLocation / deliverError.

#include <memory>
#include <optional>

#include "loc/Location.h"
#include "ns/Error.h"

namespace loc {

class LocationManager;

inline constexpr double kDistanceFilterNone = -1.0;
inline constexpr double kLocationAccuracyBest = -1.0;

struct LocationManagerDelegate {
  virtual ~LocationManagerDelegate() = default;
  // The new fix and the one delivered before it (none for the first).
  virtual void locationManager_didUpdateToLocation_fromLocation(LocationManager*, const Location& newLocation,
                                                                const std::optional<Location>& oldLocation) = 0;
  virtual void locationManager_didFailWithError(LocationManager*, const ns::Error* error) = 0;
};

class LocationManager {
 public:
  // The platform's manager; never null.
  static std::shared_ptr<LocationManager> create();
  static bool locationServicesEnabled();

  LocationManager() = default;
  virtual ~LocationManager();
  LocationManager(const LocationManager&) = delete;
  LocationManager& operator=(const LocationManager&) = delete;

  LocationManagerDelegate* delegate() const { return delegate_; }
  void setDelegate(LocationManagerDelegate* d) { delegate_ = d; }
  double distanceFilter() const { return distanceFilter_; }
  void setDistanceFilter(double d) { distanceFilter_ = d; }
  double desiredAccuracy() const { return desiredAccuracy_; }
  void setDesiredAccuracy(double a) { desiredAccuracy_ = a; }

  virtual void startUpdatingLocation();
  virtual void stopUpdatingLocation();
  bool updating() const { return updating_; }
  // The last fix delivered, none before the first. A manager that makes its own
  // fixes (the recorder's simulated one) answers its own.
  virtual const std::optional<Location>& location() const { return location_; }

  // Hands a fix (or a failure) to the delegate while updating; otherwise it is
  // dropped. The fix becomes location().
  void deliverLocation(const Location& location);
  void deliverError(const ns::Error& error);

 private:
  LocationManagerDelegate* delegate_ = nullptr;
  double distanceFilter_ = kDistanceFilterNone;
  double desiredAccuracy_ = kLocationAccuracyBest;
  bool updating_ = false;
  std::optional<Location> location_;
};

// A manager that never delivers a fix or an error.
class NullLocationManager : public LocationManager {};

}  // namespace loc
