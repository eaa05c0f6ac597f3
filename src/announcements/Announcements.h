#pragma once
// Announcements: the spoken announcements of a ride. Only what the recorder
// calls is here so far; the scheduler and item lists come with the
// announcements.

namespace kelvo {

class Announcements {
 public:
  static void classInit();
  static void classRelease();
  // A ride starts or resumes: the 5 s announcement timer runs.
  static void startRun();
  static void stopRun();
  // The ride is over; the next start begins afresh.
  static void doneRun();
};

}  // namespace kelvo
