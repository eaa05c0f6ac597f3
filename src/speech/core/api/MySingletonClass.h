#pragma once
// The registry of live synthesizers, so "is any synthesizer speaking" can be answered. It does not own
// them: each adds itself when made and removes itself in its destructor.

#include <mutex>
#include <vector>

namespace speech {

class ZedezovSpeech;

class MySingletonClass {
 public:
  static MySingletonClass& sharedInstance();
  void addInstance(ZedezovSpeech* synthesizer);
  void removeInstance(ZedezovSpeech* synthesizer);
  std::vector<ZedezovSpeech*> ZedezovSpeechInstances();

 private:
  MySingletonClass() = default;
  std::mutex lock_;
  std::vector<ZedezovSpeech*> instances_;
};

}  // namespace speech
