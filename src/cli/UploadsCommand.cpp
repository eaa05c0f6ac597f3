#include "cli/UploadsCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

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
#include "ns/RegularFile.h"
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

// Why a queued request this user may not read is left as it is, naming its file; "" when it may.
std::string unreadableRequest(const std::string& name) {
  return ns::unreadableHomeFile(ns::FileManager::documentsPathInUse(name));
}

// Whether every request could be read and shown.
bool listQueue() {
  std::vector<std::string> names = queuedRequests();
  if (names.empty()) cli::printSafeLine("queue empty");
  bool whole = true;
  for (const std::string& name : names) {
    std::int64_t body =
        kelvo::UploadFile::fileSize(ns::FileManager::documentsPathInUse(kelvo::PostBodyFileNameForFile(name)));
    cli::printSafeLine(body > 0 ? ns::format("%@ (body %lld bytes)", name, static_cast<long long>(body)) : name);
    if (const std::string refused = unreadableRequest(name); !refused.empty()) {
      std::fprintf(stderr, "kelvo uploads: %s; it stays queued as it is\n", cli::terminalSafe(refused).c_str());
      whole = false;
    }
    for (const auto& [key, value] : kelvo::UploadFile::loadUploadFile(name))
      cli::printSafeLine("  " + key + ": " + value);
  }
  return whole;
}

// What became of each request this pass tried, said in words as the pass tells it, each once; the log keeps
// the details.
class AnswerLines {
 public:
  AnswerLines() {
    kelvo::UploadFile::setOutcomeObserver([this](const kelvo::UploadFile::Outcome& outcome) { heard(outcome); });
  }
  ~AnswerLines() { kelvo::UploadFile::setOutcomeObserver(nullptr); }
  AnswerLines(const AnswerLines&) = delete;
  AnswerLines& operator=(const AnswerLines&) = delete;

  // Prints what became of the requests since the last call; true when one of them was not sent.
  bool print() {
    const std::vector<std::pair<std::string, bool>> lines = std::move(pending_);
    pending_.clear();
    bool failed = false;
    for (const auto& [said, notSent] : lines) {
      failed = failed || notSent;
      // Sent is sent, however the command ends after: said by a signal too.
      if (said.rfind("sent: ", 0) == 0) cli::RideSignals::noteDone(cli::terminalSafe(said.substr(6)) + " was sent");
      cli::printSafeLine(said);
    }
    return failed;
  }
  // Whether a request was refused by the network policy.
  bool refused() const { return refused_; }
  // Whether a pass has tried a request since the command began.
  bool triedOne() const { return triedOne_; }

 private:
  void heard(const kelvo::UploadFile::Outcome& outcome) {
    using Kind = kelvo::UploadFile::Outcome::Kind;
    switch (outcome.kind) {
      case Kind::Started: triedOne_ = true; return;
      case Kind::Sent: pending_.emplace_back("sent: " + outcome.sentTo, false); return;
      case Kind::Answered: {
        std::string why;
        if (outcome.status != 200) {
          why = ns::format("the server answered with status %d", outcome.status);
        } else if (outcome.contentType.rfind("text/plain", 0) != 0) {
          why = "the server's answer is not text/plain (" +
                (outcome.contentType.empty() ? "no content type" : "it is " + outcome.contentType) + ")";
        } else {
          why = outcome.answerEmpty ? "the server's answer is empty, not OK"
                                    : "the server answered \"" + outcome.answer + "\", not OK";
        }
        pending_.emplace_back("not sent: " + outcome.input + ": " + why, true);
        return;
      }
      case Kind::Failed:
        if (outcome.error.code == ns::kURLErrorNotConnectedToInternet &&
            outcome.error.localizedDescription.find("The network policy refuses") != std::string::npos)
          refused_ = true;
        pending_.emplace_back("not sent: " + outcome.input + ": " + outcome.error.localizedDescription, true);
        return;
      case Kind::NoAddress:
        // Read as nothing, it has no address: said as what it is.
        if (const std::string refused = unreadableRequest(outcome.request); !refused.empty()) {
          pending_.emplace_back("not sent: " + refused + "; it stays queued as it is", true);
          return;
        }
        pending_.emplace_back("not sent: " + outcome.request + ": no web address can be made of its URL (" +
                                  outcome.url + "); it stays queued",
                              true);
        return;
      case Kind::NoBody:
        pending_.emplace_back("not sent: " + outcome.request + " has no body to send, and stays queued", true);
        return;
    }
  }

  bool refused_ = false;
  bool triedOne_ = false;
  // Each line, and whether it tells of a request not sent.
  std::vector<std::pair<std::string, bool>> pending_;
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
    return cli::ParsedCommand([] { return listQueue() ? 0 : 1; });
  }
  if (args[0] != "send") return cli::unexpected("uploads", args[0]);
  if (args.size() > 1) return cli::unexpected("uploads", args[1]);
  return cli::ParsedCommand(send);
}
