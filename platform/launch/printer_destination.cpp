#include "platform/launch/printer_destination.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "platform/printer/document_printer.h"
#include "platform/printer/line_printer.h"
#include "platform/printer/process.h"

namespace pc {
namespace {

// A probe's command, its words split at blanks, run without a shell in the C locale for at most
// the printers' child limit; its output when it exits with 0.
std::optional<std::string> RunProbe(const std::string& command) {
  ProcessStart how{{"env", "LC_ALL=C"}, true, true};
  std::istringstream words(command);
  for (std::string w; words >> w;) how.args.push_back(w);
  const RunResult r =
      RunCommand(SystemProcesses(), how, "", std::chrono::milliseconds(kPrinterChildLimit_ms));
  if (r.start_error != 0 || !r.finished || r.code != 0) return std::nullopt;
  return r.out;
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

}  // namespace

PrinterProbes SystemPrinterProbes() {
  PrinterProbes p;
  p.run = RunProbe;
  p.env = [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
  p.is_folder = [](const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
  };
  return p;
}

bool SpoolerHasDefault(const PrinterProbes& probes) {
  for (const char* name : {"LPDEST", "PRINTER"}) {
    const auto v = probes.env(name);
    if (v && !v->empty()) return true;
  }
  const auto out = probes.run("lpstat -d");
  if (!out) return false;
  constexpr std::string_view kPrefix = "system default destination:";
  const std::string line = FirstLine(*out);
  return line.rfind(kPrefix, 0) == 0 && line.size() > kPrefix.size() + 1;
}

std::string DocumentsFolder(const PrinterProbes& probes) {
  if (const auto out = probes.run("xdg-user-dir DOCUMENTS")) {
    const std::string folder = FirstLine(*out);
    if (!folder.empty() && probes.is_folder(folder)) return folder;
  }
  if (const auto home = probes.env("HOME"); home && !home->empty() && probes.is_folder(*home))
    return *home;
  return ".";
}

PrinterDestination ChoosePrinterDestination(const std::string& option, bool raw, bool headless,
                                            const PrinterProbes& probes) {
  using Kind = PrinterDestination::Kind;
  PrinterDestination d;
  d.encoding = raw ? PrinterEncoding::Cp437 : PrinterEncoding::Utf8;
  const auto documents = [&] {
    return (std::filesystem::path(DocumentsFolder(probes)) / kDocumentsPrinterFolder).string();
  };
  const auto ends_with = [&](std::string_view end) {
    return option.size() > end.size() &&
           option.compare(option.size() - end.size(), end.size(), end) == 0;
  };
  if (option == "lp" || option.rfind("lp:", 0) == 0) {
    d.kind = Kind::Spooler;
    d.device = option.size() > 3 ? option.substr(3) : "";
    d.folder = documents();
  } else if (!option.empty() && option[0] != '|' &&
             (option.back() == '/' || probes.is_folder(option))) {
    d.kind = Kind::Folder;
    d.folder = option;
    d.fallback = documents();
  } else if (ends_with(".pdf") || ends_with(".PDF")) {
    d.kind = Kind::File;
    d.file = option;
    d.fallback = documents();
  } else if (!option.empty()) {
    d.device = option;
  } else if (headless) {
    d.device = std::string(kDefaultPrinterFile);
  } else if (SpoolerHasDefault(probes)) {
    d.kind = Kind::Spooler;
    d.folder = documents();
  } else {
    d.kind = Kind::Folder;
    d.folder = documents();
  }
  return d;
}

std::unique_ptr<PrinterPort> MakePrinterPort(
    const PrinterDestination& destination, std::function<void(const std::string&)> report,
    DocumentRenderer render, std::function<void(const DocumentDelivery&)> delivered) {
  using Kind = PrinterDestination::Kind;
  if (destination.kind == Kind::Line)
    return MakeLinePrinter(destination.device, destination.encoding);
  DocumentPrinterOptions o;
  o.kind = destination.kind == Kind::Spooler ? DocumentPrinterOptions::Kind::Spooler
           : destination.kind == Kind::File  ? DocumentPrinterOptions::Kind::File
                                             : DocumentPrinterOptions::Kind::Folder;
  o.destination = destination.device;
  o.folder = destination.folder;
  o.file = destination.file;
  o.fallback_folder = destination.fallback;
  o.report = std::move(report);
  o.render = std::move(render);
  o.delivered = std::move(delivered);
  return MakeDocumentPrinter(std::move(o));
}

}  // namespace pc
