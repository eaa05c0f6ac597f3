#include "cli/ExportCommand.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/AppHost.h"
#include "app/KelvoMain.h"
#include "ns/Format.h"
#include "storage/Run.h"
#include "transfer/RunCSV.h"
#include "transfer/RunGPX.h"
#include "transfer/RunKML.h"

namespace {

struct Request {
  std::int32_t runID = 0;
  std::string format;
  std::string csv = "locations";
  bool tavix = false;
  std::string out;
};

int usage() {
  std::fprintf(stderr,
               "usage: kelvo export ID --format gpx|kml|csv [--csv run|splits|locations] [--tavix] [--out FILE]\n");
  return 2;
}

// The writer's bytes for the request; nothing when the ride has nothing to write.
std::optional<ns::Data> write(const Request& r, std::string* error) {
  if (!kelvo::Run::exists(r.runID)) {
    *error = ns::format("there is no ride %d", r.runID);
    return std::nullopt;
  }
  std::optional<ns::Data> bytes;
  if (r.format == "gpx") {
    if (auto w = kelvo::RunGPX::initWithRunID_includeTavixXML(r.runID, r.tavix)) bytes = w->data();
  } else if (r.format == "kml") {
    if (auto w = kelvo::RunKML::initWithRunID_includeTavixXML(r.runID, r.tavix)) bytes = w->data();
  } else if (r.csv == "locations") {
    if (auto w = kelvo::RunCSV::initWithRunID(r.runID)) bytes = w->data();
  } else if (r.csv == "splits") {
    if (auto w = kelvo::RunSplitsCSV::initWithRunID(r.runID)) bytes = w->data();
  } else {
    // A ride without a route lists every route's rides: the writer reads IDs below 1 as all routes.
    if (auto w = kelvo::RouteCSV::initWithRouteID(kelvo::Run::getRouteForRun(r.runID))) bytes = w->data();
  }
  if (!bytes) *error = ns::format("ride %d has nothing to write as %@", r.runID, r.format);
  return bytes;
}

}  // namespace

int runExportCommand(const std::vector<std::string>& args) {
  Request r;
  bool haveID = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    if (a == "--format") {
      const std::string* v = value();
      if (!v || (*v != "gpx" && *v != "kml" && *v != "csv")) return usage();
      r.format = *v;
    } else if (a == "--csv") {
      const std::string* v = value();
      if (!v || (*v != "run" && *v != "splits" && *v != "locations")) return usage();
      r.csv = *v;
    } else if (a == "--tavix") {
      r.tavix = true;
    } else if (a == "--out") {
      const std::string* v = value();
      if (!v || v->empty()) return usage();
      r.out = *v;
    } else if (!haveID && !a.empty() && a[0] != '-') {
      char* end = nullptr;
      long id = std::strtol(a.c_str(), &end, 10);
      if (!end || *end || id < 1 || id > 0x7fffffff) return usage();
      r.runID = static_cast<std::int32_t>(id);
      haveID = true;
    } else {
      return usage();
    }
  }
  if (!haveID || r.format.empty()) return usage();

  std::string error;
  std::optional<ns::Data> bytes;
  {
    kelvo::KelvoMainStart();
    kelvo::AppHost app;
    error = app.launchForCommand();
    if (error.empty()) bytes = write(r, &error);
    app.release();
  }
  if (!bytes) {
    std::fprintf(stderr, "kelvo export: %s\n", error.c_str());
    return 1;
  }
  if (r.out.empty()) {
    bool ok = std::fwrite(bytes->data(), 1, bytes->size(), stdout) == bytes->size();
    return std::fflush(stdout) == 0 && ok ? 0 : 1;
  }
  std::FILE* f = std::fopen(r.out.c_str(), "wb");
  bool ok = f && std::fwrite(bytes->data(), 1, bytes->size(), f) == bytes->size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "kelvo export: cannot write %s\n", r.out.c_str());
    std::remove(r.out.c_str());
    return 1;
  }
  std::printf("%s\n", r.out.c_str());
  return 0;
}
