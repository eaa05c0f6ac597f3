/*
 * Feeds XML to expat and passes its events on to a delegate. Each parse() overload only supplies a
 * way of feeding text; run() creates a fresh expat parser for it, resets the results of the
 * previous parse, and frees the parser on every way out. The static callbacks find their Parser
 * through expat's user data and do nothing for the delegate once parsing is aborted. A parse ends
 * with an error report, an end-of-document call, or the delegate's own exception raised again.
 */
#include "xml/Parser.h"

#include <expat.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "ns/Log.h"

namespace xml {

// No exception may unwind through expat (it would leak the parser's state and
// skip its own bookkeeping): a callback keeps it, stops the parser, and parse()
// raises it again once expat has returned.
struct ParserCallbacks {
  static Parser* self(void* user) { return static_cast<Parser*>(user); }

  template <class F>
  static void guarded(Parser* p, F&& f) {
    try {
      f();
    } catch (...) {
      // The first exception is the one kept.
      if (!p->pending_) p->pending_ = std::current_exception();
      p->abortParsing();
    }
  }

  static void start(void* user, const XML_Char* name, const XML_Char** atts) {
    Parser* p = self(user);
    // Expat may still deliver a few events after it has been told to stop, so each callback checks
    // for itself.
    if (p->aborted_ || !p->delegate_) return;
    guarded(p, [&] { p->delegate_->parser_didStartElementInPlace(p, name, Attributes(atts)); });
  }

  static void end(void* user, const XML_Char* name) {
    Parser* p = self(user);
    if (p->aborted_ || !p->delegate_) return;
    guarded(p, [&] { p->delegate_->parser_didEndElementInPlace(p, name); });
  }

  static void characters(void* user, const XML_Char* s, int len) {
    Parser* p = self(user);
    if (p->aborted_) return;
    guarded(p, [&] {
      // Expat can hand over a CDATA section in several pieces. They are gathered here and
      // delivered as one by endCDATA, while ordinary text goes out piece by piece.
      if (p->inCDATA_) {
        p->cdata_.append(s, static_cast<std::size_t>(len));
        return;
      }
      if (p->delegate_)
        p->delegate_->parser_foundCharactersInPlace(p, std::string_view(s, static_cast<std::size_t>(len)));
    });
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
    guarded(p, [&] {
      std::string data;
      // Leaves cdata_ empty before the delegate runs, even if it throws.
      data.swap(p->cdata_);
      p->delegate_->parser_foundCDATA(p, data);
    });
  }

  // Declining every external entity keeps the parser off the file system and network.
  static int externalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    // Nonzero tells expat to carry on without the entity; zero would fail the whole document.
    return XML_STATUS_OK;
  }
};

const char* Attributes::valueOf(std::string_view name) const {
  // Expat's array alternates names and values and ends with a null; a null array counts as empty.
  // The result points into that array, so it must not be kept beyond the callback.
  for (int i = 0; pairs_ && pairs_[i] && pairs_[i + 1]; i += 2)
    if (name == pairs_[i]) return pairs_[i + 1];
  return nullptr;
}

std::map<std::string, std::string> Attributes::toMap() const {
  std::map<std::string, std::string> attributes;
  for (int i = 0; pairs_ && pairs_[i] && pairs_[i + 1]; i += 2) attributes[pairs_[i]] = pairs_[i + 1];
  return attributes;
}

bool Parser::parse(const ns::Data& data) {
  return parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

namespace {

// What expat is handed at a time. It copies what it is given into a buffer of
// its own: small pieces keep that buffer small however long the document is.
constexpr std::size_t kPiece = 64 * 1024;

}  // namespace

bool Parser::parse(std::string_view text) {
  return run([&](void* expat) {
    auto* x = static_cast<XML_Parser>(expat);
    std::size_t offset = 0;
    // Runs at least once, so empty text still reaches expat as a final piece and is reported as an
    // error. 150,000 bytes go in as 65,536, 65,536 and 18,928, the last marked final.
    do {
      const std::size_t n = std::min(kPiece, text.size() - offset);
      const bool last = offset + n == text.size();
      if (XML_Parse(x, text.data() + offset, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
        return false;
      offset += n;
    } while (offset < text.size());
    return true;
  });
}

bool Parser::parse(const Reader& read) {
  return run([&](void* expat) {
    auto* x = static_cast<XML_Parser>(expat);
    for (;;) {
      // Read straight into expat's buffer: no piece is copied twice.
      void* buffer = XML_GetBuffer(x, static_cast<int>(kPiece));
      if (!buffer) return false;
      // The reader returns the number of bytes written, at most kPiece, zero at the end, or a
      // negative number on failure, which is reported as an abort. The closing zero-length piece
      // lets expat notice an unfinished document.
      const std::ptrdiff_t n = read(static_cast<char*>(buffer), kPiece);
      if (n < 0) {
        abortParsing();
        return false;
      }
      const bool last = n == 0;
      if (XML_ParseBuffer(x, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) return false;
      if (last) return true;
    }
  });
}

bool Parser::run(const std::function<bool(void* expat)>& feed) {
  XML_Parser x = XML_ParserCreate(nullptr);
  if (!x) {
    ns::Log("XML parser: out of memory");
    return false;
  }
  // From here until the parser is freed, abortParsing() and currentLineNumber() work on the live
  // parser.
  expat_ = x;
  pending_ = nullptr;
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

  // A destructor does the freeing because the delegate or the reader may throw past this function.
  struct Free {
    Parser* parser;
    XML_Parser x;
    ~Free() {
      XML_ParserFree(x);
      parser->expat_ = nullptr;
    }
  } free{this, x};
  if (delegate_) delegate_->parserDidStartDocument(this);
  bool ok = feed(x);

  // Checked before aborted_, since a kept exception also sets that flag and would otherwise be
  // reported as a plain abort.
  if (pending_) {
    // The delegate's own failure, not the document's.
    std::exception_ptr failure = std::exchange(pending_, nullptr);
    std::rethrow_exception(failure);
  }
  if (!ok || aborted_) {
    // The position is saved while the parser exists, so currentLineNumber() can still give the
    // failing line afterwards; after a successful parse it gives 0.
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
  return ok;
}

int Parser::currentLineNumber() const {
  return expat_ ? static_cast<int>(XML_GetCurrentLineNumber(static_cast<XML_Parser>(expat_))) : line_;
}

void Parser::abortParsing() {
  if (!expat_ || aborted_) return;
  aborted_ = true;
  // XML_FALSE makes the stop final, so the parser cannot be resumed.
  XML_StopParser(static_cast<XML_Parser>(expat_), XML_FALSE);
}

}  // namespace xml
