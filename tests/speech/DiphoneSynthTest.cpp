// The diphone synthesizer, measured on the sound it makes from the kit's diphone voice.
#include <gtest/gtest.h>

#include <cmath>

#include "DiphoneTestSupport.h"

namespace speech {
namespace {

using kit::Phoneme;
using kit::Samples;
using test::DiphoneSynth;
using test::phonemeStream;

Samples slice(const Samples& s, std::size_t from, std::size_t to) {
  to = std::min(to, s.size());
  from = std::min(from, to);
  return Samples(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(to));
}

TEST(DiphoneSynth, LengthAndPitchFollowTheStream) {
  DiphoneSynth synth(kit::kitDiphoneSpec());
  ASSERT_TRUE(synth.ok()) << MBRE_lastError(synth.o);
  const Samples out = synth.render(phonemeStream({{"_", 100, {}}, {"a", 300, {{0, 150}, {100, 150}}}, {"_", 100, {}}}));
  // Every phoneme but the last is spoken: the last one only ends the final diphone.
  EXPECT_NEAR(static_cast<double>(out.size()), 400 * 16.0, 2 * 107);
  const Samples vowel = slice(out, 1600 + 800, 1600 + 4000);
  EXPECT_NEAR(kit::estimateF0(vowel, 16000), 150, 4);
}

}  // namespace
}  // namespace speech
