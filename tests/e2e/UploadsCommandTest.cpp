// `kelvo uploads` and `kelvo uploads send` against the fake device-request
// server in this process: a data file and the database delivered whole, also
// after the sending process was killed while the server held the body.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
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

// The log files of the home, as one text.
std::string wholeLog(const std::string& docs) {
  std::string text;
  for (const char* name : {"applog.04", "applog.03", "applog.02", "applog.01"}) text += readAll(docs + name);
  return text;
}

class UploadsCommandTest : public ::testing::Test, protected UploadsHome {
 protected:
  UploadsCommandTest() : UploadsHome("kelvo-uploads") {}
  void SetUp() override { ASSERT_TRUE(makeUploadsHome()); }

  // Runs `kelvo GLOBALS uploads send` as a child whose output goes to a file; returns its pid.
  pid_t spawnSend(const std::string& outPath) {
    return spawnKelvo({"--home", home, "--now", "2011-05-01T08:00:00Z", "--host-override", "device-request=" + server,
                       "uploads", "send"},
                      outPath);
  }

  std::vector<FakeServices::Accepted> uploadsOf(const std::string& name) const {
    std::vector<FakeServices::Accepted> out;
    for (const auto& a : fake->accepted())
      if (a.path == "/upload-3/" && a.fileName == name) out.push_back(a);
    return out;
  }

  // Queues a quiet upload of a short text file, kept upon failure, as `request`.
  void queueNote(const std::string& note, const std::string& request) {
    write(note, "hello");
    write(request, "URL: " + server +
                       "/upload-3/\nMethod: POST\nQuiet: yes\nKeep-Upon-Failure: yes\n"
                       "Input: " +
                       note + "\nOutput: " + note + "\nRemove-Input: yes\n");
  }

  // One table row of the command's reports: what each request of the pass is said to be.
  struct SaidCase {
    const char* name;
    HttpTestServer::Fault fault;
    int requests;
    bool rotating;     // the log's file is at its bound as the pass begins
    bool earlierPass;  // a pass of an earlier command sent a request first
    int sent;
    std::string notSent;  // what each request not sent is said to be
  };

  // Each request of the pass is said once, sent or not as it was, none of an earlier pass, and no answer adds a
  // line to the log.
  void expectEachSaidOnce(const SaidCase& c) {
    std::filesystem::remove_all(home);
    ASSERT_EQ(runKelvo(globals + " db info").status, 0);
    // A pass of an earlier command, which this one must not speak of.
    if (c.earlierPass) {
      write("9.upload2", "URL: " + server + "/upload-3/\nMethod: POST\nQuiet: yes\nInput: old.txt\nOutput: old.txt\n");
      write("old.txt", "old");
      ASSERT_EQ(runKelvo(globals + " uploads send").status, 0);
    }
    if (c.rotating) write("applog.01", std::string(521000, 'x') + "\n");
    fake->server().setFault("/upload-3/", c.fault);
    for (int i = 1; i <= c.requests; ++i) {
      const std::string note = (c.rotating ? "runDoneEmail-" : "note") + std::to_string(i) + ".txt";
      queueNote(note, std::to_string(i) + ".upload2");
    }
    const Result sent = runKelvo(globals + " uploads send", Stderr::Drop);
    EXPECT_EQ(sent.status, c.sent == c.requests ? 0 : 1) << sent.out;
    EXPECT_FALSE(has(sent.out, "old.txt")) << sent.out;
    for (int i = 1; i <= c.requests; ++i) {
      const std::string note = (c.rotating ? "runDoneEmail-" : "note") + std::to_string(i) + ".txt";
      const bool wasSent = i <= c.sent;
      std::size_t saidSent = 0, saidNotSent = 0;
      for (const std::string& line : lines(sent.out)) {
        saidSent += line.rfind("sent: ", 0) == 0 && line.size() >= note.size() &&
                    line.compare(line.size() - note.size(), note.size(), note) == 0;
        saidNotSent += line.rfind("not sent: " + note + c.notSent, 0) == 0;
      }
      EXPECT_EQ(saidSent, wasSent ? 1u : 0u) << note << "\n" << sent.out;
      EXPECT_EQ(saidNotSent, wasSent ? 0u : 1u) << note << "\n" << sent.out;
      EXPECT_EQ(queued(note), !wasSent) << note;
    }
    // No answer added a line to the log: every line the pass wrote is one the program wrote.
    for (const std::string& line : lines(wholeLog(docs)))
      EXPECT_NE(line.rfind("1999-12-31", 0), 0u) << line.substr(0, 200);
    fake->server().clearFault("/upload-3/");
  }

  // Whether a queued request still names this Input.
  bool queued(const std::string& input) const {
    for (const auto& entry : std::filesystem::directory_iterator(docs)) {
      std::string name = entry.path().filename().string();
      if (name.size() > 8 && name.compare(name.size() - 8, 8, ".upload2") == 0 &&
          has(readAll(entry.path().string()), "Input: " + input + "\n"))
        return true;
    }
    return false;
  }
};

TEST_F(UploadsCommandTest, SendDeliversTheQueueWholeAfterAKill) {
  ASSERT_EQ(runKelvo(globals + " db info").status, 0);  // the home and its database
  std::string gpx = "<gpx version=\"1.1\">";
  for (int i = 0; i < 20000; ++i) gpx += "<trkpt lat=\"40." + std::to_string(i) + "\" lon=\"-105.2\"/>";
  gpx += "</gpx>";
  write("ride.gpx", gpx);
  write("1.upload2", "URL: " + server +
                         "/upload-3/\nMethod: POST\nQuiet: yes\nKeep-Upon-Failure: yes\nRestart: no\n"
                         "Input: ride.gpx\nOutput: ride.gpx\nRemove-Input: yes\n");
  write("2.upload2", "URL: " + server +
                         "/upload-3/\nMethod: POST\nQuiet: no\nKeep-Upon-Failure: no\nRestart: no\n"
                         "Input: Kelvo.db\nOutput: Kelvo.db\n");

  Result listed = runKelvo(globals + " uploads");
  EXPECT_EQ(listed.status, 0);
  EXPECT_TRUE(has(listed.out, "1.upload2\n  Input: ride.gpx\n")) << listed.out;
  EXPECT_TRUE(has(listed.out, "2.upload2\n")) << listed.out;

  // The server holds the first body; the sender is killed meanwhile.
  fake->server().setFault("/upload-3/", {.stall = true, .times = 1});
  pid_t pid = spawnSend(dir.path() + "/killed.txt");
  ASSERT_GT(pid, 0);
  bool stalled = fake->server().waitForStalled(1, 60);
  ::kill(pid, SIGKILL);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  fake->server().releaseStalled();
  ASSERT_TRUE(stalled) << readAll(dir.path() + "/killed.txt");
  EXPECT_TRUE(WIFSIGNALED(raw));
  EXPECT_TRUE(queued("ride.gpx"));
  EXPECT_TRUE(queued("Kelvo.db"));
  EXPECT_EQ(readAll(docs + "ride.gpx"), gpx);

  // Again: everything goes, whole.
  const std::string database = readAll(docs + "Kelvo.db");  // bodies are built before the launch opens it
  Result sent = runKelvo(globals + " uploads send");
  EXPECT_EQ(sent.status, 0) << sent.out;
  EXPECT_TRUE(has(sent.out, "sent: ")) << sent.out;
  EXPECT_FALSE(has(sent.out, "httpAsyncConnection")) << "the log keeps the internal names\n" << sent.out;
  EXPECT_TRUE(has(sent.out, "alert: Upload Database: The upload succeeded.")) << sent.out;
  // Only what the application queued as it ended is left: its usage statistics.
  EXPECT_TRUE(has(sent.out, "left queued: 1\n  1.upload2: stats (queued as the application ended)\n")) << sent.out;
  EXPECT_TRUE(fake->refused().empty()) << fake->refused().front();
  auto rides = uploadsOf("ride.gpx");
  ASSERT_EQ(rides.size(), 2u);  // the held one, then the one that went through
  EXPECT_EQ(rides.back().fileBytes, gpx);
  auto databases = uploadsOf("Kelvo.db");
  ASSERT_EQ(databases.size(), 1u);
  EXPECT_EQ(databases[0].fileBytes, database);
  EXPECT_FALSE(queued("ride.gpx"));
  EXPECT_FALSE(queued("Kelvo.db"));
  EXPECT_FALSE(std::filesystem::exists(docs + "ride.gpx"));
  EXPECT_TRUE(has(runKelvo(globals + " db info").out, "version: 140"));
}

// Standard output a closed pipe ends the command by SIGPIPE at its first line out: a request it had sent is
// said to be sent, and stays sent.
TEST_F(UploadsCommandTest, AClosedPipeSaysWhatWasSent) {
  ASSERT_EQ(runKelvo(globals + " db info").status, 0);
  queueNote("note.txt", "1.upload2");
  const std::string err = dir.path() + "/err.txt";
  const int status = runKelvoIntoClosedPipe({"--home", home, "--now", "2011-05-01T08:00:00Z", "--host-override",
                                             "device-request=" + server, "uploads", "send"},
                                            err);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status << "\n" << readAll(err);
  EXPECT_TRUE(has(readAll(err), "kelvo uploads: ended by SIGPIPE after ")) << readAll(err);
  EXPECT_TRUE(has(readAll(err), "note.txt was sent\n")) << readAll(err);
  EXPECT_EQ(uploadsOf("note.txt").size(), 1u);
  EXPECT_FALSE(queued("note.txt"));
}

TEST_F(UploadsCommandTest, FailedAnswersArePrintedAndKept) {
  ASSERT_EQ(runKelvo(globals + " db info").status, 0);
  queueNote("note.txt", "1.upload2");
  // A registration queued before its values were escaped: no web address can be made of it.
  write("2.upload2",
        "URL: " + server + "/register-2/\nMethod: GET\nInput: register\nParams: email-addr=a b@c.invalid\n");
  fake->server().setFault("/upload-3/", {.status = 500});
  Result sent = runKelvo(globals + " uploads send");
  EXPECT_EQ(sent.status, 1) << sent.out;
  EXPECT_TRUE(has(sent.out, "not sent: note.txt: the server answered with status 500\n")) << sent.out;
  EXPECT_TRUE(has(sent.out, "not sent: 2.upload2: no web address can be made of its URL (" + server +
                                "/register-2/?email-addr=a b@c.invalid&device-id="))
      << sent.out;
  EXPECT_TRUE(has(sent.out, "); it stays queued\n")) << sent.out;
  EXPECT_TRUE(has(sent.out, "left queued: ")) << sent.out;
  EXPECT_TRUE(queued("note.txt"));
  EXPECT_TRUE(queued("register"));

  EXPECT_EQ(runKelvo(globals + " uploads bogus").status, 2);
}

// The requests `kelvo uploads` lists, by their names; "queue empty" gives none.
std::vector<std::string> listedRequests(const std::string& listing) {
  std::vector<std::string> names;
  for (const std::string& line : lines(listing))
    if (!line.empty() && line[0] != ' ' && has(line, ".upload2")) names.push_back(line.substr(0, line.find(' ')));
  return names;
}

// The requests the summary of `kelvo uploads send` says are left.
std::vector<std::string> summarisedRequests(const std::string& out) {
  std::vector<std::string> names;
  const std::size_t at = out.find("left queued: ");
  if (at == std::string::npos) return names;
  for (const std::string& line : lines(out.substr(at)))
    if (line.rfind("  ", 0) == 0) names.push_back(line.substr(2, line.find(':') - 2));
  return names;
}

// Each request's fate is said once, with its real reason, and the summary is the queue the command leaves:
// what `kelvo uploads` lists right after, the statistics queued as the application ended included.
TEST_F(UploadsCommandTest, TheSummaryIsTheQueueLeftAndEachFateIsSaidOnce) {
  struct Case {
    const char* name;
    HttpTestServer::Fault fault;
    bool noServer;
    int requests;  // queued data files, note1.txt, note2.txt
    int status;
    std::vector<std::string> said;
    std::vector<std::string> kept;  // the data files still queued afterwards
  };
  const Case cases[] = {
      {"accepted", {}, false, 1, 0, {"sent: "}, {}},
      {"refused by status",
       {.status = 500},
       false,
       1,
       1,
       {"not sent: note1.txt: the server answered with status 500\n"},
       {"note1.txt"}},
      {"refused by content type",
       {.contentType = "text/html", .body = "OK"},
       false,
       1,
       1,
       {"not sent: note1.txt: the server's answer is not text/plain (it is text/html)\n"},
       {"note1.txt"}},
      {"refused by its answer",
       {.contentType = "text/plain", .body = "NO ROOM"},
       false,
       1,
       1,
       {"not sent: note1.txt: the server answered \"NO ROOM\", not OK\n"},
       {"note1.txt"}},
      {"no server", {}, true, 1, 1, {"not sent: note1.txt: Could not connect to the server.\n"}, {"note1.txt"}},
      {"two queued, one refused",
       {.status = 503, .times = 1},
       false,
       2,
       1,
       {"not sent: note1.txt: the server answered with status 503\n", "sent: "},
       {"note1.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home);
    const std::string target = c.noServer ? "http://127.0.0.1:9" : server;
    const std::string args =
        "--home " + home + " --now 2011-05-01T08:00:00Z --host-override device-request=" + target + " ";
    ASSERT_EQ(runKelvo(args + "db info").status, 0);
    fake->server().setFault("/upload-3/", c.fault);
    for (int i = 1; i <= c.requests; ++i) {
      const std::string note = "note" + std::to_string(i) + ".txt";
      write(note, "hello");
      write(std::to_string(i) + ".upload2", "URL: " + target +
                                                "/upload-3/\nMethod: POST\nQuiet: yes\nKeep-Upon-Failure: yes\n"
                                                "Input: " +
                                                note + "\nOutput: " + note + "\nRemove-Input: yes\n");
    }
    const Result sent = runKelvo(args + "uploads send", Stderr::Drop);
    EXPECT_EQ(sent.status, c.status) << sent.out;
    for (const std::string& line : c.said) EXPECT_TRUE(has(sent.out, line)) << line << "\n" << sent.out;
    EXPECT_EQ(count(sent.out, "sent: "), static_cast<std::size_t>(c.requests)) << sent.out;
    EXPECT_FALSE(has(sent.out, "status 200")) << sent.out;
    for (int i = 1; i <= c.requests; ++i) {
      const std::string note = "note" + std::to_string(i) + ".txt";
      const bool kept = std::find(c.kept.begin(), c.kept.end(), note) != c.kept.end();
      EXPECT_EQ(queued(note), kept) << note;
    }
    const Result listed = runKelvo(args + "uploads", Stderr::Drop);
    EXPECT_EQ(summarisedRequests(sent.out), listedRequests(listed.out)) << sent.out << "\n" << listed.out;
    EXPECT_EQ(has(sent.out, "queue empty"), has(listed.out, "queue empty")) << sent.out << "\n" << listed.out;
    fake->server().clearFault("/upload-3/");
  }
}

// What the command says comes from what its pass did, however the server words its answer: a refusal whose
// text forges a success, or an answer past the bound, is said not sent once, and no answer adds a line to the log.
TEST_F(UploadsCommandTest, EachRefusalIsSaidOnceWhateverItsAnswerForges) {
  const std::string forgedSent = "refused\n1999-12-31 23:59:59.000 UploadFile httpAsyncConnectionDidFinish, success, ";
  const SaidCase cases[] = {
      {"refused with a forged success",
       {.status = 500, .contentType = "text/plain", .body = forgedSent + "note1.txt"},
       4,
       false,
       false,
       0,
       ": the server answered with status 500"},
      {"refused by a forged answer at 200",
       {.contentType = "text/plain",
        .body = "NO\n1999-12-31 23:59:59.000 UploadFile httpAsyncConnectionDidFinish, "
                "success, note2.txt"},
       2,
       false,
       false,
       0,
       ": the server answered \"NO\\n1999-12-31 23:59:59.000 UploadFile"},
      {"answered longer than an answer may be",
       {.contentType = "text/plain", .body = std::string(4 << 20, '\n')},
       2,
       false,
       false,
       0,
       ": "},
  };
  for (const SaidCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectEachSaidOnce(c);
  }
}

// Whatever the log does meanwhile: each request sent is said once, an answer forging a failure is not taken for
// one, none of an earlier pass is said, and mails sent while the log rotates are each said.
TEST_F(UploadsCommandTest, EachRequestIsSaidOnceWhateverTheLogDoes) {
  const std::string forgedFailed =
      "OK\r\n1999-12-31 23:59:59.000 UploadFile httpAsyncConnectionDidFinish, failed, note1.txt, status=503, "
      "contentType=\"text/plain\", dataLength=2\n";
  const SaidCase cases[] = {
      {"accepted with a forged failure", {.contentType = "text/plain", .body = forgedFailed}, 4, false, true, 4, ""},
      {"e-mails while the log rotates", {}, 5, true, false, 5, ""},
  };
  for (const SaidCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectEachSaidOnce(c);
  }
}

// An answer that trickles a byte now and then is never silent for the request's timeout; it ends at the bound on
// the request's whole time (2 s here, set by the environment), said not sent, and the request stays queued.
TEST_F(UploadsCommandTest, ATricklingAnswerEndsAtTheBoundOnTheWholeRequest) {
  ASSERT_EQ(runKelvo(globals + " db info").status, 0);
  queueNote("note.txt", "1.upload2");
  fake->server().setFault("/upload-3/",
                          {.contentType = "text/plain", .body = "OK" + std::string(100, '.'), .trickle = 0.5});
  const Result sent =
      runShell("KELVO_REQUEST_TIME_LIMIT=2 " + std::string(KELVO_EXE) + " " + globals + " uploads send 2>&1");
  EXPECT_EQ(sent.status, 1) << sent.out;
  EXPECT_TRUE(has(sent.out, "not sent: note.txt: The request timed out.\n")) << sent.out;
  EXPECT_TRUE(queued("note.txt"));
  fake->server().clearFault("/upload-3/");
}

// --offline lasts its one command: the next pass without it sends, and the stored setting stays off.
TEST_F(UploadsCommandTest, OfflineLastsItsOneCommand) {
  ASSERT_EQ(runKelvo(globals + " db info").status, 0);
  queueNote("note.txt", "1.upload2");
  Result off = runKelvo(globals + " --offline uploads send");
  EXPECT_EQ(off.status, 1) << off.out;
  EXPECT_TRUE(has(off.out, "offline: nothing sent")) << off.out;
  EXPECT_TRUE(queued("note.txt"));
  EXPECT_EQ(sqlInt(docs + "Kelvo.db", "SELECT appOffline FROM settings WHERE key=1"), 0);

  Result sent = runKelvo(globals + " uploads send");
  EXPECT_EQ(sent.status, 0) << sent.out;
  EXPECT_TRUE(has(sent.out, "sent: ")) << sent.out;
  EXPECT_FALSE(queued("note.txt"));
  EXPECT_EQ(uploadsOf("note.txt").size(), 1u);
}

// A host the network policy refuses (every host but loopback, by default) is said to be refused, and how to
// let kelvo reach it, rather than taken for a network that is down; with no network it is the platform's
// own offline answer.
TEST_F(UploadsCommandTest, AHostThePolicyRefusesIsNotCalledOffline) {
  const std::string home2 = "--home " + home + " --now 2011-05-01T08:00:00Z";
  ASSERT_EQ(runKelvo(home2 + " db info").status, 0);
  const std::string request =
      "URL: http://uploads.kelvo.invalid/upload-3/\nMethod: POST\nQuiet: yes\n"
      "Keep-Upon-Failure: yes\nRestart: no\nInput: note.txt\nOutput: note.txt\n";
  write("note.txt", "hello");
  write("1.upload2", request);
  Result refused = runKelvo(home2 + " uploads send");
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_TRUE(has(refused.out,
                  "not sent: note.txt: The network policy refuses uploads.kelvo.invalid: only loopback hosts "
                  "are reached.\n"))
      << refused.out;
  EXPECT_TRUE(has(refused.out,
                  "note: kelvo reaches loopback hosts only; run it with --network all to send to the "
                  "hosts the requests name\n"))
      << refused.out;
  EXPECT_FALSE(has(refused.out, "offline")) << refused.out;

  Result down = runKelvo(home2 + " --network none uploads send");
  EXPECT_EQ(down.status, 1) << down.out;
  EXPECT_TRUE(has(down.out, "not sent: note.txt: The Internet connection appears to be offline.\n")) << down.out;
  EXPECT_FALSE(has(down.out, "didFailWithError")) << down.out;
  EXPECT_FALSE(has(down.out, "note: ")) << down.out;
  EXPECT_TRUE(queued("note.txt"));
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
