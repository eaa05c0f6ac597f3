#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Applog.h"
#include "foundation/ApplogConsole.h"
#include "foundation/Globals.h"
#include "ns/Clock.h"
#include "ns/DiskFaults.h"
#include "ns/FileManager.h"
#include "ns/Log.h"
#include "support/TestHost.h"
#include "ui/AlertView.h"
#include "ui/Application.h"

namespace kelvo {
namespace KELVO_FILE_NS {

// Every line begins with a 23-character time stamp and a blank.
constexpr std::size_t kStampAndBlank = 24;

std::string lineOfLength(std::size_t total, const char* tag) {
  // "<stamp> <tag>, <message>\n"
  std::size_t fixed = kStampAndBlank + std::string(tag).size() + 2 + 1;
  return std::string(total - fixed, 'x');
}

std::int64_t sizeOf(int n) { return ns::FileManager::defaultManager().fileSizeAtPath(applogPathname(n)).value_or(-1); }

void writeFile(int n, const std::string& text) {
  std::ofstream out(applogPathname(n), std::ios::binary);
  out << text;
}

class ApplogTest : public ::testing::Test {
 protected:
  test::TestHost host_;
  void TearDown() override {
    ns::setLogSink(nullptr);
    applogRelease();
    ui::Application::resetForTesting();  // the failure alerts shown
  }
};

TEST_F(ApplogTest, RotatesOnlyWhenALineWouldPassTheLimit) {
  writeFile(1, std::string(524200, 'a'));
  applogInit();
  applog("T", "%@", lineOfLength(88, "T"));
  EXPECT_EQ(sizeOf(1), 524288);
  EXPECT_EQ(sizeOf(2), -1);

  applog("T", "%@", lineOfLength(89, "T"));
  EXPECT_EQ(sizeOf(2), 524288);
  EXPECT_EQ(sizeOf(1), 89);
}

// A message longer than a line may be, or one that would break its line, is kept as its excerpt: the log keeps
// its size, and no text passed on, however it was made, adds a line of its own.
TEST_F(ApplogTest, AMessageStaysOneLineOfBoundedSize) {
  applogInit();
  applog("first", nullptr);
  applog("T", "%@", std::string(600000, 'y'));
  applog("Forged", "%@", std::string("answer\n2011-05-01 08:00:00.000 UploadFile success, a.txt\r\n"));
  applog("Trailing", "done\n");
  applog("after", nullptr);
  EXPECT_EQ(sizeOf(2), -1);
  const std::string text = *ns::stringWithContentsOfFile(applogPathname(1));
  const std::vector<std::string> expected = {
      "2011-05-01 08:00:00.000 first",
      "2011-05-01 08:00:00.000 T, " + std::string(kApplogMaxMessageBytes, 'y') + "... (600000 bytes in all)",
      "2011-05-01 08:00:00.000 Forged, answer\\n2011-05-01 08:00:00.000 UploadFile success, a.txt\\r",
      "2011-05-01 08:00:00.000 Trailing, done",
      "2011-05-01 08:00:00.000 after",
  };
  std::string joined;
  for (const std::string& line : expected) joined += line + "\n";
  EXPECT_EQ(text, joined);
}

// What a text from outside becomes in the log: escaped so it reads back as what came, on one line, and cut where
// a character begins, saying how much there was.
TEST(ApplogExcerpt, EscapesWhatCouldBreakOrSteerALineAndCutsWithItsSize) {
  struct Case {
    std::string text;
    std::size_t maxBytes;
    std::string logged;
  };
  const Case cases[] = {
      {"OK", 1024, "OK"},
      {"", 1024, ""},
      {"a\nb\rc\td", 1024, "a\\nb\\rc\\td"},
      {"back\\slash \\n", 1024, "back\\\\slash \\\\n"},
      {std::string("nul\0esc\x1b[31mdel\x7f", 16), 1024, "nul\\x00esc\\x1b[31mdel\\x7f"},
      {"c1\xc2\x85 ls\xe2\x80\xa8 ps\xe2\x80\xa9 \xc3\xa9t\xc3\xa9", 1024,
       "c1\\u0085 ls\\u2028 ps\\u2029 \xc3\xa9t\xc3\xa9"},
      {"abcdef", 3, "abc... (6 bytes in all)"},
      // A cut inside a character keeps the whole characters before it.
      {"\xc3\xa9\xc3\xa9", 3, "\xc3\xa9... (4 bytes in all)"},
      {"\n\n\n\n", 2, "\\n\\n... (4 bytes in all)"},
  };
  for (const Case& c : cases) EXPECT_EQ(applogExcerpt(c.text, c.maxBytes), c.logged) << c.text;
  // A 16 MB answer costs its excerpt.
  const std::string big(16 * 1024 * 1024, '\n');
  const std::string logged = applogExcerpt(big);
  EXPECT_EQ(logged, [] {
    std::string s;
    for (std::size_t i = 0; i < kApplogExcerptBytes; ++i) s += "\\n";
    return s + "... (16777216 bytes in all)";
  }());
}

TEST_F(ApplogTest, RotationDropsTheOldestFile) {
  writeFile(4, "oldest\n");
  writeFile(3, "three\n");
  writeFile(2, "two\n");
  writeFile(1, std::string(524288, 'z'));
  applogInit();
  applog("new", nullptr);
  EXPECT_EQ(*ns::stringWithContentsOfFile(applogPathname(4)), "three\n");
  EXPECT_EQ(*ns::stringWithContentsOfFile(applogPathname(3)), "two\n");
  EXPECT_EQ(sizeOf(2), 524288);
}

TEST_F(ApplogTest, LineFormats) {
  applogInit();
  applog("Stack Trace", nullptr);
  applog("Model start", "run %d", 7);
  applog("Empty", "%@", std::string());
  std::string text = *ns::stringWithContentsOfFile(applogPathname(1));
  // 2011-05-01 08:00:00.000 under the test host's fake clock and UTC.
  EXPECT_EQ(text,
            "2011-05-01 08:00:00.000 Stack Trace\n"
            "2011-05-01 08:00:00.000 Model start, run 7\n"
            "2011-05-01 08:00:00.000 Empty\n");
}

TEST_F(ApplogTest, CredentialsNeverReachTheFilesTheEchoOrTheText) {
  // A line an older release wrote with the token in it.
  writeFile(1, "2011-05-01 07:00:00.000 HTTPAsyncConnection initWithURLString, http://h/me.json?oauth_token=old-1\n");
  applogInit();
  testing::internal::CaptureStderr();
  applogSetEchoToStderr(true);
  applog("Dailymile httpAsyncConnectionDidFinish", "failed, status=%d, url=%@, contentType=\"%@\", dataLength=%d", 401,
         std::string("http://h/entries.json?oauth_token=dm-1"), std::string("text/plain"), 12);
  applog("KelvoAppDelegate applicationHandleOpenURL", "url=%@",
         std::string("kelvo://oauth/twitter?oauth_token=rt-1&oauth_verifier=vf-1"));
  applogSetEchoToStderr(false);
  const std::string echoed = testing::internal::GetCapturedStderr();
  const std::string written = *ns::stringWithContentsOfFile(applogPathname(1));
  EXPECT_EQ(written.substr(written.find('\n') + 1),
            "2011-05-01 08:00:00.000 Dailymile httpAsyncConnectionDidFinish, failed, status=401, "
            "url=http://h/entries.json?oauth_token=[REDACTED], contentType=\"text/plain\", dataLength=12\n"
            "2011-05-01 08:00:00.000 KelvoAppDelegate applicationHandleOpenURL, "
            "url=kelvo://oauth/twitter?oauth_token=[REDACTED]&oauth_verifier=[REDACTED]\n");
  EXPECT_EQ(echoed, written.substr(written.find('\n') + 1));
  const std::string text = applogText(10);
  for (const char* secret : {"old-1", "dm-1", "rt-1", "vf-1"}) EXPECT_EQ(text.find(secret), std::string::npos) << text;
  EXPECT_NE(text.find("me.json?oauth_token=[REDACTED]\n"), std::string::npos) << text;
}

TEST_F(ApplogTest, TextReadsNewestFilesFirstAndReturnsOldestLineFirst) {
  writeFile(2, "b1\nb2\nb3\nb4\nb5\n");
  writeFile(1, "a1\na2\na3\n");
  applogInit();
  EXPECT_EQ(applogText(0), "");
  EXPECT_EQ(applogText(4), "b5\na1\na2\na3\n");
  EXPECT_EQ(applogText(2147483647u), "b1\nb2\nb3\nb4\nb5\na1\na2\na3\n");
}

TEST_F(ApplogTest, TextSkipsFilesThatAreNotUtf8) {
  writeFile(2, "\xff\xfe broken\n");
  writeFile(3, "old\n");
  writeFile(1, "new\n");
  applogInit();
  EXPECT_EQ(applogText(10), "old\nnew\n");
}

TEST_F(ApplogTest, FailureRouteLogsRecordsAndThrows) {
  applogInit();
  try {
    applogWithException("Crypto aes128crypt", "wrong size key %d", 5);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.name(), "Crypto aes128crypt");
    EXPECT_EQ(e.reason(), "wrong size key 5");
  }
  std::string text = applogText(10);
  EXPECT_NE(text.find("Crypto aes128crypt Exception, wrong size key 5\n"), std::string::npos);
  EXPECT_NE(text.find("Analytics logError, Crypto aes128crypt, wrong size key 5\n"), std::string::npos);
}

TEST_F(ApplogTest, InDebugModeTheFailureIsShownWhileTheRaisingThreadWaitsTenSeconds) {
  applogInit();
  ui::Application& app = ui::Application::sharedApplication();
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "debug mode" : "normal");
    gDebugMode = debug;
    const ns::Date before = ns::Clock::now();
    EXPECT_THROW(applogWithException("Crypto aes128crypt", "wrong size key"), Exception);
    gDebugMode = false;
    EXPECT_DOUBLE_EQ(ns::Clock::now().timeIntervalSinceDate(before), debug ? 10.0 : 0.0);
    ASSERT_EQ(app.visibleAlerts().size(), debug ? 1u : 0u);
  }
  auto* alert = dynamic_cast<ui::AlertView*>(app.topAlert());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Crypto aes128crypt Exception");
  EXPECT_EQ(alert->message(), "See console and applog files.");
  EXPECT_EQ(alert->numberOfButtons(), 0);
  EXPECT_TRUE(alert->isVisible());
  // The alert object is gone once the wait is over; the alert stays up without it.
  EXPECT_EQ(alert->delegate(), nullptr);
}

TEST_F(ApplogTest, StackTraceWritesOneLinePerFrame) {
  applogInit();
  applogStackTrace();
  std::string text = applogText(1000);
  ASSERT_NE(text.find(" Stack Trace"), std::string::npos);
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_GT(lines, 2u);
}

TEST_F(ApplogTest, WritingWithoutInitIsANoOp) {
  applog("nobody", "listens");
  EXPECT_EQ(sizeOf(1), -1);
}

// A disk that fills or fails under the log: no line is half-written, the
// lines before stay, the failure is said once on stderr (the log cannot say
// it), and logging goes on once the disk is back.
TEST_F(ApplogTest, AFailingDiskKeepsTheLinesBeforeAndSaysSoOnce) {
  std::vector<std::string> stderrLines;
  ns::setLogSink([&](const std::string& l) { stderrLines.push_back(l); });
  applogInit();
  applog("before", "kept");
  for (auto kind : {ns::DiskFaults::Kind::full, ns::DiskFaults::Kind::ioError}) {
    const std::string kept = applogText(100);
    ns::DiskFaults::inject(kind, 10, "applog.01");
    EXPECT_NO_THROW(applog("during", "lost"));
    EXPECT_NO_THROW(applog("during", "lost too"));
    EXPECT_EQ(applogText(100), kept);
    ns::DiskFaults::clear();
    applog("after", "written");
    EXPECT_TRUE(applogText(1).find("after, written") != std::string::npos) << applogText(1);
  }
  ns::setLogSink(nullptr);
  ASSERT_EQ(stderrLines.size(), 2u);
  EXPECT_NE(stderrLines[0].find("No space left on device"), std::string::npos) << stderrLines[0];
  EXPECT_NE(stderrLines[1].find("Input/output error"), std::string::npos) << stderrLines[1];
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The console log taken into the application log: its lines, from any thread, are logged with the tag
// "Console"; the log's own failure still reaches stderr, once, without coming back into the log; once
// the log is closed the lines go to stderr again.
TEST_F(ApplogTest, TheConsoleLogGoesIntoTheLogAndTheLogsFailureToStderr) {
  applogInit();
  applogTakeConsoleLog();
  ::testing::internal::CaptureStderr();
  ns::Log("URLConnection: %@ refused (%@)", "device.kelvo.invalid", "not a loopback host");
  std::thread([] { ns::Log("from %@", "a worker"); }).join();
  const std::string text = applogText(2);
  EXPECT_NE(text.find(" Console, URLConnection: device.kelvo.invalid refused (not a loopback host)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" Console, from a worker\n"), std::string::npos) << text;

  ns::DiskFaults::inject(ns::DiskFaults::Kind::full, 0, "applog.01");
  applog("during", "lost");
  ns::Log("lost %@", "too");
  ns::DiskFaults::clear();
  applog("after", "written");
  EXPECT_NE(applogText(1).find("after, written"), std::string::npos);
  applogRelease();
  ns::Log("the log is closed");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(occurrences(err, "applog: cannot write "), 1u) << err;
  EXPECT_EQ(occurrences(err, "No space left on device"), 1u) << err;
  EXPECT_EQ(occurrences(err, "refused"), 0u) << err;
  EXPECT_EQ(occurrences(err, "kelvo: the log is closed\n"), 1u) << err;
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
