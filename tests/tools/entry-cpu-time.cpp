// Runs one ctest entry's command and appends to a log the processor time (user and system) that the command
// and every process it waited for used. ctest measures an entry by the clock, which moves with whatever else
// the machine runs; the processor time of the same entry does not, so it is the figure to keep entries small by.
//
// Usage: entry-cpu-time LOG NAME -- COMMAND [ARGS...]
// The command's status is this program's; a command ended by a signal ends this program by the same signal.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

pid_t child = -1;

// ctest ends a timed-out entry by signalling this process: the command gets the same word.
void forward(int signal) {
  if (child > 0) ::kill(child, signal);
}

double seconds(const timeval& tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr, "usage: entry-cpu-time LOG NAME -- COMMAND [ARGS...]\n");
    return 2;
  }
  child = ::fork();
  if (child < 0) {
    std::perror("entry-cpu-time: fork");
    return 2;
  }
  if (child == 0) {
    ::execvp(argv[4], argv + 4);
    std::fprintf(stderr, "entry-cpu-time: cannot run %s: %s\n", argv[4], std::strerror(errno));
    ::_exit(127);
  }
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, forward);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  rusage used{};
  ::getrusage(RUSAGE_CHILDREN, &used);
  char line[1024];
  const int n =
      std::snprintf(line, sizeof line, "%s\t%.2f\t%.2f\n", argv[2], seconds(used.ru_utime), seconds(used.ru_stime));
  // One write of a short line to a file opened for appending: entries side by side never mix their lines.
  const int log = ::open(argv[1], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (log >= 0 && n > 0) {
    [[maybe_unused]] const ssize_t written =
        ::write(log, line, std::size_t(n) < sizeof line ? std::size_t(n) : sizeof line - 1);
  }
  if (log >= 0) ::close(log);
  if (WIFSIGNALED(status)) {
    std::signal(WTERMSIG(status), SIG_DFL);
    ::raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
