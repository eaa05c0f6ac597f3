// The dispatcher over the kit voice: text in, phoneme-stream records out, as the engine core drives it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DispatchVoice.h"

using namespace speech;
using namespace speech::nlpetest;

TEST(Dispatcher, Dump) {
  DispatchVoice v;
  ASSERT_EQ(v.start("dump"), 0);
  std::string out;
  ASSERT_EQ(v.speak("Ma mama sims. Mi ma, sa 7 masi!", 4, &out), 0);
  std::printf("%s\n", out.c_str());
}
