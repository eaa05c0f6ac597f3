/*
 * Forwards each parse or write to the one parser or writer it owns and hands back the result. When
 * a call fails, takeTrace copies the worker's error trace into the facade's own, so errorTrace()
 * answers here as it does there; a success leaves the trace of an earlier failure in place. The
 * free functions at the end bypass the facade and log what went wrong.
 */
#include "foundation/codec/SBJSON.h"

#include "ns/Log.h"

namespace kelvo {

// Both workers must exist before the body runs, because setMaxDepth passes the limit on to them.
SBJSON::SBJSON() : jsonParser_(std::make_unique<SBJsonParser>()), jsonWriter_(std::make_unique<SBJsonWriter>()) {
  setMaxDepth(kDefaultMaxDepth);
}

void SBJSON::setMaxDepth(std::uint32_t maxDepth) {
  SBJsonBase::setMaxDepth(maxDepth);
  jsonParser_->setMaxDepth(maxDepth);
  jsonWriter_->setMaxDepth(maxDepth);
}

// Errors are stored innermost first, so back() is the outermost; its userInfo links to the one
// beneath it, which lets a caller holding just *error walk the whole chain. With a null error the
// trace is still copied.
void SBJSON::takeTrace(const SBJsonBase& from, ns::Error* error) {
  errorTrace_ = from.errorTrace();
  if (error && !errorTrace_.empty()) *error = errorTrace_.back();
}

std::optional<ns::Value> SBJSON::objectWithString(std::optional<std::string_view> repr) {
  auto o = jsonParser_->objectWithString(repr);
  if (!o) takeTrace(*jsonParser_, nullptr);
  return o;
}

std::optional<ns::Value> SBJSON::objectWithString_error(std::optional<std::string_view> repr, ns::Error* error) {
  return objectWithString_allowScalar_error(repr, false, error);
}

std::optional<ns::Value> SBJSON::fragmentWithString_error(std::optional<std::string_view> repr, ns::Error* error) {
  return objectWithString_allowScalar_error(repr, true, error);
}

std::optional<ns::Value> SBJSON::objectWithString_allowScalar_error(std::optional<std::string_view> repr,
                                                                    bool allowScalar, ns::Error* error) {
  auto o = allowScalar ? jsonParser_->fragmentWithString(repr) : jsonParser_->objectWithString(repr);
  // On success *error is not written, so a caller must test the returned optional and not the
  // error.
  if (!o) takeTrace(*jsonParser_, error);
  return o;
}

std::optional<std::string> SBJSON::stringWithObject(const ns::Value& value) {
  auto s = jsonWriter_->stringWithObject(value);
  if (!s) takeTrace(*jsonWriter_, nullptr);
  return s;
}

std::optional<std::string> SBJSON::stringWithObject_error(const ns::Value& value, ns::Error* error) {
  return stringWithObject_allowScalar_error(value, false, error);
}

std::optional<std::string> SBJSON::stringWithFragment_error(const ns::Value& value, ns::Error* error) {
  return stringWithObject_allowScalar_error(value, true, error);
}

std::optional<std::string> SBJSON::stringWithObject_allowScalar_error(const ns::Value& value, bool allowScalar,
                                                                      ns::Error* error) {
  auto s = allowScalar ? jsonWriter_->stringWithFragment(value) : jsonWriter_->stringWithObject(value);
  if (!s) takeTrace(*jsonWriter_, error);
  return s;
}

std::optional<std::string> JSONRepresentation(const ns::Value& value) {
  // A new writer has none of the settings made on a facade, such as its depth limit, and its trace
  // dies with it, hence the log here.
  SBJsonWriter writer;
  auto s = writer.stringWithObject(value);
  if (!s) ns::Log("-JSONRepresentation failed. Error trace is: %@", SBJsonBase::describeTrace(writer.errorTrace()));
  return s;
}

std::optional<std::string> JSONFragment(const ns::Value& value) {
  SBJsonWriter writer;
  auto s = writer.stringWithFragment(value);
  if (!s) ns::Log("-JSONFragment failed. Error trace is: %@", SBJsonBase::describeTrace(writer.errorTrace()));
  return s;
}

std::optional<ns::Value> JSONValue(std::string_view text) {
  SBJsonParser parser;
  auto o = parser.objectWithString(text);
  if (!o) ns::Log("-JSONValue failed. Error trace is: %@", SBJsonBase::describeTrace(parser.errorTrace()));
  return o;
}

std::optional<ns::Value> JSONFragmentValue(std::string_view text) {
  SBJsonParser parser;
  auto o = parser.fragmentWithString(text);
  if (!o) ns::Log("-JSONFragmentValue failed. Error trace is: %@", SBJsonBase::describeTrace(parser.errorTrace()));
  return o;
}

}  // namespace kelvo
