#pragma once
// AudioList: a queue of recorded clips and texts to play. Only the class side
// the launch and the lifecycle use is here so far, with least behaviour:
// nothing plays yet.

#include <memory>

namespace kelvo {

class AudioList {
 public:
  static void classInit();
  static void classRelease();
  // A list holding only the silence clip (clip 8).
  static std::shared_ptr<AudioList> audioListWithKeepAliveSilence();
  // 0.0 to 1.0, for the clip player, its current player and the speech front.
  static void setVolume(float volume);
  // Whether the clip player plays.
  static bool playing();
  void play();
  void stop();
};

}  // namespace kelvo
