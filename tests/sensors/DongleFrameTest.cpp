// The dongle frame cutter on byte tables, the frames the host sends, and the
// small data queue.
#include <gtest/gtest.h>

#include <vector>

#include "dongle/SLDataQueue.h"
#include "dongle/SLDongleFrame.h"

namespace KELVO_FILE_NS {

using sl::SLDongleHandler;

// One input buffer with what the cutter should make of it: the frames in order, and how many bytes
// the caller may drop from the front.
struct CutCase {
  const char* name;
  ns::Data bytes;
  // Includes junk and discarded frames, so it can exceed the frames' own size: in the first case 1
  // junk byte + 8 frame bytes = 9. Bytes of an unfinished frame are not counted, as they are
  // needed again.
  std::size_t used;
  std::vector<std::pair<SLDongleHandler, ns::Data>> frames;
};

TEST(DongleFrameTest, CutsFramesFromByteTables) {
  // After 0xEE and one more byte comes a length that counts the rest, command included, so a frame
  // takes length + 3 bytes: 5 + 3 = 8 in the first case. Bursts, marked by 0xAB, have no length
  // and take 11 bytes. An over-long length costs only its 3 header bytes, so a good frame right
  // behind it is still found.
  const std::vector<CutCase> cases = {
      {"leading junk dropped, ANT message after 0x11",
       {0x00, 0xEE, 0x01, 0x05, 0x11, 0x02, 0x4D, 0x00, 0x51},
       9,
       {{SLDongleHandler::DevAntTransfer, {0xEE, 0x01, 0x05, 0x11, 0x02, 0x4D, 0x00, 0x51}}}},
      {"burst rebuilt as 09 50 + 9 bytes",
       {0xEE, 0xAB, 0x21, 1, 2, 3, 4, 5, 6, 7, 8},
       11,
       {{SLDongleHandler::BurstPacket, {0x09, 0x50, 0x21, 1, 2, 3, 4, 5, 6, 7, 8}}}},
      {"short firmware frame gets revision 255",
       {0xEE, 0x00, 0x03, 0x00, 0x04, 0x05},
       6,
       {{SLDongleHandler::FirmwareVersion, {0xEE, 0x00, 0x03, 0x00, 0x04, 0x05, 0xFF}}}},
      {"full firmware frame kept",
       {0xEE, 0x00, 0x04, 0x00, 1, 2, 3},
       7,
       {{SLDongleHandler::FirmwareVersion, {0xEE, 0x00, 0x04, 0x00, 1, 2, 3}}}},
      {"firmware frame with major only",
       {0xEE, 0x00, 0x02, 0x00, 0x07},
       5,
       {{SLDongleHandler::FirmwareVersion, {0xEE, 0x00, 0x02, 0x00, 0x07, 0x00, 0xFF}}}},
      {"unknown command dropped, next frame kept",
       {0xEE, 0x00, 0x02, 0x77, 0x01, 0xEE, 0x00, 0x03, 0x03, 0xE2, 0x00},
       11,
       {{SLDongleHandler::Ack, {0xEE, 0x00, 0x03, 0x03, 0xE2, 0x00}}}},
      {"over-long header dropped, scanning goes on",
       {0xEE, 0x00, 0xF0, 0xEE, 0x00, 0x05, 0x05, 1, 2, 3, 4},
       11,
       {{SLDongleHandler::SerialNumber, {0xEE, 0x00, 0x05, 0x05, 1, 2, 3, 4}}}},
      {"length 125 is the longest that fits", {0xEE, 0x00, 126}, 3, {}},
      {"frame without a command byte dropped", {0xEE, 0x00, 0x00, 0x55}, 4, {}},
      {"no sync byte at all", {0x01, 0x02, 0x03}, 3, {}},
      {"incomplete frame waits", {0x12, 0xEE, 0x00, 0x05, 0x11, 0x03}, 1, {}},
      {"incomplete header waits", {0xEE, 0x00}, 0, {}},
      {"incomplete burst waits", {0xEE, 0xAB, 1, 2, 3}, 0, {}},
      {"device info",
       {0xEE, 0x00, 0x09, 0xE1, 1, 0, 2, 0, 3, 4, 5, 0},
       12,
       {{SLDongleHandler::DeviceInfo, {0xEE, 0x00, 0x09, 0xE1, 1, 0, 2, 0, 3, 4, 5, 0}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<sl::SLDongleFrame> frames;
    EXPECT_EQ(sl::SLCutDongleFrames(c.bytes.data(), c.bytes.size(), frames), c.used);
    // Has to be ASSERT: the loop below uses one index for both lists.
    ASSERT_EQ(frames.size(), c.frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].handler, c.frames[i].first);
      EXPECT_EQ(frames[i].bytes, c.frames[i].second);
    }
  }
}

TEST(DongleFrameTest, AFrameArrivingInPiecesIsCutOnceWhole) {
  // Junk stands before the first frame (0x55) and between the two (0x00), and the bytes make 1 + 8
  // + 1 + 11 = 21. The split falls at every possible place, inside headers too.
  const ns::Data stream = {0x55, 0xEE, 0x01, 0x05, 0x11, 0x03, 0x40, 0x00, 0x42, 0x00, 0xEE,
                           0xAB, 0,    1,    2,    3,    4,    5,    6,    7,    8};
  // Byte by byte, keeping what was not used, as the receive thread does.
  ns::Data pending;
  // Kept outside the loop because the cutter adds to the list and does not clear it.
  std::vector<sl::SLDongleFrame> frames;
  for (std::uint8_t b : stream) {
    pending.push_back(b);
    const std::size_t used = sl::SLCutDongleFrames(pending.data(), pending.size(), frames);
    // Without this step a finished frame would stay at the front and be cut again with every
    // further byte.
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
  }
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].handler, SLDongleHandler::DevAntTransfer);
  EXPECT_EQ(frames[1].handler, SLDongleHandler::BurstPacket);
  // Nothing may linger: junk is used up along with the frames.
  EXPECT_TRUE(pending.empty());
}

TEST(DongleFrameTest, DataQueueHolds255) {
  sl::SLDataQueue queue;
  EXPECT_FALSE(queue.hasData());
  // Each entry holds its own number, so the loop below checks the order as well as the count.
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(queue.enqueue(std::make_shared<ns::Data>(1, static_cast<std::uint8_t>(i))));
  // The 256th entry is refused and nothing is overwritten: the first one out is still number 0.
  EXPECT_FALSE(queue.enqueue(std::make_shared<ns::Data>()));
  for (int i = 0; i < 255; ++i) {
    ASSERT_TRUE(queue.hasData());
    EXPECT_EQ((*queue.dequeue())[0], static_cast<std::uint8_t>(i));
  }
  EXPECT_FALSE(queue.hasData());
  // Both indexes wrap: the ring keeps working past 256 operations.
  EXPECT_TRUE(queue.enqueue(std::make_shared<ns::Data>(1, 7)));
  EXPECT_EQ((*queue.dequeue())[0], 7);
}

}  // namespace KELVO_FILE_NS
