/*
 * Resolves the names on the command line to numbers through two fixed tables, then builds the
 * ride's texts inside a launched application. The texts are gathered as plain strings while the
 * application is up and printed after its release, so they depend on nothing it owned. An error
 * takes the same way out: it is kept, the application is released, and it goes to standard error
 * in place of the texts.
 */
#include "cli/MessagesCommand.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "app/AppHost.h"
#include "app/KelvoMain.h"
#include "cli/Arguments.h"
#include "cli/Cli.h"
#include "messaging/AutoMessage.h"
#include "storage/Run.h"

namespace {
int showMessages(std::int32_t runID, const std::vector<std::pair<const char*, std::int32_t>>* transports,
                 std::int32_t type);
}  // namespace

cli::ParsedCommand parseMessagesCommand(const std::vector<std::string>& args) {
  // Each name leads to the texts to build, in printing order. A null label prints the text alone;
  // "calendar" has two entries, so its run prints "title:" and a text, then "note:" and a text.
  // Static, because the returned command keeps a pointer into it.
  static const std::map<std::string, std::vector<std::pair<const char*, std::int32_t>>> kTransports = {
      {"twitter", {{nullptr, kelvo::kAutoMessageTransportTwitter}}},
      {"facebook", {{nullptr, kelvo::kAutoMessageTransportFacebook}}},
      {"email", {{nullptr, kelvo::kAutoMessageTransportEmail}}},
      {"calendar",
       {{"title", kelvo::kAutoMessageTransportCalendarTitle}, {"note", kelvo::kAutoMessageTransportCalendarNote}}},
      {"dailymile",
       {{"title", kelvo::kAutoMessageTransportDailymileTitle},
        {"message", kelvo::kAutoMessageTransportDailymileMessage}}},
  };
  static const std::map<std::string, std::int32_t> kTypes = {
      {"start", kelvo::kAutoMessageTypeOnStart},           {"stop", kelvo::kAutoMessageTypeOnStop},
      {"continue", kelvo::kAutoMessageTypeOnContinue},     {"done", kelvo::kAutoMessageTypeOnDone},
      {"interval", kelvo::kAutoMessageTypeAtTimeInterval}, {"distance", kelvo::kAutoMessageTypeAtDistanceInterval},
  };
  // The values 0, null and -1 mean "not given" and are tested after the loop. This holds as long
  // as run IDs start at 1 and no type constant is negative.
  std::int32_t runID = 0;
  const std::vector<std::pair<const char*, std::int32_t>>* transports = nullptr;
  std::int32_t type = -1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a != "--run" && a != "--transport" && a != "--type") return cli::unexpected("messages", a);
    // `a` stays the option's name while the index moves on to its value. A missing value is not
    // refused here but in the branches, each naming what it expects. An option given twice keeps
    // its last value.
    const std::optional<std::string> v = cli::argumentAt(args, ++i);
    if (a == "--run") {
      const std::optional<std::int32_t> id = v ? cli::parseRecordID(*v, 1) : std::nullopt;
      if (!id) return cli::wrongValue("messages", a, "a run ID (a whole number from 1)", v);
      runID = *id;
    } else if (a == "--transport") {
      // A missing value is treated as an unknown name, so one check refuses both.
      auto it = v ? kTransports.find(*v) : kTransports.end();
      if (it == kTransports.end())
        return cli::wrongValue("messages", a, "twitter, facebook, dailymile, email or calendar", v);
      transports = &it->second;
    } else {
      auto it = v ? kTypes.find(*v) : kTypes.end();
      if (it == kTypes.end())
        return cli::wrongValue("messages", a, "start, stop, continue, done, interval or distance", v);
      type = it->second;
    }
  }
  if (!runID) return cli::refuse("messages", "needs --run ID, the run whose messages to show");
  if (!transports) return cli::refuse("messages", "needs --transport twitter|facebook|dailymile|email|calendar");
  if (type < 0) return cli::refuse("messages", "needs --type start|stop|continue|done|interval|distance");
  return cli::ParsedCommand([=] { return showMessages(runID, transports, type); });
}

namespace {

// `transports` points into the table of the parser, which lives as long as the process.
int showMessages(std::int32_t runID, const std::vector<std::pair<const char*, std::int32_t>>* transports,
                 std::int32_t type) {
  std::string error;
  std::vector<std::pair<const char*, std::string>> texts;
  {
    kelvo::KelvoMainStart();
    kelvo::AppHost app;
    error = app.launchForCommand();
    // Looked up only after a launch without error, so the launch's own message is never replaced
    // by this one.
    if (error.empty() && !kelvo::Run::exists(runID)) error = "there is no run " + std::to_string(runID);
    if (error.empty()) {
      for (const auto& [label, transport] : *transports)
        texts.emplace_back(label,
                           kelvo::AutoMessage::autoMessageForRun_transport_type(runID, transport, type)->string());
    }
    // Reached after a failed launch or an unknown ride too, since those set `error` instead of
    // returning early.
    app.release();
  }
  if (!error.empty()) {
    std::fprintf(stderr, "kelvo messages: %s\n", cli::terminalSafe(error).c_str());
    return 1;
  }
  for (const auto& [label, text] : texts) {
    if (label) std::printf("%s:\n", label);
    std::printf("%s\n", cli::terminalSafeLines(text).c_str());
  }
  return 0;
}

}  // namespace
