#pragma once
// ui::Accelerometer: readings from a script, one per update interval, to the
// delegate (not owned). The default script is three upright readings
// (0, -1, 0). Readings are delivered by a run-loop timer while a delegate is
// set and the interval is positive, or one at a time by deliverNextReading.

#include <memory>
#include <vector>

namespace ns {
class Timer;
}

namespace ui {

class Accelerometer;

struct Acceleration {
  double timestamp = 0;
  double x = 0, y = 0, z = 0;
};

struct AccelerometerDelegate {
  virtual ~AccelerometerDelegate() = default;
  virtual void accelerometer_didAccelerate(Accelerometer*, const Acceleration&) {}
};

class Accelerometer {
 public:
  static Accelerometer& sharedAccelerometer();
  // Back to the default script, no delegate, no timer.
  static void resetForTesting();

  AccelerometerDelegate* delegate() const { return delegate_; }
  void setDelegate(AccelerometerDelegate* d);
  double updateInterval() const { return interval_; }
  void setUpdateInterval(double seconds);

  // Replaces the readings still to come.
  void setReadings(std::vector<Acceleration> readings);
  std::size_t pendingReadings() const { return readings_.size() - next_; }
  // Hands the next reading to the delegate; false when none is left or there is no delegate.
  bool deliverNextReading();

  Accelerometer();
  ~Accelerometer();

 private:
  void restartTimer();
  AccelerometerDelegate* delegate_ = nullptr;
  double interval_ = 0;
  std::vector<Acceleration> readings_;
  std::size_t next_ = 0;
  std::unique_ptr<ns::Timer> timer_;
};

}  // namespace ui
