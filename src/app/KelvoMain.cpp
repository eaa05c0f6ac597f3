/*
 * Readies the process to run and, when an exception escapes, records it and releases the classes
 * before the process ends. Start-up arms a one-shot flag and the terminate handler before it sets
 * the launch time, locale and log, so an exception escaping those steps is handled too. A host's
 * catch block and std::terminate both lead to the same function, where the flag admits only the
 * first arrival.
 */
#include "app/KelvoMain.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "app/KelvoAppDelegate.h"
#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/Exception.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "ns/Locale.h"

namespace kelvo {
namespace {

// Atomic because exceptions may escape on several threads at once: exchange(false) returns true to
// just one of them.
std::atomic<bool> gHandlerInstalled{false};

std::string exceptionName(const std::exception& e) {
  if (const auto* k = dynamic_cast<const Exception*>(&e)) return k->name();
  int status = 0;
  // __cxa_demangle allocates with malloc, hence std::free as the deleter; on failure the mangled
  // name is used instead.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                   std::free);
  return status == 0 && demangled ? demangled.get() : typeid(e).name();
}

std::string exceptionReason(const std::exception& e) {
  if (const auto* k = dynamic_cast<const Exception*>(&e)) return k->reason();
  return e.what();
}

[[noreturn]] void terminateHandler() {
  // Null when std::terminate was called with no exception in flight; then nothing is logged or
  // released.
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      uncaughtExceptionHandler(e);
    } catch (...) {
      uncaughtExceptionHandler(Exception("unknown", "an exception that is not a std::exception"));
    }
  }
  // A terminate handler must not return.
  std::abort();
}

}  // namespace

void uncaughtExceptionHandler(const std::exception& exception) {
  // A further exception, or the terminate that follows the re-raise, is not handled again.
  if (!gHandlerInstalled.exchange(false)) return;
  // A std::runtime_error("x") becomes name "std::runtime_error", reason "x".
  Exception recorded(exceptionName(exception), exceptionReason(exception));
  applog("uncaughtExceptionHandler", "caught exception, name=\"%@\", reason=\"%@\"", recorded.name(),
         recorded.reason());
  applogStackTrace();
  // Must precede the release, which closes the database and the log.
  Analytics::logError_message_exception("uncaughtExceptionHandler", "uncaughtExceptionHandler caught exception",
                                        &recorded);
  try {
    KelvoAppDelegate::appRelease(true);
  } catch (const std::exception& e) {
    // The release itself failed: the log may still be open to say so.
    applog("uncaughtExceptionHandler", "release failed, reason=\"%@\"", e.what());
    applogRelease();
  }
}

void installUncaughtExceptionHandler() {
  gHandlerInstalled = true;
  std::set_terminate(terminateHandler);
}

void KelvoMainStart() {
  installUncaughtExceptionHandler();
  TimeLogStart(&gAppStartTime);
  // Static, so the pointer kept in gUSLocale stays valid after this function returns.
  static const ns::Locale usLocale = ns::Locale::localeWithLocaleIdentifier("en_US");
  gUSLocale = &usLocale;
  // The host may have opened the log already; it is opened once more from here.
  applogRelease();
  applogInit();
  applog("main", "application started, %@", GetAppVersion());
}

}  // namespace kelvo
