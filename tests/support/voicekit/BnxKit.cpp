/*
 * Builds the bytes of a BNX resource, the text-analysis rules of a kit voice, from a BnxSpec. A
 * spec comes either from kitBnxSpec, which addKitTagRule can extend, or from rule text through
 * bnxRulesFromText, which replaces a spec's symbols and groups. Both make their rule parts from
 * bnxElement, and bnxResource lays out the whole. Group numbers start at 1 and tie things
 * together: references between rules, the names in symbols[0] and the lists after it all count by
 * them.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "nlp/bnx/AO.h"
#include "support/voicekit/KitBytes.h"
#include "support/voicekit/VoiceKit.h"

namespace speech::kit {

namespace {

// Pads to a multiple of four counted from the start of the buffer, so it must be given the whole
// resource, not a piece of it.
void align4(std::vector<std::uint8_t>* b) {
  while (b->size() % 4) b->push_back(0);
}

}  // namespace

// An element is its first byte, an optional second byte (negative means none), an optional 0xFF
// and modifier, then a 16-bit position. So 0xFE, 4 with modifier 0x01 at position 0 gives FE 04 FF
// 01 00 00. When the position's low byte is itself 0xFF, the marker is written even for a zero
// modifier, so that byte can't be taken for the marker.
std::vector<std::uint8_t> bnxElement(std::uint8_t first, int second, std::uint8_t modifier, std::uint16_t position) {
  std::vector<std::uint8_t> b{first};
  if (second >= 0) b.push_back(static_cast<std::uint8_t>(second));
  if (modifier || (position & 0xFF) == 0xFF) {
    b.push_back(0xFF);
    b.push_back(modifier);
  }
  u16(&b, position);
  return b;
}

// The low bits tell the codes apart: 10 for a range class, a final 1 for a special, 00 for an
// attribute. Class 1 is 0x86 and class 3 is 0x8E. Class 31 would come out as 0xFE, the byte that
// refers to another group.
std::uint8_t bnxRangeClass(int cls) { return static_cast<std::uint8_t>(0x82 | (cls & 0x1F) << 2); }
// Index 1 gives 0x83 and index 4 gives 0x89. Index 0 would give 0x81, which textElement uses to
// introduce a literal character, so indexes count from 1.
std::uint8_t bnxSpecialIndex(int index) { return static_cast<std::uint8_t>(0x81 | (index & 0x3F) << 1); }
std::uint8_t bnxAttribute(int bit) { return static_cast<std::uint8_t>(0x8C | (bit & 7) << 4); }

// Writes a 32-byte header, five 256-byte vectors, two distances, the ranges and specials, the
// symbol names and, if the spec has rules, the rule groups. The distances are written as zeros and
// filled in once the sections they point to have a known offset.
std::vector<std::uint8_t> bnxResource(const BnxSpec& spec) {
  std::vector<std::uint8_t> b;
  u32(&b, 0x464E4258);
  u32(&b, 0);
  u32(&b, 0);
  u16(&b, spec.idLength);
  u16(&b, spec.languageId);
  for (int i = 0; i < 8; ++i) b.push_back(spec.id[i]);
  u32(&b, 0);
  for (char c : std::string("kit ")) b.push_back(static_cast<std::uint8_t>(c));
  // Vectors the spec lacks, and the tail of short ones, are filled with zeros, so this table takes
  // 1280 bytes for any spec.
  for (std::size_t v = 0; v < 5; ++v) {
    for (int i = 0; i < 256; ++i) {
      b.push_back(v < spec.vectors.size() && static_cast<std::size_t>(i) < spec.vectors[v].size()
                      ? spec.vectors[v][static_cast<std::size_t>(i)]
                      : 0);
    }
  }
  const std::size_t distances = b.size();  // 1312
  u32(&b, 0);
  u32(&b, 0);
  b.push_back(static_cast<std::uint8_t>(spec.ranges.size()));
  for (const auto& [lo, hi] : spec.ranges) {
    b.push_back(lo);
    b.push_back(hi);
  }
  b.push_back(static_cast<std::uint8_t>(spec.specials.size()));
  b.insert(b.end(), spec.specials.begin(), spec.specials.end());
  align4(&b);
  // Both distances are measured from the second one's own position, distances + 4. For kitBnxSpec
  // the ranges take 7 bytes and the specials 5 after offset 1320, so the symbols start at 1332 and
  // this distance is 1332 - 1316 = 16.
  set32(&b, distances, static_cast<std::uint32_t>(b.size() - (distances + 4)));
  u32(&b, 0x55424544);
  u32(&b, 0);
  u32(&b, static_cast<std::uint32_t>(spec.symbols.size()));
  for (const auto& group : spec.symbols) {
    // Names have any length, so the count of each list is aligned again before it is written.
    align4(&b);
    u32(&b, static_cast<std::uint32_t>(group.size()));
    for (const std::string& n : group) {
      b.insert(b.end(), n.begin(), n.end());
      b.push_back(0);
    }
  }
  align4(&b);
  // Without rules the second distance stays zero and the resource ends after the symbols.
  if (!spec.rules) return b;
  set32(&b, distances + 4, static_cast<std::uint32_t>(b.size() - (distances + 4)));
  u32(&b, 0);
  u32(&b, static_cast<std::uint32_t>(spec.groups.size()));
  for (const BnxRuleGroup& g : spec.groups) {
    std::vector<std::uint8_t> body;
    if (g.keyed) {
      u32(&body, 0xFFFFFFFF);
      std::vector<std::uint8_t> key;
      // Writes a tag, a count and the values; an empty list leaves no trace in the key. A key
      // holding just the ranges 1 and 2 becomes 94 02 01 02, preceded by its length byte 4.
      auto list = [&](std::uint8_t tag, const std::vector<std::uint8_t>& v) {
        if (v.empty()) return;
        key.push_back(tag);
        key.push_back(static_cast<std::uint8_t>(v.size()));
        key.insert(key.end(), v.begin(), v.end());
      };
      list(0xB4, g.key.attributes);
      list(0x94, g.key.ranges);
      list(0xA4, g.key.specials);
      list(0xC4, g.key.characters);
      body.push_back(static_cast<std::uint8_t>(key.size()));
      body.insert(body.end(), key.begin(), key.end());
    }
    u32(&body, g.zeroFirstWord ? 0 : 1);
    // The number written is one more than the alternatives: a group with two parts writes 3.
    u32(&body, static_cast<std::uint32_t>(g.parts.size() + 1));
    for (const auto& part : g.parts) {
      body.insert(body.end(), part.begin(), part.end());
      // A zero where the next element's first byte would stand ends the alternative.
      body.push_back(0);
    }
    // A group's length counts its own two leading words, hence the 8 added to the body.
    u32(&b, static_cast<std::uint32_t>(body.size() + 8));
    u32(&b, g.number);
    b.insert(b.end(), body.begin(), body.end());
  }
  return b;
}

BnxSpec kitBnxSpec() {
  BnxSpec s;
  std::vector<std::uint8_t> chars(256);
  for (int c = 0; c < 256; ++c)
    chars[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  // Vector 1 and then vector 3 map the letters a word brings to the letter-to-sound rules.
  std::vector<std::uint8_t> identity(256);
  for (int c = 0; c < 256; ++c) identity[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
  // The first two vectors fold capitals to lower case ('A', 65, becomes 97), the third is all
  // zeros and the fourth leaves each byte as it is. bnxResource fills the fifth with zeros.
  s.vectors = {chars, chars, std::vector<std::uint8_t>(256), identity};
  s.ranges = {{'a', 'z'}, {'A', 'Z'}, {'0', '9'}};
  s.specials = {'.', ',', '!', '?'};
  // symbols[0] names the groups by number, with slot 0 left blank; symbols[n] is the list
  // belonging to group n.
  s.symbols = {{"", "word", "number", "punct"}, {}, {"decimal", "integer"}, {"endpun", "punct1"}};
  auto cat = [](std::initializer_list<std::vector<std::uint8_t>> elements) {
    std::vector<std::uint8_t> p;
    for (const auto& e : elements) p.insert(p.end(), e.begin(), e.end());
    return p;
  };
  BnxRuleGroup word{1, true, {{}, {1, 2}, {}, {}}, {}};
  // 0x01 and 0x02 are the bits that '+' and '*' set in rule text. "mama" fits the first
  // alternative, "Mama" the second.
  word.parts = {cat({bnxElement(bnxRangeClass(1), -1, 0x01), bnxElement(bnxRangeClass(2), -1, 0x02)}),
                cat({bnxElement(bnxRangeClass(2), -1, 0x01), bnxElement(bnxRangeClass(1), -1, 0x02)})};
  BnxRuleGroup number{2, true, {{}, {3}, {}, {}}, {}};
  // 0xFE, 4 refers to group 4, the digits. The form with a point is listed before the plain one,
  // of which it is a longer case: "3.14" begins with a match for both.
  number.parts = {cat({bnxElement(0xFE, 4), bnxElement('.'), bnxElement(0xFE, 4)}), cat({bnxElement(0xFE, 4)})};
  BnxRuleGroup punct{3, true, {{}, {}, {1, 2, 3, 4}, {}}, {}};
  punct.parts = {cat({bnxElement(bnxSpecialIndex(1))}), cat({bnxElement(bnxSpecialIndex(2))}),
                 cat({bnxElement(bnxSpecialIndex(3))}), cat({bnxElement(bnxSpecialIndex(4))})};
  BnxRuleGroup digits{4, true, {{}, {3}, {}, {}}, {}};
  digits.parts = {cat({bnxElement(bnxRangeClass(3), -1, 0x01)})};
  s.groups = {word, number, punct, digits};
  return s;
}

// Meant for a spec from kitBnxSpec, with its four groups in place. The resize keeps the blank and
// the first three names, so "digits" lands at index 4 and "tag" at index 5, matching the group
// numbers.
void addKitTagRule(BnxSpec* spec) {
  spec->symbols[0].resize(4);
  spec->symbols[0].push_back("digits");  // group 4, a sub-rule only
  spec->symbols[0].push_back("tag");
  BnxRuleGroup tag{5, true, {{}, {}, {}, {'\\'}}, {}};
  std::vector<std::uint8_t> part;
  // Between two backslashes the rule takes capitals, then small letters, an optional '=' and
  // digits, in that order and each possibly absent: Rate=50 fits, rAte=50 does not.
  for (const auto& e : {bnxElement('\\'), bnxElement(bnxRangeClass(2), -1, AO_ZERO_OR_MORE),
                        bnxElement(bnxRangeClass(1), -1, AO_ZERO_OR_MORE), bnxElement('=', -1, AO_OPTIONAL),
                        bnxElement(bnxRangeClass(3), -1, AO_ZERO_OR_MORE), bnxElement('\\')})
    part.insert(part.end(), e.begin(), e.end());
  tag.parts = {part};
  spec->groups.push_back(tag);
}

namespace {

std::vector<std::string> blankSplit(const std::string& line) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = line.find_first_not_of(" \t\r", at)) != std::string::npos) {
    // A quoted character may be a blank.
    std::size_t end = line[at] == '\'' && at + 2 < line.size() && line[at + 2] == '\'' ? at + 3 : at;
    // The search for the end starts after a quoted character, so a quoted blank with a suffix, '
    // '+, stays one word.
    end = std::min(line.find_first_of(" \t\r", end), line.size());
    out.push_back(line.substr(at, end - at));
    at = end;
  }
  return out;
}

// A rule as read from text, its elements still words. They become bytes after every rule is known,
// so that a rule may refer to one defined further down.
struct TextGroup {
  std::string name;
  bool sub = false;
  std::vector<std::vector<std::string>> alternatives;
  std::vector<std::string> list;
};

// One element's bytes, or false for a malformed one.
bool textElement(std::string e, const std::vector<TextGroup>& groups, std::vector<std::uint8_t>* out) {
  std::uint8_t modifier = 0;
  // Prefixes may be combined, and their bits add up. A quoted '!' starts with the quote and isn't
  // taken for a prefix.
  while (!e.empty() && (e[0] == '!' || e[0] == '~')) {
    modifier |= e[0] == '!' ? 0x10 : 0x20;
    e.erase(0, 1);
  }
  const bool quoted = e.size() >= 3 && e[0] == '\'' && e[2] == '\'';
  // The quoted form has a fixed length of 3, so '+' in quotes is a character and a + after it is
  // the suffix. "!digit+" gives the word "digit" with modifier 0x10 | 0x01 = 0x11.
  const std::size_t body = quoted ? 3 : std::min(e.find_first_of("+*?"), e.size());
  for (std::size_t i = body; i < e.size(); ++i) {
    if (e[i] == '+') {
      modifier |= 0x01;
    } else if (e[i] == '*') {
      modifier |= 0x02;
    } else if (e[i] == '?') {
      modifier |= 0x04;
    } else {
      return false;
    }
  }
  const std::string word = e.substr(0, body);
  std::vector<std::uint8_t> b;
  if (word.size() == 3 && word[0] == '\'' && word[2] == '\'') {
    const auto c = static_cast<std::uint8_t>(word[1]);
    // Plain ASCII stands for itself. Zero would end the alternative and bytes from 0x80 up are
    // element codes, so those characters go in the second byte after 0x81.
    b = c < 0x80 && c != 0 ? bnxElement(c, -1, modifier) : bnxElement(0x81, c, modifier);
  } else if (word == "space") {
    b = bnxElement(' ', -1, modifier);
  } else if (word == "digit" || word == "lower" || word == "upper") {
    b = bnxElement(bnxRangeClass(word == "digit" ? 3 : word == "lower" ? 1 : 2), -1, modifier);
  } else if (word.size() > 5 && word.compare(0, 5, "range") == 0 &&
             word.find_first_not_of("0123456789", 5) == std::string::npos && std::stoi(word.substr(5)) >= 1 &&
             std::stoi(word.substr(5)) <= 29) {
    // The upper limit of 29 keeps a class clear of 31, whose code is the group reference 0xFE.
    b = bnxElement(bnxRangeClass(std::stoi(word.substr(5))), -1, modifier);
  } else if (word.size() > 1 && word[0] == '@') {
    std::size_t n = 0;
    while (n < groups.size() && groups[n].name != word.substr(1)) ++n;
    if (n == groups.size()) return false;
    // The position in groups plus one is the number bnxRulesFromText gives that group.
    b = bnxElement(0xFE, static_cast<int>(n + 1), modifier);
  } else {
    return false;
  }
  out->insert(out->end(), b.begin(), b.end());
  return true;
}

}  // namespace

// Reads all lines first, then attaches the lists, then encodes the elements. Errors in the first
// two stages leave spec untouched; a bad element is found after its symbols and groups have been
// replaced. The spec's vectors, ranges and specials are kept, so range classes in the text refer
// to what the caller set there.
bool bnxRulesFromText(const std::string& text, BnxSpec* spec, std::string* error) {
  std::vector<TextGroup> groups;
  std::vector<std::pair<std::string, std::vector<std::string>>> lists;
  std::size_t at = 0;
  int lineNumber = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
    return false;
  };
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) {
      // A quoted '#' is a character, not a comment.
      if (!(hash > 0 && line[hash - 1] == '\'' && hash + 1 < line.size() && line[hash + 1] == '\'')) line.resize(hash);
    }
    const std::vector<std::string> words = blankSplit(line);
    if (words.empty()) continue;
    if (words[0] == "list") {
      if (words.size() < 2) return fail("a list names its rule");
      // Lists wait until all rules are read, so a list may stand before the rule it belongs to.
      lists.push_back({words[1], std::vector<std::string>(words.begin() + 2, words.end())});
      continue;
    }
    if ((words[0] != "rule" && words[0] != "sub") || words.size() < 4 || words[2] != "=")
      return fail("expected rule NAME = ... or sub NAME = ...");
    // A group starts with one empty alternative and each "|" opens another, so a leading, doubled
    // or trailing "|" leaves an empty one for the check below to reject.
    TextGroup g{words[1], words[0] == "sub", {{}}, {}};
    for (std::size_t i = 3; i < words.size(); ++i) {
      if (words[i] == "|") {
        g.alternatives.emplace_back();
      } else {
        g.alternatives.back().push_back(words[i]);
      }
    }
    for (const auto& a : g.alternatives) {
      if (a.empty()) return fail("an empty alternative in " + g.name);
    }
    groups.push_back(std::move(g));
  }
  for (const auto& [listName, entries] : lists) {
    // A structured binding can't be captured by clang 14's lambdas.
    const std::string& name = listName;
    auto g = std::find_if(groups.begin(), groups.end(), [&](const TextGroup& t) { return t.name == name; });
    // A sub-rule can't have a list, though its name may appear as an entry in another rule's list.
    if (g == groups.end() || g->sub) return fail("list of " + name + ": no such rule");
    for (const std::string& e : entries) {
      if (e != "-" && std::none_of(groups.begin(), groups.end(), [&](const TextGroup& t) { return t.name == e; }))
        return fail("list of " + name + ": no rule " + e);
    }
    // A second list for the same rule replaces the first.
    g->list = entries;
  }
  spec->symbols.assign(1, {""});
  spec->groups.clear();
  for (std::size_t n = 0; n < groups.size(); ++n) {
    const TextGroup& t = groups[n];
    spec->symbols[0].push_back(t.name);
    std::vector<std::string> list;
    // A "-" keeps its place in the list as a blank name, so the entries after it don't move up.
    for (const std::string& e : t.list) list.push_back(e == "-" ? "" : e);
    spec->symbols.push_back(list);
    BnxRuleGroup g;
    g.number = static_cast<std::uint32_t>(n + 1);
    // A sub-rule's key is the character 0, which no text position holds: it never runs on its own.
    g.keyed = t.sub;
    if (t.sub) g.key.characters = {0};
    for (const auto& a : t.alternatives) {
      std::vector<std::uint8_t> part;
      for (const std::string& e : a) {
        if (!textElement(e, groups, &part)) return fail("bad element " + e + " in " + t.name);
      }
      g.parts.push_back(std::move(part));
    }
    spec->groups.push_back(std::move(g));
  }
  return true;
}

}  // namespace speech::kit
