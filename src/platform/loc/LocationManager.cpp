/*
 * Passes fixes and errors to the delegate only while the updating flag is set. The platform's
 * manager adds itself to the shared scripted source on start and leaves it on stop or destruction.
 */
#include "loc/LocationManager.h"

#include "Environment.h"
#include "loc/ScriptedSource.h"

namespace loc {

namespace {

// The platform's manager: the process-wide scripted source feeds it.
class SourceLocationManager : public LocationManager {
 public:
  // The source holds a raw pointer, so a manager destroyed while updating must leave its list
  // first.
  ~SourceLocationManager() override { ScriptedSource::shared().detach(this); }
  void startUpdatingLocation() override {
    LocationManager::startUpdatingLocation();
    ScriptedSource::shared().attach(this);
  }
  void stopUpdatingLocation() override {
    // Detaching comes first, so the source takes no fix off its queue for a manager that would
    // drop it.
    ScriptedSource::shared().detach(this);
    LocationManager::stopUpdatingLocation();
  }
};

}  // namespace

std::shared_ptr<LocationManager> LocationManager::create() {
  if (!locationServicesEnabled()) return std::make_shared<NullLocationManager>();
  return std::make_shared<SourceLocationManager>();
}

bool LocationManager::locationServicesEnabled() { return platform::Environment::current().gpsAvailable; }

LocationManager::~LocationManager() = default;

void LocationManager::startUpdatingLocation() { updating_ = true; }

void LocationManager::stopUpdatingLocation() { updating_ = false; }

void LocationManager::deliverLocation(const Location& location) {
  if (!updating_) return;
  // Copied before the overwrite: during the callback location() already answers the new fix.
  std::optional<Location> old = location_;
  location_ = location;
  if (delegate_) delegate_->locationManager_didUpdateToLocation_fromLocation(this, location, old);
}

void LocationManager::deliverError(const ns::Error& error) {
  if (!updating_) return;
  if (delegate_) delegate_->locationManager_didFailWithError(this, &error);
}

}  // namespace loc
