#pragma once
// A kit voice folder written to disk and the NLPE object built from it, as the engine builds it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/front/BB_dbLs.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/VoiceKit.h"

namespace speech::nlpetest {

inline std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// A grammar tree: no phoneme names, one node answering class 2.
inline std::vector<std::uint8_t> kitGrammarTree() {
  kit::RuleTreeSpec g;
  g.names = {"#", "-", "NOUN"};
  g.features = "lt";
  g.nodes = {kit::TreeNode{2, 2, {}}};
  return kit::ruleTree(g);
}

inline kit::VoiceFolder kitVoice() {
  kit::VoiceFolder v;
  kit::TextDictSpec dict;
  dict.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,"}, {"ma", 1, "m a"}};
  v.databases = {{"PRO", "kit.pro", "RAM", kit::proResource({})},
                 {"BNX", "kit.bnx", "RAM", kit::bnxResource(kit::kitBnxSpec())},
                 {"DIC", "kit.dic", "RAM", bytesOf(kit::textDictionary(dict))},
                 {"PHO", "kit.pho", "RAM", kit::ruleTree(kit::kitPhoTree())}};
  return v;
}

struct Voice {
  kit::VoiceFolder folder = kitVoice();
  std::string dir;
  BB_DbLsTag* list = nullptr;
  BB_MemRec rec[3] = {};
  std::vector<std::vector<std::uint8_t>> blocks;
  NLPE_Context* ctx = nullptr;
  int error = 0;
  std::uint32_t layerBytes = 0;  // the layer arena's size; 0 for what NLPE_alloc asks

  int init(const char* name, const char* removeFile = nullptr) {
    // Per process, so two runs of the suite side by side never share a folder.
    dir = ::testing::TempDir() + "nlpe-" + name + "-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    if (!folder.write(dir)) return 1000;
    if (removeFile) std::filesystem::remove(dir + "/" + removeFile);
    if (BB_dbLsRead((dir + "/kit.ini").c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list) != 0) return 1001;
    if (NLPE_alloc(list, rec) != 0) return 1002;
    if (layerBytes) rec[1].size = layerBytes;
    for (BB_MemRec& r : rec) {
      blocks.emplace_back(r.size + 64);
      r.base = blocks.back().data();
    }
    ctx = NLPE_initEx(rec, list, &error, this, nullptr, nullptr);
    return error;
  }
  ~Voice() {
    NLPE_destroyNLP_Struct(ctx);
    BB_dbLsFree(list);
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  void replace(const char* tag, std::vector<std::uint8_t> bytes, const char* mode = "RAM") {
    for (auto it = folder.databases.begin(); it != folder.databases.end(); ++it) {
      if (it->tag == tag) {
        folder.databases.erase(it);
        break;
      }
    }
    if (!bytes.empty() || std::string(mode) == "FILE") {
      folder.databases.push_back({tag, std::string("kit.") + tag, mode, std::move(bytes)});
    }
  }
  std::intptr_t get(int n) {
    std::intptr_t v = -12345;
    EXPECT_EQ(NLPE_getSetting(ctx, n, &v), 0) << n;
    return v;
  }
};

}  // namespace speech::nlpetest
