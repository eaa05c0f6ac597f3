// The upload queue against the fake device-request server: request files, body
// files, the keyed hashes, alert modes, Keep-Upon-Failure, Restart, the retry
// timer, broken queue files, and requests rewritten while one is being sent.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TransferTestSupport.h"
#include "foundation/Identity.h"
#include "foundation/codec/Crypto.h"
#include "ns/Clock.h"
#include "ns/DiskFaults.h"
#include "ui/Device.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

using Keys = UploadFile::Keys;

class UploadFileTest : public TransferTest {
 protected:
  // A GET request written by hand, told apart by its Params.
  static void queueGet(const std::string& name, const std::string& tag) {
    ASSERT_TRUE(UploadFile::saveUploadFile_dictionary(name, {{"URL", "http://device.kelvo.invalid/stats-3/"},
                                                             {"Method", "GET"},
                                                             {"Input", "stats"},
                                                             {"Params", "tag=" + tag}}));
  }
  // The "tag" of each stats request the fake accepted, in order.
  std::vector<std::string> acceptedTags() const {
    std::vector<std::string> tags;
    for (const auto& a : fake.accepted())
      if (a.path == "/stats-3/") tags.push_back(a.fields.count("tag") ? a.fields.at("tag") : "");
    return tags;
  }
  std::vector<FakeServices::Accepted> uploads() const {
    std::vector<FakeServices::Accepted> out;
    for (const auto& a : fake.accepted())
      if (a.path == "/upload-3/") out.push_back(a);
    return out;
  }
  // The client runs on the main loop: keep it running while the server takes the request.
  bool waitStalled() {
    return ns::RunLoop::main().runUntil([&] { return fake.server().stalledCount() >= 1; }, 10);
  }
  static void send() {
    UploadFile::createPostBodyFiles();
    UploadFile::uploadFiles();
  }
};

TEST_F(UploadFileTest, StatsDatabaseLogAndDataFileReachTheServerWhole) {
  gAppInstanceID = "abcd1234efgh5678";
  // Bytes that look like the boundary and every byte value: the part must come through unchanged.
  std::string database = "SQLite format 3";
  database += std::string("\r\n--") + kUploadBoundary + "--\r\n";
  for (int i = 0; i < 256 * 1200; ++i) database += static_cast<char>(i * 7);
  write("Kelvo.db", database);
  applog("UploadFileTest", "a line of the log");

  ASSERT_EQ(UploadFile::createStatsUploadFile("launches=3&runs=1"), "1.upload2");
  ASSERT_EQ(UploadFile::createDatabaseUploadFile(false), "2.upload2");
  ASSERT_EQ(UploadFile::createApplogUploadFile_quiet(false, true), "3.upload2");
  ASSERT_EQ(UploadFile::createDataUploadFile_data("Ride.gpx", ns::Data{'<', 'g', 'p', 'x', '/', '>'}), "4.upload2");
  EXPECT_EQ(UploadFile::loadUploadFile("2.upload2"), (Keys{{"URL", "http://device.kelvo.invalid/upload-3/"},
                                                           {"Method", "POST"},
                                                           {"Quiet", "no"},
                                                           {"Keep-Upon-Failure", "no"},
                                                           {"Restart", "no"},
                                                           {"Input", "Kelvo.db"},
                                                           {"Output", "Kelvo.db"},
                                                           {"App-Instance-ID", "abcd1234efgh5678"}}));
  send();
  ASSERT_TRUE(drive());

  EXPECT_TRUE(fake.refused().empty()) << fake.refused().front();
  auto all = fake.accepted();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].path, "/stats-3/");
  EXPECT_EQ(all[0].fields.at("launches"), "3");
  EXPECT_EQ(all[0].fields.at("app-instance-id"), "abcd1234efgh5678");
  EXPECT_EQ(all[0].fields.at("device-id"), ui::Device::currentDevice().uniqueIdentifier());
  EXPECT_EQ(all[0].fields.at("product"), GetAppName());
  EXPECT_EQ(all[1].fileName, "Kelvo.db");
  EXPECT_EQ(all[1].fileBytes, database);
  EXPECT_EQ(all[2].fileName, "applog.txt");
  EXPECT_NE(all[2].fileBytes.find("UploadFileTest, a line of the log"), std::string::npos);
  EXPECT_EQ(all[3].fileName, "Ride.gpx");
  EXPECT_EQ(all[3].fileBytes, "<gpx/>");

  // The database alone is not quiet: its progress and success alerts, nothing for the others.
  EXPECT_EQ(seen, (std::vector<std::string>{"progress", "The upload succeeded."}));
  EXPECT_TRUE(queue().empty());
  EXPECT_FALSE(exists("2.upload2.postBody2"));
  EXPECT_TRUE(exists("Kelvo.db"));   // not Remove-Input
  EXPECT_FALSE(exists("Ride.gpx"));  // Remove-Input
  EXPECT_NE(
      log().find(
          "UploadFile httpAsyncConnectionDidFinish, success, http://share.kelvo.invalid/abcd/1234/efgh/5678/Ride.gpx"),
      std::string::npos);
}

TEST_F(UploadFileTest, NumericOrderAndOnlyRequestFilesAreSent) {
  queueGet("12.upload2", "twelve");
  queueGet("3.upload2", "three");
  queueGet("0.upload2", "zero");  // below 1: never sent, and it holds up nothing
  write("5.upload2.postBody2", "not a request");
  write("x.upload2.txt", "URL: http://device.kelvo.invalid/stats-3/\n");
  EXPECT_FALSE(UploadFile::isUploadFileName("5.upload2.postBody2"));
  EXPECT_FALSE(UploadFile::isUploadFileName("x.upload2.txt"));
  EXPECT_FALSE(UploadFile::isUploadFileName("7.Upload2"));
  EXPECT_EQ(UploadFile::getNewUploadFile(), "13.upload2");

  UploadFile::uploadFiles();
  ASSERT_TRUE(drive());
  EXPECT_EQ(acceptedTags(), (std::vector<std::string>{"three", "twelve"}));
  EXPECT_EQ(queue(), (std::vector<std::string>{"0.upload2"}));
  EXPECT_TRUE(exists("5.upload2.postBody2"));
  EXPECT_TRUE(exists("x.upload2.txt"));

  // An empty queue: a pass does nothing.
  std::filesystem::remove(docs("0.upload2"));
  UploadFile::uploadFiles();
  EXPECT_FALSE(UploadFile::passInProgress());
}

// The queue is listed again only when the folder's entries may have changed:
// requests added or removed behind a folder that had been quiet are still seen.
TEST_F(UploadFileTest, RequestsChangedBehindAQuietFolderAreSeen) {
  const std::filesystem::path folder = std::filesystem::path(docs("1.upload2")).parent_path();
  auto quiet = [&](int hoursAgo) {
    std::filesystem::last_write_time(folder,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
  };
  queueGet("1.upload2", "one");
  quiet(1);
  EXPECT_EQ(UploadFile::getNewUploadFile(), "2.upload2");
  EXPECT_EQ(UploadFile::getNewUploadFile(), "2.upload2");
  // Written by hand: the folder's time is now too recent to tell anything.
  write("7.upload2", "URL: http://device.kelvo.invalid/stats-3/\n");
  EXPECT_EQ(UploadFile::getNewUploadFile(), "8.upload2");
  // A quiet folder again, with a time other than the one listed.
  quiet(1);
  EXPECT_EQ(UploadFile::getNewUploadFile(), "8.upload2");
  std::filesystem::remove(docs("7.upload2"));
  quiet(2);
  EXPECT_EQ(UploadFile::getNewUploadFile(), "2.upload2");
  EXPECT_EQ(UploadFile::haveUploadFile("stats"), "1.upload2");
  // Written over in place, the folder's entries and time as they were: its new Input is the one seen.
  std::ofstream(docs("1.upload2"), std::ios::trunc) << "URL: http://device.kelvo.invalid/upload-3/\nInput: other\n";
  EXPECT_EQ(UploadFile::haveUploadFile("stats"), std::nullopt);
  EXPECT_EQ(UploadFile::haveUploadFile("other"), "1.upload2");
}

TEST_F(UploadFileTest, CreatorRewritesTheQueuedRequestButNeverTheOneBeingSent) {
  ASSERT_EQ(UploadFile::createApplogUploadFile_quiet(true, false), "1.upload2");
  ASSERT_EQ(UploadFile::createApplogUploadFile_quiet(false, true), "1.upload2");
  EXPECT_EQ(UploadFile::loadUploadFile("1.upload2").at("Quiet"), "errors-only");
  EXPECT_EQ(UploadFile::loadUploadFile("1.upload2").at("Restart"), "no");
  std::filesystem::remove(docs("1.upload2"));

  // A data upload held by the server while the same file is queued again.
  fake.server().setFault("/upload-3/", {.stall = true, .times = 1});
  ASSERT_EQ(UploadFile::createDataUploadFile_data("note.txt", ns::Data{'o', 'n', 'e'}), "1.upload2");
  send();
  ASSERT_TRUE(waitStalled());
  const std::string sentRequest = read("1.upload2"), sentBody = read("1.upload2.postBody2");
  ASSERT_EQ(UploadFile::createDataUploadFile_data("note.txt", ns::Data{'t', 'w', 'o'}), "2.upload2");
  UploadFile::createPostBodyFiles();
  EXPECT_EQ(read("1.upload2"), sentRequest);
  EXPECT_EQ(read("1.upload2.postBody2"), sentBody);
  EXPECT_EQ(read("note.txt"), "two");

  fake.server().releaseStalled();
  ASSERT_TRUE(drive());
  auto sent = uploads();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].fileBytes, "one");
  EXPECT_EQ(sent[1].fileBytes, "two");
  EXPECT_TRUE(queue().empty());
  // The first success left the Input the second still named; the second removed it.
  EXPECT_FALSE(exists("note.txt"));
  EXPECT_NE(log().find("note.txt kept, a queued request still sends it"), std::string::npos);
}

// Mails of one kind wait side by side, each in its own file, and each reaches the server under the kind's
// name, which the server knows; a mail queued by an earlier release under the kind's name itself goes too.
TEST_F(UploadFileTest, MailsOfAKindEachKeepTheirFileAndReachTheServerUnderTheKindsName) {
  ASSERT_EQ(UploadFile::createDataUploadFile_data("runDoneEmail.txt", ns::Data{'o', 'l', 'd'}), "1.upload2");
  write("runDoneEmail-1.txt", "left by an ended process, unqueued");
  std::vector<std::string> names;
  for (const char* text : {"one", "two"}) {
    names.push_back(UploadFile::newMailFileName("runDoneEmail.txt"));
    ASSERT_TRUE(
        UploadFile::createDataUploadFile_data_outputName(names.back(), ns::Data(text, text + 3), "runDoneEmail.txt"));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"runDoneEmail-2.txt", "runDoneEmail-3.txt"}));
  EXPECT_EQ(UploadFile::newMailFileName("noExtension"), "noExtension-1");
  EXPECT_EQ(queue(), (std::vector<std::string>{"1.upload2", "2.upload2", "3.upload2"}));
  send();
  ASSERT_TRUE(drive());
  std::vector<std::string> sent;
  for (const auto& upload : uploads()) {
    EXPECT_EQ(upload.fileName, "runDoneEmail.txt");
    sent.push_back(upload.fileBytes);
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"old", "one", "two"}));
  EXPECT_TRUE(queue().empty());
  for (const std::string& name : names) EXPECT_FALSE(exists(name)) << name;
}

TEST_F(UploadFileTest, RestartWaitsForTheNextLaunchWithoutABody) {
  ASSERT_EQ(UploadFile::createApplogUploadFile_quiet(true, true), "1.upload2");
  queueGet("2.upload2", "after");
  send();
  ASSERT_TRUE(drive());
  EXPECT_FALSE(exists("1.upload2.postBody2"));
  EXPECT_EQ(acceptedTags(), (std::vector<std::string>{"after"}));
  EXPECT_EQ(queue(), (std::vector<std::string>{"1.upload2"}));

  // The next launch: promoted, given a body, sent.
  UploadFile::promoteRestartUploads();
  UploadFile::createPostBodyFiles();
  EXPECT_TRUE(exists("1.upload2.postBody2"));
  UploadFile::uploadFiles();
  ASSERT_TRUE(drive());
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_TRUE(queue().empty());
}

// A disk that fills up while requests are queued: no creator leaves half a
// request or a data file nothing will send, a queued request stays whole, and
// once there is room again the queue goes out as before.
TEST_F(UploadFileTest, AFullDiskLeavesTheQueueWhole) {
  ASSERT_EQ(UploadFile::createApplogUploadFile_quiet(true, false), "1.upload2");
  const std::string queued = read("1.upload2");
  struct Case {
    const char* name;
    const char* pathPart;
    std::int64_t bytesAllowed;
    bool requestsFail;
  } cases[] = {
      {"the data file", "note.txt", 0, false},
      {"half the data file", "note.txt", 2, false},
      {"the request file", ".upload2", 0, true},
      {"any file", "", 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ns::DiskFaults::inject(ns::DiskFaults::Kind::full, c.bytesAllowed, c.pathPart);
    EXPECT_EQ(UploadFile::createDataUploadFile_data("note.txt", ns::Data{'d', 'a', 't', 'a'}), std::nullopt);
    if (c.requestsFail) {
      // Rewriting the queued request fails too, and leaves it as it was.
      EXPECT_EQ(UploadFile::createApplogUploadFile_quiet(false, true), std::nullopt);
      UploadFile::promoteRestartUploads();
    }
    ns::DiskFaults::clear();
    EXPECT_FALSE(exists("note.txt"));
    EXPECT_EQ(queue(), std::vector<std::string>{"1.upload2"});
    EXPECT_EQ(read("1.upload2"), queued);
    std::vector<std::string> left;
    for (const std::string& n :
         ns::FileManager::defaultManager().contentsOfDirectoryAtPath(ns::FileManager::documentsDirectory()))
      if (n.find(".tmp") != std::string::npos) left.push_back(n);
    EXPECT_TRUE(left.empty()) << left.front();
  }
  EXPECT_NE(log().find("cannot write note.txt"), std::string::npos);

  // Room again: the data upload is queued after the log request and both go out.
  ASSERT_EQ(UploadFile::createDataUploadFile_data("note.txt", ns::Data{'d', 'a', 't', 'a'}), "2.upload2");
  UploadFile::promoteRestartUploads();
  send();
  ASSERT_TRUE(drive());
  auto sent = uploads();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].fileBytes, "data");
  EXPECT_TRUE(queue().empty());
}

// A disk that fills up while a request's body is written, before any of it or
// part-way through the data: the request and its data stay queued as they
// were, no body or part of one is left, the log says why, and once there is
// room the same request goes out whole.
TEST_F(UploadFileTest, AFullDiskWhileABodyIsWrittenKeepsTheRequestQueued) {
  std::string data;
  for (int i = 0; i < 250000; ++i) data += static_cast<char>('a' + i % 26);  // past two copy chunks
  ASSERT_EQ(UploadFile::createDataUploadFile_data("ride.gpx", ns::Data(data.begin(), data.end())), "1.upload2");
  const std::string queued = read("1.upload2");
  for (std::int64_t allowed : {0, 120000}) {
    SCOPED_TRACE(allowed);
    ns::DiskFaults::inject(ns::DiskFaults::Kind::full, allowed, ".postBody2");
    send();
    const bool ended = drive();
    ns::DiskFaults::clear();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(uploads().empty());
    EXPECT_EQ(queue(), std::vector<std::string>{"1.upload2"});
    EXPECT_EQ(read("1.upload2"), queued);
    EXPECT_EQ(read("ride.gpx"), data);
    for (const std::string& n :
         ns::FileManager::defaultManager().contentsOfDirectoryAtPath(ns::FileManager::documentsDirectory()))
      EXPECT_EQ(n.find(".postBody2"), std::string::npos) << n;
  }
  EXPECT_NE(log().find("1.upload2: cannot write the body file: No space left on device"), std::string::npos);
  EXPECT_NE(log().find("1.upload2 has no body file, left queued"), std::string::npos);

  send();
  ASSERT_TRUE(drive());
  const auto sent = uploads();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].fileBytes, data);
  EXPECT_TRUE(queue().empty());
}

// Which alerts each Quiet value shows, on success and on failure.
TEST_F(UploadFileTest, AlertsFollowQuiet) {
  struct Case {
    const char* quiet;
    bool fail;
    std::vector<std::string> alerts;
  };
  const std::string failed = "The upload failed.\n\n500 - Internal Server Error";
  const std::vector<Case> cases = {
      {"no", false, {"progress", "The upload succeeded."}},
      {"no", true, {"progress", failed}},
      {"errors-only", false, {}},
      {"errors-only", true, {failed}},
      {"yes", true, {}},
      {nullptr, true, {}},  // absent counts as yes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.quiet ? c.quiet : "(absent)") + (c.fail ? " failing" : " succeeding"));
    write("data.bin", "payload");
    Keys keys = {{"URL", "http://device.kelvo.invalid/upload-3/"},
                 {"Method", "POST"},
                 {"Input", "data.bin"},
                 {"Output", "data.bin"}};
    if (c.quiet) keys["Quiet"] = c.quiet;
    ASSERT_TRUE(UploadFile::saveUploadFile_dictionary("1.upload2", keys));
    if (c.fail) fake.server().setFault("/upload-3/", {.status = 500, .times = 1});
    seen.clear();
    send();
    ASSERT_TRUE(drive());
    EXPECT_EQ(seen, c.alerts);
    EXPECT_TRUE(queue().empty());  // no Keep-Upon-Failure: gone either way
  }
}

TEST_F(UploadFileTest, RepliesThatAreNotPlainOKFail) {
  struct Case {
    HttpTestServer::Fault fault;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {{.contentType = "text/html"}, "The upload failed.\n\nOK"},
      {{.body = "Not OK"}, "The upload failed.\n\nNot OK"},
      {{.status = 404}, "The upload failed.\n\n404 - Not Found"},
      {{.drop = true}, ""},
      {{.shortBody = true}, ""},
  };
  for (const Case& c : cases) {
    write("data.bin", "payload");
    ASSERT_TRUE(UploadFile::saveUploadFile_dictionary("1.upload2", {{"URL", "http://device.kelvo.invalid/upload-3/"},
                                                                    {"Method", "POST"},
                                                                    {"Quiet", "errors-only"},
                                                                    {"Keep-Upon-Failure", "yes"},
                                                                    {"Input", "data.bin"},
                                                                    {"Output", "data.bin"}}));
    HttpTestServer::Fault fault = c.fault;
    fault.times = 1;
    fake.server().setFault("/upload-3/", fault);
    seen.clear();
    send();
    ASSERT_TRUE(drive());
    ASSERT_EQ(seen.size(), 1u);
    if (!c.shown.empty()) {
      EXPECT_EQ(seen[0], c.shown);
    }
    EXPECT_EQ(queue(), (std::vector<std::string>{"1.upload2"}));  // kept for the next pass
    std::filesystem::remove(docs("1.upload2"));
  }
}

// An answer is a short text: one past the cap fails as it comes and the request stays queued, even one not
// kept upon failure (whether the server took it is not known); the log keeps a bounded part of what it reads.
TEST_F(UploadFileTest, AnAnswerPastTheCapIsRefusedAndTheLogKeepsABoundedPart) {
  struct Case {
    std::string body;
    bool queued;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"OK" + std::string(2 << 20, 'x'), true, "the answer is longer than 65536 bytes, so it was not read"},
      {"Not OK " + std::string(60000, 'y'), false, "message: Not OK yyy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.size());
    queueGet("1.upload2", "big");
    fake.server().setFault("/stats-3/", {.body = c.body, .times = 1});
    send();
    ASSERT_TRUE(drive());
    EXPECT_EQ(queue(), c.queued ? std::vector<std::string>{"1.upload2"} : std::vector<std::string>{});
    const std::string text = log();
    EXPECT_NE(text.find(c.logged), std::string::npos);
    std::size_t longest = 0;
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
      end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      longest = std::max(longest, end - start);
    }
    EXPECT_LT(longest, 4096u);
    std::filesystem::remove(docs("1.upload2"));
  }
}

TEST_F(UploadFileTest, KeptFailureIsPassedOverThenRetriedByTheTimer) {
  ASSERT_TRUE(UploadFile::createDataUploadFile_data("export.csv", ns::Data{'a', ',', 'b'}));
  ASSERT_TRUE(UploadFile::createStatsUploadFile(std::string("x=1")));
  fake.server().setFault("/upload-3/", {.status = 500});
  fake.server().setFault("/stats-3/", {.status = 503, .times = 1});
  send();
  ASSERT_TRUE(drive());
  // The data upload stays (Keep-Upon-Failure), the statistics do not.
  EXPECT_EQ(queue(), (std::vector<std::string>{"1.upload2"}));
  EXPECT_EQ(fake.server().requestCount(), 2u);  // each tried once in the pass

  fake.server().clearFault("/upload-3/");
  ns::RunLoop::main().runFor(119);
  EXPECT_EQ(fake.server().requestCount(), 2u);
  ns::RunLoop::main().runFor(1.5);  // the 120 s timer starts a pass
  ASSERT_TRUE(drive());
  ASSERT_EQ(uploads().size(), 2u);  // the server took both; the first got the 500
  EXPECT_EQ(uploads()[1].fileBytes, "a,b");
  EXPECT_TRUE(queue().empty());
}

// A request that finds no way to its host (a host the network policy refuses, as no network would) is the only
// one of that host a pass tries: the others wait, whatever they ask of a failure, with nothing of theirs in the
// log, and the passes a queued request starts leave them waiting until the retry timer or a change of what may
// be reached. The other hosts' requests go on as before.
TEST_F(UploadFileTest, AHostFoundUnreachableIsTriedOnceAPassByTheTimer) {
  const auto queueFor = [](const std::string& name, const std::string& host, const std::string& tag, bool keep) {
    ASSERT_TRUE(UploadFile::saveUploadFile_dictionary(name, {{"URL", "http://" + host + "/stats-3/"},
                                                             {"Method", "GET"},
                                                             {"Keep-Upon-Failure", keep ? "yes" : "no"},
                                                             {"Input", "stats-" + tag},
                                                             {"Params", "tag=" + tag}}));
  };
  const auto count = [](const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  const std::string away = "elsewhere.kelvo.invalid";
  queueFor("1.upload2", away, "a1", true);
  queueFor("2.upload2", "device.kelvo.invalid", "d2", false);
  queueFor("3.upload2", away, "a3", false);  // would be dropped at its failure
  queueFor("4.upload2", away, "a4", true);
  UploadFile::uploadFiles();
  ASSERT_TRUE(drive());
  EXPECT_EQ(acceptedTags(), (std::vector<std::string>{"d2"}));
  EXPECT_EQ(queue(), (std::vector<std::string>{"1.upload2", "3.upload2", "4.upload2"}));
  EXPECT_EQ(count(log(), "didFailWithError"), 1u) << log();
  EXPECT_EQ(count(log(), "stats-a3"), 0u) << log();

  // Each request queued starts a pass: the reachable host's go, the unreachable host's are not tried.
  for (int i = 5; i < 25; ++i) {
    queueFor(std::to_string(i) + ".upload2", i % 2 ? away : "device.kelvo.invalid", "n" + std::to_string(i), true);
    UploadFile::uploadFiles();
    ASSERT_TRUE(drive());
  }
  EXPECT_EQ(acceptedTags().size(), 11u);
  EXPECT_EQ(queue().size(), 13u);
  EXPECT_EQ(count(log(), "didFailWithError"), 1u) << log();

  // The retry timer tries the host again, once.
  ns::RunLoop::main().runFor(120.5);
  ASSERT_TRUE(drive());
  EXPECT_EQ(count(log(), "didFailWithError"), 2u) << log();
  EXPECT_EQ(queue().size(), 13u);

  // Once the host may be reached every waiting request goes, in order, in the next pass.
  fake.route(away);
  UploadFile::uploadFiles();
  ASSERT_TRUE(drive());
  EXPECT_TRUE(queue().empty()) << queue().front();
  const std::vector<std::string> tags = acceptedTags();
  ASSERT_EQ(tags.size(), 24u);
  EXPECT_EQ(std::vector<std::string>(tags.begin() + 11, tags.begin() + 14),
            (std::vector<std::string>{"a1", "a3", "a4"}));
}

TEST_F(UploadFileTest, KeptBodyWrittenHoursAgoIsBuiltAgainBeforeItGoes) {
  // The server is down when the body is written; the request is kept and retried by the
  // timer hours later, with no launch or return to the foreground in between.
  ASSERT_TRUE(UploadFile::createDataUploadFile_data("late.csv", ns::Data{'l', 'a', 't', 'e'}));
  fake.server().setFault("/upload-3/", {.status = 503, .times = 1});
  send();
  ASSERT_TRUE(drive());
  ASSERT_EQ(queue(), (std::vector<std::string>{"1.upload2"}));
  ASSERT_TRUE(exists("1.upload2.postBody2"));

  ns::Clock::advanceBy(2 * 3600);
  UploadFile::uploadFiles();
  ASSERT_TRUE(drive());
  EXPECT_TRUE(fake.refused().empty()) << fake.refused().front();
  ASSERT_EQ(uploads().size(), 2u);  // the first got the 503
  EXPECT_EQ(uploads()[1].fileBytes, "late");
  EXPECT_TRUE(queue().empty());
}

// Writing every queued body at each launch costs what the whole queue holds: a body is written again only
// when it is not the one its request and Input would give now, and one the next launch keeps is never of
// another Input's bytes, even when the command that replaced them ended before it wrote the new body.
TEST_F(UploadFileTest, BodiesAreWrittenAgainOnlyWhenTheyAreOutOfDate) {
  // A second name for the body as it was, outside the queue's folder: its file lives on whatever is done to the
  // body's, so a body written again never gets the same file back.
  const std::string before = std::filesystem::path(docs("")).parent_path().parent_path() / "body-before";
  const auto sameFile = [&](const std::string& name) {
    std::error_code ec;
    return std::filesystem::equivalent(docs(name), before, ec);
  };
  const auto queueMail = [](const std::string& input, const std::string& bytes) {
    return UploadFile::createDataUploadFile_data_outputName(input, ns::Data(bytes.begin(), bytes.end()), "mail.txt");
  };
  const std::string body = "1.upload2.postBody2";
  struct Case {
    const char* what;
    std::function<void()> change;
    bool written;
    std::string input;  // the bytes the body must end with
  };
  const Case cases[] = {
      {"nothing changed", [] {}, false, "aaaa"},
      {"body gone", [&] { std::filesystem::remove(docs(body)); }, true, "aaaa"},
      {"body cut short", [&] { std::filesystem::resize_file(docs(body), read(body).size() - 3); }, true, "aaaa"},
      {"an hour later", [] { ns::Clock::advanceBy(3600); }, true, "aaaa"},
      {"request names another output",
       [] {
         Keys keys = UploadFile::loadUploadFile("1.upload2");
         keys["Output"] = "note.txt";
         ASSERT_TRUE(UploadFile::saveUploadFile_dictionary("1.upload2", keys));
       },
       true, "aaaa"},
      {"Input replaced by as many bytes, ended before its body",
       [&] { ASSERT_EQ(queueMail("mail-1.txt", "bbbb"), "1.upload2"); }, true, "bbbb"},
      {"Input written over in place by as many bytes, after its body",
       [&] {
         // Past the file system clock's tick.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         write("mail-1.txt", "dddd");
       },
       true, "dddd"},
      {"a gone request's body under a new one's number",
       [&] {
         const std::string left = read(body);
         UploadFile::removeAllUploads();
         write(body, left);
         ASSERT_EQ(queueMail("mail-2.txt", "cccc"), "1.upload2");
       },
       true, "cccc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UploadFile::removeAllUploads();
    ASSERT_EQ(queueMail("mail-1.txt", "aaaa"), "1.upload2");
    ASSERT_TRUE(UploadFile::createPostBodyFileForUploadFile("1.upload2"));
    std::filesystem::remove(before);
    std::filesystem::create_hard_link(docs(body), before);
    c.change();
    UploadFile::createPostBodyFiles();
    ASSERT_TRUE(exists(body));
    EXPECT_EQ(!sameFile(body), c.written);
    const std::string kept = read(body);
    ASSERT_TRUE(UploadFile::createPostBodyFileForUploadFile("1.upload2"));
    EXPECT_EQ(kept, read(body));
    EXPECT_NE(kept.find(c.input + "\r\n--"), std::string::npos);
  }
}

TEST_F(UploadFileTest, BrokenQueueFilesAreLoggedAndTheRestStillGoes) {
  write("1.upload2", std::string("\x00\xff\x13garbage\n::\n", 14));
  write("2.upload2", "Method: GET\nInput: stats\n");  // no URL line
  // An Input that is there but cannot be read (a folder): no body, the request stays.
  std::filesystem::create_directory(docs("unreadable.bin"));
  ASSERT_TRUE(UploadFile::saveUploadFile_dictionary("3.upload2", {{"URL", "http://device.kelvo.invalid/upload-3/"},
                                                                  {"Method", "POST"},
                                                                  {"Keep-Upon-Failure", "yes"},
                                                                  {"Input", "unreadable.bin"},
                                                                  {"Output", "unreadable.bin"},
                                                                  {"Remove-Input", "yes"}}));
  // A body file cut short by a crash while it was written is built again.
  ASSERT_TRUE(UploadFile::createDataUploadFile_data("whole.txt", ns::Data{'w', 'h', 'o', 'l', 'e'}));
  ASSERT_TRUE(UploadFile::createPostBodyFileForUploadFile("4.upload2"));
  std::string body = read("4.upload2.postBody2");
  write("4.upload2.postBody2", body.substr(0, body.size() - 10));
  queueGet("5.upload2", "last");
  // A hostile request must not delete the database through Remove-Input.
  write("Kelvo.db", "database");
  ASSERT_TRUE(UploadFile::saveUploadFile_dictionary(
      "6.upload2", {{"URL", "not a url"}, {"Input", "Kelvo.db"}, {"Remove-Input", "yes"}}));

  UploadFile::uploadFiles();
  ASSERT_TRUE(drive()) << log();
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(uploads()[0].fileBytes, "whole");
  EXPECT_EQ(acceptedTags(), (std::vector<std::string>{"last"}));
  // What no connection can be made of stays queued, said in the log.
  EXPECT_EQ(queue(), (std::vector<std::string>{"1.upload2", "2.upload2", "3.upload2", "6.upload2"}));
  EXPECT_TRUE(exists("unreadable.bin"));
  EXPECT_EQ(read("Kelvo.db"), "database");
  std::string text = log();
  for (const char* request : {"1.upload2", "2.upload2", "6.upload2"})
    EXPECT_NE(text.find(std::string("; ") + request + " left queued"), std::string::npos) << request;
  EXPECT_NE(text.find("UploadFile initWithUploadFile, connection creation failed, url=\"?device-id="),
            std::string::npos);
  EXPECT_NE(text.find("url=\"not a url?device-id="), std::string::npos);
  EXPECT_NE(text.find("3.upload2: reading the Input unreadable.bin failed"), std::string::npos);
  EXPECT_NE(text.find("3.upload2 has no body file, left queued"), std::string::npos);
}

TEST_F(UploadFileTest, ProgressCancelDropsTheRequest) {
  write("Kelvo.db", "db");
  ASSERT_TRUE(UploadFile::createDatabaseUploadFile(false));
  fake.server().setFault("/upload-3/", {.stall = true});
  send();
  ASSERT_TRUE(waitStalled());
  ui::AlertView* progress = topAlert();
  ASSERT_TRUE(progress && isProgress(progress));
  progress->userClickedButtonAtIndex(0);
  EXPECT_TRUE(queue().empty());
  EXPECT_EQ(topAlert(), nullptr);  // no result alert after Cancel
  fake.server().releaseStalled();
}

// A request the application cuts as it ends (the server took it and has not answered) did not fail at the
// server: it stays queued whatever it asks of a failure, body and input with it, and the next pass sends it.
TEST_F(UploadFileTest, ARequestCutByTheApplicationsEndStaysQueued) {
  struct Case {
    const char* name;
    std::function<void()> queueIt;
    const char* path;
  };
  const std::vector<Case> cases = {
      {"statistics (GET, not kept on failure)", [] { ASSERT_TRUE(UploadFile::createStatsUploadFile("x=1")); },
       "/stats-3/"},
      {"database (POST, not kept on failure)",
       [] {
         write("Kelvo.db", "db");
         ASSERT_TRUE(UploadFile::createDatabaseUploadFile(false));
       },
       "/upload-3/"},
      {"data file (kept on failure)",
       [] {
         ASSERT_TRUE(UploadFile::createDataUploadFile_data("twelve.bin", ns::Data{'1', '2'}));
       },
       "/upload-3/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.queueIt();
    const std::vector<std::string> queued = queue();
    ASSERT_EQ(queued.size(), 1u);
    fake.server().setFault(c.path, {.stall = true});
    send();
    ASSERT_TRUE(waitStalled());
    UploadFile::classRelease();
    EXPECT_EQ(queue(), queued);
    EXPECT_NE(applogText(100000).find("cut before its answer, left queued"), std::string::npos);

    fake.server().clearFault(c.path);
    fake.server().releaseStalled();
    UploadFile::classInit();
    send();
    ASSERT_TRUE(drive());
    EXPECT_TRUE(queue().empty());
  }
}

TEST_F(UploadFileTest, ReplacedUploadKeepsItsOpenAlertWorking) {
  write("Kelvo.db", "db");
  ASSERT_TRUE(UploadFile::createDatabaseUploadFile(false));
  send();
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return topAlert() && !isProgress(topAlert()); }, 10));
  ui::AlertView* success = topAlert();
  UploadFile* first = UploadFile::currentUpload();

  // A new pass replaces the finished upload while its alert is still up.
  queueGet("5.upload2", "next");
  UploadFile::uploadFiles();
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !acceptedTags().empty(); }, 10));
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return !UploadFile::passInProgress(); }, 10));
  EXPECT_NE(UploadFile::currentUpload(), first);

  ASSERT_EQ(topAlert(), success);
  success->userClickedButtonAtIndex(0);  // calls the replaced upload
  ns::RunLoop::main().runFor(1.0);
  EXPECT_EQ(topAlert(), nullptr);
  EXPECT_TRUE(queue().empty());
}

TEST_F(UploadFileTest, FormBodyAndRegistration) {
  ASSERT_TRUE(UploadFile::saveUploadFile_dictionary("1.upload2", {{"URL", "http://device.kelvo.invalid/upload-3/"},
                                                                  {"Method", "POST"},
                                                                  {"Input", "mail"},
                                                                  {"PostParams", "to=a%40b.invalid&text=hi"}}));
  ASSERT_TRUE(UploadFile::createRegisterUploadFile(std::string("email-addr=a b@c.invalid&first-name=Ann")));
  const auto rewritten = UploadFile::urlEncodeRegisterUploadFileParams();
  ASSERT_EQ(rewritten.size(), 1u);  // the other request is no registration
  EXPECT_EQ(rewritten[0].first, "2.upload2");
  write("2.upload2", rewritten[0].second);
  EXPECT_EQ(UploadFile::loadUploadFile("2.upload2").at("Params"), "email-addr=a%20b@c.invalid&first-name=Ann");
  send();
  ASSERT_TRUE(drive());
  EXPECT_TRUE(fake.refused().empty());
  auto all = fake.accepted();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].fields.at("to"), "a@b.invalid");
  EXPECT_EQ(all[1].path, "/register-2/");
  EXPECT_EQ(all[1].fields.at("email-addr"), "a b@c.invalid");
  EXPECT_NE(log().find("RegisterVC registrationSucceeded"), std::string::npos);
  EXPECT_TRUE(queue().empty());
}

TEST_F(UploadFileTest, OfflineNothingGoesAndSupportModeEmptiesTheQueue) {
  ASSERT_TRUE(UploadFile::createDataUploadFile_data("a.txt", ns::Data{'a'}));
  ASSERT_TRUE(UploadFile::createApplogUploadFile_quiet(true, false));
  EXPECT_TRUE(UploadFile::haveSupportUpload());
  gAppOffline = true;
  send();
  UploadFile::promoteRestartUploads();
  EXPECT_FALSE(UploadFile::passInProgress());
  EXPECT_EQ(UploadFile::loadUploadFile("2.upload2").at("Restart"), "yes");
  gAppOffline = false;

  UploadFile::removeAllUploads();
  EXPECT_TRUE(queue().empty());
  EXPECT_FALSE(exists("1.upload2.postBody2"));
  EXPECT_FALSE(exists("a.txt"));
  EXPECT_FALSE(UploadFile::haveSupportUpload());
  EXPECT_EQ(fake.server().requestCount(), 0u);
}

TEST_F(UploadFileTest, ServerRefusesAStaleHash) {
  // The fake checks the hour against its own clock: two hours on, the request's hash is stale.
  FakeServices::Options options;
  options.clock = [] { return ns::Clock::now().dateByAddingTimeInterval(7200); };
  FakeServices later(options);
  ASSERT_TRUE(UploadFile::createStatsUploadFile(std::nullopt));
  UploadFile::uploadFiles();
  ASSERT_TRUE(drive());
  EXPECT_TRUE(later.accepted().empty());
  EXPECT_EQ(later.refused(), (std::vector<std::string>{"hash of neither this hour nor the last"}));
  EXPECT_EQ(FakeServices::hourlyHash("id", kUploadRequestKey, ns::Clock::now()),
            Crypto::hashString_withKey("id", kUploadRequestKey));
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
