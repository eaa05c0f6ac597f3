/*
 * Keeps one process-wide list of raw synthesizer pointers behind a mutex; synthesizers join and
 * leave it, and readers get a copy.
 */
#include "core/api/MySingletonClass.h"

#include <algorithm>

namespace speech {

MySingletonClass& MySingletonClass::sharedInstance() {
  static MySingletonClass* registry = new MySingletonClass();  // lives as long as the process
  return *registry;
}

void MySingletonClass::addInstance(ZedezovSpeech* synthesizer) {
  std::lock_guard<std::mutex> hold(lock_);
  instances_.push_back(synthesizer);
}

void MySingletonClass::removeInstance(ZedezovSpeech* synthesizer) {
  std::lock_guard<std::mutex> hold(lock_);
  // Every entry equal to the pointer goes; an unknown pointer changes nothing.
  instances_.erase(std::remove(instances_.begin(), instances_.end(), synthesizer), instances_.end());
}

std::vector<ZedezovSpeech*> MySingletonClass::ZedezovSpeechInstances() {
  std::lock_guard<std::mutex> hold(lock_);
  // Returned by value, so the caller walks its copy after the lock is released.
  return instances_;
}

}  // namespace speech
