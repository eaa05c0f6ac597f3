/*
 * Exercises the JSON parser, the writer, the facade that joins them and the free functions that
 * log their failures. Text goes in through roundTrip or straight into a parser, and the outcome is
 * compared as text, as values or as an error trace. A trace runs from the innermost cause at the
 * front to the outermost error at the back, and the next call on the same object starts a new one,
 * so it must be read before then.
 */
#include "foundation/codec/SBJSON.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ns/Log.h"

namespace kelvo {
namespace KELVO_FILE_NS {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Runs work on a thread of a small stack, where anything that recurses as deep as its input runs out.
void onSmallStack(std::function<void()> work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer pthread_create wants, so the
  // work travels through the void pointer instead.
  auto run = [](void* w) -> void* {
    (*static_cast<std::function<void()>*>(w))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &work), 0);
  // The join keeps work, and the caller's locals it refers to, alive until the thread has
  // finished.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Parses with a fragment parser and writes the result back compactly.
std::string roundTrip(std::string_view text) {
  // The fragment calls accept a bare scalar such as null, which objectWithString refuses. Failures
  // are returned as text, so a broken case shows its reason in the comparison.
  SBJsonParser parser;
  auto o = parser.fragmentWithString(text);
  if (!o)
    return "FAILED: " + (parser.errorTrace().empty() ? std::string() : parser.errorTrace().back().localizedDescription);
  SBJsonWriter writer;
  auto s = writer.stringWithFragment(*o);
  return s ? *s : "UNWRITABLE";
}

TEST(SBJsonParser, ValidDocuments) {
  const struct {
    // A std::string with an explicit length can carry the case with a zero byte, 3 + 1 + 7 = 11
    // characters; a char pointer would end at the zero.
    std::string text;
    const char* written;
  } cases[] = {
      {"[1 2]", "[1,2]"},  // commas between elements are optional
      {"{\"a\":1 \"b\":[true false null]}", "{\"a\":1,\"b\":[true,false,null]}"},
      {" \t\r\n[ ]\f\v ", "[]"},
      {"{}", "{}"},
      {"{\"k\":1,\"k\":2}", "{\"k\":2}"},  // a repeated key keeps the last value
      {"[\"a\\/b\\\"\\\\\\b\\f\\n\\r\\t\\u0001\\u001F\"]", "[\"a/b\\\"\\\\\\b\\f\\n\\r\\t\\u0001\\u001f\"]"},
      {"[\"\\u00e9\\u20AC\"]", "[\"\xC3\xA9\xE2\x82\xAC\"]"},
      {"[\"\\ud83d\\ude00\"]", "[\"\xF0\x9F\x98\x80\"]"},  // a surrogate pair is one character
      {"[\"\xC3\xA9 raw\"]", "[\"\xC3\xA9 raw\"]"},
      {std::string("[1]\0garbage", 11), "[1]"},  // a zero byte ends the input
      {"[[[]],{\"x\":{}}]", "[[[]],{\"x\":{}}]"},
      {"\"bare\"", "\"bare\""},
      {"-0", "0"},
      {"  null ", "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(roundTrip(c.text), c.written) << c.text;
}

// Each rejected text is checked at both ends of its trace. A fault in a nested value is wrapped by
// its container: [01] gives code 2 for the number, then code 3 for the array. An empty outer
// message means that only the outer code is compared.
TEST(SBJsonParser, InvalidDocuments) {
  struct Case {
    // No value stands for nil input, code 12, while an empty string is input that ends too early,
    // code 11.
    std::optional<std::string> text;
    int innerCode;
    std::string inner;
    int outerCode;
    std::string outer;
  };
  // Near neighbours differ here. A text cut inside a string reads as the control character 0x0,
  // code 5, but one cut right after a complete escape gives code 11. Likewise [ alone is reported
  // by the array itself, while [ and a space fails in the value after it and is wrapped with code
  // 3.
  const Case cases[] = {
      {"[1,]", 9, "Trailing comma disallowed in array", 9, ""},
      {"[1 , \n]", 9, "Trailing comma disallowed in array", 9, ""},
      {"{\"a\":1,}", 9, "Trailing comma disallowed in object", 9, ""},
      {"\"str\"", 4, "Valid fragment, but not JSON", 4, ""},
      {"42", 4, "Valid fragment, but not JSON", 4, ""},
      {"[01]", 2, "Leading 0 disallowed in number", 3, "Expected value while parsing array"},
      {"[-]", 2, "No digits after initial minus", 3, "Expected value while parsing array"},
      {"[1.]", 2, "No digits after decimal point", 3, ""},
      {"[1.e5]", 2, "No digits after decimal point", 3, ""},
      {"[1e+]", 2, "No digits after exponent", 3, ""},
      {"[1E]", 2, "No digits after exponent", 3, ""},
      {"[+1]", 2, "Leading + disallowed in number", 3, ""},
      {"[1e99999]", 2, "Failed creating decimal instance", 3, ""},
      {"[\"abc", 5, "Unescaped control character '0x0'", 3, ""},
      {"[\"abc\\n", 11, "Unexpected EOF while parsing string", 3, ""},
      {"[\"a\x01\"]", 5, "Unescaped control character '0x1'", 3, ""},
      {"[\"tab\there\"]", 5, "Unescaped control character '0x9'", 3, ""},
      {"[\"\\x\"]", 8, "Illegal escape sequence '0x78'", 3, ""},
      {"[\"\\", 8, "Illegal escape sequence '0x0'", 3, ""},
      {"[\"\\udc00\"]", 6, "Invalid high character in surrogate pair", 3, "Expected value while parsing array"},
      {"[\"\\ud800x\"]", 6, "Missing low character in surrogate pair", 3, ""},
      {"[\"\\ud800\\u0041\"]", 6, "Invalid low surrogate char", 3, ""},
      {"[\"\\u12g4\"]", 6, "Missing hex digit in quad", 3, ""},
      {"[\"\\ud800\\u12\"]", 6, "Missing hex digit in quad", 3, ""},
      {"[\"\xFF\"]", 3, "Invalid UTF-8 in string", 3, ""},
      {"[\"\xC0\xAF\"]", 3, "Invalid UTF-8 in string", 3, ""},      // overlong "/"
      {"[\"\xED\xA0\x80\"]", 3, "Invalid UTF-8 in string", 3, ""},  // encoded surrogate
      {"[\"\xE2\x82\"]", 3, "Invalid UTF-8 in string", 3, ""},      // cut sequence
      {"[1]x", 10, "Garbage after JSON", 10, ""},
      {"{} {}", 10, "Garbage after JSON", 10, ""},
      {"", 11, "Unexpected end of string", 11, ""},
      {" \n ", 11, "Unexpected end of string", 11, ""},
      {"[", 11, "End of input while parsing array", 11, ""},
      {"[1", 11, "End of input while parsing array", 11, ""},
      {"[ ", 11, "Unexpected end of string", 3, "Expected value while parsing array"},
      {"{", 11, "End of input while parsing object", 11, ""},
      {"{\"a\":1", 11, "End of input while parsing object", 11, ""},
      {"{1:2}", 3, "Object key string expected", 3, ""},
      {"{\"a\" 1}", 3, "Expected ':' separating key and value", 3, ""},
      {"{\"a\":}", 3, "Unrecognised leading character", 3, "Object value expected for key: a"},
      {"{\"k\":[1,]}", 9, "Trailing comma disallowed in array", 3, "Object value expected for key: k"},
      {"[nul]", 3, "Expected 'null'", 3, "Expected value while parsing array"},
      {"[tru]", 3, "Expected 'true'", 3, ""},
      {"[fals]", 3, "Expected 'false'", 3, ""},
      {"[@]", 3, "Unrecognised leading character", 3, ""},
      {"[,1]", 3, "Unrecognised leading character", 3, ""},
      {std::nullopt, 12, "Input was 'nil'", 12, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? *c.text : "nil");
    SBJsonParser parser;
    std::optional<std::string_view> text;
    if (c.text) text = *c.text;
    EXPECT_FALSE(parser.objectWithString(text));
    const auto trace = parser.errorTrace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front().code, c.innerCode);
    EXPECT_EQ(trace.front().localizedDescription, c.inner);
    EXPECT_EQ(trace.back().code, c.outerCode);
    if (!c.outer.empty()) {
      EXPECT_EQ(trace.back().localizedDescription, c.outer);
    }
    for (const auto& e : trace) EXPECT_EQ(e.domain, SBJSONErrorDomain);
  }
}

// One short quad raises five errors: for the digits, the quad, the character, the array and the
// key. Each outer error must hold the one before it, so a caller can walk from the last down to
// the cause.
TEST(SBJsonParser, ErrorsChainToTheirCause) {
  SBJsonParser parser;
  ASSERT_FALSE(parser.objectWithString("{\"list\":[\"\\u12\"]}"));
  const auto trace = parser.errorTrace();
  ASSERT_EQ(trace.size(), 5u);
  const char* expected[] = {"Missing hex digit in quad", "Missing hex quad", "Broken unicode character",
                            "Expected value while parsing array", "Object value expected for key: list"};
  for (std::size_t i = 0; i < trace.size(); ++i) {
    EXPECT_EQ(trace[i].localizedDescription, expected[i]);
    EXPECT_EQ(trace[i].userInfo[kSBJsonLocalizedDescriptionKey].stringValue(), expected[i]);
    const ns::Value& underlying = trace[i].userInfo[kSBJsonUnderlyingErrorKey];
    if (i == 0) {
      EXPECT_TRUE(underlying.isNull());
    } else {
      ASSERT_TRUE(underlying.asObject());
      // The cause sits in userInfo as an object, so its type is recovered at run time; another
      // class would give null and stop the test.
      auto box = std::dynamic_pointer_cast<SBJsonUnderlyingError>(*underlying.asObject());
      ASSERT_TRUE(box);
      EXPECT_EQ(box->error().localizedDescription, expected[i - 1]);
    }
  }
  // The next call starts with a clean trace.
  EXPECT_TRUE(parser.objectWithString("[]"));
  EXPECT_TRUE(parser.errorTrace().empty());
}

// A container counts as one level and the scalar inside adds none, so 512 brackets around 1 just
// fit the default limit and 513 do not.
TEST(SBJsonParser, NestingLimit) {
  for (const auto& [open, close] : {std::pair<std::string, std::string>{"[", "]"}, {"{\"k\":", "}"}}) {
    SBJsonParser parser;
    EXPECT_TRUE(parser.objectWithString(repeat(open, 512) + "1" + repeat(close, 512))) << open;
    EXPECT_FALSE(parser.objectWithString(repeat(open, 513) + "1" + repeat(close, 513))) << open;
    const auto trace = parser.errorTrace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front().code, 7);
    EXPECT_EQ(trace.front().localizedDescription, "Nested too deep");
  }
  // Sibling containers do not add up.
  SBJsonParser parser;
  // The outer array plus 511 gives exactly 512 levels, three times over. Were the count not
  // lowered at each closing bracket, the second group would already pass the limit.
  EXPECT_TRUE(parser.objectWithString("[" + repeat(repeat("[", 511) + repeat("]", 511) + ",", 3) + "1]"));

  parser.setMaxDepth(2);
  EXPECT_TRUE(parser.objectWithString("[[1]]"));
  EXPECT_FALSE(parser.objectWithString("[[[1]]]"));
  // With the limit off, hostile depth still fails cleanly instead of exhausting the stack.
  parser.setMaxDepth(0);
  EXPECT_TRUE(parser.objectWithString(repeat("[", 1000) + repeat("]", 1000)));
  // No bracket is closed here, yet the cause is code 7 and not the end of input, code 11: depth
  // stops the descent before the text runs out.
  EXPECT_FALSE(parser.objectWithString(repeat("[", 200000)));
  EXPECT_EQ(parser.errorTrace().front().code, 7);
}

// An error holds its cause, which holds its own, so plain nested destruction would go as deep as
// the chain. On the small stack that recursion would crash the process.
TEST(SBJsonParser, ThousandsOfChainedErrorsAreReleasedOnAFewFramesOfStack) {
  auto parser = std::make_unique<SBJsonParser>();
  parser->setMaxDepth(0);
  EXPECT_FALSE(parser->objectWithString(repeat("[", 200000)));
  std::vector<ns::Error> kept = parser->errorTrace();
  // Over 4000 links in 256 KB leave about 65 bytes of stack per link, too little for nested
  // destructor calls; a short chain could pass without proving anything.
  ASSERT_GT(kept.size(), 4000u);
  // The parser's own trace, then a copy that outlived it.
  onSmallStack([&] { parser.reset(); });
  onSmallStack([&] { kept.clear(); });
  EXPECT_TRUE(kept.empty());
}

// Comparing first as decimals and then as text shows that no digit is lost to a binary float. The
// written form has no exponent: 25E-1 becomes 2.5 and 1.5e3 becomes 1500.
TEST(SBJsonParser, NumbersAreExactDecimals) {
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"9007199254740993", "9007199254740993"},  // 2^53 + 1: a double would lose it
      {"-9223372036854775809", "-9223372036854775809"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"0.1", "0.1"},
      {"-0.001", "-0.001"},
      {"1.5e3", "1500"},
      {"25E-1", "2.5"},
      {"1e+2", "100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SBJsonParser parser;
    // The brackets are needed because objectWithString refuses a bare number with code 4.
    auto o = parser.objectWithString(std::string("[") + c.text + "]");
    ASSERT_TRUE(o) << (parser.errorTrace().empty() ? "" : parser.errorTrace().back().localizedDescription);
    const ns::Decimal* d = (*o->asArray())[0].asDecimal();
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, *ns::Decimal::fromString(c.text));
    SBJsonWriter writer;
    EXPECT_EQ(writer.stringWithObject(*o), std::string("[") + c.written + "]");
  }
  // Booleans stay booleans, not numbers made from text.
  SBJsonParser parser;
  auto o = parser.objectWithString("[true,false]");
  ASSERT_TRUE(o);
  ASSERT_TRUE((*o->asArray())[0].asBool());
  EXPECT_TRUE(*(*o->asArray())[0].asBool());
  EXPECT_FALSE(*(*o->asArray())[1].asBool());
}

// Supplies a dictionary for the writer to write in its place; without SBProxyForJson it would be
// refused as Opaque is.
class Point : public ns::Object, public SBProxyForJson {
 public:
  ns::Value proxyForJson() const override { return ns::Dict{{"x", 1}, {"y", 2}}; }
  KELVO_CLASS(Point, ns::Object)
};

// Has no proxy, so the writer must refuse it; its class name turns up in the error message.
class Opaque : public ns::Object {
  KELVO_CLASS(Opaque, ns::Object)
};

// Settings stay on the writer between calls, so the order of the blocks matters: the layout checks
// need the readable form on, the proxy checks at the end need it off again.
TEST(SBJsonWriter, Writing) {
  SBJsonWriter writer;
  const ns::Value nested = ns::Dict{{"b", ns::Array{}}, {"a", 1}, {"c", ns::Dict{{"d", ns::Array{true, nullptr}}}}};
  EXPECT_EQ(writer.stringWithObject(nested), "{\"a\":1,\"b\":[],\"c\":{\"d\":[true,null]}}");
  writer.setHumanReadable(true);
  writer.setSortKeys(true);
  EXPECT_EQ(writer.stringWithObject(ns::Dict{{"b", ns::Array{}}, {"a", 1}}), "{\n  \"a\" : 1,\n  \"b\" : []\n}");
  EXPECT_EQ(writer.stringWithObject(nested),
            "{\n  \"a\" : 1,\n  \"b\" : [],\n  \"c\" : {\n    \"d\" : [\n      true,\n      null\n    ]\n  }\n}");
  EXPECT_EQ(writer.stringWithObject(ns::Dict{}), "{}");
  writer.setHumanReadable(false);

  // Strings: JSON's escapes, lower-case \u for other controls, "/" and non-ASCII unchanged.
  EXPECT_EQ(writer.stringWithFragment(std::string("q\"b\\/\t\n\r\b\f\x01\x1f\xC3\xA9")),
            "\"q\\\"b\\\\/\\t\\n\\r\\b\\f\\u0001\\u001f\xC3\xA9\"");
  // The length of 3 keeps the zero byte in the string. The writer escapes it, whereas a raw zero
  // byte in parser input ends the text.
  EXPECT_EQ(writer.stringWithFragment(std::string("a\0b", 3)), "\"a\\u0000b\"");
  EXPECT_EQ(writer.stringWithFragment(ns::Value(-42)), "-42");
  EXPECT_EQ(writer.stringWithFragment(ns::Value(0.25)), "0.25");
  EXPECT_EQ(writer.stringWithFragment(ns::Value(false)), "false");

  // Proxies are written in place of the object, at the top and inside.
  auto point = std::make_shared<Point>();
  EXPECT_EQ(writer.stringWithObject(ns::Value(std::shared_ptr<ns::Object>(point))), "{\"x\":1,\"y\":2}");
  EXPECT_EQ(writer.stringWithObject(ns::Array{ns::Value(std::shared_ptr<ns::Object>(point))}), "[{\"x\":1,\"y\":2}]");
}

// Where a value sits decides the code. At the top, stringWithObject answers code 4 for a value
// that is no container and has no proxy; inside a container, or as a fragment, an unsupported
// value gives code 1. NaN and infinity are refused because JSON has no notation for them.
TEST(SBJsonWriter, Failures) {
  struct Case {
    ns::Value value;
    bool fragment;
    int innerCode;
    std::string inner;
    std::string outer;
  };
  const Case cases[] = {
      {ns::Value("text"), false, 4, "Not valid type for JSON", "Not valid type for JSON"},
      {ns::Value(3), false, 4, "Not valid type for JSON", ""},
      {ns::Value(std::shared_ptr<ns::Object>(std::make_shared<Opaque>())), false, 4, "Not valid type for JSON", ""},
      {ns::Value(ns::Data{1, 2}), true, 1, "JSON serialisation not supported for NSData", ""},
      {ns::Array{ns::Value(ns::Date(0))}, false, 1, "JSON serialisation not supported for NSDate", ""},
      {ns::Dict{{"k", ns::Value(std::shared_ptr<ns::Object>(std::make_shared<Opaque>()))}}, false, 1,
       "JSON serialisation not supported for Opaque", "Unsupported value for key k in object"},
      {ns::Array{std::numeric_limits<double>::quiet_NaN()}, false, 1, "JSON serialisation not supported for NSNumber",
       ""},
      {ns::Value(std::numeric_limits<double>::infinity()), true, 1, "JSON serialisation not supported for NSNumber",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inner);
    SBJsonWriter writer;
    EXPECT_FALSE(c.fragment ? writer.stringWithFragment(c.value) : writer.stringWithObject(c.value));
    const auto trace = writer.errorTrace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front().code, c.innerCode);
    EXPECT_EQ(trace.front().localizedDescription, c.inner);
    if (!c.outer.empty()) {
      EXPECT_EQ(trace.back().localizedDescription, c.outer);
    }
  }

  // Nesting is limited on the way out too.
  ns::Value deep = ns::Array{};
  // Starting from one empty array, 512 wraps make 513 levels; taking the first element further
  // down peels one off and leaves 512, the most allowed.
  for (int i = 0; i < 512; ++i) deep = ns::Array{deep};
  SBJsonWriter writer;
  EXPECT_FALSE(writer.stringWithObject(deep));  // 513 levels
  EXPECT_EQ(writer.errorTrace().front().code, 7);
  EXPECT_TRUE(writer.stringWithObject(*deep.asArray()->begin()));  // 512 levels
}

TEST(SBJSON, Facade) {
  SBJSON json;
  EXPECT_EQ(json.maxDepth_inst(), 512u);
  EXPECT_EQ(json.jsonWriter().maxDepth(), 512u);

  // Shared by the calls below and read only after one that has failed.
  ns::Error error;
  EXPECT_FALSE(json.objectWithString_error("\"s\"", &error));
  EXPECT_EQ(error.code, 4);
  EXPECT_EQ(error.domain, SBJSONErrorDomain);
  auto scalar = json.fragmentWithString_error("\"s\"", &error);
  ASSERT_TRUE(scalar);
  EXPECT_EQ(scalar->stringValue(), "s");

  EXPECT_FALSE(json.objectWithString("{\"a\":[1,]}"));
  ASSERT_EQ(json.errorTrace().size(), 2u);
  EXPECT_EQ(json.errorTrace().back().localizedDescription, "Object value expected for key: a");
  EXPECT_FALSE(json.objectWithString_error("[1,]", nullptr));  // no out-error is fine

  json.setMaxDepth(1);
  EXPECT_EQ(json.jsonParser().maxDepth(), 1u);
  EXPECT_EQ(json.jsonWriter().maxDepth(), 1u);
  EXPECT_FALSE(json.objectWithString("[[]]"));
  // The explicit ns::Value keeps the inner array an element, so there are two levels against a
  // limit of 1.
  EXPECT_FALSE(json.stringWithObject_error(ns::Array{ns::Value(ns::Array{})}, &error));
  EXPECT_EQ(error.code, 7);
  json.setMaxDepth(512);

  json.setHumanReadable(true);
  json.setSortKeys(true);
  EXPECT_TRUE(json.jsonWriter().humanReadable());
  EXPECT_EQ(json.stringWithObject(ns::Array{1}), "[\n  1\n]");
  EXPECT_FALSE(json.stringWithObject_error(ns::Value("x"), &error));
  EXPECT_EQ(error.code, 4);
  EXPECT_EQ(json.stringWithFragment_error(ns::Value("x"), &error), "\"x\"");

  // Either half can be held through its interface.
  SBJsonParserProtocol& parserHalf = json;
  SBJsonWriterProtocol& writerHalf = json;
  // The readable layout is still on, so the text passed between the halves is spread over lines
  // and the parser has to skip that white space.
  auto back = parserHalf.objectWithString(*writerHalf.stringWithObject(ns::Dict{{"k", "v"}}));
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)["k"].stringValue(), "v");
}

// Each function is called once with good and once with bad input, so exactly four lines show that
// success is silent. Their order must match the prefixes.
TEST(SBJSON, ConveniencesLogTheirFailures) {
  std::vector<std::string> lines;
  ns::setLogSink([&](const std::string& line) { lines.push_back(line); });
  EXPECT_TRUE(JSONValue("{\"a\":[1]}"));
  EXPECT_FALSE(JSONValue("\"x\""));
  EXPECT_TRUE(JSONFragmentValue("\"x\""));
  EXPECT_FALSE(JSONFragmentValue("[1,]"));
  EXPECT_EQ(JSONRepresentation(ns::Array{"a"}), "[\"a\"]");
  EXPECT_FALSE(JSONRepresentation(ns::Value("a")));
  EXPECT_EQ(JSONFragment(ns::Value("a")), "\"a\"");
  EXPECT_FALSE(JSONFragment(ns::Value(ns::Data{})));
  // Comes before the first ASSERT, which could return early and leave the sink writing to a vector
  // that is gone.
  ns::setLogSink(nullptr);
  ASSERT_EQ(lines.size(), 4u);
  const char* prefixes[] = {"-JSONValue failed. Error trace is: (", "-JSONFragmentValue failed. Error trace is: (",
                            "-JSONRepresentation failed. Error trace is: (", "-JSONFragment failed. Error trace is: ("};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(prefixes[i]), std::string::npos) << lines[i];
  }
  EXPECT_NE(lines[0].find("Valid fragment, but not JSON"), std::string::npos);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
