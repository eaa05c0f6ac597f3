#include "foundation/codec/SBJsonBase.h"

#include <memory>

namespace kelvo {

namespace {

std::shared_ptr<ns::Object> takeUnderlying(ns::Error& error) {
  ns::Dict* info = error.userInfo.asDict();
  if (!info) return nullptr;
  auto it = info->find(kSBJsonUnderlyingErrorKey);
  if (it == info->end() || !it->second.asObject()) return nullptr;
  std::shared_ptr<ns::Object> underlying = *it->second.asObject();
  info->erase(it);
  return underlying;
}

}  // namespace

SBJsonUnderlyingError::~SBJsonUnderlyingError() {
  // Input nested thousands deep fails with thousands of chained errors: let them go one after another, not
  // each inside the one before, which took the stack with it.
  std::shared_ptr<ns::Object> next = takeUnderlying(error_);
  while (next.use_count() == 1) {
    auto* inner = dynamic_cast<SBJsonUnderlyingError*>(next.get());
    if (!inner) break;
    next = takeUnderlying(inner->error_);
  }
}

void SBJsonBase::addErrorWithCode_description(int code, const std::string& text) {
  ns::Dict userInfo;
  userInfo[kSBJsonLocalizedDescriptionKey] = ns::Value(text);
  if (!errorTrace_.empty()) {
    // Shared, not copied: a deep failure chains hundreds of errors.
    userInfo[kSBJsonUnderlyingErrorKey] =
        ns::Value(std::shared_ptr<ns::Object>(std::make_shared<SBJsonUnderlyingError>(errorTrace_.back())));
  }
  ns::Error error;
  error.code = code;
  error.domain = SBJSONErrorDomain;
  error.localizedDescription = text;
  error.userInfo = ns::Value(std::move(userInfo));
  errorTrace_.push_back(std::move(error));
}

bool SBJsonBase::enterLevel() {
  ++depth_;
  const std::uint32_t limit = maxDepth_ ? maxDepth_ : kHardDepthLimit;
  if (depth_ > limit) {
    addErrorWithCode_description(kSBJsonErrorDepth, "Nested too deep");
    return false;
  }
  return true;
}

std::string SBJsonBase::describeTrace(const std::vector<ns::Error>& trace) {
  std::string out = "(\n";
  for (std::size_t i = 0; i < trace.size(); ++i) {
    out += "    " + trace[i].description();
    out += i + 1 < trace.size() ? ",\n" : "\n";
  }
  out += ")";
  return out;
}

}  // namespace kelvo
