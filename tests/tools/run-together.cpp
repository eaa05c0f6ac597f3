// Runs tests of one test program side by side, a few at a time, as one ctest entry. The tests that hold the
// database against a ride on the real clock mostly sleep: one after another, alone on the machine, they kept
// the cores idle for two minutes at the end of every run. Together, and with no other entry beside them, they
// still meet no load but their own.
//
// Usage: run-together AT_ONCE PROGRAM FILTER...
// Runs `PROGRAM --gtest_filter=FILTER` for each FILTER, AT_ONCE at most at a time, in the order given.
// A test's output is printed whole when it failed, as a line when it passed.
// The status is 0 when every test passed, else 1; a signal to this program goes to every test running.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Member {
  std::string filter;
  pid_t pid = -1;
  int output = -1;  // the test's output, an unlinked temporary file
  std::chrono::steady_clock::time_point began;
};

std::vector<Member>* members = nullptr;
volatile sig_atomic_t ending = 0;

void forward(int signal) {
  ending = signal;
  if (members == nullptr) return;
  for (const Member& m : *members) {
    if (m.pid > 0) ::kill(m.pid, signal);
  }
}

int temporaryFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/run-together-XXXXXX";
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(path.c_str());
  return fd;
}

bool start(Member& m, const char* program) {
  m.output = temporaryFile();
  if (m.output < 0) {
    std::fprintf(stderr, "run-together: no temporary file for %s: %s\n", m.filter.c_str(), std::strerror(errno));
    return false;
  }
  const std::string filter = "--gtest_filter=" + m.filter;
  m.began = std::chrono::steady_clock::now();
  // A signal between the fork and the pid's record would miss the new test.
  sigset_t all, before;
  ::sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  m.pid = ::fork();
  if (m.pid == 0) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
  } else {
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  if (m.pid < 0) {
    std::fprintf(stderr, "run-together: fork: %s\n", std::strerror(errno));
    return false;
  }
  if (m.pid == 0) {
    ::dup2(m.output, STDOUT_FILENO);
    ::dup2(m.output, STDERR_FILENO);
    ::execl(program, program, filter.c_str(), static_cast<char*>(nullptr));
    std::fprintf(stderr, "run-together: cannot run %s: %s\n", program, std::strerror(errno));
    ::_exit(127);
  }
  return true;
}

void printOutput(int fd) {
  std::fflush(stdout);
  char buffer[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += n;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(STDOUT_FILENO, buffer + done, std::size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return;
      done += w;
    }
  }
}

// Reports a member that ended; true when it passed.
bool finish(Member& m, int status) {
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - m.began).count();
  const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  char how[64];
  if (WIFSIGNALED(status)) {
    std::snprintf(how, sizeof how, "ended by signal %d", WTERMSIG(status));
  } else {
    std::snprintf(how, sizeof how, "%s (status %d)", passed ? "passed" : "FAILED", WEXITSTATUS(status));
  }
  std::printf("run-together: %s %s in %.1f s\n", m.filter.c_str(), how, took);
  if (!passed) {
    std::printf("----- %s -----\n", m.filter.c_str());
    printOutput(m.output);
    std::printf("----- end of %s -----\n", m.filter.c_str());
  }
  std::fflush(stdout);
  ::close(m.output);
  m.output = -1;
  m.pid = 0;
  return passed;
}

}  // namespace

int main(int argc, char** argv) {
  const int atOnce = argc > 1 ? std::atoi(argv[1]) : 0;
  if (argc < 4 || atOnce < 1) {
    std::fprintf(stderr, "usage: run-together AT_ONCE PROGRAM FILTER...\n");
    return 2;
  }
  std::vector<Member> list;
  for (int i = 3; i < argc; ++i) {
    Member m;
    m.filter = argv[i];
    list.push_back(m);
  }
  members = &list;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, forward);

  std::size_t next = 0;
  int running = 0;
  bool allPassed = true;
  while (next < list.size() || running > 0) {
    while (ending == 0 && running < atOnce && next < list.size()) {
      if (!start(list[next], argv[2])) {
        allPassed = false;
        list[next].pid = 0;
      } else {
        ++running;
      }
      ++next;
    }
    if (ending != 0) next = list.size();
    if (running == 0) break;
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, 0);
    if (ended < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "run-together: waitpid: %s\n", std::strerror(errno));
      return 1;
    }
    for (Member& m : list) {
      if (m.pid == ended) {
        allPassed = finish(m, status) && allPassed;
        --running;
        break;
      }
    }
  }
  if (ending != 0) {
    std::signal(ending, SIG_DFL);
    ::raise(ending);
  }
  return allPassed ? 0 : 1;
}
