#include "cli/MessagesCommand.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "app/AppHost.h"
#include "app/KelvoMain.h"
#include "messaging/AutoMessage.h"
#include "storage/Run.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: kelvo messages --run ID --transport twitter|facebook|dailymile|email|calendar "
               "--type start|stop|continue|done|interval|distance\n");
  return 2;
}

}  // namespace

int runMessagesCommand(const std::vector<std::string>& args) {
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
  std::int32_t runID = 0;
  const std::vector<std::pair<const char*, std::int32_t>>* transports = nullptr;
  std::int32_t type = -1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::string* v = i + 1 < args.size() ? &args[i + 1] : nullptr;
    if (!v) return usage();
    ++i;
    if (a == "--run") {
      char* end = nullptr;
      long id = std::strtol(v->c_str(), &end, 10);
      if (!end || *end || id < 1 || id > 0x7fffffff) return usage();
      runID = static_cast<std::int32_t>(id);
    } else if (a == "--transport") {
      auto it = kTransports.find(*v);
      if (it == kTransports.end()) return usage();
      transports = &it->second;
    } else if (a == "--type") {
      auto it = kTypes.find(*v);
      if (it == kTypes.end()) return usage();
      type = it->second;
    } else {
      return usage();
    }
  }
  if (!runID || !transports || type < 0) return usage();

  std::string error;
  std::vector<std::pair<const char*, std::string>> texts;
  {
    kelvo::KelvoMainStart();
    kelvo::AppHost app;
    error = app.launchForCommand();
    if (error.empty() && !kelvo::Run::exists(runID)) error = "there is no ride " + std::to_string(runID);
    if (error.empty()) {
      for (const auto& [label, transport] : *transports)
        texts.emplace_back(label,
                           kelvo::AutoMessage::autoMessageForRun_transport_type(runID, transport, type)->string());
    }
    app.release();
  }
  if (!error.empty()) {
    std::fprintf(stderr, "kelvo messages: %s\n", error.c_str());
    return 1;
  }
  for (const auto& [label, text] : texts) {
    if (label) std::printf("%s:\n", label);
    std::printf("%s\n", text.c_str());
  }
  return 0;
}
