#pragma once
// A home for `kelvo uploads` beside a fake of the upload server, the children on a fake clock of
// 2011-05-01T08:00:00Z: what the upload suites share.
#include <fstream>
#include <memory>
#include <string>

#include "E2ESupport.h"
#include "ns/Date.h"
#include "support/FakeServices.h"

namespace kelvo::e2e {

class UploadsHome {
 public:
  // 2011-05-01T08:00:00Z, the children's fake clock.
  static constexpr double kStart = 1304236800.0;

  explicit UploadsHome(const std::string& prefix) : dir(prefix) {}

  // Starts the fake server and names the home; false when no scratch folder could be made.
  bool makeUploadsHome() {
    if (dir.path().empty()) return false;
    home = dir.path() + "/home";
    docs = home + "/Documents/";
    test::FakeServices::Options options;
    options.clock = [] { return ns::Date::dateWithTimeIntervalSince1970(kStart); };
    fake = std::make_unique<test::FakeServices>(options);
    server = "http://127.0.0.1:" + std::to_string(fake->port());
    globals = "--home " + home + " --now 2011-05-01T08:00:00Z --host-override device-request=" + server;
    return true;
  }

  void write(const std::string& name, const std::string& text) { std::ofstream(docs + name, std::ios::binary) << text; }

  ScratchDir dir;
  std::string home, docs, server, globals;
  std::unique_ptr<test::FakeServices> fake;
};

}  // namespace kelvo::e2e
