#pragma once
// The process entry's own steps, for whatever hosts the application (the
// command line, a benchmark): the last-resort exception handler, the launch
// time, the en_US locale and the log.
//
// A host's main wraps the run of the application like this:
//
//   kelvo::KelvoMainStart();
//   try {
//     ... run the application ...
//   } catch (const std::exception& e) {
//     kelvo::uncaughtExceptionHandler(e);
//     throw;  // ends the process through std::terminate
//   }
//
// Exceptions that leave another thread reach the same handler through the
// terminate handler KelvoMainStart installs.

#include <exception>

namespace kelvo {

// Logs the exception's name, reason and the stack, records the error in the
// event log and releases every class (the database and the log are closed).
// Runs once: later calls, and the terminate handler after it, do nothing more.
// The caller raises the exception again.
void uncaughtExceptionHandler(const std::exception& exception);

// Installs the handler for std::terminate.
void installUncaughtExceptionHandler();

// The entry's steps before the application runs: installs the handler, takes
// the launch time, makes the en_US locale and opens the log with its first line.
void KelvoMainStart();

}  // namespace kelvo
