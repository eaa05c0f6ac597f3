// `kelvo uploads send` against a device-request server that moves its upload path on its own host: the
// ride's queued mails and its map file follow each redirect that keeps the request (307, 308; another path,
// a relative one, the scheme in capitals, a chain of five), and reach the server whole, each once.

#include <filesystem>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "UploadsHome.h"
#include "support/FakeServices.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

using test::FakeServices;
using test::HttpTestServer;

struct Redirect {
  const char* name;
  int status;
  // Where /upload-3/ sends the request, given the server's "http://127.0.0.1:PORT".
  std::string (*location)(const std::string& server);
};

const Redirect kRedirects[] = {
    {"TemporaryToAnotherPath", 307, [](const std::string& s) { return s + "/moved/upload-3/"; }},
    {"PermanentToAnotherPath", 308, [](const std::string& s) { return s + "/moved/upload-3/"; }},
    {"Relative", 307, [](const std::string&) { return std::string("moved/upload-3/"); }},
    {"UpperCaseScheme", 308, [](const std::string& s) { return "HTTP" + s.substr(4) + "/moved/upload-3/"; }},
    {"AChainOfFive", 307, [](const std::string&) { return std::string("/hop/2"); }},
};

class UploadsSendRedirectTest : public ::testing::TestWithParam<Redirect>, protected UploadsHome {
 protected:
  UploadsSendRedirectTest() : UploadsHome("kelvo-uploads-redirect") {}
  void SetUp() override { ASSERT_TRUE(makeUploadsHome()); }
};

TEST_P(UploadsSendRedirectTest, TheMailsAndTheMapFileFollowARedirectToTheirOwnHost) {
  const Redirect& r = GetParam();
  ASSERT_EQ(runKelvo(globals + " db info").status, 0);
  // The upload path moved: the fake's own route answers under the new one.
  HttpTestServer& http = fake->server();
  http.on("/upload-3/moved/upload-3/", http.handlerFor("/upload-3/"));  // "moved/upload-3/" from "/upload-3/"
  http.on("/moved/upload-3/", http.handlerFor("/upload-3/"));
  for (int hop = 2; hop <= 4; ++hop)
    http.on("/hop/" + std::to_string(hop),
            HttpTestServer::redirect(hop % 2 ? 307 : 308, "/hop/" + std::to_string(hop + 1)));
  http.on("/hop/5", HttpTestServer::redirect(308, "/moved/upload-3/"));
  http.on("/upload-3/", HttpTestServer::redirect(r.status, r.location(server)));

  const std::string map(300000, 'k');
  const struct {
    const char* input;
    const char* output;
    std::string bytes;
  } files[] = {{"emailUpdatesOnStartEmail-1.txt", "emailUpdatesOnStartEmail.txt", "To: friend@example.test\n"},
               {"emailUpdatesOnDoneEmail-1.txt", "emailUpdatesOnDoneEmail.txt", "To: friend@example.test\nDone\n"},
               {"ride-1.kml", "ride-1.kml", map}};
  int n = 0;
  for (const auto& f : files) {
    write(f.input, f.bytes);
    write(std::to_string(++n) + ".upload2", "URL: " + server +
                                                "/upload-3/\nMethod: POST\nQuiet: yes\nKeep-Upon-Failure: yes\n"
                                                "Restart: no\nInput: " +
                                                f.input + "\nOutput: " + f.output + "\nRemove-Input: yes\n");
  }
  const Result sent = runKelvo(globals + " uploads send");
  EXPECT_EQ(sent.status, 0) << sent.out;
  EXPECT_FALSE(has(sent.out, "not sent")) << sent.out;
  EXPECT_TRUE(fake->refused().empty()) << fake->refused().front();
  for (const auto& f : files) {
    SCOPED_TRACE(f.input);
    EXPECT_EQ(count(sent.out, std::string("sent: ")), 3u) << sent.out;
    std::vector<std::string> got;
    for (const FakeServices::Accepted& a : fake->accepted())
      if (a.fileName == f.output) got.push_back(a.fileBytes);
    ASSERT_EQ(got.size(), 1u) << "sent once";
    EXPECT_EQ(got[0], f.bytes);
    EXPECT_FALSE(std::filesystem::exists(docs + f.input)) << "its file goes with the request";
  }
  // Only what the application queued as it ended is left.
  EXPECT_TRUE(has(sent.out, "left queued: 1\n  1.upload2: stats (queued as the application ended)\n")) << sent.out;
  for (const HttpTestServer::Request& q : http.requests())
    if (q.method == "POST") {
      EXPECT_EQ(q.body.size(), std::stoul(q.header("Content-Length"))) << q.target;
    }
}

INSTANTIATE_TEST_SUITE_P(Redirects, UploadsSendRedirectTest, ::testing::ValuesIn(kRedirects),
                         [](const ::testing::TestParamInfo<Redirect>& info) { return std::string(info.param.name); });

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
