/*
 * Turns a TtfLanguage into the binary block of a rule engine, and builds the database and phoneme
 * table that go with it. Elements are known to programs by the byte offset of their record, so
 * ttfElementCode and elementTable have to agree on the record size. ttfAssemble turns program text
 * into words using those offsets, and ttfBlock gathers records, programs, lexicons and tracks into
 * numbered sections behind an offset table. ttfBlockSwapped and ttfDatabase both start from a
 * finished ttfBlock.
 */
#include "support/voicekit/TtfKit.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "support/voicekit/KitBytes.h"

namespace speech::kit {

namespace {

// Maps a program token to its opcode word. Operands are not described here: in the text they
// simply follow as further tokens. BLOCK, REPEAT, DELINS and "[" never get as far as this lookup,
// because ttfAssemble handles them first.
const std::map<std::string, int>& opcodes() {
  static const std::map<std::string, int> table = {
      {"NOP", 0},       {"END", 4},      {"BLOCK", 8},   {"REPEAT", 12},  {"CHANGED", 16},  {"FSEARCH", 64},
      {"FTEST", 68},    {"FIND", 72},    {"NEXT", 76},   {"OPT", 80},     {"PFSEARCH", 84}, {"PFTEST", 88},
      {"PFIND", 92},    {"PNEXT", 96},   {"POPT", 100},  {"TFOCUS", 104}, {"FREP", 108},    {"BACK", 124},
      {"BOPT", 128},    {"PBACK", 144},  {"PBOPT", 148}, {"BREP", 156},   {"FNEXT", 176},   {"DELETE", 180},
      {"SETCLR+", 192}, {"SETCLR", 196}, {"PAIRS", 200}, {"BEFORE", 204}, {"FIRST", 208},   {"LAST", 212},
      {"LOAD", 256},    {"MVARS", 260},  {"MVARU", 264}, {"MVAR", 268},   {"LDI", 336},     {"LDV", 340},
      {"NEG", 344},     {"ADDI", 348},   {"ADDV", 352},  {"SUBI", 356},   {"SUBV", 360},    {"ABS", 364},
      {"MULI", 368},    {"MULV", 372},   {"DIVI", 376},  {"DIVV", 380},   {"DIVI2", 384},   {"DIVV2", 388},
      {"MULSH", 392},   {"SHRX", 396},   {"SHR", 400},   {"SHL", 404},    {"PUSH1", 408},   {"PUSH2", 412},
      {"POP1", 416},    {"POP2", 420},   {"GETA1", 424}, {"GETA2", 428},  {"GETA3", 432},   {"GETA4", 436},
      {"SETA1", 440},   {"SETA2", 444},  {"SETA3", 448}, {"SETA4", 452},  {"GETC", 456},    {"SETC", 460},
      {"PASS", 496}};
  return table;
}

std::string elementText(const std::string& name) { return name == "_" ? std::string(" ") : name; }

// One character gives its own byte, and two are packed with the first on top: "ng" becomes 0x6E67.
// Characters after the second are ignored.
std::uint16_t charCode(const std::string& name) {
  const std::string t = elementText(name);
  if (t.size() == 1) return static_cast<std::uint8_t>(t[0]);
  return static_cast<std::uint16_t>((static_cast<std::uint8_t>(t[0]) << 8) | static_cast<std::uint8_t>(t[1]));
}

// A record is six fixed words followed by the defaults, each a head word and its values. A single
// 0 word ends the table where the next record's length would stand. A change to this shape must be
// repeated in ttfElementCode.
std::vector<std::uint16_t> elementTable(const TtfLanguage& lang) {
  std::vector<std::uint16_t> w;
  for (const auto& el : lang.elements) {
    const std::size_t start = w.size();
    w.push_back(0);
    w.push_back(charCode(el.name));
    w.push_back(static_cast<std::uint16_t>(el.cls >> 16));
    w.push_back(static_cast<std::uint16_t>(el.cls));
    w.push_back(static_cast<std::uint16_t>(el.feat >> 16));
    w.push_back(static_cast<std::uint16_t>(el.feat));
    auto defs = el.defaults;
    // Ordered as signed number x 256, lowest first.
    std::sort(defs.begin(), defs.end(), [](const auto& a, const auto& b) {
      // Numbers from 128 up turn negative here, so 200 counts as -56 and sorts before 0.
      return static_cast<std::int16_t>(a.first << 8) < static_cast<std::int16_t>(b.first << 8);
    });
    for (const auto& [number, values] : defs) {
      // The low byte is the size of this default in bytes, head word included, so one value gives
      // 4. It holds at most 126 values before it would spill into the number.
      w.push_back(static_cast<std::uint16_t>((number << 8) | ((values.size() + 1) * 2)));
      w.insert(w.end(), values.begin(), values.end());
    }
    // The length is known only now; it covers the whole record, itself included. Two defaults of
    // one value each make 10 words, so 20.
    w[start] = static_cast<std::uint16_t>((w.size() - start) * 2);
  }
  w.push_back(0);
  return w;
}

// Base 0 lets a token be decimal, 0x hexadecimal or, with a leading 0, octal. The whole token has
// to be used up, so "12x" is refused.
long number(const std::string& t, bool* ok) {
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 0);
  *ok = !t.empty() && end && *end == '\0';
  return v;
}

}  // namespace

// Adds up the sizes of the records before the match instead of building the table. In the kit
// language each record takes 20 bytes, so "_" is 0, "a" is 20 and "s", the eighth, is 140. With
// duplicate names the first one wins.
int ttfElementCode(const TtfLanguage& lang, const std::string& name) {
  int at = 0;
  for (const auto& el : lang.elements) {
    if (el.name == name) return at;
    std::size_t words = 6;
    for (const auto& d : el.defaults) words += 1 + d.second.size();
    at += static_cast<int>(words * 2);
  }
  return -1;
}

// Works in two passes: the first emits words and notes where labels stand, the second fills in the
// skip words, so a block may name a label that comes later. Even an empty text gives the leading 0
// word, so an empty result can only mean failure.
std::vector<std::uint16_t> ttfAssemble(const TtfLanguage& lang, const std::string& text, std::string* error) {
  std::vector<std::string> tokens;
  {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      // Without a ';' find gives npos and the line stays whole. Line ends are lost here: the
      // assembler sees one flat run of tokens.
      line = line.substr(0, line.find(';'));
      std::istringstream in(line);
      std::string t;
      while (in >> t) tokens.push_back(t);
    }
  }
  std::vector<std::uint16_t> w{0};
  std::map<std::string, std::size_t> labels;
  std::vector<std::pair<std::size_t, std::string>> fixups;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return std::vector<std::uint16_t>{};
  };
  auto code = [&](const std::string& t, bool* ok) -> std::uint16_t {
    const int c = ttfElementCode(lang, t.substr(1));
    *ok = c >= 0;
    return static_cast<std::uint16_t>(c);
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    bool ok = false;
    if (t.back() == ':') {
      // A label emits nothing; it names the index of the next word. If a name is defined twice,
      // the later place holds for every block that uses it.
      labels[t.substr(0, t.size() - 1)] = w.size();
    } else if (t[0] == '@') {
      w.push_back(code(t, &ok));
      if (!ok) return fail("unknown element " + t);
    } else if (t == "BLOCK" || t == "REPEAT") {
      w.push_back(static_cast<std::uint16_t>(t == "BLOCK" ? 8 : 12));
      if (++i >= tokens.size()) return fail("block without label");
      // The label's place may still be unknown, so a 0 goes in and its index is kept for the
      // second pass.
      fixups.emplace_back(w.size(), tokens[i]);
      w.push_back(0);
    } else if (t == "DELINS" || t == "DELINS+") {
      w.push_back(static_cast<std::uint16_t>(t == "DELINS" ? 188 : 184));
      if (++i >= tokens.size()) return fail("DELINS without count");
      const long d = number(tokens[i], &ok);
      if (!ok) return fail("bad delete count");
      std::vector<std::uint16_t> codes;
      // The list runs on as long as tokens start with '@', across line ends too.
      while (i + 1 < tokens.size() && tokens[i + 1][0] == '@') {
        codes.push_back(code(tokens[++i], &ok));
        if (!ok) return fail("unknown element " + tokens[i]);
      }
      // The delete count sits in the high byte and 12 per inserted code in the low one: deleting 1
      // and inserting two codes gives 256 + 24 = 280. Up to 21 codes fit the low byte.
      w.push_back(static_cast<std::uint16_t>((d << 8) | (12 * codes.size())));
      w.insert(w.end(), codes.begin(), codes.end());
    } else if (t == "[") {
      const std::size_t header = w.size();
      w.push_back(0);
      std::uint16_t flags = 0;
      // The parts are collected apart because the record always stores code, pat, var in that
      // order, however the text mixes them.
      std::vector<std::uint16_t> codePart, patPart, varPart;
      while (++i < tokens.size() && tokens[i] != "]") {
        const std::string& k = tokens[i];
        auto num = [&]() -> std::uint16_t {
          if (++i >= tokens.size()) return 0;
          if (tokens[i][0] == '@') return code(tokens[i], &ok);
          return static_cast<std::uint16_t>(number(tokens[i], &ok));
        };
        if (k == "code") {
          flags |= 0x8000;
          codePart.push_back(num());
        } else if (k == "pat") {
          flags |= 0x4000;
          for (int n = 0; n < 4; ++n) patPart.push_back(num());
        } else if (k == "var") {
          flags |= 0x2000;
          varPart.push_back(static_cast<std::uint16_t>(num() << 8));
          const std::uint16_t sel = num();
          varPart.push_back(sel);
          const int op = sel & 0x3F;
          // Only the low six bits decide whether an operand follows: 19 takes one, while 82 (64 +
          // 18) does not.
          if (op > 18) varPart.push_back(num());
        } else {
          return fail("bad test record word " + k);
        }
        if (!ok) return fail("bad operand in test record");
      }
      w.insert(w.end(), codePart.begin(), codePart.end());
      w.insert(w.end(), patPart.begin(), patPart.end());
      w.insert(w.end(), varPart.begin(), varPart.end());
      // The size in bytes counts the header too: "[ code @s ]" is two words, so the header becomes
      // 0x8004.
      w[header] = static_cast<std::uint16_t>(flags | ((w.size() - header) * 2));
    } else if (auto op = opcodes().find(t); op != opcodes().end()) {
      w.push_back(static_cast<std::uint16_t>(op->second));
    } else {
      const long v = number(t, &ok);
      if (!ok) return fail("bad token " + t);
      w.push_back(static_cast<std::uint16_t>(v));
    }
  }
  for (const auto& [at, label] : fixups) {
    const auto l = labels.find(label);
    if (l == labels.end()) return fail("unknown label " + label);
    // The distance runs in bytes from the skip word itself. In the kit's letter-to-sound program
    // the skip word is word 2 and "done" is word 9, so it holds 14.
    w[at] = static_cast<std::uint16_t>((static_cast<long>(l->second) - static_cast<long>(at)) * 2);
  }
  return w;
}

std::vector<std::uint8_t> ttfProgramBytes(const std::vector<std::uint16_t>& words) {
  Out o;
  for (auto w : words) o.u16(w);
  return o.b;
}

// The header takes 12 bytes and the table 96, two words for each of 12 sections, so the first
// section starts at 108. Offsets count from the start of the block.
std::vector<std::uint8_t> ttfBlock(const TtfLanguage& lang) {
  constexpr int sections = 12;
  Out o;
  o.id("TTFB");
  o.u8(static_cast<std::uint8_t>(lang.name[0]));
  o.u8(static_cast<std::uint8_t>(lang.name.size() > 1 ? lang.name[1] : ' '));
  o.u16(lang.code);
  o.u16(static_cast<std::uint32_t>(lang.tracks.empty() ? 1 : lang.tracks.size()));
  o.u16(0);
  const std::uint32_t table = o.at();
  for (int s = 0; s < sections; ++s) {
    o.u32(0);
    o.u32(0);
  }
  auto section = [&](int s, const std::vector<std::uint8_t>& bytes) {
    // An absent section keeps offset 0 and size 0, which ttfBlockSwapped relies on to pass over
    // it.
    if (bytes.empty()) return;
    while (o.at() % 2) o.u8(0);
    o.put32(table + s * 8, o.at());
    o.put32(table + s * 8 + 4, static_cast<std::uint32_t>(bytes.size()));
    o.b.insert(o.b.end(), bytes.begin(), bytes.end());
  };
  section(0, ttfProgramBytes(elementTable(lang)));
  const std::string* programs[5] = {&lang.word, &lang.sentence, &lang.lts, &lang.number, &lang.compound};
  for (int p = 0; p < 5; ++p) {
    if (programs[p]->empty()) continue;
    std::string error;
    section(1 + p, ttfProgramBytes(ttfAssemble(lang, *programs[p], &error)));
  }
  if (!lang.lexicon.empty()) {
    auto entries = lang.lexicon;
    std::sort(entries.begin(), entries.end());
    std::vector<std::uint8_t> body;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // The mark 127 stands only between entries: "a" to "b" and "c" to "d" take seven bytes.
      if (i) body.push_back(127);
      body.insert(body.end(), entries[i].first.begin(), entries[i].first.end());
      body.push_back(0);
      body.insert(body.end(), entries[i].second.begin(), entries[i].second.end());
    }
    // This length is big-endian, unlike the rest of the block.
    std::vector<std::uint8_t> lex = {
        static_cast<std::uint8_t>(body.size() >> 24), static_cast<std::uint8_t>(body.size() >> 16),
        static_cast<std::uint8_t>(body.size() >> 8), static_cast<std::uint8_t>(body.size())};
    lex.insert(lex.end(), body.begin(), body.end());
    section(6, lex);
  }
  if (!lang.indexedLexicon.empty()) {
    auto entries = lang.indexedLexicon;
    std::sort(entries.begin(), entries.end());
    Out lex;
    // One 16-bit offset per first character, 256 bytes in all, so the first group starts at 256.
    // Characters without words keep 0. Keys must not be empty and must start with a character
    // below 128.
    for (int i = 0; i < 128; ++i) lex.u16(0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto first = static_cast<std::uint8_t>(entries[i].first[0]);
      // Sorting has put keys with the same first character side by side, so a change of character
      // starts a new group. The slot is patched by hand, low byte first.
      if (i == 0 || static_cast<std::uint8_t>(entries[i - 1].first[0]) != first) {
        if (i) lex.u8(127);
        lex.b[first * 2] = static_cast<std::uint8_t>(lex.at());
        lex.b[first * 2 + 1] = static_cast<std::uint8_t>(lex.at() >> 8);
      }
      lex.str(entries[i].first.substr(1));
      lex.str(entries[i].second);
    }
    lex.u8(127);
    section(7, lex.b);
  }
  if (!lang.trackNames.empty()) section(8, std::vector<std::uint8_t>(lang.trackNames.begin(), lang.trackNames.end()));
  if (!lang.tracks.empty()) {
    Out t;
    // Tracks are stored last one first, while the names in section 8 keep their given order.
    for (auto it = lang.tracks.rbegin(); it != lang.tracks.rend(); ++it) {
      t.u16(static_cast<std::uint16_t>(it->kind));
      t.u16(static_cast<std::uint16_t>(it->speed));
      t.u16(static_cast<std::uint16_t>(it->base));
    }
    section(9, t.b);
  }
  return o.b;
}

// The section data is swapped first, while the offset table can still be read in its own order;
// the table and header words follow. The two language letters stay as they are.
std::vector<std::uint8_t> ttfBlockSwapped(const TtfLanguage& lang) {
  std::vector<std::uint8_t> b = ttfBlock(lang);
  auto sw = [&](std::size_t at, int width) { std::reverse(b.begin() + at, b.begin() + at + width); };
  auto rd32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24));
  };
  for (int s = 0; s < 12; ++s) {
    const std::uint32_t off = rd32(12 + s * 8), len = rd32(16 + s * 8);
    // Section 6 holds bytes behind a length that is big-endian already, and section 8 holds
    // characters, so neither is turned.
    if (!off || s == 6 || s == 8 || s == 11) continue;
    for (std::uint32_t i = 0; i + 1 < len; i += 2) sw(off + i, 2);
  }
  sw(0, 4);
  sw(6, 2);
  sw(8, 2);
  sw(10, 2);
  for (int s = 0; s < 24; ++s) sw(12 + s * 4, 4);
  return b;
}

TtfLanguage ttfKitLanguage() {
  TtfLanguage l;
  // Class bit 1: vowel; 2: consonant; 4: boundary. Variable 0: duration (frames); 5: a formant-like track.
  auto el = [](const std::string& n, std::uint32_t cls, int dur, int target) {
    TtfElement e;
    e.name = n;
    e.cls = cls;
    e.feat = 0xFFFFFFFF;
    e.defaults.push_back({0, {static_cast<std::uint16_t>(dur)}});
    e.defaults.push_back({5, {static_cast<std::uint16_t>(target)}});
    return e;
  };
  l.elements = {el("_", 4, 5, 100), el("a", 1, 12, 150), el("e", 1, 10, 160), el("i", 1, 9, 170), el("o", 1, 11, 140),
                el("n", 2, 6, 120), el("ng", 2, 7, 110), el("s", 2, 8, 90),   el("t", 2, 4, 80),  el("k", 2, 5, 85)};
  // Only track 5 carries settings, the number under which each element stores its target value.
  l.tracks = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {72, 8, 0}};
  // Letter-to-sound: a doubled "s" is said once.
  l.lts = R"(
    REPEAT done
      FSEARCH @s
      NEXT @s
      DELETE 1
    done:
    END)";
  return l;
}

}  // namespace speech::kit

namespace speech::kit {

std::vector<std::uint8_t> ttfDatabase(const TtfLanguage& lang, std::uint16_t languageId, std::uint16_t pitch,
                                      std::uint16_t dynamics, std::uint16_t rate) {
  Out o;
  o.u16(0);
  o.u16(languageId);
  o.u16(pitch);
  o.u16(dynamics);
  o.u16(rate);
  for (int i = 0; i < 3; ++i) o.u16(0);
  // The block is built on its own, so its section offsets count from its own start, 16 bytes into
  // the resource.
  const auto block = ttfBlock(lang);
  o.b.insert(o.b.end(), block.begin(), block.end());
  return o.b;
}

// The header takes 20 bytes. A rule then takes 12 bytes, two for each name in its four lists and
// two more for each replacement: one left, one focus and one replacement make 12 + 6 + 2 = 20.
std::vector<std::uint8_t> phtbTable(const std::vector<PhtbRule>& rules, std::uint16_t version) {
  std::vector<std::uint8_t> b;
  auto be16 = [&](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
  };
  // Packs names as charCode does, except that "_" stays an underscore here.
  auto code = [&](const std::string& n) {
    be16(n.size() == 1 ? static_cast<std::uint8_t>(n[0])
                       : (static_cast<std::uint8_t>(n[0]) << 8) | static_cast<std::uint8_t>(n[1]));
  };
  b.insert(b.end(), {'P', 'H', 'T', 'B'});
  be16(version);
  be16(static_cast<std::uint32_t>(rules.size()));
  for (int i = 0; i < 4; ++i) be16(0);
  for (int i = 0; i < 4; ++i) b.push_back(0);
  for (const auto& r : rules) {
    b.insert(b.end(), {'R', 'U', 'L', 'E'});
    be16(static_cast<std::uint32_t>(r.left.size()));
    be16(static_cast<std::uint32_t>(r.focus.size()));
    be16(static_cast<std::uint32_t>(r.right.size()));
    be16(static_cast<std::uint32_t>(r.replacement.size()));
    for (const auto* list : {&r.left, &r.focus, &r.right, &r.replacement})
      for (const auto& n : *list) code(n);
    // Each replacement gets a percent word: missing values are written as 0 and surplus ones are
    // dropped.
    for (std::size_t i = 0; i < r.replacement.size(); ++i) be16(i < r.percent.size() ? r.percent[i] : 0);
  }
  return b;
}

}  // namespace speech::kit
