#pragma once
// xml::Parser: a SAX parser on expat with the platform parser's delegate.
// Namespace processing is off (a "tavix:Speed" element arrives whole) and no
// external entity is ever loaded. One parse per call; the delegate is not owned
// and must outlive parse().

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "ns/Value.h"

namespace xml {

class Parser;

// An element's attributes where the parser holds them: valid only during the
// delegate call that hands them over.
class Attributes {
 public:
  explicit Attributes(const char** pairs) : pairs_(pairs) {}
  // The value of the attribute named `name` (exact case), nullptr when there is none.
  const char* valueOf(std::string_view name) const;
  std::map<std::string, std::string> toMap() const;

 private:
  const char** pairs_;
};

struct ParserDelegate {
  virtual ~ParserDelegate() = default;
  virtual void parserDidStartDocument(Parser*) {}
  virtual void parserDidEndDocument(Parser*) {}
  // (parser, elementName, attributes)
  virtual void parser_didStartElement(Parser*, const std::string& /*elementName*/,
                                      const std::map<std::string, std::string>& /*attributes*/) {}
  virtual void parser_didEndElement(Parser*, const std::string& /*elementName*/) {}
  // Text may come in several chunks for one run of characters.
  virtual void parser_foundCharacters(Parser*, const std::string& /*text*/) {}
  virtual void parser_foundCDATA(Parser*, const std::string& /*data*/) {}
  virtual void parser_parseErrorOccurred(Parser*, int /*code*/, int /*line*/, int /*column*/,
                                         const std::string& /*message*/) {}

  // The same events read in place, for delegates that go through large
  // documents: names, text and attributes are valid only during the call. The
  // parser calls these; by default they hand copies to the operations above.
  virtual void parser_didStartElementInPlace(Parser* parser, std::string_view elementName,
                                             const Attributes& attributes) {
    parser_didStartElement(parser, std::string(elementName), attributes.toMap());
  }
  virtual void parser_didEndElementInPlace(Parser* parser, std::string_view elementName) {
    parser_didEndElement(parser, std::string(elementName));
  }
  virtual void parser_foundCharactersInPlace(Parser* parser, std::string_view text) {
    parser_foundCharacters(parser, std::string(text));
  }
};

class Parser {
 public:
  Parser() = default;
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  void setDelegate(ParserDelegate* delegate) { delegate_ = delegate; }
  ParserDelegate* delegate() const { return delegate_; }

  // true when the document was well-formed and not aborted.
  bool parse(const ns::Data& data);
  bool parse(std::string_view text);
  // The document read a piece at a time: `read` fills at most `room` bytes at
  // `into` and answers how many it wrote, 0 at the end and -1 when the source
  // failed (the parse then ends as aborted). Only a piece is held at once.
  using Reader = std::function<std::ptrdiff_t(char* into, std::size_t room)>;
  bool parse(const Reader& read);
  // From a delegate callback: stop; parse() then returns false with error code kAborted.
  void abortParsing();

  static constexpr int kAborted = 512;  // the platform's "delegate aborted parse" code
  int errorCode() const { return errorCode_; }
  std::string errorMessage() const { return errorMessage_; }
  int lineNumber() const { return line_; }
  // From a delegate callback: the line the parser is at.
  int currentLineNumber() const;
  int columnNumber() const { return column_; }

 private:
  friend struct ParserCallbacks;
  // Sets expat up, runs `feed` (false when expat failed) and reports the outcome.
  bool run(const std::function<bool(void* expat)>& feed);
  ParserDelegate* delegate_ = nullptr;
  void* expat_ = nullptr;       // XML_Parser during parse()
  std::exception_ptr pending_;  // a delegate's exception, raised again after expat returns
  bool aborted_ = false;
  bool inCDATA_ = false;
  std::string cdata_;
  int errorCode_ = 0;
  std::string errorMessage_;
  int line_ = 0;
  int column_ = 0;
};

}  // namespace xml
