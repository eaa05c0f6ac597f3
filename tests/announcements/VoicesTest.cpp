// The voices against the loopback fake of the device-request server, on the
// fake clock: the speech front with no voice and with kit voices, the
// catalogue, the signed archive download, the unpacking (whole or not at all;
// hostile archives refused with the home unchanged), the selection and its
// fallback, deleting, and the sample cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../storage/StorageTestSupport.h"
#include "announcements/Speak.h"
#include "announcements/TXVoice.h"
#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "net/NetworkConditions.h"
#include "ns/Bundle.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/NotificationCenter.h"
#include "ns/RunLoop.h"
#include "platform/Environment.h"
#include "support/FakeServices.h"
#include "support/VoiceArchives.h"
#include "support/voicekit/VoiceKit.h"
#include "ui/AlertView.h"
#include "ui/Application.h"
#include "ui/Device.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

namespace fs = std::filesystem;

// Runs the voice code against a local fake server and a home folder of its own, and judges it by
// what is left on disk, in the database and in the posted notifications. Speak handles the voice
// folders and speaking, TXVoice the catalogue, downloads, selection and samples, so start() brings
// Speak up first. Tests lay out folders and rows before start(), because that is when they are
// read. Timers run on the fake clock; waits for the server or the engine use runUntil() with this
// limit, so that a missing reply fails the test.
constexpr double kRealTimeout = 20;

// Builds one catalogue entry. The sample name defaults to the id with .wav, so "kitvoice" gives
// "kitvoice.wav". The values go in unescaped and must hold no quotes or backslashes. An additional
// key, "extra", is in each entry and must not upset the loading.
std::string catalogueEntry(const std::string& id, const std::string& locale, const std::string& name,
                           const std::string& sample = "") {
  return "{\"voiceID\": \"" + id + "\", \"voiceLocale\": \"" + locale + "\", \"voiceFileName\": \"" + id +
         ".zip\", \"voiceSampleFileName\": \"" + (sample.empty() ? id + ".wav" : sample) +
         "\", \"voiceSampleText\": \"Hello.\", \"names\": {\"en\": \"" + name + "\", \"de\": \"" + name +
         " (de)\"}, \"descriptions\": {\"en_US\": \"" + name + " speaks " + locale + "\"}, \"extra\": 1}";
}

class VoicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    applogInit();
    resetGlobalsToDefaults();
    gAppOffline = false;
    SQLStatement::classInit();
    // The notifications are logged by name, in the order they come, which lets a test check both
    // what was posted and that no other of these was.
    for (const char* name :
         {kTXVoiceInstallSucceededNotification, kTXVoiceInstallFailedNotification, kTXVoiceUninstallNotification,
          kTXVoiceLoadRemoteDataSucceededNotification, kTXVoiceLoadRemoteDataFailedNotification,
          kTXVoiceSamplePlayingNotification, kTXVoiceSampleDoneNotification})
      ns::NotificationCenter::defaultCenter().addObserver(
          this, name, [this, name](const ns::Notification&) { posted.push_back(name); });
  }
  void TearDown() override {
    // The observers hold this, so they go before the releases, which might still post.
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    TXVoice::classRelease();
    Speak::classRelease();
    SQLStatement::classRelease();
    ui::Application::resetForTesting();
    applogRelease();
    gAppInstanceID.clear();
  }

  void start() {
    Speak::classInit();
    TXVoice::classInit();
  }
  static std::string voicesDir() { return ns::FileManager::documentsDirectory() + "/Voices"; }
  static std::shared_ptr<TXVoice> voice(const std::string& id) {
    auto all = TXVoice::voiceDictionary();
    auto it = all.find(id);
    return it == all.end() ? nullptr : it->second;
  }
  static std::string savedSelection() { return queryString("SELECT selectedVoiceID FROM kelvo WHERE key=1"); }
  static std::int64_t rows() { return queryInt64("SELECT count(*) FROM voice"); }
  // Writes the row an earlier install would have left, without a folder on disk; installByHand()
  // is its counterpart, a folder with no row. The two together make a voice both recorded and
  // installed.
  static void record(const std::string& id, const std::string& locale) {
    SQLStatement stmt(
        "INSERT INTO voice (voiceID, voiceLocale, voiceFileName, voiceSampleFileName, nameDict, descriptionDict) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    // Each bind fills the next question mark, so the order must follow the column list.
    stmt.bindNSString(id);
    stmt.bindNSString(locale);
    stmt.bindNSString(id + ".zip");
    stmt.bindNSString(id + ".wav");
    stmt.bindNSDictionary(ns::Value(ns::Dict{{"en", ns::Value(id + " name")}}));
    stmt.bindNSDictionary(ns::Value(ns::Dict{}));
    stmt.step();
  }
  static void installByHand(const std::string& id) { ASSERT_TRUE(writeKitVoice(voicesDir() + "/" + id, id)); }

  void serveCatalogue(const std::vector<std::string>& entries) {
    std::string json = "[";
    // The separator is added once the string is longer than the opening bracket: two entries give
    // "[a, b]", none give "[]".
    for (const auto& e : entries) json += (json.size() > 1 ? ", " : "") + e;
    fake.serveFile("/voices/voices.json", {json + "]", std::string("application/json")});
  }
  // True means the request has ended, not that it succeeded; the outcome is in posted. False means
  // the time ran out.
  bool loadCatalogue() {
    TXVoice::loadRemoteData();
    return ns::RunLoop::main().runUntil([] { return !TXVoice::globals()->connectionVoicesJSON; }, kRealTimeout);
  }
  // Also true at once when no download is running, so a test first asserts that install() returned
  // true.
  static bool downloadEnds() {
    return ns::RunLoop::main().runUntil([] { return !TXVoice::globals()->voiceDownload; }, kRealTimeout);
  }
  static ui::AlertView* topAlert() {
    return dynamic_cast<ui::AlertView*>(ui::Application::sharedApplication().topAlert());
  }
  static std::vector<std::string> tmpZips() {
    std::vector<std::string> zips;
    for (const auto& n :
         ns::FileManager::defaultManager().contentsOfDirectoryAtPath(ns::FileManager::temporaryDirectory()))
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".zip") == 0) zips.push_back(n);
    return zips;
  }
  // The archive goes through a file in the system's temporary folder, read back and deleted before
  // the bytes are returned. The process id in its name keeps test processes running side by side
  // apart; a leftover of that name is removed first, so that writing starts afresh.
  static std::string zipOf(const std::vector<ZipEntry>& entries) {
    const std::string path = fs::temp_directory_path() / ("kelvo-voices-" + std::to_string(::getpid()) + ".zip");
    std::remove(path.c_str());
    EXPECT_TRUE(writeZip(path, entries));
    std::string bytes = readBytes(path);
    std::remove(path.c_str());
    return bytes;
  }
  static std::string sampleWav() {
    const std::string path = fs::temp_directory_path() / ("kelvo-sample-" + std::to_string(::getpid()) + ".wav");
    // 8000 samples at 16000 Hz make half a second of silence, so a run of 1 s is enough to reach
    // the sample's end.
    EXPECT_TRUE(speech::kit::writeWav(path, speech::kit::silence(8000), 16000));
    std::string bytes = readBytes(path);
    std::remove(path.c_str());
    return bytes;
  }

  TestHost host;
  FakeServices fake;
  std::vector<std::string> posted;
};

TEST_F(VoicesTest, NoVoiceLeavesTheEngineUnloaded) {
  start();
  EXPECT_TRUE(fs::is_directory(voicesDir()));
  EXPECT_FALSE(Speak::loaded());
  EXPECT_FALSE(Speak::availableVoiceIDs().has_value());
  EXPECT_FALSE(Speak::voicePath().has_value());
  Speak::setVolume(0.5f);  // nothing to set
  // Both ways of speaking return false right away with no engine, so a caller can tell without
  // waiting for a delegate call.
  Speak speak;
  EXPECT_FALSE(speak.startSpeakingString("Hello."));
  EXPECT_FALSE(speak.startSpeakingStringToFile("Hello."));
  EXPECT_TRUE(TXVoice::voiceArray().empty());
  EXPECT_EQ(TXVoice::selectedVoice(), nullptr);
  EXPECT_EQ(savedSelection(), "");
}

TEST_F(VoicesTest, AJapaneseInterfaceNeverLoadsTheEngine) {
  const std::string res = host.home() + "/res";
  fs::create_directories(res + "/ja.lproj");
  fs::create_directories(res + "/en.lproj");
  platform::Environment::current().resourcesDir = res;
  // Written in capitals while the folder is ja.lproj: the language must be matched without regard
  // to case.
  platform::Environment::current().preferredLanguages = {"JA"};
  ns::Bundle::resetForTesting();
  ASSERT_EQ(GetSupportedLanguage(), "ja");
  // With a voice on disk, it is the language and not an empty folder that keeps the engine out.
  installByHand("kitvoice");
  start();
  EXPECT_FALSE(Speak::loaded());
  Speak::load();
  EXPECT_FALSE(Speak::loaded());
  ns::Bundle::resetForTesting();
}

TEST_F(VoicesTest, SpeakingAloudSucceedsWithoutAPath) {
  installByHand("kitvoice");
  start();
  ASSERT_TRUE(Speak::loaded());
  ASSERT_TRUE(Speak::voicePath().has_value());
  EXPECT_NE(Speak::voicePath()->find("kitvoice"), std::string::npos);
  EXPECT_EQ(Speak::availableVoiceIDs(), (std::vector<std::string>{"kitvoice"}));

  struct Outcome : SpeakDelegate {
    std::vector<std::string> heard;
    // An empty path means the speech was played aloud; otherwise the text names the file written.
    // The one list keeps the order of outcomes and shows a second report.
    void speak_succeededWithFile(Speak*, const std::optional<std::string>& path) override {
      heard.push_back(path ? "file " + *path : "aloud");
    }
    void speakInterrupted(Speak*) override { heard.push_back("interrupted"); }
    void speakFailed(Speak*) override { heard.push_back("failed"); }
  } outcome;
  Speak speak;
  speak.setDelegate(&outcome);
  ASSERT_TRUE(speak.startSpeakingString("mama mi"));
  // On the fake clock the speech plays from its file for its length, as a clip does.
  ns::RunLoop::main().runFor(10);
  EXPECT_EQ(outcome.heard, (std::vector<std::string>{"aloud"}));
  EXPECT_EQ(speak.delegate(), nullptr);  // told once, then forgotten

  const std::string file = ns::FileManager::temporaryDirectory() + "said.aiff";
  speak.setDelegate(&outcome);
  ASSERT_TRUE(speak.startSpeakingString_toFile("mama", file));
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return outcome.heard.size() == 2; }, kRealTimeout));
  EXPECT_EQ(outcome.heard[1], "file " + file);
  EXPECT_TRUE(fs::exists(file));

  // A Speak that goes away before its outcome is simply forgotten.
  auto early = std::make_unique<Speak>();
  early->setDelegate(&outcome);
  ASSERT_TRUE(early->startSpeakingString("mi"));
  early.reset();
  ns::RunLoop::main().runFor(1);
  // The condition is never true, so this just turns the loop for half a second and gives a late
  // report time to arrive.
  ns::RunLoop::main().runUntil([] { return false; }, 0.5);
  EXPECT_EQ(outcome.heard.size(), 2u);

  // The front released while the engine still has an end to report: nobody hears it, nothing breaks.
  speak.setDelegate(&outcome);
  ASSERT_TRUE(speak.startSpeakingString("sami"));
  // Released here in the order TearDown uses; TearDown then releases them a second time, so
  // classRelease() must bear being called twice.
  TXVoice::classRelease();
  Speak::classRelease();
  ns::RunLoop::main().runFor(1);
  ns::RunLoop::main().runUntil([] { return false; }, 0.5);
  EXPECT_EQ(outcome.heard.size(), 2u);
}

TEST_F(VoicesTest, DeletingAVoiceTakesItsWholeFolderAndNothingAboveTheVoicesDirectory) {
  // The description lies in a sub-folder of the voice's folder.
  ASSERT_TRUE(writeKitVoice(voicesDir() + "/deep/data", "deep"));
  installByHand("kitvoice");
  start();
  ASSERT_TRUE(Speak::loaded());
  // Removing just the folder that holds the description would leave deep/ behind, so the path has
  // to be taken up to the folder right below Voices.
  Speak::deleteVoiceID("deep");
  EXPECT_FALSE(fs::exists(voicesDir() + "/deep"));
  EXPECT_TRUE(fs::exists(voicesDir() + "/kitvoice"));
  EXPECT_EQ(Speak::availableVoiceIDs(), (std::vector<std::string>{"kitvoice"}));
  // An unknown voice deletes nothing.
  Speak::deleteVoiceID("nobody");
  EXPECT_TRUE(fs::exists(voicesDir() + "/kitvoice"));
  EXPECT_TRUE(fs::exists(ns::FileManager::documentsDirectory() + "/Kelvo.db"));
}

TEST_F(VoicesTest, AHomeUnderAFolderNamedVoicesIsNeverDeleted) {
  // SetUp has already opened everything in the first home, so it is closed again, in TearDown's
  // order, before the home is switched. Left open across setupHome(), the database would still be
  // the old one.
  TXVoice::classRelease();
  Speak::classRelease();
  SQLStatement::classRelease();
  ui::Application::resetForTesting();
  applogRelease();
  // A second home inside a folder named "Voices".
  const std::string outer = host.home() + "/Voices/home";
  ns::FileManager::setupHome(outer);
  applogInit();
  SQLStatement::classInit();
  // The path now holds Voices twice: .../Voices/home/Documents/Voices/kitvoice. Stopping at the
  // outer one would take the whole home with it, database included.
  ASSERT_TRUE(writeKitVoice(voicesDir() + "/kitvoice", "kitvoice"));
  start();
  ASSERT_TRUE(Speak::loaded());
  Speak::deleteVoiceID("kitvoice");
  EXPECT_FALSE(fs::exists(voicesDir() + "/kitvoice"));
  EXPECT_TRUE(fs::exists(outer + "/Documents/Kelvo.db"));
  EXPECT_TRUE(fs::is_directory(voicesDir()));
}

TEST_F(VoicesTest, CatalogueInstallSelectsTheFirstVoiceAndKeepsTheSampleAWeek) {
  start();
  const std::string sample = sampleWav();
  serveCatalogue({catalogueEntry("kitvoice", "en_US", "Kit"), catalogueEntry("other", "fr_CA", "Autre")});
  fake.serveVoiceArchive("kitvoice.zip", zipOf(kitVoiceEntries("kitvoice")));
  fake.serveFile("/voices/kitvoice.wav", {sample, std::string("audio/wav")});
  gAppInstanceID = "instance-1";

  ASSERT_TRUE(loadCatalogue());
  EXPECT_EQ(posted, (std::vector<std::string>{kTXVoiceLoadRemoteDataSucceededNotification}));
  ASSERT_EQ(TXVoice::voiceArray().size(), 2u);
  auto kit = voice("kitvoice");
  ASSERT_TRUE(kit);
  EXPECT_EQ(kit->name(), "Kit");
  EXPECT_EQ(kit->description(), "Kit speaks en_US");
  EXPECT_EQ(kit->voiceSampleText(), "Hello.");
  // A voice known from the catalogue alone lives in memory: no folder, no row. install() adds the
  // row at once, before the archive has come, as the count after it shows.
  EXPECT_FALSE(kit->installed());
  EXPECT_FALSE(kit->recorded());
  EXPECT_EQ(rows(), 0);

  ASSERT_TRUE(kit->install());
  EXPECT_FALSE(voice("other")->install());  // one download at a time
  EXPECT_EQ(rows(), 1);
  ASSERT_TRUE(downloadEnds());
  EXPECT_TRUE(kit->installed()) << applogText(30);
  EXPECT_TRUE(Speak::loaded());
  EXPECT_TRUE(kit->selected());
  EXPECT_EQ(savedSelection(), "kitvoice");
  EXPECT_TRUE(tmpZips().empty());
  EXPECT_TRUE(fs::exists(voicesDir() + "/kitvoice/kitvoice.ini"));
  EXPECT_FALSE(fs::exists(ns::FileManager::temporaryDirectory() + "voice-unpacking"));
  const auto accepted = fake.accepted();
  ASSERT_EQ(accepted.size(), 1u);
  const auto& fields = accepted[0].fields;
  EXPECT_EQ(fields.at("file"), "kitvoice.zip");
  EXPECT_EQ(fields.at("app-instance-id"), "instance-1");
  EXPECT_EQ(posted.back(), kTXVoiceInstallSucceededNotification);
  // Two seconds later the next recorded voice would follow; the other is not recorded.
  ns::RunLoop::main().runFor(2.5);
  EXPECT_FALSE(TXVoice::globals()->voiceDownload);

  // The sample: fetched once, played from disk for a week, then fetched again.
  EXPECT_EQ(kit->playSample(), 0);
  // playSample() returns 0 when the sample must be fetched, 1 when it plays from disk and, in a
  // later test, 2 when the name is refused.
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return !TXVoice::globals()->connectionSample; }, kRealTimeout));
  EXPECT_EQ(posted.back(), kTXVoiceSamplePlayingNotification);
  ns::RunLoop::main().runFor(1);
  EXPECT_EQ(posted.back(), kTXVoiceSampleDoneNotification);
  const std::size_t fetched = fake.server().requestCount();
  ns::RunLoop::main().runFor(6 * 86400);
  EXPECT_EQ(kit->playSample(), 1);
  EXPECT_EQ(fake.server().requestCount(), fetched);
  // 6 + 2 days make the file 8 days old, past the week; at 6 days it was still played from disk
  // without a request.
  ns::RunLoop::main().runFor(2 * 86400);
  EXPECT_EQ(kit->playSample(), 0);
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return !TXVoice::globals()->connectionSample; }, kRealTimeout));
  EXPECT_EQ(fake.server().requestCount(), fetched + 1);
  TXVoice::stopPlaySample();
}

TEST_F(VoicesTest, TheCatalogueRewritesARecordedVoiceAndKeepsItInstalled) {
  record("kitvoice", "en_GB");
  installByHand("kitvoice");
  start();
  auto kit = voice("kitvoice");
  ASSERT_TRUE(kit);
  EXPECT_TRUE(kit->installed());
  EXPECT_TRUE(kit->selected());
  serveCatalogue({catalogueEntry("kitvoice", "en_US", "Kit")});
  ASSERT_TRUE(loadCatalogue());
  EXPECT_TRUE(kit->installed());
  // kit was fetched before the catalogue came, and it shows the new name, so the loading changes
  // the existing object and its row instead of adding another.
  EXPECT_EQ(kit->name(), "Kit");
  EXPECT_EQ(queryString("SELECT voiceLocale FROM voice WHERE voiceID='kitvoice'"), "en_US");
  EXPECT_EQ(rows(), 1);

  // A 200 JSON reply that does not parse changes nothing and still reports success.
  fake.serveFile("/voices/voices.json", {"[{\"voiceID\": ", std::string("application/json; charset=utf-8")});
  posted.clear();
  ASSERT_TRUE(loadCatalogue());
  EXPECT_EQ(posted, (std::vector<std::string>{kTXVoiceLoadRemoteDataSucceededNotification}));
  EXPECT_EQ(TXVoice::voiceArray().size(), 1u);
  // Another status: an alert and the failed notification; the voices stay.
  fake.serveFile("/voices/voices.json", {"down for maintenance", std::string("text/plain"), {}, 0, 503});
  posted.clear();
  ASSERT_TRUE(loadCatalogue());
  EXPECT_EQ(posted, (std::vector<std::string>{kTXVoiceLoadRemoteDataFailedNotification}));
  ASSERT_TRUE(topAlert());
  EXPECT_NE(topAlert()->message().find("down for maintenance"), std::string::npos);
  topAlert()->userClickedButtonAtIndex(0);
  EXPECT_EQ(TXVoice::voiceArray().size(), 1u);
  // No answer at all: the same.
  fake.server().setFault("/voices/voices.json", {.drop = true});
  posted.clear();
  ASSERT_TRUE(loadCatalogue());
  EXPECT_EQ(posted, (std::vector<std::string>{kTXVoiceLoadRemoteDataFailedNotification}));
  ASSERT_TRUE(topAlert());
  EXPECT_EQ(topAlert()->title(), LocStr("LoadRemoteDataFailedTitle"));
  EXPECT_TRUE(kit->installed());
}

TEST_F(VoicesTest, ASavedSelectionSinceUninstalledGivesWayToTheFirstInstalledVoice) {
  record("first", "en_US");
  record("second", "de_DE");
  installByHand("first");
  installByHand("second");
  SQLStatement::executeWithSQL("UPDATE kelvo SET selectedVoiceID='second' WHERE key=1");
  // Taken away before start(), so row and saved selection still name a voice whose folder is gone.
  // Start-up falls back to the installed one and writes that to the database.
  fs::remove_all(voicesDir() + "/second");
  start();
  EXPECT_TRUE(voice("first")->selected());
  EXPECT_FALSE(voice("second")->installed());
  EXPECT_TRUE(voice("second")->recorded());
  EXPECT_EQ(savedSelection(), "first");
}

TEST_F(VoicesTest, UninstallAndDeleteVoices) {
  record("first", "en_US");
  record("second", "de_DE");
  installByHand("first");
  installByHand("second");
  SQLStatement::executeWithSQL("UPDATE kelvo SET selectedVoiceID='second' WHERE key=1");
  start();
  ASSERT_TRUE(voice("second")->selected());
  voice("second")->uninstall();
  EXPECT_FALSE(voice("second")->installed());
  // Uninstalling removes the folder and keeps the row; deleteVoices() below removes both, and the
  // selection and the loaded engine with them.
  EXPECT_TRUE(voice("second")->recorded());
  EXPECT_TRUE(voice("first")->selected());
  EXPECT_EQ(savedSelection(), "first");
  EXPECT_EQ(posted.back(), kTXVoiceUninstallNotification);

  TXVoice::deleteVoices();
  EXPECT_EQ(savedSelection(), "");
  EXPECT_EQ(TXVoice::selectedVoice(), nullptr);
  EXPECT_FALSE(Speak::loaded());
  EXPECT_EQ(rows(), 0);
  EXPECT_TRUE(fs::is_directory(voicesDir()));
  EXPECT_TRUE(fs::is_empty(voicesDir()));
  for (const auto& v : TXVoice::voiceArray()) EXPECT_FALSE(v->recorded() || v->installed()) << v->voiceID();
}

TEST_F(VoicesTest, FailedCancelledAndRefusedDownloadsLeaveTheVoiceRecordedOnly) {
  start();
  serveCatalogue({catalogueEntry("kitvoice", "en_US", "Kit")});
  ASSERT_TRUE(loadCatalogue());
  auto kit = voice("kitvoice");

  // The server's refusal in text: its words reach the alert.
  fake.serveVoiceArchive("kitvoice.zip", "no such voice for this device", "text/plain");
  ASSERT_TRUE(kit->install());
  ASSERT_TRUE(downloadEnds());
  EXPECT_FALSE(kit->installed());
  // install() wrote the row before the reply came, and a failure leaves it, so the voice stays
  // recorded.
  EXPECT_TRUE(kit->recorded());
  EXPECT_EQ(posted.back(), kTXVoiceInstallFailedNotification);
  ASSERT_TRUE(topAlert());
  EXPECT_EQ(topAlert()->title(), "Kit");
  EXPECT_NE(topAlert()->message().find("no such voice for this device"), std::string::npos);
  topAlert()->userClickedButtonAtIndex(0);
  EXPECT_TRUE(tmpZips().empty());

  // A connection that breaks off: failed, the partial archive deleted.
  fake.serveVoiceArchive("kitvoice.zip", zipOf(kitVoiceEntries("kitvoice")));
  fake.server().setFault("/get-voice-file-1/", {.shortBody = true, .times = 1});
  posted.clear();
  ASSERT_TRUE(kit->install());
  ASSERT_TRUE(downloadEnds());
  EXPECT_EQ(posted, (std::vector<std::string>{kTXVoiceInstallFailedNotification}));
  EXPECT_FALSE(kit->installed());
  EXPECT_TRUE(tmpZips().empty());
  ASSERT_TRUE(topAlert());
  topAlert()->userClickedButtonAtIndex(0);

  // Cancel on the progress alert while the reply is held back.
  fake.serveVoiceArchive("kitvoice.zip", zipOf(kitVoiceEntries("kitvoice")));
  fake.server().setFault("/get-voice-file-1/", {.stall = true, .times = 1});
  ASSERT_TRUE(kit->install());
  ASSERT_TRUE(ns::RunLoop::main().runUntil([this] { return fake.server().stalledCount() >= 1; }, kRealTimeout));
  ASSERT_TRUE(topAlert());
  topAlert()->userClickedButtonAtIndex(0);
  // Cancelling ends the download within the button call. The held reply is then let go and the
  // loop turned for 0.3 s, to show that a late archive installs nothing.
  EXPECT_FALSE(TXVoice::globals()->voiceDownload);
  fake.server().releaseStalled();
  ns::RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_FALSE(kit->installed());
  EXPECT_TRUE(tmpZips().empty());

  // An archive that does not unpack: InstallFailed, archive gone, nothing half-installed.
  std::string broken = zipOf(kitVoiceEntries("kitvoice"));
  // XOR with a value other than zero is sure to change the byte, so the archive differs from the
  // good one in one place near its middle.
  broken[broken.size() / 2] ^= 0x55;
  fake.serveVoiceArchive("kitvoice.zip", broken);
  posted.clear();
  ASSERT_TRUE(kit->install());
  ASSERT_TRUE(downloadEnds());
  EXPECT_EQ(posted, (std::vector<std::string>{kTXVoiceInstallFailedNotification}));
  ASSERT_TRUE(topAlert());
  // The download itself went well here, so the alert has the general install title, not the
  // voice's name as with the server's refusal above.
  EXPECT_EQ(topAlert()->title(), LocStr("InstallFailedTitle"));
  EXPECT_TRUE(fs::is_empty(voicesDir()));
  EXPECT_TRUE(tmpZips().empty());
  EXPECT_FALSE(kit->installed());
}

// Downloads held to the bounds of a local install: a reply that trickles past
// the deadline, one that announces more than an archive may be, and an
// archive that would unpack past its bounds each fail, leave no archive
// behind and install nothing.
TEST_F(VoicesTest, DownloadsAreHeldToTheArchiveBounds) {
  start();
  serveCatalogue({catalogueEntry("kitvoice", "en_US", "Kit")});
  ASSERT_TRUE(loadCatalogue());
  auto kit = voice("kitvoice");
  // 40 characters with 0.2 s between chunks add up to 8 s when sent one by one, against a limit of
  // 1 s. Data keeps coming, so the limit has to cover the whole reply and not just a silence.
  HttpTestServer::Response trickle = HttpTestServer::text(200, std::string(40, 'z'), "application/zip");
  trickle.delayBetweenChunks = 0.2;
  HttpTestServer::Response lie;
  lie.useRaw = true;
  // The header promises one byte more than the bound while the body is two bytes long, so the
  // refusal must come from the announced length.
  lie.raw = "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: " +
            std::to_string(kVoiceArchiveMaxBytes + 1) + "\r\n\r\nPK";
  // 32 MB of zeros pack into some 32 KB.
  const HttpTestServer::Response bomb =
      HttpTestServer::text(200, zipOf({{"kitvoice/zeros.bin", std::string(32 << 20, '\0')}}), "application/zip");
  // title and message tell the stage of the failure: a broken download carries the voice's name
  // and the reason, a failed unpacking the general texts.
  struct Case {
    const char* name;
    HttpTestServer::Response reply;
    std::string title, message;
  } cases[] = {
      {"a trickle past the deadline", trickle, "Kit", "timed out"},
      {"a length past the archive bound", lie, "Kit",
       "larger than " + std::to_string(kVoiceArchiveMaxBytes) + " bytes"},
      {"an archive unpacking past its bounds", bomb, LocStr("InstallFailedTitle"), LocStr("InstallFailedMessage")},
  };
  // The deadline, shortened as every request's time is in tests; the trickle would take 8 s.
  net::NetworkConditions::setTimeoutForTesting(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.server().on("/get-voice-file-1/", c.reply);
    posted.clear();
    ASSERT_TRUE(kit->install());
    const bool ended = downloadEnds();
    ASSERT_TRUE(ended);
    EXPECT_EQ(posted, (std::vector<std::string>{kTXVoiceInstallFailedNotification}));
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), c.title);
    EXPECT_NE(topAlert()->message().find(c.message), std::string::npos) << topAlert()->message();
    topAlert()->userClickedButtonAtIndex(0);
    EXPECT_TRUE(tmpZips().empty());
    EXPECT_TRUE(!fs::exists(voicesDir()) || fs::is_empty(voicesDir()));
    EXPECT_FALSE(kit->installed());
  }
  net::NetworkConditions::setTimeoutForTesting(0);
}

TEST_F(VoicesTest, HostileArchivesAreRefusedAndTheHomeStaysAsItWas) {
  start();
  serveCatalogue({catalogueEntry("kitvoice", "en_US", "Kit")});
  ASSERT_TRUE(loadCatalogue());
  auto kit = voice("kitvoice");
  // Asked for ahead of the first snapshot, so that what it stores is already in the tree and not
  // taken for something an archive left.
  ui::Device::currentDevice().uniqueIdentifier();  // made once, at the first request
  // Four ways out of the unpacking folder: a parent path, an absolute path, a parent path behind a
  // proper folder name, and a symbolic link, whose mode is 0120777 and whose content is its
  // target. A harmless entry stands in front each time, to show that nothing is kept from an
  // archive refused later on.
  const std::vector<ZipEntry> hostile[] = {
      {{"kitvoice/a.txt", "fine"}, {"../evil.txt", "pwned"}},
      {{"kitvoice/a.txt", "fine"}, {"/tmp/kelvo-voices-abs-evil.txt", "pwned"}},
      {{"kitvoice/a.txt", "fine"}, {"kitvoice/../../evil.txt", "pwned"}},
      {{"kitvoice/a.txt", "fine"}, {"kitvoice/passwd", "/etc/passwd", 0120777}},
  };
  for (const auto& entries : hostile) {
    SCOPED_TRACE(entries.back().name);
    const std::set<std::string> before = listTree(host.home());
    fake.serveVoiceArchive("kitvoice.zip", zipOf(entries));
    posted.clear();
    ASSERT_TRUE(kit->install());
    ASSERT_TRUE(downloadEnds());
    EXPECT_EQ(posted, (std::vector<std::string>{kTXVoiceInstallFailedNotification}));
    ASSERT_TRUE(topAlert());
    topAlert()->userClickedButtonAtIndex(0);
    EXPECT_EQ(listTree(host.home()), before);
    EXPECT_FALSE(kit->installed());
  }
  // This path lies outside the home, so the tree comparison would not see it.
  EXPECT_FALSE(fs::exists("/tmp/kelvo-voices-abs-evil.txt"));
}

TEST_F(VoicesTest, ASampleNameThatIsNotAPlainFileNameIsNeverFetched) {
  start();
  serveCatalogue({catalogueEntry("kitvoice", "en_US", "Kit", "../Kelvo.db")});
  ASSERT_TRUE(loadCatalogue());
  // Kept to show at the end that the database, which the name points to, was neither replaced nor
  // changed.
  const std::string db = readBytes(ns::FileManager::documentsDirectory() + "/Kelvo.db");
  const std::size_t requests = fake.server().requestCount();
  EXPECT_EQ(voice("kitvoice")->playSample(), 2);
  EXPECT_EQ(posted.back(), kTXVoiceSampleDoneNotification);
  EXPECT_EQ(fake.server().requestCount(), requests);
  EXPECT_FALSE(TXVoice::pathForVoiceSampleName("../Kelvo.db"));
  EXPECT_FALSE(TXVoice::pathForVoiceSampleName(".hidden"));
  EXPECT_FALSE(TXVoice::pathForVoiceSampleName("a/b.wav"));
  // The length is given so that the zero byte stays in the name; without it the string would end
  // after the a.
  EXPECT_FALSE(TXVoice::pathForVoiceSampleName(std::string("a\0b", 3)));
  EXPECT_TRUE(TXVoice::pathForVoiceSampleName("kit.wav"));
  EXPECT_EQ(readBytes(ns::FileManager::documentsDirectory() + "/Kelvo.db"), db);
}

TEST_F(VoicesTest, SampleFilesAreMadeOnlyInTheSimulator) {
  record("kitvoice", "en_US");
  installByHand("kitvoice");
  start();
  serveCatalogue({catalogueEntry("kitvoice", "en_US", "Kit", "kit-sample.wav")});
  ASSERT_TRUE(loadCatalogue());
  auto kit = voice("kitvoice");
  gPhoneSimulator = false;
  kit->makeSample();
  ASSERT_TRUE(topAlert());
  EXPECT_EQ(topAlert()->title(), "Simulator Required");
  topAlert()->userClickedButtonAtIndex(0);

  gPhoneSimulator = true;
  kit->makeSample();
  // The sample is spoken into a file by the engine, so the alert comes some time after
  // makeSample() returns.
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return topAlert() != nullptr; }, kRealTimeout));
  EXPECT_EQ(topAlert()->title(), "Created Sample File");
  EXPECT_EQ(topAlert()->message(), "Sample file kit-sample.aiff was created.");
  EXPECT_TRUE(fs::exists(ns::FileManager::documentsDirectory() + "/kit-sample.aiff"));
  gPhoneSimulator = false;
}

TEST_F(VoicesTest, SortedByInterfaceLanguageThenDescription) {
  start();
  serveCatalogue({"{\"voiceID\": \"b\", \"voiceLocale\": \"fr_FR\", \"descriptions\": {\"en\": \"alpha\"}}",
                  "{\"voiceID\": \"c\", \"voiceLocale\": \"en_GB\", \"descriptions\": {\"en\": \"Zulu\"}}",
                  "{\"voiceID\": \"a\", \"voiceLocale\": \"en_US\", \"descriptions\": {\"en\": \"mike\"}}",
                  "{\"voiceLocale\": \"en_US\"}", "17"});
  // Two of the five entries are left out: one has no voiceID, the other is a number and not an
  // object.
  ASSERT_TRUE(loadCatalogue());
  std::string order;
  for (const auto& v : TXVoice::sortedVoiceArray()) order += v->voiceID();
  // a and c are English like the interface and come before the French b, although its "alpha"
  // sorts first. Between them mike precedes Zulu, which takes a comparison without regard to case,
  // as a capital Z comes before m in plain byte order.
  EXPECT_EQ(order, "acb");
  EXPECT_EQ(voice("b")->voiceLanguageDescription(), "French");
  EXPECT_EQ(voice("c")->voiceLocaleDescription(), "English (United Kingdom)");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
