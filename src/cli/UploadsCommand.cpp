#include "cli/UploadsCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "app/AppHost.h"
#include "app/KelvoAppDelegate.h"
#include "app/KelvoMain.h"
#include "cli/Arguments.h"
#include "cli/RideSignals.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/ui/ProgressAlertView.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/RunLoop.h"
#include "transfer/UploadFile.h"
#include "ui/AlertView.h"
#include "ui/Application.h"

namespace {

// Real seconds a pass may go without ending or showing an alert (a request times out after 30 s).
constexpr double kPassWait = 90.0;

// Read in the Documents the command holds, whatever its path names by now.
std::vector<std::string> queuedRequests() {
  std::vector<std::string> names;
  for (const std::string& name :
       ns::FileManager::defaultManager().contentsOfDirectoryAtPath(ns::FileManager::documentsDirectoryInUse()))
    if (kelvo::UploadFile::isUploadFileName(name)) names.push_back(name);
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::atoll(a.c_str()) < std::atoll(b.c_str());
  });
  return names;
}

void listQueue() {
  std::vector<std::string> names = queuedRequests();
  if (names.empty()) cli::printSafeLine("queue empty");
  for (const std::string& name : names) {
    std::int64_t body =
        kelvo::UploadFile::fileSize(ns::FileManager::documentsPathInUse(kelvo::PostBodyFileNameForFile(name)));
    cli::printSafeLine(body > 0 ? ns::format("%@ (body %lld bytes)", name, static_cast<long long>(body)) : name);
    for (const auto& [key, value] : kelvo::UploadFile::loadUploadFile(name))
      cli::printSafeLine("  " + key + ": " + value);
  }
}

// The text between `before` and `after` in `line` (from `before` to the end without `after`); empty when
// `before` is not there.
std::string between(const std::string& line, const std::string& before, const std::string& after) {
  const std::size_t start = line.find(before);
  if (start == std::string::npos) return "";
  const std::size_t from = start + before.size();
  const std::size_t end = after.empty() ? std::string::npos : line.find(after, from);
  return line.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The log lines the pass wrote about each request, said in words, each once; the log keeps the details.
class AnswerLines {
 public:
  // The log as this command writes it: in the Documents it holds, whatever its path names by now.
  AnswerLines()
      : path_(ns::FileManager::documentsPathInUse(std::filesystem::path(kelvo::applogPathname(1)).filename())) {
    offset_ = read().size();
  }
  // Prints what became of the requests since the last call; true when one of them was not sent.
  bool print() {
    std::string text = read();
    if (text.size() < offset_) offset_ = 0;  // the log was rotated
    std::string added = text.substr(offset_);
    offset_ = text.size();
    bool failed = false;
    std::size_t start = 0;
    while (start < added.size()) {
      std::size_t end = added.find('\n', start);
      if (end == std::string::npos) end = added.size();
      const std::string line = added.substr(start, end - start);
      start = end + 1;
      if (line.find("UploadFile initWithUploadFile, ") != std::string::npos) triedOne_ = true;
      const std::string said = outcome(line, &failed);
      if (said.empty() || !said_.insert(said).second) continue;
      if (line.find("The network policy refuses") != std::string::npos) refused_ = true;
      // Sent is sent, however the command ends after: said by a signal too.
      if (said.rfind("sent: ", 0) == 0) cli::RideSignals::noteDone(cli::terminalSafe(said.substr(6)) + " was sent");
      cli::printSafeLine(said);
    }
    return failed;
  }
  // Whether a request was refused by the network policy.
  bool refused() const { return refused_; }
  // Whether a pass has tried a request since the command began (read by print()).
  bool triedOne() const { return triedOne_; }

 private:
  // Without waiting on what is no regular file (a FIFO in the log's place).
  std::string read() const {
    const std::optional<ns::Data> bytes = ns::FileManager::defaultManager().contentsAtPath(path_);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  }

  // What became of a request, in words, from a log line the pass wrote of it; empty for a line that says
  // nothing of one. *failed is set for a request that was not sent.
  std::string outcome(const std::string& line, bool* failed) {
    // The server's answer comes on the line before the one that says the request failed.
    if (line.find("UploadFile httpAsyncConnectionDidFinish, message: ") != std::string::npos) {
      answer_ = between(line, "DidFinish, message: ", "");
      return "";
    }
    if (line.find("UploadFile httpAsyncConnectionDidFinish, success, ") != std::string::npos) {
      answer_.clear();
      return "sent: " + between(line, "DidFinish, success, ", "");
    }
    if (line.find("UploadFile httpAsyncConnectionDidFinish, failed, ") != std::string::npos) {
      *failed = true;
      const std::string status = between(line, ", status=", ",");
      std::string type = between(line, ", contentType=\"", "\", dataLength=");
      const std::string answer = answer_;
      answer_.clear();
      std::string why;
      if (status != "200") {
        why = "the server answered with status " + status;
      } else if (type.rfind("text/plain", 0) != 0) {
        why = "the server's answer is not text/plain (" + (type.empty() ? "no content type" : "it is " + type) + ")";
      } else {
        why =
            answer.empty() ? "the server's answer is empty, not OK" : "the server answered \"" + answer + "\", not OK";
      }
      return "not sent: " + between(line, "DidFinish, failed, ", ", status=") + ": " + why;
    }
    if (line.find("UploadFile httpAsyncConnection, didFailWithError, ") != std::string::npos) {
      *failed = true;
      std::string description = between(line, ", description=\"", "");
      if (!description.empty() && description.back() == '"') description.pop_back();
      return "not sent: " + between(line, "didFailWithError, ", ", code=") + ": " + description;
    }
    if (line.find("UploadFile initWithUploadFile, connection creation failed") != std::string::npos) {
      *failed = true;
      const std::size_t url = line.find("url=\"") + 5, end = line.rfind("\"; "), left = line.rfind(" left queued");
      if (end == std::string::npos || end < url || left == std::string::npos || left < end) return "";
      return "not sent: " + line.substr(end + 3, left - end - 3) + ": no web address can be made of its URL (" +
             line.substr(url, end - url) + "); it stays queued";
    }
    if (line.find(" has no body file, left queued") != std::string::npos) {
      *failed = true;
      return "not sent: " + between(line, "UploadFile initWithUploadFile, ", " has no body file") +
             " has no body to send, and stays queued";
    }
    return "";
  }

  std::string path_;
  std::size_t offset_ = 0;
  bool refused_ = false;
  bool triedOne_ = false;
  std::string answer_;
  std::set<std::string> said_;
};

ui::AlertView* resultAlert() {
  auto* alert = dynamic_cast<ui::AlertView*>(ui::Application::sharedApplication().topAlert());
  // The progress alert stays up while its request runs; only a result alert waits for a tap.
  if (!alert || dynamic_cast<kelvo::ProgressAlertView*>(alert)) return nullptr;
  return alert;
}

// What is left queued, as `kelvo uploads` then lists it; `note` gives what to add to a request's line.
void sayLeftQueued(const std::function<std::string(const std::string&, const kelvo::UploadFile::Keys&)>& note) {
  const std::vector<std::string> left = queuedRequests();
  cli::printSafeLine(left.empty() ? "queue empty" : ns::format("left queued: %ld", static_cast<long>(left.size())));
  for (const std::string& name : left) {
    kelvo::UploadFile::Keys keys = kelvo::UploadFile::loadUploadFile(name);
    const std::string input = keys["Input"];
    cli::printSafeLine(cli::terminalSafe("  " + name + (input.empty() ? "" : ": " + input) + note(name, keys)));
  }
}

int send() {
  kelvo::KelvoMainStart();
  AnswerLines answers;
  // A signal ends the command once it has said what became of the requests: those sent, the one on its way
  // (cut, it stays queued), and what is left queued.
  cli::RideSignals signals("uploads");
  std::string onItsWay;
  signals.endOnMainLoop([&answers, &onItsWay](const std::string& signal) {
    answers.print();
    if (const kelvo::UploadFile* upload = kelvo::UploadFile::currentUpload(); upload && !upload->finished()) {
      onItsWay = upload->uploadFilename();
      cli::printSafeLine(ns::format("not sent: %@: still on its way when %@ ended the command; it stays queued",
                                    upload->inputFilename(), signal));
    }
    sayLeftQueued([&onItsWay](const std::string& name, const kelvo::UploadFile::Keys&) {
      return name == onItsWay ? std::string(" (cut without an answer; the next pass sends it again)") : std::string();
    });
    std::fflush(stdout);
    if (cli::RideSignals::doneSoFar().empty())
      std::fprintf(stderr, "kelvo uploads: ended by %s before any request was sent\n", signal.c_str());
  });
  kelvo::AppHost host;
  kelvo::AppHost::Watch watch;
  // The last delayed work of stage 5 (the pass of a queue without the log or the database) runs within the
  // launch run; an alert of that pass ends it, to be answered below. The launch's own alerts are no answer
  // of a pass.
  watch.stopWhen = [&] {
    host.answerLaunchAlerts(false);
    return (!ns::Clock::isFake() && host.launchStage() >= 5) || resultAlert();
  };
  host.launch(kelvo::AppHost::kLaunchRunTime, ns::Value(), watch);
  if (host.launchStage() >= 5) host.answerLaunchAlerts(true);
  ns::RunLoop& loop = ns::RunLoop::main();

  int status = 0;
  // The request the command's own bound cut, if any.
  std::string cut;
  if (kelvo::gSupportMode) {
    cli::printSafeLine("support mode: the queue was emptied");
  } else if (host.launchStage() < 5) {
    cli::printSafeLine(ns::format("the launch stopped at stage %d", host.launchStage()));
    status = 1;
  } else if (kelvo::gAppOffline) {
    cli::printSafeLine(ns::format("offline: nothing sent (%@ is set offline, by --offline or on the settings screen)",
                                  kelvo::GetAppName()));
    status = 1;
  } else {
    // The launch starts a pass of its own (on the fake clock it has run by now): a second one would try again
    // what that one tried.
    if (answers.print()) status = 1;
    if (!answers.triedOne()) kelvo::UploadFile::uploadFiles();
    for (;;) {
      bool ended = loop.runUntil([] { return resultAlert() || !kelvo::UploadFile::passInProgress(); }, kPassWait);
      if (answers.print()) status = 1;
      if (!ended) {
        cli::printSafeLine("the pass did not end");
        // The request on its way was taken by the server and not answered: the application's end cuts it and
        // leaves it queued for the next pass.
        if (const kelvo::UploadFile* upload = kelvo::UploadFile::currentUpload(); upload && !upload->finished()) {
          cut = upload->uploadFilename();
          cli::printSafeLine(
              ns::format("not sent: %@: no answer within %.0f s; it stays queued", upload->inputFilename(), kPassWait));
        }
        status = 1;
        break;
      }
      ui::AlertView* alert = resultAlert();
      if (!alert) break;
      std::string message = alert->message();
      std::replace(message.begin(), message.end(), '\n', ' ');
      cli::printSafeLine(ns::format("alert: %@: %@", alert->title(), message));
      alert->userClickedButtonAtIndex(alert->cancelButtonIndex() >= 0 ? alert->cancelButtonIndex() : 0);
      loop.runFor(1.0);  // the pass goes on 1 s after an alert is answered
    }
  }
  if (answers.refused())
    cli::printSafeLine(
        "note: kelvo reaches loopback hosts only; run it with --network all to send to the hosts the requests name");
  // The application queues its own requests as it ends (its usage statistics): the summary is of the queue
  // the command leaves.
  std::map<std::string, kelvo::UploadFile::Keys> before;
  for (const std::string& name : queuedRequests()) before[name] = kelvo::UploadFile::loadUploadFile(name);
  // Every answer is said by now: a signal from here ends the command at once, saying what was sent.
  signals.endOnMainLoopNoMore();
  host.release();
  sayLeftQueued([&](const std::string& name, const kelvo::UploadFile::Keys& keys) {
    const bool queuedAtEnd = !before.contains(name) || before[name] != keys;
    return std::string(name == cut   ? " (cut without an answer; the next pass sends it again)"
                       : queuedAtEnd ? " (queued as the application ended)"
                                     : "");
  });
  return status;
}

}  // namespace

cli::ParsedCommand parseUploadsCommand(const std::vector<std::string>& args) {
  if (args.empty()) {
    return cli::ParsedCommand([] {
      listQueue();
      return 0;
    });
  }
  if (args[0] != "send") return cli::unexpected("uploads", args[0]);
  if (args.size() > 1) return cli::unexpected("uploads", args[1]);
  return cli::ParsedCommand(send);
}
