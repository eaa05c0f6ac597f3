// `kelvo uploads send` ended by Ctrl-C, TERM or a closed terminal at the start (the first request on its way),
// in the middle (two of four answered) and at the end (all answered): it says what was sent, the request still
// on its way (it stays queued), and what is left queued, then ends by the signal. What it says is what the
// queue holds after.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "E2ESupport.h"
#include "EndedKelvo.h"
#include "TestPaths.h"
#include "UploadsHome.h"
#include "support/FakeServices.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

using test::FakeServices;
using test::HttpTestServer;

constexpr int kQueued = 4;

enum class When { Start, Middle, End };

std::string signalName(int signal) {
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "?";
}

// The lines that say the request of this Input was sent ("sent: <where the server keeps it>/NOTE").
std::size_t sentLines(const std::string& said, const std::string& note) {
  std::size_t n = 0;
  for (const std::string& line : lines(said))
    n += line.rfind("sent: ", 0) == 0 && line.size() > note.size() &&
         line.compare(line.size() - note.size() - 1, std::string::npos, "/" + note) == 0;
  return n;
}

class UploadsSendSignalTest : public ::testing::TestWithParam<std::tuple<When, int>>, protected UploadsHome {
 protected:
  UploadsSendSignalTest() : UploadsHome("kelvo-uploads-signal") {}
  void SetUp() override { ASSERT_TRUE(makeUploadsHome()); }

  std::vector<std::string> args() const {
    return {"--home",  home,  "--now", "2011-05-01T08:00:00Z", "--host-override", "device-request=" + server,
            "uploads", "send"};
  }

  // Whether a queued request still names this Input.
  bool queued(const std::string& input) const {
    for (const auto& entry : std::filesystem::directory_iterator(docs)) {
      const std::string name = entry.path().filename().string();
      if (entry.path().extension() == ".upload2" && has(readAll(entry.path().string()), "Input: " + input + "\n"))
        return true;
    }
    return false;
  }

  // Waits (real time, bounded) until the text is in the file or the child ended.
  bool waitForText(pid_t pid, const std::string& path, const std::string& text, int* status) {
    for (int i = 0; i < 1200; ++i) {
      if (has(readAll(path), text)) return true;
      if (::waitpid(pid, status, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

TEST_P(UploadsSendSignalTest, ItSaysWhatWasSentAndWhatIsLeftQueued) {
  const auto [when, signal] = GetParam();
  ASSERT_EQ(runKelvo("--home " + home + " db info").status, 0);
  for (int i = 1; i <= kQueued; ++i) {
    const std::string note = "note" + std::to_string(i) + ".txt";
    std::ofstream(docs + note) << "hello " << i;
    std::ofstream(docs + std::to_string(i) + ".upload2")
        << "URL: " << server << "/upload-3/\nMethod: POST\nQuiet: yes\nKeep-Upon-Failure: no\nInput: " << note
        << "\nOutput: " << note << "\nRemove-Input: yes\n";
  }
  const std::string out = dir.path() + "/out.txt";
  int status = 0;
  int answered = 0;  // requests the server answered before the signal
  if (when == When::Start) {
    // The server holds the first request: it is on its way when the signal comes.
    fake->server().setFault("/upload-3/", {.stall = true, .times = 1});
    const pid_t pid = spawnKelvo(args(), out);
    ASSERT_GT(pid, 0);
    const bool stalled = fake->server().waitForStalled(1, 60);
    ::kill(pid, stalled ? signal : SIGKILL);
    ::waitpid(pid, &status, 0);
    fake->server().releaseStalled();
    ASSERT_TRUE(stalled) << readAll(out);
  } else {
    // Held once the N-th answer is taken; the signal comes, then the hold lets go.
    answered = when == When::Middle ? 2 : kQueued;
    const std::string point = "upload-answered:" + std::to_string(answered);
    const pid_t pid = spawnKelvo(args(), out, {"KELVO_PAUSE_AT=" + point});
    ASSERT_GT(pid, 0);
    const bool paused = waitForText(pid, out, "kelvo: paused at upload-answered", &status);
    if (paused) {
      ::kill(pid, signal);
      ::kill(pid, SIGUSR1);
    } else {
      ::kill(pid, SIGKILL);
    }
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(paused) << readAll(out);
  }
  const std::string said = readAll(out);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status << "\n" << said;
  const std::string name = signalName(signal);
  // Each request said as it is: sent, or still on its way, and the summary is the queue as it is left.
  std::size_t left = 0;
  for (int i = 1; i <= kQueued; ++i) {
    const std::string note = "note" + std::to_string(i) + ".txt";
    SCOPED_TRACE(note);
    const bool sent = !queued(note);
    EXPECT_EQ(sentLines(said, note), sent ? 1u : 0u) << "said once\n" << said;
    if (sent) {
      EXPECT_TRUE(has(said, note + " was sent")) << "said on standard error too\n" << said;
    } else {
      ++left;
      EXPECT_TRUE(has(said, ": " + note + "\n") || has(said, ": " + note + " (")) << "listed as left\n" << said;
    }
    if (i <= answered) {
      EXPECT_TRUE(sent) << said;
    }
  }
  EXPECT_TRUE(has(said, left == 0 ? "queue empty\n" : "left queued: " + std::to_string(left) + "\n")) << said;
  if (when == When::Start) {
    EXPECT_EQ(left, static_cast<std::size_t>(kQueued)) << said;
    EXPECT_TRUE(
        has(said, "not sent: note1.txt: still on its way when " + name + " ended the command; it stays queued\n"))
        << said;
    EXPECT_TRUE(has(said, "kelvo uploads: ended by " + name + " before any request was sent\n")) << said;
  } else {
    EXPECT_TRUE(has(said, "kelvo uploads: ended by " + name + " after ")) << said;
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, UploadsSendSignalTest,
                         ::testing::Combine(::testing::Values(When::Start, When::Middle, When::End),
                                            ::testing::Values(SIGINT, SIGTERM, SIGHUP)),
                         [](const ::testing::TestParamInfo<std::tuple<When, int>>& info) {
                           const When when = std::get<0>(info.param);
                           const int signal = std::get<1>(info.param);
                           return std::string(when == When::Start    ? "Start"
                                              : when == When::Middle ? "Middle"
                                                                     : "End") +
                                  (signal == SIGINT    ? "Int"
                                   : signal == SIGTERM ? "Term"
                                                       : "Hup");
                         });

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
