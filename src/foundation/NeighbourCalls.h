#pragma once
// NeighbourCalls: while a test switches it on, the neighbours the recorder
// tells of a ride (the announcements, the message senders, the screens) note
// each call they receive ("Announcements startRun", "Twitter doneRunWithTweet
// YES"), so the order in which they are told can be checked. Off, nothing is
// kept.

#include <string>
#include <vector>

namespace kelvo {

class NeighbourCalls {
 public:
  static void setRecording(bool on) {
    state().recording = on;
    state().calls.clear();
  }
  static void note(const std::string& call) {
    if (state().recording) state().calls.push_back(call);
  }
  static const std::vector<std::string>& calls() { return state().calls; }
  static void clear() { state().calls.clear(); }

 private:
  struct State {
    bool recording = false;
    std::vector<std::string> calls;
  };
  static State& state() {
    static State s;
    return s;
  }
};

}  // namespace kelvo
