#pragma once
// Appirater: the rate-this-app prompt. Only the launch's notice is here so far;
// it counts nothing and never prompts yet.

namespace kelvo {

class Appirater {
 public:
  // One check per launch.
  static void appLaunched();
};

}  // namespace kelvo
