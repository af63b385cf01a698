#include "platform/launch/printer_destination.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace pc {
namespace {

std::optional<std::string> RunCommand(const std::string& command) {
  struct Closer {
    void operator()(std::FILE* f) const { pclose(f); }
  };
  const std::string quiet = "LC_ALL=C " + command + " 2>/dev/null </dev/null";
  std::FILE* f = popen(quiet.c_str(), "r");
  if (!f) return std::nullopt;
  std::string out;
  std::array<char, 512> buffer{};
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) out.append(buffer.data(), n);
  const int status = pclose(f);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

}  // namespace

PrinterProbes SystemPrinterProbes() {
  PrinterProbes p;
  p.run = RunCommand;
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
  PrinterDestination d;
  d.encoding = raw ? PrinterEncoding::Cp437 : PrinterEncoding::Utf8;
  if (!option.empty()) {
    d.device = option;
  } else if (headless) {
    d.device = std::string(kDefaultPrinterFile);
  } else if (SpoolerHasDefault(probes)) {
    d.device = std::string(kSpoolerCommand);
  } else {
    d.device = (std::filesystem::path(DocumentsFolder(probes)) / kDocumentsPrinterFile).string();
  }
  return d;
}

}  // namespace pc
