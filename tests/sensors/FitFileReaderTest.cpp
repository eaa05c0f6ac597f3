// FIT files chained one after another, read through the one loop that `kelvo fit`
// and the ANT-FS reader share: what is read, and what ends the reading in words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit/Fit.h"
#include "fit/FitFileReader.h"
#include "support/FitWriter.h"

namespace KELVO_FILE_NS {

using kelvo::test::FitWriter;
using kelvo::test::kFitRideStart;
using Bytes = std::vector<std::uint8_t>;

Bytes join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A file of `records` heart-rate records starting at `rate`.
Bytes rideFile(int records, int rate) {
  FitWriter w;
  w.define(0, 20, {{253, 4, sl::FIT_BASE_TYPE_UINT32}, {3, 1, sl::FIT_BASE_TYPE_UINT8}});
  for (int i = 0; i < records; ++i) w.data(0, {kFitRideStart + static_cast<unsigned>(i), rate + i});
  return w.finish();
}

struct Read {
  std::vector<int> rates;  // heart rates of the records, in order
  std::vector<int> files;  // messages of each file read whole
  sl::FitChainedRead result;
};

Read readAll(const Bytes& bytes) {
  Read r;
  r.result = sl::Fit_ReadChainedFiles(
      bytes.data(), bytes.size(),
      [&](std::uint16_t number, const std::uint8_t* m) {
        if (number == sl::FIT_MESG_NUM_RECORD) r.rates.push_back(m[19]);
      },
      [&](int messages) { r.files.push_back(messages); });
  return r;
}

TEST(FitFileReaderTest, EveryChainedFileIsReadAndDamageIsNamed) {
  const Bytes first = rideFile(2, 100);
  const Bytes second = rideFile(3, 140);
  const std::string at = std::to_string(first.size());
  Bytes damaged = second;
  damaged.back() ^= 0x01;
  const Bytes both = join(first, second);
  Bytes cutInData = both;
  cutInData.resize(both.size() - 4);

  // A definition with the developer-data bit (0x60), one developer field after its one field, then its record.
  FitWriter developer;
  developer.define(0, 20, {{3, 1, sl::FIT_BASE_TYPE_UINT8}});
  developer.data(0, {120});
  const std::size_t developerAt = 14 + developer.dataBytes().size();
  developer.raw({0x60, 0, 0, 20, 0, 1, 3, 1, sl::FIT_BASE_TYPE_UINT8, 1, 0, 1, 0});
  developer.raw({0x00, 121, 7});

  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<int> rates;
    std::vector<int> files;
    std::string problem;  // "" when whole
  };
  const Case cases[] = {
      {"two chained files", both, {100, 101, 140, 141, 142}, {2, 3}, ""},
      {"a damaged second file",
       join(first, damaged),
       {100, 101, 140, 141, 142},
       {2},
       "in the FIT file chained at byte offset " + at +
           ": wrong CRC, or the data ended inside a record (after 3 messages)"},
      {"8 bytes that are no FIT file after it",
       join(first, Bytes(8, 0)),
       {100, 101},
       {2},
       "the 8 bytes from byte offset " + at + ", after the end of the FIT file, are not a FIT file"},
      {"text after it",
       join(first, Bytes{'t', 'r', 'a', 'i', 'l', 'i', 'n', 'g', ' ', 't', 'e', 'x', 't'}),
       {100, 101},
       {2},
       "the 13 bytes from byte offset " + at + ", after the end of the FIT file, are not a FIT file"},
      {"cut inside the second file's data",
       cutInData,
       {100, 101, 140, 141},
       {2},
       "in the FIT file chained at byte offset " + at +
           ": the file is cut before the end of its data and CRC (after 2 messages)"},
      {"an empty file", {}, {}, {}, "the file is empty"},
      // Read as a header, the text's second byte would be a protocol version too new.
      {"a GPX file",
       Bytes{'<', '?', 'x', 'm', 'l', ' ', 'v', 'e', 'r', 's', 'i', 'o', 'n', '=', '"', '1', '.', '0', '"', '?', '>'},
       {},
       {},
       "the file is not a FIT file: it does not begin with a FIT file header"},
      {"a header without its signature",
       Bytes{12, 0x10, 0, 0, 0, 0, 0, 0, 'F', 'I', 'T', '.', 0, 0},
       {},
       {},
       "the file is not a FIT file: it does not begin with a FIT file header"},
      {"a definition with developer data",
       developer.finish(),
       {120},
       {},
       "the definition at byte offset " + std::to_string(developerAt) +
           " declares developer data, which files of protocol version 1.0 cannot hold (after 1 message)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = readAll(c.bytes);
    EXPECT_EQ(r.rates, c.rates);
    EXPECT_EQ(r.files, c.files);
    EXPECT_EQ(r.result.whole, c.problem.empty());
    EXPECT_EQ(r.result.problem, c.problem);
  }
}

// Wherever the second file is cut, even inside its header, the file is said to be cut.
TEST(FitFileReaderTest, ACutAnywhereInAChainedFileIsACut) {
  const Bytes first = rideFile(1, 100);
  const Bytes both = join(first, rideFile(1, 140));
  for (std::size_t end = first.size() + 1; end < both.size(); ++end) {
    SCOPED_TRACE(end);
    const Read r = readAll(Bytes(both.begin(), both.begin() + static_cast<std::ptrdiff_t>(end)));
    EXPECT_FALSE(r.result.whole);
    EXPECT_NE(r.result.problem.find("in the FIT file chained at byte offset " + std::to_string(first.size()) +
                                    ": the file is cut"),
              std::string::npos)
        << r.result.problem;
  }
}

}  // namespace KELVO_FILE_NS
