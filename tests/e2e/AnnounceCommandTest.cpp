// `kelvo announce`, the announcements of `kelvo ride` with --audio-out, and the
// headset remote's timeline through `kelvo script` (click-headset, wait).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "audio/AudioFileIO.h"
#include "support/Fixtures.h"
#include "support/VoiceArchives.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

class AnnounceCommandTest : public ::testing::Test {
 protected:
  Result kelvo(const std::string& args) { return runKelvo("--home " + home_ + " " + args, Stderr::Drop); }
  Result script(const std::string& text) {
    std::ofstream(scratch_.path() + "/script.txt") << text;
    return kelvo("script " + scratch_.path() + "/script.txt");
  }
  // A launched home whose settings rows are then changed.
  void launchAndSet(const char* sql) {
    ASSERT_EQ(kelvo("launch").status, 0);
    sqlExec(home_ + "/Documents/Kelvo.db", sql);
  }
  // The length of a WAV file as python's wave module reads it, "" when it cannot.
  static std::string waveSeconds(const std::string& path) {
    std::string out;
    FILE* p = ::popen(("python3 -c \"import wave; w = wave.open('" + path +
                       "'); print('%.2f' % (w.getnframes() / w.getframerate()))\" 2>/dev/null")
                          .c_str(),
                      "r");
    char buf[64];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    if (p) ::pclose(p);
    return out.empty() ? out : out.substr(0, out.find('\n'));
  }
  static std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (has(line, part)) lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }

  ScratchDir scratch_{"kelvo-announce"};
  std::string home_ = scratch_.path() + "/home";
};

TEST_F(AnnounceCommandTest, TheTestAnnouncementGoesIntoAWavFile) {
  const std::string wav = scratch_.path() + "/test.wav";
  Result r = kelvo("announce --out " + wav);
  ASSERT_EQ(r.status, 0) << r.out;
  // The edition's default items in their order, with the test values (miles).
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "intro space raceBehindBestM 30 4 timeSeconds space raceAheadCompetitor 3 timeMinutes 15 timeSeconds "
            "space titleSpeed 12 decimalSeparator 3 majorSpeedMilesPlu space titleAverage 11 decimalSeparator 7 "
            "majorSpeedMilesPlu space titleRunTime 17 timeMinutes 20 timeSeconds space titleDistance 3 "
            "decimalSeparator 4 majorDistanceMilesPlu space titleRemainingDistance 2 decimalSeparator 8 "
            "majorDistanceMilesPlu");
  ASSERT_TRUE(has(r.out, "wav: " + wav + " (")) << r.out;
  const std::string seconds = r.out.substr(r.out.find(" (", r.out.find("wav: ")) + 2, 4);
  EXPECT_EQ(waveSeconds(wav), seconds);
  EXPECT_GT(std::stod(seconds), 1.0);

  r = kelvo("announce --what stop --out " + wav);
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(has(r.out, "introStop stop\n"));
  EXPECT_EQ(kelvo("announce --what later").status, 2);
  EXPECT_EQ(kelvo("announce --run 999").status, 1);
}

// A file the user names is replaced only by a whole new one: a command that fails leaves the earlier file as
// it was, with nothing beside it. What a command puts in the home's temporary folder is gone when it ends, and
// what an ended one left there goes with the next.
TEST_F(AnnounceCommandTest, AFailedCommandLeavesTheEarlierFileAndNoScratchFiles) {
  const std::string out = scratch_.path() + "/out";
  std::filesystem::create_directories(out);
  std::filesystem::create_directories(home_ + "/tmp/kept");
  for (const char* left : {"f1.gpx", "a1.caf"}) std::ofstream(home_ + "/tmp/" + left) << "left by an ended command";
  const std::string wav = out + "/a.wav", recording = out + "/b.wav";
  std::ofstream(wav) << "earlier";
  std::ofstream(recording) << "earlier";
  for (const std::string& args :
       {"announce --run 99 --out " + wav, "--audio-out " + recording + " announce --run 99"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(kelvo(args).status, 1);
    EXPECT_EQ(readAll(wav), "earlier");
    EXPECT_EQ(readAll(recording), "earlier");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 2);
    // Folders have clearers of their own.
    EXPECT_TRUE(std::filesystem::is_directory(home_ + "/tmp/kept"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_ + "/tmp"), std::filesystem::directory_iterator()),
              1);
  }
  const Result r = kelvo("announce --out " + wav);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(waveSeconds(wav).empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 2);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_ + "/tmp"), std::filesystem::directory_iterator()),
            1);
}

// A speech clip on the way (written under the home's tmp/) that meets a full disk fails the announcement,
// with --out or --audio-out: the command says so and the file there before stays; a file that cannot be made
// is named with the reason.
TEST_F(AnnounceCommandTest, AWriteThatFailsOnTheWayFailsTheAnnouncement) {
  const std::string zip = scratch_.path() + "/kit.zip";
  ASSERT_TRUE(kelvo::test::writeZip(zip, kelvo::test::kitVoiceEntries("kitvoice")));
  ASSERT_EQ(kelvo("voices install " + zip).status, 0);
  const std::string wav = scratch_.path() + "/a.wav";
  std::ofstream(wav) << "earlier";
  ::setenv("KELVO_DISK_FAULT", "full:100:.aiff", 1);
  for (const std::string& args : {"announce --out " + wav, "--audio-out " + wav + " announce"}) {
    SCOPED_TRACE(args);
    const Result r = runKelvo("--home " + home_ + " " + args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "kelvo announce: the disk is full: " + home_ + "/tmp/")) << r.out;
    EXPECT_TRUE(
        has(r.out, "No space left on device), so what was played is not whole; " + wav + " was left as it was\n"))
        << r.out;
    EXPECT_FALSE(has(r.out, "wav: ")) << r.out;
    EXPECT_EQ(readAll(wav), "earlier");
  }
  ::unsetenv("KELVO_DISK_FAULT");
  const std::string missing = scratch_.path() + "/missing/a.wav";
  const Result r = runKelvo("--home " + home_ + " announce --out " + missing);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "kelvo announce: cannot write " + missing + ": No such file or directory\n")) << r.out;
}

// With a voice installed the announcement's texts are spoken into the file whole, and the same input
// writes the same bytes every time, also from a damaged voice.
TEST_F(AnnounceCommandTest, AnInstalledVoiceSpeaksItsTextsWholeIntoTheSameFileEveryTime) {
  const std::string zip = scratch_.path() + "/kit.zip";
  ASSERT_TRUE(kelvo::test::writeZip(zip, kelvo::test::kitVoiceEntries("kitvoice")));
  ASSERT_EQ(kelvo("voices install " + zip).status, 0);
  auto announce = [&](const std::string& name, std::string* bytes) {
    const std::string wav = scratch_.path() + "/" + name + ".wav";
    const Result r = kelvo("announce --out " + wav);
    EXPECT_EQ(r.status, 0) << r.out;
    *bytes = readAll(wav);
    return r.out.substr(0, r.out.find('\n'));  // the items said
  };
  std::string first;
  const std::string said = announce("first", &first);
  for (int run = 1; run < 3; ++run) {
    std::string again;
    EXPECT_EQ(announce("again", &again), said);
    EXPECT_TRUE(again == first) << "run " << run << " wrote another file";
  }

  // The texts said, each spoken alone to its own file: the announcement holds them all.
  const std::string& line = said;
  double speech = 0;
  int texts = 0;
  for (std::size_t open = line.find('"'); open != std::string::npos; open = line.find('"', open)) {
    const std::size_t close = line.find('"', open + 1);
    ASSERT_NE(close, std::string::npos) << line;
    const std::string aiff = scratch_.path() + "/text" + std::to_string(texts++) + ".aiff";
    ASSERT_EQ(kelvo("speak \"" + line.substr(open + 1, close - open - 1) + "\" --voice kitvoice --out " + aiff).status,
              0);
    audio::PcmAudio audio;
    std::string error;
    ASSERT_TRUE(audio::ReadPcmAudioFile(aiff, &audio, &error)) << error;
    speech += audio.duration();
    open = close + 1;
  }
  ASSERT_GT(texts, 0) << said;
  EXPECT_GT(speech, 2.0);
  const double seconds = std::stod(waveSeconds(scratch_.path() + "/first.wav"));
  EXPECT_GE(seconds, speech) << said;
  EXPECT_LT(seconds, speech + 5.0) << said;

  // A few bits flipped in the voice's diphones: the same file every time still.
  const std::string dip = home_ + "/Documents/Voices/kitvoice/kitvoice.dip";
  std::string voice = readAll(dip);
  ASSERT_GT(voice.size(), 4000u);
  for (std::size_t at : {200u, 777u, 1500u, 2222u, 3333u}) voice[at] = static_cast<char>(voice[at] ^ 0x5A);
  std::ofstream(dip, std::ios::binary) << voice;
  std::string damaged;
  const std::string damagedSaid = announce("damaged", &damaged);
  std::string damagedAgain;
  EXPECT_EQ(announce("damaged-again", &damagedAgain), damagedSaid);
  EXPECT_TRUE(damagedAgain == damaged);
}

TEST_F(AnnounceCommandTest, ARideSaysEachKilometreAndTheRemoteStartsAFinishedOneAnew) {
  launchAndSet("UPDATE settings SET appDistanceMeasure=2");
  // The 1 km interval as a user sets it, on the Announcements screen.
  Result set = script("launch\nshow announcements\nrow 0 1\nrow 0 4\n");
  ASSERT_EQ(set.status, 0) << set.out;
  ASSERT_EQ(sqlInt(home_ + "/Documents/Kelvo.db", "SELECT distanceIntervalID FROM announcements WHERE key=1"), 4);
  const std::string wav = scratch_.path() + "/ride.wav";
  Result r = kelvo("--audio-out " + wav + " ride --gpx " + kelvo::test::sourcePath("resources/demo/demo-ride.gpx") +
                   " --every 0");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> said = linesWith(r.out, "said at run time ");
  ASSERT_EQ(said.size(), 7u) << r.out;
  for (int km = 1; km <= 7; ++km) {
    const std::string distance = km == 1 ? "titleDistance 1 majorDistanceKilometersSng"
                                         : "titleDistance " + std::to_string(km) + " majorDistanceKilometersPlu";
    EXPECT_TRUE(has(said[km - 1], distance)) << said[km - 1];
  }
  const std::string seconds = waveSeconds(wav);
  ASSERT_FALSE(seconds.empty());
  EXPECT_GT(std::stod(seconds), 60.0) << "the recording spans the ride's announcements";

  // The finished ride: a double click resets it and starts a new one, with its confirmation.
  sqlExec(home_ + "/Documents/Kelvo.db",
          "UPDATE settings SET remoteControl=1; UPDATE announcements SET remoteControl=0");
  r = script("launch\nclick-headset\nwait 1s\nclick-headset\nwait 1s\nstop\n");
  EXPECT_TRUE(has(r.out, "> click-headset\nmusic: playing, run state: 3\n")) << r.out;
  EXPECT_TRUE(has(r.out, ": introStart start\nmusic: paused, run state: 0\n")) << r.out;
  EXPECT_TRUE(has(r.out, "> stop\nrun state: 2\n")) << "the new ride ran: " << r.out;
}

// A ride's announcements recorded past what a WAV file holds (brought down to 30 s of the recording for the
// test): the command does its work, then fails saying so, and the file there before stays as it was. Within
// the limit the same recording is written.
TEST_F(AnnounceCommandTest, ARecordingPastWhatAWavHoldsFailsSayingSo) {
  launchAndSet("UPDATE announcements SET timeIntervalID=1");
  const std::string wav = scratch_.path() + "/long.wav";
  std::ofstream(wav) << "earlier";
  std::ofstream(scratch_.path() + "/script.txt") << "launch\nstart\nwait 3m\nstop\n";
  const std::string command = std::string(KELVO_EXE) + " --home " + home_ + " --audio-out " + wav + " script " +
                              scratch_.path() + "/script.txt 2>&1";
  Result r = runShell("KELVO_AUDIO_DATA_LIMIT=480000 " + command);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(linesWith(r.out, "said at").size(), 3u) << r.out;
  EXPECT_TRUE(has(r.out, "kelvo script: " + wav +
                             " could not be written: a WAV file holds at most 4 GiB of sound (30 s of this "
                             "recording) and more was played; the file there before was left as it was\n"))
      << r.out;
  EXPECT_EQ(readAll(wav), "earlier");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.path()), std::filesystem::directory_iterator()),
            3)
      << "the home, the script and the file";

  r = runShell(command);
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string seconds = waveSeconds(wav);
  ASSERT_FALSE(seconds.empty());
  EXPECT_GT(std::stod(seconds), 120.0);
}

TEST_F(AnnounceCommandTest, TheRemotesTimeline) {
  // Mode 1, double clicks on.
  launchAndSet("UPDATE announcements SET remoteControl=1, itemList='0'; UPDATE settings SET remoteControl=1");
  Result r = script(
      "launch\nstart\n"
      "click-headset\nwait 5s\n"                  // plays the music: no announcement in mode 1
      "click-headset\nwait 2900ms\nwait 200ms\n"  // pauses it: announced 3 s later
      "wait 10s\n"
      "click-headset\nwait 5s\n"  // a first click that asks nothing
      "click-headset\nwait 1s\n"  // pauses: asks for an announcement
      "click-headset\nwait 5s\n"  // a second click 1 s later stops the ride, and nothing is announced
      "stop\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "> wait 2900ms\n> wait 200ms\nsaid at 18.0 s: intro space titleRunTime ")) << r.out;
  EXPECT_TRUE(has(r.out, ": introStop stop\nmusic: playing, run state: 2\n> wait 5s\n> stop\n")) << r.out;
  EXPECT_EQ(linesWith(r.out, "said at").size(), 2u) << r.out;

  // Mode 2 with double clicks off: every click stops the music; a click during an
  // announcement stops it and asks for nothing; two clicks 1 s apart are two single clicks.
  sqlExec(home_ + "/Documents/Kelvo.db",
          "UPDATE announcements SET remoteControl=2, itemList='0,3,5,6'; UPDATE settings SET remoteControl=0");
  r = script(
      "launch\nstart\n"
      "click-headset\nwait 3500ms\n"  // asks, heard at 13 s
      "click-headset\nwait 5s\n"      // during it: stops it
      "click-headset\nwait 1s\nclick-headset\nwait 5s\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(linesWith(r.out, "music: stopped").size(), 4u) << r.out;
  const std::vector<std::string> said = linesWith(r.out, "said at");
  ASSERT_EQ(said.size(), 3u) << r.out;
  EXPECT_EQ(said[0].substr(0, 15), "said at 13.0 s:");
  EXPECT_EQ(said[1].substr(0, 15), "said at 21.5 s:");
  EXPECT_EQ(said[2].substr(0, 15), "said at 22.5 s:");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
