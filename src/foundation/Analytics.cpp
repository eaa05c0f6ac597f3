/*
 * Turns events and errors into single application log lines. The general entries build their text
 * here and return early on the simulator, while the run, activity and register entries pass their
 * arguments to the host held by AppShell and do nothing when none is set. The initialized flag is
 * only stored and read here; no logging entry tests it. A separate helper encrypts text.
 */
#include "foundation/Analytics.h"

#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/codec/Crypto.h"
#include "foundation/codec/GTMBase64.h"

namespace kelvo {
namespace {

bool gAnalyticsInitialized = false;

constexpr const char* kEncryptKey = "mzqr4817vkdn2950";

}  // namespace

bool Analytics::initialized() { return gAnalyticsInitialized; }
void Analytics::setInitialized(bool initialized) { gAnalyticsInitialized = initialized; }

void Analytics::logEvent(const std::string& name) {
  if (gPhoneSimulator) return;
  // The name is an argument, not the format, so a percent sign in it is not read as a specifier.
  applog("Analytics logEvent", "%@", name);
}

void Analytics::logEvent_withParameters(const std::string& name, const Parameters& parameters) {
  if (gPhoneSimulator) return;
  std::string text = name;
  // Each round wraps the text so far, which keeps the order: "sync" with (a, 1) and (b, 2) becomes
  // "sync, a=1, b=2".
  for (const auto& [key, value] : parameters) text = ns::format("%@, %@=%@", text, key, value);
  applog("Analytics logEvent", "%@", text);
}

void Analytics::logError_message_exception(const std::string& name, const std::string& message,
                                           const Exception* exception) {
  if (gPhoneSimulator) return;
  std::string text = name;
  // Skips empty parts and writes a comma only between parts: name "save", an empty message and
  // exception E with reason R give "save, E, R".
  auto add = [&](const std::string& part) {
    if (part.empty()) return;
    text += text.empty() ? part : ", " + part;
  };
  add(message);
  if (exception) add(ns::format("%@, %@", exception->name(), exception->reason()));
  applog("Analytics logError", "%@", text);
}

void Analytics::logEventRunStart_when(std::int32_t runID, ns::Date when) {
  if (auto* host = AppShell::host()) host->logEventRunStart_when(runID, when);
}
void Analytics::logEventRunStop_when(std::int32_t runID, ns::Date when) {
  if (auto* host = AppShell::host()) host->logEventRunStop_when(runID, when);
}
void Analytics::logEventRunDone_when(std::int32_t runID, ns::Date when) {
  if (auto* host = AppShell::host()) host->logEventRunDone_when(runID, when);
}
void Analytics::logEventRunReset_when(std::int32_t runID, ns::Date when) {
  if (auto* host = AppShell::host()) host->logEventRunReset_when(runID, when);
}
void Analytics::logEventRunReview_when(std::int32_t runID, ns::Date when) {
  if (auto* host = AppShell::host()) host->logEventRunReview_when(runID, when);
}
void Analytics::logEventAddActivity(std::int32_t activityTypeID) {
  if (auto* host = AppShell::host()) host->logEventAddActivity(activityTypeID);
}
void Analytics::logEventRegister() {
  if (auto* host = AppShell::host()) host->logEventRegister();
}

void Analytics::logEventAddRoute() { applog("Analytics logEvent", "%@", "addRoute"); }

std::string Analytics::encryptString(const std::string& text) {
  // Takes exactly 16 bytes, the AES-128 key length, leaving out the literal's terminating zero.
  ns::Data key(kEncryptKey, kEncryptKey + 16);
  ns::Data data(text.begin(), text.end());
  auto encrypted = Crypto::aes128Encrypt_key(data, key);
  if (!encrypted) return std::string();
  return GTMBase64::stringByEncodingData(*encrypted).value_or(std::string());
}

}  // namespace kelvo
