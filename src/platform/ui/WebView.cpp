/*
 * Scans HTML text for its title, links and anchors, and runs a web view's navigations on top of
 * that scan. A navigation first passes ask(), then gets its text from the caller, a file or
 * fetch(), and ends in show(), which replaces the page state and brackets the change with the
 * delegate's start and finish calls. Fetched pages arrive later through a Loader, which holds a
 * raw pointer to the view until the load finishes, fails or is cancelled. A jump to a fragment has
 * to come after show(), because show() clears the hash and scrolls back to the top.
 */
#include "ui/WebView.h"

#include <algorithm>
#include <cctype>

#include "net/URLConnection.h"
#include "ns/FileManager.h"
#include "ns/Text.h"

namespace ui {
namespace {

// A page line as the headless page lays it out: every source line is one row.
constexpr float kLineHeight = 16;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// An entity naming no character (0, a surrogate, beyond Unicode) reads as the replacement character.
void appendEntity(std::string& out, unsigned long cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  ns::appendUTF8(out, static_cast<char32_t>(cp));
}

// The common named entities and numeric ones; anything else stays as written.
std::string decodeEntities(std::string_view s) {
  // Names are matched exactly, case included.
  static const std::pair<const char*, const char*> kNamed[] = {{"amp", "&"},   {"lt", "<"},   {"gt", ">"},
                                                               {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const std::size_t semi = s.find(';', i + 1);
    // Accepts at most nine characters between '&' and ';', so a bare ampersand in running text is
    // not paired with a distant semicolon.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += '&';
      continue;
    }
    const std::string_view name = s.substr(i + 1, semi - i - 1);
    bool done = false;
    if (name.size() > 1 && name[0] == '#') {
      // For "&#x41;" the name is "#x41" and the digits "41", giving 4 * 16 + 1 = 65, the letter A.
      // With no digits, or a wrong one, the entity stays as written.
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      unsigned long cp = 0;
      bool ok = !digits.empty();
      for (char c : digits) {
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : hex && std::isxdigit(static_cast<unsigned char>(c))
                          ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                          : -1;
        // The value is capped at 0x110000, one past the last code point: a long run of digits
        // cannot overflow, and appendEntity still sees it as out of range.
        if (v < 0)
          ok = false;
        else
          cp = std::min<unsigned long>(cp * (hex ? 16 : 10) + static_cast<unsigned long>(v), 0x110000);
      }
      if (ok) {
        appendEntity(out, cp);
        done = true;
      }
    } else {
      for (const auto& [n, v] : kNamed)
        if (name == n) {
          out += v;
          done = true;
        }
    }
    // A decoded entity is skipped whole and its result is not read again, so "&amp;lt;" gives
    // "&lt;". Otherwise only the '&' is written here and the loop copies the rest as plain text.
    if (done)
      i = semi;
    else
      out += '&';
  }
  return out;
}

// Blanks folded to one space, none at either end.
std::string fold(std::string_view s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (isSpace(c)) {
      // A blank is only remembered here and written when another character follows, which drops
      // trailing blanks; the empty check drops leading ones. " a \n b " gives "a b".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

struct Tag {
  std::string name;  // lower case, "/a" for a closing tag
  std::vector<std::pair<std::string, std::string>> attributes;
  // The first attribute of a name wins when it is repeated. The pointer leads into this tag and is
  // valid only as long as the tag is.
  const std::string* attribute(const char* n) const {
    for (const auto& [k, v] : attributes)
      if (k == n) return &v;
    return nullptr;
  }
};

// Reads the tag that starts at s[i] == '<'; i ends after its '>' (or at the end of the text,
// where an unfinished tag reads as no tag).
Tag readTag(std::string_view s, std::size_t& i) {
  Tag tag;
  ++i;
  std::size_t start = i;
  if (i < s.size() && s[i] == '/') ++i;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '-')) ++i;
  tag.name = ns::asciiLower(s.substr(start, i - start));
  // Each round moves i forward, by a skipped character or a non-empty key, so malformed text
  // cannot stall the loop.
  while (i < s.size() && s[i] != '>') {
    if (isSpace(s[i]) || s[i] == '/') {
      ++i;
      continue;
    }
    start = i;
    while (i < s.size() && !isSpace(s[i]) && s[i] != '=' && s[i] != '>' && s[i] != '/') ++i;
    std::string key = ns::asciiLower(s.substr(start, i - start));
    if (key.empty()) {
      ++i;  // a stray '=' or quote
      continue;
    }
    while (i < s.size() && isSpace(s[i])) ++i;
    std::string value;
    if (i < s.size() && s[i] == '=') {
      ++i;
      while (i < s.size() && isSpace(s[i])) ++i;
      if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        // A quoted value may contain '>' or blanks. If the closing quote is missing, the value
        // runs to the end of the text and the whole tag is dropped below.
        const char quote = s[i++];
        start = i;
        while (i < s.size() && s[i] != quote) ++i;
        value = decodeEntities(s.substr(start, i - start));
        if (i < s.size()) ++i;
      } else {
        // An unquoted value stops only at a blank or '>', so the slashes of href=a/b.html stay in
        // it.
        start = i;
        while (i < s.size() && !isSpace(s[i]) && s[i] != '>') ++i;
        value = decodeEntities(s.substr(start, i - start));
      }
    }
    tag.attributes.emplace_back(std::move(key), std::move(value));
  }
  if (i < s.size())
    ++i;
  else
    tag = Tag{};  // cut off by the end of the text: no tag, as browsers drop it
  return tag;
}

}  // namespace

WebPageScan scanWebPage(std::string_view html) {
  WebPageScan page;
  std::string titleText, linkText;
  bool inTitle = false, titleDone = false;
  // Set exactly while a link is open. An <a> without href leaves it empty, so its text is not
  // collected and no link is recorded.
  std::optional<std::string> href;
  auto endLink = [&] {
    // Entities are decoded before folding, so blanks written as entities fold too.
    if (href) page.links.push_back({fold(decodeEntities(linkText)), *href});
    href.reset();
    linkText.clear();
  };
  std::size_t i = 0;
  while (i < html.size()) {
    if (html[i] != '<') {
      const std::size_t next = std::min(html.find('<', i), html.size());
      const std::string_view text = html.substr(i, next - i);
      // Only the runs between tags are collected, so in "<a href=x>one <b>two</b></a>" the link
      // text becomes "one two".
      if (inTitle) titleText += text;
      if (href) linkText += text;
      i = next;
      continue;
    }
    if (html.substr(i, 4) == "<!--") {
      // An unclosed comment swallows the rest of the page.
      const std::size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    Tag tag = readTag(html, i);
    if (tag.name == "script" || tag.name == "style") {
      // Their text is not page text; skip to the closing tag.
      const std::string close = "</" + tag.name;
      std::size_t j = i;
      while (j < html.size() && ns::asciiLower(html.substr(j, close.size())) != close) ++j;
      // Leaves i on the closing tag, which the next round reads as an ordinary tag that matches no
      // case below. Without a closing tag the scan ends here.
      i = j;
      continue;
    }
    // An id counts on whatever tag carries it, a name only on <a>.
    if (const std::string* id = tag.attribute("id"); id && !id->empty()) page.anchors.push_back(*id);
    if (const std::string* name = tag.attribute("name"); name && !name->empty() && tag.name == "a")
      page.anchors.push_back(*name);
    // Only the first finished title counts.
    if (tag.name == "title" && !titleDone) {
      inTitle = true;
    } else if (tag.name == "/title" && inTitle) {
      inTitle = false;
      titleDone = true;
      page.title = fold(decodeEntities(titleText));
    } else if (tag.name == "a") {
      endLink();  // an <a> inside an open one closes it, as browsers do
      if (const std::string* h = tag.attribute("href")) href = *h;
    } else if (tag.name == "/a") {
      endLink();
    }
  }
  // A link or title still open at the end of the text is kept with what it has gathered.
  endLink();
  if (inTitle) page.title = fold(decodeEntities(titleText));
  return page;
}

// Pages being fetched, for the command line to wait on.
static int gLoading = 0;

// Collects one fetched page for its web view; the view's destructor or a new
// load detaches it, so a late event finds no view.
struct WebView::Loader : net::URLConnectionDelegate {
  WebView* view = nullptr;
  ns::URL url;
  ns::Data body;
  explicit Loader(ns::URL u) : url(std::move(u)) {}
  void connection_didReceiveResponse(net::URLConnection*, const net::URLResponse& response) override {
    // Each response starts the body afresh, and its URL replaces the requested one, so the page's
    // relative links resolve against the address that answered.
    body.clear();
    url = response.url;
  }
  void connection_didReceiveData(net::URLConnection*, const ns::Data& data) override {
    body.insert(body.end(), data.begin(), data.end());
  }
  void connectionDidFinishLoading(net::URLConnection*) override {
    if (WebView* v = view) {
      // The load is taken off the view before show() calls the delegate, so isLoading() is already
      // false there and a new load started from the callback does not cancel this one.
      v->connection_.reset();
      v->loader_.reset();
      view = nullptr;
      --gLoading;
      v->show(std::string(body.begin(), body.end()), url);
      if (url.hasFragment()) v->jumpTo(url.fragment());
    }
  }
  void connection_didFailWithError(net::URLConnection*, const ns::Error& error) override {
    if (WebView* v = view) {
      v->connection_.reset();
      v->loader_.reset();
      view = nullptr;
      --gLoading;
      if (v->delegate_) v->delegate_->webView_didFailLoadWithError(v, error);
    }
  }
};

WebView::WebView(const gfx::Rect& frame) : View(frame) {
  scrollView_ = std::make_shared<ScrollView>(bounds());
  scrollView_->setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
  addSubview(scrollView_);
}

// Nothing is reported, so the delegate gets no call from a view that is being destroyed.
WebView::~WebView() { cancelLoad(std::nullopt); }

int WebView::loadingCount() { return gLoading; }

void WebView::cancelLoad(const std::optional<ns::Error>& report) {
  if (!connection_) return;
  // Both members are emptied before anything else runs, so a delegate that starts a new load from
  // the failure call finds the view idle. The loader is detached before cancel(), so an event
  // arriving during it reaches no view.
  std::shared_ptr<net::URLConnection> connection = std::move(connection_);
  std::shared_ptr<Loader> loader = std::move(loader_);
  loader->view = nullptr;
  --gLoading;
  connection->cancel();
  if (report && delegate_) delegate_->webView_didFailLoadWithError(this, *report);
}

void WebView::interruptFrameLoad() {
  cancelLoad(ns::Error{kWebKitErrorFrameLoadInterrupted, kWebKitErrorDomain, "Frame load interrupted", {}});
}

void WebView::fetch(const ns::URL& url) {
  cancelLoad(ns::Error{ns::kURLErrorCancelled, "NSURLErrorDomain", "cancelled", {}});
  auto loader = std::make_shared<Loader>(url);
  // Created without starting, so that the loader's view pointer, the members and the count are all
  // in place before the first event can arrive.
  std::shared_ptr<net::URLConnection> connection =
      net::URLConnection::connectionWithRequest_delegate_startImmediately(net::URLRequest(url), loader, false);
  // No connection means the URL cannot be loaded. The earlier load has been cancelled by then, and
  // nothing was counted for this one.
  if (!connection) {
    if (delegate_)
      delegate_->webView_didFailLoadWithError(
          this, ns::Error{ns::kURLErrorUnsupportedURL, "NSURLErrorDomain", "The URL is not supported.", {}});
    return;
  }
  loader->view = this;
  loader_ = loader;
  connection_ = connection;
  ++gLoading;
  connection->start();
}

bool WebView::ask(const ns::URL& url, WebViewNavigationType type) {
  return !delegate_ || delegate_->webView_shouldStartLoadWithRequest_navigationType(this, URLRequest{url}, type);
}

void WebView::show(const std::string& html, const std::optional<ns::URL>& base) {
  if (delegate_) delegate_->webViewDidStartLoad(this);
  html_ = html;
  base_ = base;
  hash_.clear();
  page_ = scanWebPage(html_);
  ++loads_;
  // A text with two newlines has three rows and so a content height of 48; empty text still has
  // one.
  const auto lines = static_cast<float>(std::count(html_.begin(), html_.end(), '\n') + 1);
  scrollView_->setContentSize(gfx::Size{bounds().size.width, lines * kLineHeight});
  scrollView_->setContentOffset(gfx::Point{0, 0});
  setNeedsDisplay();
  if (delegate_) delegate_->webViewDidFinishLoad(this);
}

void WebView::loadHTMLString_baseURL(const std::string& html, const std::optional<ns::URL>& baseURL) {
  // Without a base the delegate is asked about about:blank, but show() gets the empty base, so
  // later links are parsed on their own rather than against that placeholder.
  const ns::URL shown = baseURL ? *baseURL : *ns::URL::URLWithString("about:blank");
  if (!ask(shown, kWebViewNavigationTypeOther)) return;
  show(html, baseURL);
}

void WebView::loadRequest(const URLRequest& request) {
  if (!ask(request.url, kWebViewNavigationTypeOther)) return;
  if (request.url.scheme() == "http" || request.url.scheme() == "https") {
    fetch(request.url);
    return;
  }
  if (!request.url.isFileURL()) {
    if (delegate_)
      delegate_->webView_didFailLoadWithError(
          this, ns::Error{ns::kURLErrorNotConnectedToInternet, "NSURLErrorDomain", "The page is not fetched.", {}});
    return;
  }
  std::optional<std::string> text = ns::stringWithContentsOfFile(request.url.path());
  if (!text) {
    if (delegate_)
      delegate_->webView_didFailLoadWithError(
          this, ns::Error{ns::kURLErrorFileDoesNotExist, "NSURLErrorDomain", "The file cannot be read.", {}});
    return;
  }
  show(*text, request.url);
  if (request.url.hasFragment()) jumpTo(request.url.fragment());
}

void WebView::jumpTo(const std::string& anchor) {
  hash_ = anchor;
  // The anchor's source line is its place on the page.
  for (const std::string& attr : {std::string("id="), std::string("name=")})
    for (const char* quote : {"\"", "'", ""}) {
      // Searches the raw source rather than the scanned anchors, because the row is found by
      // counting newlines before the match. With nine before it, y is 9 * 16 = 144, or the
      // furthest scroll offset if that is less. When no form matches, the hash has changed but the
      // page stays where it is.
      const std::size_t at = html_.find(attr + quote + anchor + quote);
      if (at == std::string::npos) continue;
      const auto line = static_cast<float>(std::count(html_.begin(), html_.begin() + static_cast<long>(at), '\n'));
      const float y = std::min(line * kLineHeight, scrollView_->maximumContentOffset().y);
      scrollView_->setContentOffset(gfx::Point{0, y});
      return;
    }
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  scripts_.push_back(script);
  static const std::string kHash = "location.hash = '";
  // The length check keeps the opening quote from also passing as the closing one. For
  // "location.hash = '#top'" the prefix takes 17 of 22 characters, leaving "#top" and then "top".
  if (script.rfind(kHash, 0) == 0 && script.size() > kHash.size() && script.back() == '\'') {
    std::string anchor = script.substr(kHash.size(), script.size() - kHash.size() - 1);
    if (!anchor.empty() && anchor[0] == '#') anchor.erase(0, 1);
    jumpTo(anchor);
    return "";
  }
  if (script == "document.title") return page_.title;
  return "";
}

bool WebView::clickLinkWithText(const std::string& text) {
  // Link texts are stored decoded and folded, so the argument has to be in that form. The first
  // match is followed, and true means it was found, even if the delegate then refuses it.
  for (const WebLink& link : page_.links)
    if (link.text == text) {
      const WebLink copy = link;  // following it may load another page
      clickLink(copy);
      return true;
    }
  return false;
}

void WebView::clickLink(const WebLink& link) {
  std::optional<ns::URL> url =
      base_ ? ns::URL::URLWithString_relativeToURL(link.href, *base_) : ns::URL::URLWithString(link.href);
  if (!url) return;  // a href that is no URL goes nowhere
  // The delegate is asked even for a jump within the page. A scheme that no branch below handles
  // loads nothing, so this call is the only effect of such a link.
  if (!ask(*url, kWebViewNavigationTypeLinkClicked)) return;
  // A bare fragment scrolls the current page instead of loading it again, which keeps its state
  // and load count.
  const bool samePage = base_ && !link.href.empty() && link.href[0] == '#';
  if (samePage) {
    jumpTo(url->fragment());
  } else if (url->scheme() == "http" || url->scheme() == "https") {
    fetch(*url);
  } else if (url->isFileURL()) {
    std::optional<std::string> text = ns::stringWithContentsOfFile(url->path());
    if (text) {
      show(*text, url);
      if (url->hasFragment()) jumpTo(url->fragment());
    } else if (delegate_) {
      delegate_->webView_didFailLoadWithError(
          this, ns::Error{ns::kURLErrorFileDoesNotExist, "NSURLErrorDomain", "The file cannot be read.", {}});
    }
  }
}

void WebView::inspectProperties(std::vector<std::string>& out) const {
  if (!page_.title.empty()) out.push_back("title=" + page_.title);
  out.push_back("links=" + std::to_string(page_.links.size()));
  if (!hash_.empty()) out.push_back("hash=" + hash_);
  View::inspectProperties(out);
}

}  // namespace ui
