#pragma once
// The JSON codec's facade: one parser and one writer behind both halves'
// interfaces, plus the per-call conveniences JSONValue / JSONRepresentation.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/codec/SBJsonBase.h"
#include "foundation/codec/SBJsonParser.h"
#include "foundation/codec/SBJsonWriter.h"

namespace kelvo {

class SBJSON : public SBJsonBase, public SBJsonParserProtocol, public SBJsonWriterProtocol {
 public:
  SBJSON();
  SBJSON(const SBJSON&) = delete;
  SBJSON& operator=(const SBJSON&) = delete;

  std::optional<ns::Value> objectWithString(std::optional<std::string_view> repr) override;
  std::optional<ns::Value> objectWithString_error(std::optional<std::string_view> repr, ns::Error* error);
  std::optional<ns::Value> fragmentWithString_error(std::optional<std::string_view> repr, ns::Error* error);
  // allowScalar accepts any JSON value at the top level. On failure the facade
  // copies the parser's trace and stores its outermost error in *error.
  std::optional<ns::Value> objectWithString_allowScalar_error(std::optional<std::string_view> repr, bool allowScalar,
                                                              ns::Error* error);

  std::optional<std::string> stringWithObject(const ns::Value& value) override;
  std::optional<std::string> stringWithObject_error(const ns::Value& value, ns::Error* error);
  std::optional<std::string> stringWithFragment_error(const ns::Value& value, ns::Error* error);
  std::optional<std::string> stringWithObject_allowScalar_error(const ns::Value& value, bool allowScalar,
                                                                ns::Error* error);

  bool humanReadable() const override { return jsonWriter_->humanReadable(); }
  void setHumanReadable(bool humanReadable) override { jsonWriter_->setHumanReadable(humanReadable); }
  bool sortKeys() const override { return jsonWriter_->sortKeys(); }
  void setSortKeys(bool sortKeys) override { jsonWriter_->setSortKeys(sortKeys); }
  // The parser's limit; setting it sets the parser's and the writer's.
  std::uint32_t maxDepth_inst() const { return jsonParser_->maxDepth(); }
  void setMaxDepth(std::uint32_t maxDepth) override;

  SBJsonParser& jsonParser() { return *jsonParser_; }
  SBJsonWriter& jsonWriter() { return *jsonWriter_; }

 private:
  void takeTrace(const SBJsonBase& from, ns::Error* error);

  std::unique_ptr<SBJsonParser> jsonParser_;
  std::unique_ptr<SBJsonWriter> jsonWriter_;
};

// Conveniences that make a fresh parser or writer per call. On failure each logs
// one console line with the error trace and answers nullopt.
std::optional<std::string> JSONRepresentation(const ns::Value& value);
std::optional<std::string> JSONFragment(const ns::Value& value);
std::optional<ns::Value> JSONValue(std::string_view text);
std::optional<ns::Value> JSONFragmentValue(std::string_view text);

}  // namespace kelvo
