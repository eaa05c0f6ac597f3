#include "cli/ExportCommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "app/AppHost.h"
#include "app/KelvoMain.h"
#include "cli/Arguments.h"
#include "cli/Cli.h"
#include "ns/FileManager.h"
#include "ns/FileWriter.h"
#include "ns/Format.h"
#include "storage/Run.h"
#include "transfer/ExportFile.h"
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

int exportRun(const Request& r);

// The writer of the request, its file written where `out` is written; nothing when the ride has nothing to
// write or the file cannot be written (*error says which, naming where it was to be written).
std::shared_ptr<kelvo::ExportFile> write(const Request& r, const ns::ReplacementFile& out, std::string* error) {
  const std::string& where = out.path();
  if (!kelvo::Run::exists(r.runID)) {
    *error = ns::format("there is no run %d", r.runID);
    return nullptr;
  }
  if (out.error() != 0) {
    *error = ns::format("cannot write ride %d as %@ to %@: %s", r.runID, r.format, where, std::strerror(out.error()));
    return nullptr;
  }
  kelvo::ExportFile::writeNextFileAt(out.temporaryPath());
  std::shared_ptr<kelvo::ExportFile> writer;
  if (r.format == "gpx") {
    writer = kelvo::RunGPX::initWithRunID_includeTavixXML(r.runID, r.tavix);
  } else if (r.format == "kml") {
    writer = kelvo::RunKML::initWithRunID_includeTavixXML(r.runID, r.tavix);
  } else if (r.csv == "locations") {
    writer = kelvo::RunCSV::initWithRunID(r.runID);
  } else if (r.csv == "splits") {
    writer = kelvo::RunSplitsCSV::initWithRunID(r.runID);
  } else {
    // The ride's own row of the route table, whoever rode it.
    writer = kelvo::RouteCSV::initWithRunID(r.runID);
  }
  kelvo::ExportFile::writeNextFileAt("");
  if (writer) return writer;
  if (const int failure = kelvo::ExportFile::lastFileError(); failure != 0)
    *error = ns::format("cannot write ride %d as %@ to %@: %s", r.runID, r.format, where, std::strerror(failure));
  else
    *error = ns::format("ride %d has nothing to write as %@", r.runID, r.format);
  return nullptr;
}

}  // namespace

cli::ParsedCommand parseExportCommand(const std::vector<std::string>& args) {
  Request r;
  bool haveID = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--format") {
      const std::optional<std::string> v = cli::argumentAt(args, ++i);
      if (v != "gpx" && v != "kml" && v != "csv") return cli::wrongValue("export", a, "gpx, kml or csv", v);
      r.format = *v;
    } else if (a == "--csv") {
      const std::optional<std::string> v = cli::argumentAt(args, ++i);
      if (v != "run" && v != "splits" && v != "locations")
        return cli::wrongValue("export", a, "run, splits or locations", v);
      r.csv = *v;
    } else if (a == "--tavix") {
      r.tavix = true;
    } else if (a == "--out") {
      const std::optional<std::string> v = cli::argumentAt(args, ++i);
      if (!v || v->empty()) return cli::wrongValue("export", a, "a file to write", std::nullopt);
      r.out = *v;
    } else if (!haveID && !a.empty() && a[0] != '-') {
      const std::optional<std::int32_t> id = cli::parseRecordID(a, 1);
      if (!id) return cli::wrongArgument("export", "a run ID (a whole number from 1)", a);
      r.runID = *id;
      haveID = true;
    } else {
      return cli::unexpected("export", a);
    }
  }
  if (!haveID) return cli::wrongArgument("export", "a run ID (a whole number from 1)", std::nullopt);
  if (r.format.empty()) return cli::refuse("export", "needs --format gpx, kml or csv");
  return cli::ParsedCommand([r] { return exportRun(r); }, {{"--out", r.out}});
}

namespace {

int exportRun(const Request& r) {
  std::string error;
  std::optional<ns::Data> bytes;
  // The writer writes straight beside --out, so the home needs no room, and the file there before stays
  // until the new one is whole. What cannot be replaced (a FIFO, /dev/stdout) gets the bytes written to it.
  // Standard output takes the bytes from a scratch file in the system's temporary folder, never committed:
  // the home needs no room for it, and an ended command leaves nothing there.
  std::optional<ns::ReplacementFile> out;
  if (!r.out.empty()) {
    out.emplace(r.out);
  } else {
    std::error_code failed;
    std::filesystem::path folder = std::filesystem::temp_directory_path(failed);
    if (failed) folder = "/tmp";
    const std::filesystem::path scratch =
        folder / ns::format("kelvo-export-%d.%@", static_cast<int>(::getpid()), r.format);
    out.emplace(scratch.string());
  }
  const bool toStdout = r.out.empty();
  bool placed = false;
  {
    kelvo::KelvoMainStart();
    kelvo::AppHost app;
    error = app.launchForCommand();
    if (error.empty()) {
      std::shared_ptr<kelvo::ExportFile> writer = write(r, *out, &error);
      if (writer && toStdout) {
        bytes = writer->data();
        if (!bytes) error = ns::format("cannot read back what was written of ride %d", r.runID);
        // Gone before the bytes go out: a reader that stops early ends the process with SIGPIPE.
        out->discard();
      } else if (writer) {
        int failure = 0;
        placed = out->commit(&failure);
        if (!placed) error = ns::format("cannot write %@: %s", r.out, std::strerror(failure));
      }
    }
    app.release();
  }
  if (!placed && !bytes) {
    std::fprintf(stderr, "kelvo export: %s\n", cli::terminalSafe(error).c_str());
    return 1;
  }
  if (toStdout) {
    bool ok = std::fwrite(bytes->data(), 1, bytes->size(), stdout) == bytes->size();
    return std::fflush(stdout) == 0 && ok ? 0 : 1;
  }
  std::printf("%s\n", cli::terminalSafe(r.out).c_str());
  return 0;
}

}  // namespace
