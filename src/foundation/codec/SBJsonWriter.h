#pragma once
// Values to JSON text. Dictionaries are written in their own (key) order;
// strings escape only what JSON requires, so "/" and non-ASCII pass unchanged.

#include <optional>
#include <string>

#include "foundation/codec/SBJsonBase.h"
#include "ns/Value.h"

namespace kelvo {

// An object the writer does not know can offer a value to write in its place.
class SBProxyForJson {
 public:
  virtual ~SBProxyForJson() = default;
  virtual ns::Value proxyForJson() const = 0;
};

// The writing half, answered by SBJsonWriter and by the SBJSON facade.
class SBJsonWriterProtocol {
 public:
  virtual ~SBJsonWriterProtocol() = default;
  // JSON text of a dictionary or list; nullopt on failure (see errorTrace).
  virtual std::optional<std::string> stringWithObject(const ns::Value& value) = 0;
  virtual bool humanReadable() const = 0;
  virtual void setHumanReadable(bool humanReadable) = 0;
  virtual bool sortKeys() const = 0;
  virtual void setSortKeys(bool sortKeys) = 0;
};

class SBJsonWriter : public SBJsonBase, public SBJsonWriterProtocol {
 public:
  SBJsonWriter() = default;
  SBJsonWriter(const SBJsonWriter&) = delete;
  SBJsonWriter& operator=(const SBJsonWriter&) = delete;

  std::optional<std::string> stringWithObject(const ns::Value& value) override;
  // Any writable value at the top level.
  std::optional<std::string> stringWithFragment(const ns::Value& value);

  bool humanReadable() const override { return humanReadable_; }
  void setHumanReadable(bool humanReadable) override { humanReadable_ = humanReadable; }
  bool sortKeys() const override { return sortKeys_; }
  void setSortKeys(bool sortKeys) override { sortKeys_ = sortKeys; }

 private:
  bool appendValue_into(const ns::Value& fragment, std::string& json);
  bool appendArray_into(const ns::Array& fragment, std::string& json);
  bool appendDictionary_into(const ns::Dict& fragment, std::string& json);
  void appendString_into(const std::string& fragment, std::string& json);
  void appendIndent(std::string& json) const;

  bool humanReadable_ = false;
  bool sortKeys_ = false;
};

}  // namespace kelvo
