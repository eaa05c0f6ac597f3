#include "xml/Parser.h"

#include <expat.h>

#include <algorithm>

#include "ns/Log.h"

namespace xml {

struct ParserCallbacks {
  static Parser* self(void* user) { return static_cast<Parser*>(user); }

  static void start(void* user, const XML_Char* name, const XML_Char** atts) {
    Parser* p = self(user);
    if (p->aborted_ || !p->delegate_) return;
    std::map<std::string, std::string> attributes;
    for (int i = 0; atts && atts[i] && atts[i + 1]; i += 2) attributes[atts[i]] = atts[i + 1];
    p->delegate_->parser_didStartElement(p, name, attributes);
  }

  static void end(void* user, const XML_Char* name) {
    Parser* p = self(user);
    if (p->aborted_ || !p->delegate_) return;
    p->delegate_->parser_didEndElement(p, name);
  }

  static void characters(void* user, const XML_Char* s, int len) {
    Parser* p = self(user);
    if (p->aborted_) return;
    if (p->inCDATA_) {
      p->cdata_.append(s, static_cast<std::size_t>(len));
      return;
    }
    if (p->delegate_) p->delegate_->parser_foundCharacters(p, std::string(s, static_cast<std::size_t>(len)));
  }

  static void startCDATA(void* user) {
    Parser* p = self(user);
    p->inCDATA_ = true;
    p->cdata_.clear();
  }

  static void endCDATA(void* user) {
    Parser* p = self(user);
    p->inCDATA_ = false;
    if (p->aborted_ || !p->delegate_) return;
    std::string data;
    data.swap(p->cdata_);
    p->delegate_->parser_foundCDATA(p, data);
  }

  // Declining every external entity keeps the parser off the file system and network.
  static int externalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    return XML_STATUS_OK;
  }
};

bool Parser::parse(const ns::Data& data) {
  return parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

bool Parser::parse(std::string_view text) {
  XML_Parser x = XML_ParserCreate(nullptr);
  if (!x) {
    ns::Log("XML parser: out of memory");
    return false;
  }
  expat_ = x;
  aborted_ = false;
  inCDATA_ = false;
  cdata_.clear();
  errorCode_ = 0;
  errorMessage_.clear();
  line_ = column_ = 0;
  XML_SetUserData(x, this);
  XML_SetElementHandler(x, ParserCallbacks::start, ParserCallbacks::end);
  XML_SetCharacterDataHandler(x, ParserCallbacks::characters);
  XML_SetCdataSectionHandler(x, ParserCallbacks::startCDATA, ParserCallbacks::endCDATA);
  XML_SetParamEntityParsing(x, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetExternalEntityRefHandler(x, ParserCallbacks::externalEntity);

  if (delegate_) delegate_->parserDidStartDocument(this);
  // expat takes int lengths; feed big documents in pieces.
  constexpr std::size_t kChunk = 1u << 20;
  bool ok = true;
  std::size_t offset = 0;
  do {
    std::size_t n = std::min(kChunk, text.size() - offset);
    bool last = offset + n == text.size();
    if (XML_Parse(x, text.data() + offset, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      ok = false;
      break;
    }
    offset += n;
  } while (offset < text.size());

  if (!ok || aborted_) {
    line_ = static_cast<int>(XML_GetCurrentLineNumber(x));
    column_ = static_cast<int>(XML_GetCurrentColumnNumber(x));
    if (aborted_) {
      errorCode_ = kAborted;
      errorMessage_ = "parsing aborted";
    } else {
      errorCode_ = static_cast<int>(XML_GetErrorCode(x));
      const XML_LChar* message = XML_ErrorString(XML_GetErrorCode(x));
      errorMessage_ = message ? message : "unknown error";
    }
    if (delegate_) delegate_->parser_parseErrorOccurred(this, errorCode_, line_, column_, errorMessage_);
    ok = false;
  } else if (delegate_) {
    delegate_->parserDidEndDocument(this);
  }
  XML_ParserFree(x);
  expat_ = nullptr;
  return ok;
}

void Parser::abortParsing() {
  if (!expat_ || aborted_) return;
  aborted_ = true;
  XML_StopParser(static_cast<XML_Parser>(expat_), XML_FALSE);
}

}  // namespace xml
