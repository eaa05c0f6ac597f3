#pragma once
// The kit voice folder with everything the text analysis reads ("PRO", "BNX", "PHO", "DIC" with the
// number and letter keys, "F0_", the grammar trees), started through the dispatcher as the engine core
// starts it, and a text read back chunk by chunk as a phoneme stream.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "NlpeVoice.h"
#include "core/front/BB_dbLs.h"
#include "nlp/dispatch/BBNLP.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/VoiceKit.h"

namespace speech::nlpetest {

inline kit::VoiceFolder dispatchVoiceFolder() {
  kit::VoiceFolder v = kitVoice();
  kit::TextDictSpec dict;
  dict.entries = {{"P#DIC#IGNORE", 1, "#-_"},
                  {"P#DIC#PUNCT", 1, "#.,"},
                  {"ma", 1, "m a"},
                  {"mama", 1, "m a m a"},
                  {"P#NU#CHIFF#07", 41, "s i m"},
                  {"P#NU#CHIFFORDI#07", 41, "s i m i"},
                  {"P#NU#CHIFFORDIx#07", 41, "s i m i s"},
                  {"P#NU#DECL#SAYNUM#x", 5, "#-x"},
                  {"P#NATVOY#STRUCT", 13, "#aei"},
                  {"P#NATCONS#STRUCT", 13, "#ms"},
                  {"P#NATPONCT#STRUCT", 13, "#.,!?"}};
  for (auto& d : v.databases) {
    if (d.tag == "DIC") d.bytes = bytesOf(kit::textDictionary(dict));
  }
  kit::RuleTreeSpec g;
  g.names = {"#", "-"};
  g.features = "ltr";
  g.nodes = {kit::TreeNode{1, 21, {{21, 20, -1, false}}}};
  v.databases.push_back({"GRI", "kit.gri", "RAM", kit::ruleTree(g)});
  g.nodes = {kit::TreeNode{2, 31, {{2, 30, -1, false}}}};
  v.databases.push_back({"GRO", "kit.gro", "RAM", kit::ruleTree(g)});
  v.databases.push_back({"F0_", "kit.f0", "RAM", kit::f0Resource()});
  return v;
}

struct DispatchVoice {
  kit::VoiceFolder folder = dispatchVoiceFolder();
  std::string dir;
  BB_DbLsTag* list = nullptr;
  BBNLP_InitRecord init{32, 0, nullptr, nullptr};
  BB_MemRec blocks[BBNLP_BLOCKS] = {};
  std::vector<std::vector<std::uint8_t>> memory;
  void* engine = nullptr;
  void* object = nullptr;
  int error = 0;

  // supplied: the caller allocates the blocks ("SNLP"), else the dispatcher does ("DNLP").
  int start(const char* name, bool supplied = true) {
    dir = ::testing::TempDir() + "bbnlp-" + name;
    std::filesystem::remove_all(dir);
    if (!folder.write(dir)) return 1000;
    if (BB_dbLsRead((dir + "/kit.ini").c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list) != 0) return 1001;
    init.resources = list;
    if (supplied) {
      if (const int r = BBNLP_alloc(&init, blocks); r != 0) return r;
      for (BB_MemRec& b : blocks) {
        memory.emplace_back(b.size + 16);
        b.base = b.size ? memory.back().data() : nullptr;
      }
    }
    engine = BBNLP_init(&init, supplied ? blocks : nullptr, &error);
    if (!engine) return error;
    if (BBNLP_setDefaultSettings(engine) != 0) return 1002;
    object = BBNLP_initTextProcessingObj(engine, nullptr, &error);
    return object ? 0 : error;
  }
  ~DispatchVoice() {
    if (engine) BBNLP_free(engine, nullptr);
    BB_dbLsFree(list);
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  NLPE_Context* nlpe() const { return static_cast<NLPE_Context*>(engine); }

  // The whole text, chunk by chunk, each chunk read out in the given mode. The first failing code ends it.
  int speak(const std::string& text, int mode, std::string* out, int* chunks = nullptr) {
    std::size_t at = 0;
    int n = 0;
    while (at < text.size()) {
      std::int32_t consumed = -1;
      const int r = BBNLP_textProcessing(engine, object, text.c_str() + at, &consumed);
      if (r < 0) return r;
      if (r != consumed || r == 0) return -1000;
      ++n;
      std::vector<std::uint8_t> buffer(512);
      int w = 0;
      while ((w = BBNLP_readTextProcessingObj(engine, object, mode, buffer.data(), 512)) > 0) {
        out->append(buffer.begin(), buffer.begin() + w);
      }
      if (w < 0) return w;
      at += static_cast<std::size_t>(r);
    }
    if (chunks) *chunks = n;
    return 0;
  }
};

}  // namespace speech::nlpetest
