#pragma once
// Ending a `kelvo` at a chosen moment: the test build holds the process at a
// named pause point (KELVO_PAUSE_AT), and the test ends it there with a signal,
// as Ctrl-C, a closed terminal, `kill` or the kernel would.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"

extern char** environ;

namespace kelvo::e2e {

// Starts `kelvo ARGS` as a child, with `extraEnv` ("NAME=VALUE") added to the environment, its standard output
// and error going to `outPath`; returns its pid, or -1. Started directly rather than through a shell, whose
// background jobs ignore SIGINT, and with the signals a test runner may ignore back at their defaults.
inline pid_t spawnKelvo(const std::vector<std::string>& args, const std::string& outPath,
                        const std::vector<std::string>& extraEnv = {}) {
  // "NAME=", by which an added entry replaces an inherited one.
  const auto named = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
  std::vector<std::string> env = extraEnv;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const std::string& extra : extraEnv) replaced = replaced || named(entry) == named(extra);
    if (!replaced) env.push_back(entry);
  }
  std::vector<std::string> argv{KELVO_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& t : texts) list.push_back(t.data());
    list.push_back(nullptr);
    return list;
  };
  std::vector<char*> argvList = pointers(argv), envList = pointers(env);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  if (posix_spawn(&pid, KELVO_EXE, &files, &attributes, argvList.data(), envList.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// Runs `kelvo ARGS` with its standard output a pipe nobody reads any more (as `| true` once true has gone) and
// its standard error going to `errPath`; its wait status, or -1.
inline int runKelvoIntoClosedPipe(const std::vector<std::string>& args, const std::string& errPath) {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  ::close(ends[0]);
  std::vector<std::string> argv{KELVO_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> list;
  for (std::string& w : argv) list.push_back(w.data());
  list.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, KELVO_EXE, &files, &attributes, list.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[1]);
  int status = -1;
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

// Starts `kelvo ARGS` with the pause point `point` ("NAME" or "NAME:N"), its output going to `outPath`, and
// waits until it says it is paused there or ends first. Its pid (-1 when it could not start); *paused tells
// which, *ended with *status when it ended.
inline pid_t startKelvoUntilPausedAt(const std::vector<std::string>& args, const std::string& point,
                                     const std::string& outPath, bool* paused, bool* ended, int* status) {
  *paused = *ended = false;
  *status = 0;
  const pid_t pid = spawnKelvo(args, outPath, {"KELVO_PAUSE_AT=" + point});
  if (pid < 0) return pid;
  const std::string said = "kelvo: paused at " + point.substr(0, point.find(':'));
  for (int i = 0; i < 1200 && !*paused && !*ended; ++i) {
    *paused = has(readAll(outPath), said);
    if (!*paused) {
      *ended = ::waitpid(pid, status, WNOHANG) == pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  return pid;
}

// Runs `kelvo ARGS` paused at `point`, as above; once it says it is paused there, ends it with `signal`. True
// when it paused and the signal ended it; its wait status in *waitStatus when given.
inline bool endKelvoPausedAt(const std::vector<std::string>& args, const std::string& point, int signal,
                             const std::string& outPath, int* waitStatus = nullptr) {
  bool paused = false, ended = false;
  int status = 0;
  const pid_t pid = startKelvoUntilPausedAt(args, point, outPath, &paused, &ended, &status);
  if (pid < 0) return false;
  if (!ended) {
    ::kill(pid, paused ? signal : SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  if (waitStatus) *waitStatus = status;
  return paused && WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

// Runs `kelvo ARGS` paused at `point`, as above; once it says it is paused there, sends `signal`, then lets it
// go on (SIGUSR1). True when it paused; its wait status in *waitStatus.
inline bool signalKelvoPausedAt(const std::vector<std::string>& args, const std::string& point, int signal,
                                const std::string& outPath, int* waitStatus) {
  bool paused = false, ended = false;
  int status = 0;
  const pid_t pid = startKelvoUntilPausedAt(args, point, outPath, &paused, &ended, &status);
  if (pid < 0) return false;
  if (!ended) {
    ::kill(pid, paused ? signal : SIGKILL);
    // Taken while it waits, before it goes on: a signal of a higher number would otherwise come after.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (paused) ::kill(pid, SIGUSR1);
    ::waitpid(pid, &status, 0);
  }
  *waitStatus = status;
  return paused;
}

}  // namespace kelvo::e2e
