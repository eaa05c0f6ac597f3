// `kelvo uploads send` as a whole process on queues of 1,250 and 5,000 mails against a loopback server that
// takes each one: processor and wall seconds a request (the same command on an empty queue taken off), at
// both sizes and their ratio. A request's cost does not grow with the queue behind it: the ratio stays near
// 1, where a pass that looks through the whole queue for each request shows about 4.
//
//   upload_queue_bench [--kelvo PATH] [--sizes N,N] [--keep DIR]
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchHome.h"

namespace {

namespace fs = std::filesystem;
using namespace benchhome;

// Answers every request "OK" as text/plain, one request a connection, until stopped.
class OkServer {
 public:
  OkServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 64) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
      std::perror("upload_queue_bench: listen");
      std::exit(1);
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~OkServer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  int port() const { return port_; }
  long answered() const { return answered_; }

 private:
  void serve() {
    while (!stopping_) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      answer(c);
      ::close(c);
    }
  }
  // Reads the head and as much body as it announces, then answers.
  void answer(int c) {
    std::string in;
    char buffer[65536];
    std::size_t headEnd = std::string::npos;
    while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = ::read(c, buffer, sizeof buffer);
      if (n <= 0) return;
      in.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t length = 0;
    for (const char* field : {"Content-Length: ", "content-length: "})
      if (const std::size_t at = in.find(field); at != std::string::npos && at < headEnd)
        length = std::strtoull(in.c_str() + at + std::strlen(field), nullptr, 10);
    while (in.size() < headEnd + 4 + length) {
      const ssize_t n = ::read(c, buffer, sizeof buffer);
      if (n <= 0) return;
      in.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK";
    if (::write(c, reply.data(), reply.size()) == static_cast<ssize_t>(reply.size())) ++answered_;
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<long> answered_{0};
  std::thread thread_;
};

std::string kelvoPath;
std::string scratch;
std::vector<int> sizes = {1250, 5000};

std::vector<std::string> kelvo(const std::string& home, const std::string& server, std::vector<std::string> args) {
  std::vector<std::string> all = {
      kelvoPath, "--home", home, "--now", "2011-05-01T08:00:00Z", "--host-override", "device-request=" + server};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// A home whose queue holds `count` mails, each a file of its own, as e-mail updates queue them.
bool makeQueue(const std::string& home, const std::string& server, int count) {
  fs::remove_all(home);
  if (run(kelvo(home, server, {"db", "info"})) < 0) return false;
  const std::string docs = home + "/Documents/";
  for (int i = 1; i <= count; ++i) {
    const std::string mail = "emailUpdatesOnDoneEmail-" + std::to_string(i) + ".txt";
    std::ofstream(docs + mail) << "To: friend@example.test\nSubject: ride " << i << "\n\nDone.\n";
    std::ofstream(docs + std::to_string(i) + ".upload2")
        << "URL: " << server << "/upload-3/\nMethod: POST\nQuiet: yes\nKeep-Upon-Failure: yes\nRestart: no\n"
        << "Input: " << mail << "\nOutput: emailUpdatesOnDoneEmail.txt\nRemove-Input: yes\n";
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  kelvoPath = kelvoBesideBench();
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--kelvo" && i + 1 < argc) {
      kelvoPath = argv[++i];
    } else if (a == "--keep" && i + 1 < argc) {
      keep = argv[++i];
    } else if (a == "--sizes" && i + 1 < argc) {
      sizes.clear();
      for (const char* p = argv[++i]; *p;) {
        char* end = nullptr;
        sizes.push_back(static_cast<int>(std::strtol(p, &end, 10)));
        p = *end == ',' ? end + 1 : end;
      }
    } else {
      std::fprintf(stderr, "usage: upload_queue_bench [--kelvo PATH] [--sizes N,N] [--keep DIR]\n");
      return 2;
    }
  }
  if (sizes.size() != 2) {
    std::fprintf(stderr, "upload_queue_bench: --sizes takes two sizes\n");
    return 2;
  }
  scratch =
      keep.empty() ? (fs::temp_directory_path() / ("upload-queue-bench-" + std::to_string(::getpid()))).string() : keep;
  fs::create_directories(scratch);
  OkServer ok;
  const std::string server = "http://127.0.0.1:" + std::to_string(ok.port());
  const std::string home = scratch + "/home";

  // The command's own cost on an empty queue: its launch and its end.
  if (!makeQueue(home, server, 0)) return 1;
  const Cost empty = measure(kelvo(home, server, {"uploads", "send"}));
  if (empty.cpu < 0) {
    std::fprintf(stderr, "upload_queue_bench: kelvo uploads send failed on an empty queue\n");
    return 1;
  }
  std::printf("uploads send, a request's cost beside the queue's length (empty queue: %.3f s cpu, %.3f s wall)\n",
              empty.cpu, empty.wall);
  double perRequest[2][2] = {};
  for (int s = 0; s < 2; ++s) {
    if (!makeQueue(home, server, sizes[s])) return 1;
    const long before = ok.answered();
    const Cost cost = measure(kelvo(home, server, {"uploads", "send"}));
    const long sent = ok.answered() - before;
    if (cost.cpu < 0 || sent < sizes[s]) {
      std::fprintf(stderr, "upload_queue_bench: %d queued, %ld sent%s\n", sizes[s], sent,
                   cost.cpu < 0 ? ", and the command failed" : "");
      return 1;
    }
    perRequest[s][0] = (cost.cpu - empty.cpu) / sizes[s];
    perRequest[s][1] = (cost.wall - empty.wall) / sizes[s];
    std::printf("  %5d queued: %8.3f s cpu %8.3f s wall   %7.3f ms cpu, %7.3f ms wall a request\n", sizes[s], cost.cpu,
                cost.wall, perRequest[s][0] * 1000, perRequest[s][1] * 1000);
    std::fflush(stdout);
  }
  std::printf("  a request at %d beside %d: %.2fx cpu, %.2fx wall (1 when it does not grow with the queue)\n", sizes[1],
              sizes[0], perRequest[0][0] > 0 ? perRequest[1][0] / perRequest[0][0] : 0.0,
              perRequest[0][1] > 0 ? perRequest[1][1] / perRequest[0][1] : 0.0);
  if (keep.empty()) fs::remove_all(scratch);
  return 0;
}
