#pragma once
// The fixture of the transfer tests: a fresh home with the log open, the upload
// queue's class state, and the fake services on loopback. drive() runs the main
// loop until the work ends, answering each result alert with its only button.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Applog.h"
#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "foundation/ui/ProgressAlertView.h"
#include "ns/FileManager.h"
#include "ns/RunLoop.h"
#include "support/FakeServices.h"
#include "support/TestHost.h"
#include "transfer/UploadFile.h"
#include "ui/AlertView.h"
#include "ui/Application.h"

namespace kelvo::test {

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gAppOffline = false;
    applogInit();
    UploadFile::classInit();
  }
  void TearDown() override {
    UploadFile::classRelease();
    ui::Application::resetForTesting();
    applogRelease();
    gAppInstanceID.clear();
    EditionConfig::clearHostOverrides();
  }

  static std::string docs(const std::string& name) { return ns::FileManager::documentsDirectory() + "/" + name; }
  static bool exists(const std::string& name) { return std::filesystem::exists(docs(name)); }
  static std::string read(const std::string& name) {
    std::ifstream in(docs(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void write(const std::string& name, const std::string& bytes) {
    std::ofstream(docs(name), std::ios::binary) << bytes;
  }
  static std::vector<std::string> queue() {
    std::vector<std::string> names;
    for (const std::string& n :
         ns::FileManager::defaultManager().contentsOfDirectoryAtPath(ns::FileManager::documentsDirectory()))
      if (UploadFile::isUploadFileName(n)) names.push_back(n);
    return names;
  }
  static ui::AlertView* topAlert() {
    return dynamic_cast<ui::AlertView*>(ui::Application::sharedApplication().topAlert());
  }
  static bool isProgress(ui::AlertView* a) { return dynamic_cast<ProgressAlertView*>(a) != nullptr; }
  static std::string log() { return applogText(100000); }

  // What drive() saw: "progress" for each progress alert, then each result alert's message.
  std::vector<std::string> seen;

  // Runs until `busy` turns false, answering result alerts (and waiting the 1 s
  // after each, on the fake clock). False when it did not end in real time.
  bool drive(
      const std::function<bool()>& busy = [] { return UploadFile::passInProgress(); }, double realTimeout = 20) {
    ui::AlertView* lastProgress = nullptr;
    for (int round = 0; round < 100; ++round) {
      bool ended = ns::RunLoop::main().runUntil(
          [&] {
            ui::AlertView* a = topAlert();
            if (a && isProgress(a) && a != lastProgress) {
              lastProgress = a;
              seen.push_back("progress");
            }
            return (a && !isProgress(a)) || !busy();
          },
          realTimeout);
      if (!ended) return false;
      ui::AlertView* a = topAlert();
      if (a && !isProgress(a)) {
        seen.push_back(a->message());
        a->userClickedButtonAtIndex(0);
        ns::RunLoop::main().runFor(1.0);
        continue;
      }
      return true;
    }
    return false;
  }

  TestHost host;
  FakeServices fake;
};

}  // namespace kelvo::test
