// Parse and write throughput of the JSON codec on a generated ~1 MB document,
// with RapidJSON's figures beside ours when it is installed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "foundation/codec/SBJSON.h"

#ifdef KELVO_HAVE_RAPIDJSON
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif

namespace {

// Rides with points, names, flags and nulls: the mix web-service replies carry.
const std::string& document() {
  // Built once, on the first call, and shared by each benchmark here. They call document() before
  // their timed loops, so building the text is not measured.
  static const std::string text = [] {
    std::string s = "{\"rides\":[";
    // The fixed seed makes the numbers the same on each run. Unsigned arithmetic wraps on
    // overflow, which the generator relies on.
    unsigned seed = 12345;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      // The low bits of such a generator repeat with short periods, so the lowest eight are
      // dropped; results run from 0 to 65535.
      return (seed >> 8) & 0xFFFF;
    };
    // The size is tested once per ride, so the text ends up to one ride, plus the closing
    // brackets, past 1,000,000 bytes.
    for (int ride = 0; s.size() < 1000000; ++ride) {
      if (ride) s += ',';
      char head[256];
      std::snprintf(head, sizeof head,
                    "{\"id\":%d,\"name\":\"Morning ride \\u00e9 %d\",\"official\":%s,\"notes\":null,"
                    "\"distance\":%u.%02u,\"points\":[",
                    ride, ride, ride % 3 ? "true" : "false", next(), next() % 100);
      s += head;
      for (int p = 0; p < 40; ++p) {
        char point[160];
        // The largest fractions are 65535 * 13 = 851955 and 65535 * 11 = 720885, so six digits are
        // enough. %06u keeps leading zeros: 1300 becomes 47.001300, not 47.1300.
        std::snprintf(point, sizeof point, "%s{\"t\":%d,\"lat\":47.%06u,\"lon\":-122.%06u,\"alt\":%u.5}", p ? "," : "",
                      p * 5, next() * 13, next() * 11, next() % 900);
        s += point;
      }
      s += "],\"tags\":[\"road\",\"commute\",\"a \\\"quoted\\\" tag\"]}";
    }
    s += "]}";
    return s;
  }();
  return text;
}

void BM_KelvoParse(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    kelvo::SBJsonParser parser;
    auto value = parser.objectWithString(text);
    if (!value) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_KelvoParse)->Unit(benchmark::kMillisecond);

void BM_KelvoWrite(benchmark::State& state) {
  kelvo::SBJsonParser parser;
  // Parsed before the loop, so the loop times only the writing.
  const auto value = parser.objectWithString(document());
  if (!value) {
    state.SkipWithError("parse failed");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    kelvo::SBJsonWriter writer;
    auto text = writer.stringWithObject(*value);
    // The rate counts the text written, whose length may differ from that of the parsed text. A
    // failed write counts as 0 bytes.
    bytes = text ? text->size() : 0;
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_KelvoWrite)->Unit(benchmark::kMillisecond);

#ifdef KELVO_HAVE_RAPIDJSON
void BM_RapidJSONParse(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    // A new document each round, so its allocations and their release are timed too.
    rapidjson::Document d;
    // Full-precision numbers: the fair peer to exact decimals.
    d.Parse<rapidjson::kParseFullPrecisionFlag>(text.c_str());
    if (d.HasParseError()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RapidJSONParse)->Unit(benchmark::kMillisecond);

void BM_RapidJSONWrite(benchmark::State& state) {
  rapidjson::Document d;
  d.Parse<rapidjson::kParseFullPrecisionFlag>(document().c_str());
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A fresh buffer each round, so its growth is part of the cost.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    d.Accept(writer);
    bytes = buffer.GetSize();
    benchmark::DoNotOptimize(buffer.GetString());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RapidJSONWrite)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
