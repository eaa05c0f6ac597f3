// The import download against the fake web server: the reply's status, type
// and length, the progress, Cancel and a second download replacing the first,
// its bounds (time, size, decoded size, a lying length) and a full disk; the
// temporary file never survives a failure.

#include <zlib.h>

#include <filesystem>

#include "TransferTestSupport.h"
#include "net/NetworkConditions.h"
#include "ns/DiskFaults.h"
#include "transfer/Import.h"
#include "transfer/ImportDownload.h"
#include "transfer/ImportTabVC.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

struct Recorder : ImportDownloadDelegate {
  std::vector<std::string> told;
  void importDownloadSucceeded(ImportDownload*) override { told.push_back("succeeded"); }
  void importDownloadFailed(ImportDownload*) override { told.push_back("failed"); }
};

class ImportDownloadTest : public TransferTest {
 protected:
  std::shared_ptr<ImportDownload> start(const std::string& path) {
    auto url = ns::URL::URLWithString(fake.server().url(path));
    EXPECT_TRUE(url);
    return ImportDownload::initWithURL_delegate(*url, &recorder);
  }
  static bool ends(ImportDownload& d) {
    return ns::RunLoop::main().runUntil([&] { return d.finished(); }, 10);
  }
  static std::string fileText(const std::string& path) {
    auto data = ns::FileManager::defaultManager().contentsAtPath(path);
    return data ? std::string(data->begin(), data->end()) : "<missing>";
  }
  static std::string alertMessage() {
    ui::AlertView* a = topAlert();
    return a && !isProgress(a) ? a->message() : "";
  }
  Recorder recorder;
};

TEST_F(ImportDownloadTest, RepliesTable) {
  const std::string body(5000, 'x');
  using L = FakeServices::FileLength;
  struct Case {
    const char* name;
    FakeServices::ServedFile file;
    const char* told;
    std::optional<std::string> mimeType;
    std::uint32_t contentLength;
    float progress;
  } cases[] = {
      {"typed, exact length", {body, "application/gpx+xml", L::kExact}, "succeeded", "application/gpx+xml", 5000, 1.0f},
      {"no Content-Length", {body, "text/xml", L::kNone}, "succeeded", "text/xml", 0, 0.0f},
      {"more bytes than announced", {body, "text/xml", L::kShort, 1000}, "succeeded", "text/xml", 1000, 1.0f},
      {"no Content-Type", {body, std::nullopt, L::kExact}, "succeeded", std::nullopt, 5000, 1.0f},
      {"404", {"gone", "text/plain", L::kExact, 0, 404}, "failed", "text/plain", 4, 1.0f},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/files/" + std::to_string(n++) + ".gpx";
    fake.serveFile(path, c.file);
    recorder.told.clear();
    auto download = start(path);
    ASSERT_TRUE(isProgress(topAlert()));
    ASSERT_TRUE(ends(*download));
    ASSERT_EQ(recorder.told, std::vector<std::string>{c.told});
    EXPECT_EQ(download->mimeType(), c.mimeType);
    EXPECT_EQ(download->contentLength(), c.contentLength);
    EXPECT_FLOAT_EQ(download->progress(), c.progress);
    const std::string file = download->filePathStr();
    if (std::string(c.told) == "succeeded") {
      EXPECT_EQ(fileText(file), body);  // all of it, whatever was announced
      EXPECT_EQ(topAlert(), nullptr);
    } else {
      EXPECT_FALSE(std::filesystem::exists(file));
      EXPECT_NE(alertMessage().find("404"), std::string::npos) << alertMessage();
      topAlert()->userClickedButtonAtIndex(0);
    }
    download.reset();  // the file goes with the download
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

// `bytes` zero bytes, gzip-compressed.
std::string gzipZeros(std::size_t bytes) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string in(1 << 20, '\0'), out, buffer(1 << 16, '\0');
  for (std::size_t left = bytes;;) {
    const std::size_t n = std::min(left, in.size());
    left -= n;
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(n);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int result;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer.data());
      z.avail_out = static_cast<uInt>(buffer.size());
      result = deflate(&z, flush);
      out.append(buffer.data(), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (result == Z_STREAM_END) break;
  }
  deflateEnd(&z);
  return out;
}

// Replies that never end, end short, are too large or inflate past the bound,
// and a disk that fills up: each fails, and no file is left.
TEST_F(ImportDownloadTest, BoundsAndAFullDiskFailTheDownload) {
  auto raw = [](const std::string& text) {
    HttpTestServer::Response r;
    r.useRaw = true;
    r.raw = text;
    return r;
  };
  HttpTestServer::Response trickle = HttpTestServer::text(200, std::string(40, 't'), "text/xml");
  trickle.delayBetweenChunks = 0.2;
  HttpTestServer::Response bomb = HttpTestServer::text(200, gzipZeros(kImportMaxFileBytes + 1), "text/xml");
  bomb.headers.push_back({"Content-Encoding", "gzip"});
  const std::string lie = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: ";
  struct Case {
    const char* name;
    HttpTestServer::Response reply;
    const char* message;
    bool fullDisk = false;
  } cases[] = {
      {"a trickle past the deadline", trickle, "timed out"},
      {"a length past 64 bits, body short", raw(lie + "100000000000000000000\r\n\r\n<gpx/>"), ""},
      {"a length of 64 MB and a byte, body short", raw(lie + "67108865\r\n\r\n<gpx/>"), "larger than 67108864"},
      {"a gzip body inflating past 64 MB", bomb, "larger than 67108864"},
      {"a full disk", HttpTestServer::text(200, std::string(5000, 'x'), "text/xml"), "could not be written", true},
  };
  // The deadline, shortened as every request's time is in tests; the trickle would take 8 s.
  net::NetworkConditions::setTimeoutForTesting(1);
  int n = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/bounds/" + std::to_string(n++) + ".gpx";
    fake.server().on(path, c.reply);
    if (c.fullDisk) ns::DiskFaults::inject(ns::DiskFaults::Kind::full, 1000, ".import");
    recorder.told.clear();
    auto download = start(path);
    const bool ended = ends(*download);
    ns::DiskFaults::clear();
    ASSERT_TRUE(ended);
    EXPECT_EQ(recorder.told, std::vector<std::string>{"failed"});
    EXPECT_FALSE(std::filesystem::exists(download->filePathStr()));
    EXPECT_NE(alertMessage().find(c.message), std::string::npos) << alertMessage();
    topAlert()->userClickedButtonAtIndex(0);
  }
  net::NetworkConditions::setTimeoutForTesting(0);
}

TEST_F(ImportDownloadTest, ConnectionFailureDeletesTheFile) {
  fake.serveFile("/drop.gpx", {"<gpx/>", "text/xml"});
  fake.server().setFault("/drop.gpx", {.drop = true});
  auto download = start("/drop.gpx");
  ASSERT_TRUE(ends(*download));
  EXPECT_EQ(recorder.told, std::vector<std::string>{"failed"});
  EXPECT_FALSE(std::filesystem::exists(download->filePathStr()));
  EXPECT_NE(alertMessage(), "");
}

TEST_F(ImportDownloadTest, CancelDeletesTheFileAndTellsNobody) {
  fake.serveFile("/slow.gpx", {"<gpx/>", "text/xml"});
  fake.server().setFault("/slow.gpx", {.stall = true});
  auto download = start("/slow.gpx");
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return fake.server().stalledCount() == 1; }, 10));
  topAlert()->userClickedButtonAtIndex(0);  // Cancel
  EXPECT_TRUE(download->finished());
  EXPECT_EQ(topAlert(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(download->filePathStr()));
  EXPECT_TRUE(recorder.told.empty());
  fake.server().releaseStalled();
}

TEST_F(ImportDownloadTest, SecondDownloadReplacesTheFirst) {
  Import::classInit();
  fake.serveFile("/first.gpx", {"<gpx/>", "text/xml"});
  fake.server().setFault("/first.gpx", {.stall = true});
  fake.serveFile("/second.gpx", {"<gpx>2</gpx>", "application/gpx+xml"});
  ImportGlobals* globals = ImportGlobals::shared();
  globals->importURL(*ns::URL::URLWithString(fake.server().url("/first.gpx")));
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return fake.server().stalledCount() == 1; }, 10));
  const std::string firstFile = globals->importDownload()->filePathStr();
  globals->importURL(*ns::URL::URLWithString(fake.server().url("/second.gpx")));
  EXPECT_FALSE(std::filesystem::exists(firstFile));
  ImportDownload* second = globals->importDownload();
  ASSERT_NE(second->filePathStr(), firstFile);
  ASSERT_TRUE(ends(*second));
  EXPECT_EQ(fileText(second->filePathStr()), "<gpx>2</gpx>");
  fake.server().releaseStalled();
  Import::classRelease();
}

TEST_F(ImportDownloadTest, TypedAddressOnTheImportScreen) {
  Import::classInit();
  fake.serveFile("/typed.gpx", {"<gpx/>", "application/gpx+xml"});
  fake.server().setFault("/typed.gpx", {.stall = true});
  auto tab = std::make_shared<ImportTabVC>();
  tab->tableView_cellForRowAtIndexPath(tab->tableView().get(), ui::IndexPath{0, 0});
  ASSERT_TRUE(tab->urlTextField());
  ImportGlobals* globals = ImportGlobals::shared();
  // Not an address the import takes: nothing starts.
  for (const char* text : {"ftp://example.org/a.gpx", "not a url", "tavix-import-file-http://a/b?c=http://d/e"}) {
    tab->urlTextField()->setText(text);
    tab->importTypedURL();
    EXPECT_EQ(globals->importDownload(), nullptr) << text;
  }
  // Any edition's own link is taken when typed, and shown as the web address it stands for.
  const std::string web = fake.server().url("/typed.gpx");
  tab->urlTextField()->setText("tavix-amblewise-import-file-" + web);
  tab->importTypedURL();
  EXPECT_EQ(tab->urlTextField()->text(), web);
  ASSERT_NE(globals->importDownload(), nullptr);
  EXPECT_EQ(globals->downloadURL()->absoluteString(), web);
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return fake.server().stalledCount() == 1; }, 10));
  fake.server().releaseStalled();
  Import::classRelease();
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
