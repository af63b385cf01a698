#include "platform/launch/printer_destination.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

struct FakeSystem {
  std::map<std::string, std::string> commands;  // command -> output; absent = fails
  std::map<std::string, std::string> env;
  std::set<std::string> folders;

  pc::PrinterProbes Probes() const {
    pc::PrinterProbes p;
    p.run = [this](const std::string& c) -> std::optional<std::string> {
      const auto it = commands.find(c);
      if (it == commands.end()) return std::nullopt;
      return it->second;
    };
    p.env = [this](const std::string& n) -> std::optional<std::string> {
      const auto it = env.find(n);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    p.is_folder = [this](const std::string& f) { return folders.count(f) > 0; };
    return p;
  }
};

TEST(PrinterDestinationTest, ChoosesSpoolerThenDocumentsThenHome) {
  const std::string kLpstat = "lpstat -d";
  const std::string kXdg = "xdg-user-dir DOCUMENTS";
  const struct {
    const char* what;
    FakeSystem system;
    std::string device;
  } cases[] = {
      {"spooler with a default",
       {{{kLpstat, "system default destination: Buero\n"}, {kXdg, "/h/Dokumente\n"}},
        {{"HOME", "/h"}},
        {"/h", "/h/Dokumente"}},
       "|lp -s"},
      {"LPDEST names a printer", {{}, {{"LPDEST", "Buero"}, {"HOME", "/h"}}, {"/h"}}, "|lp -s"},
      {"spooler without a default",
       {{{kLpstat, "no system default destination\n"}, {kXdg, "/h/Dokumente\n"}},
        {{"HOME", "/h"}},
        {"/h", "/h/Dokumente"}},
       "/h/Dokumente/ziffel-ausdruck.txt"},
      {"no spooler, documents folder missing",
       {{{kXdg, "/h/Dokumente\n"}}, {{"HOME", "/h"}}, {"/h"}},
       "/h/ziffel-ausdruck.txt"},
      {"no xdg-user-dir", {{}, {{"HOME", "/h"}}, {"/h"}}, "/h/ziffel-ausdruck.txt"},
      {"no home", {{}, {}, {}}, "./ziffel-ausdruck.txt"},
  };
  for (const auto& c : cases) {
    const pc::PrinterDestination d =
        pc::ChoosePrinterDestination("", false, false, c.system.Probes());
    EXPECT_EQ(d.device, c.device) << c.what;
    EXPECT_EQ(d.encoding, pc::PrinterEncoding::Utf8) << c.what;
  }
}

TEST(PrinterDestinationTest, CommandLineAndHeadlessRunsAskNothing) {
  FakeSystem system{{{"lpstat -d", "system default destination: Buero\n"}}, {}, {}};
  pc::PrinterProbes probes = system.Probes();
  bool asked = false;
  auto run = probes.run;
  probes.run = [&](const std::string& c) {
    asked = true;
    return run(c);
  };
  EXPECT_EQ(pc::ChoosePrinterDestination("|lp -d Keller", false, false, probes).device,
            "|lp -d Keller");
  EXPECT_EQ(pc::ChoosePrinterDestination("", false, true, probes).device, "LPT1.txt");
  const pc::PrinterDestination raw = pc::ChoosePrinterDestination("/dev/lp0", true, false, probes);
  EXPECT_EQ(raw.device, "/dev/lp0");
  EXPECT_EQ(raw.encoding, pc::PrinterEncoding::Cp437);
  EXPECT_FALSE(asked);
}

// The system's own probes, with stand-ins for lpstat and xdg-user-dir first on the PATH.
TEST(PrinterDestinationTest, AsksTheSystemThroughItsCommands) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("printer_dest_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "Dokumente");
  const auto script = [&](const char* name, const std::string& body) {
    std::ofstream(dir / "bin" / name) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(dir / "bin" / name, fs::perms::owner_all);
  };
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", ((dir / "bin").string() + ":" + old_path).c_str(), 1);
  unsetenv("LPDEST");
  unsetenv("PRINTER");
  script("xdg-user-dir", "echo '" + (dir / "Dokumente").string() + "'");

  script("lpstat", "echo 'system default destination: Buero'");
  EXPECT_EQ(pc::ChoosePrinterDestination("", false, false).device, "|lp -s");
  script("lpstat", "echo 'lpstat: scheduler not responding' >&2; exit 1");
  EXPECT_EQ(pc::ChoosePrinterDestination("", false, false).device,
            (dir / "Dokumente" / "ziffel-ausdruck.txt").string());

  setenv("PATH", old_path.c_str(), 1);
  fs::remove_all(dir);
}

}  // namespace
