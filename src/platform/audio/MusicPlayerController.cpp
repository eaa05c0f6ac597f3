/*
 * Creates the one player on first use and turns each real change of its state into a notification
 * posted from the main loop.
 */
#include "audio/MusicPlayerController.h"

#include "ns/NotificationCenter.h"
#include "ns/RunLoop.h"

namespace audio {

namespace {
std::unique_ptr<MusicPlayerController>& instance() {
  static std::unique_ptr<MusicPlayerController> s;
  return s;
}
}  // namespace

MusicPlayerController& MusicPlayerController::systemMusicPlayer() {
  if (!instance()) instance().reset(new MusicPlayerController());
  return *instance();
}

void MusicPlayerController::resetForTesting() { instance().reset(); }

void MusicPlayerController::setState(MusicPlaybackState state) {
  if (state == state_) return;
  state_ = state;
  // The state is already stored, so a change made while notifications are off is kept but not
  // announced later.
  if (!notifying_) return;
  ns::RunLoop::main().post([] {
    ns::NotificationCenter::defaultCenter().post("MPMusicPlayerControllerPlaybackStateDidChangeNotification");
  });
}

}  // namespace audio
