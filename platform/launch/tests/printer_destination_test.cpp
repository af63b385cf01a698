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

using Kind = pc::PrinterDestination::Kind;

TEST(PrinterDestinationTest, ChoosesSpoolerThenDocumentsThenHome) {
  const std::string kLpstat = "lpstat -d";
  const std::string kXdg = "xdg-user-dir DOCUMENTS";
  const struct {
    const char* what;
    FakeSystem system;
    Kind kind;
    std::string folder;  // where documents go, or stay when the spooler does not take them
  } cases[] = {
      {"spooler with a default",
       {{{kLpstat, "system default destination: Buero\n"}, {kXdg, "/h/Dokumente\n"}},
        {{"HOME", "/h"}},
        {"/h", "/h/Dokumente"}},
       Kind::Spooler,
       "/h/Dokumente/MATHE-Ziffel"},
      {"LPDEST names a printer",
       {{}, {{"LPDEST", "Buero"}, {"HOME", "/h"}}, {"/h"}},
       Kind::Spooler,
       "/h/MATHE-Ziffel"},
      {"spooler without a default",
       {{{kLpstat, "no system default destination\n"}, {kXdg, "/h/Dokumente\n"}},
        {{"HOME", "/h"}},
        {"/h", "/h/Dokumente"}},
       Kind::Folder,
       "/h/Dokumente/MATHE-Ziffel"},
      {"no spooler, documents folder missing",
       {{{kXdg, "/h/Dokumente\n"}}, {{"HOME", "/h"}}, {"/h"}},
       Kind::Folder,
       "/h/MATHE-Ziffel"},
      {"no xdg-user-dir", {{}, {{"HOME", "/h"}}, {"/h"}}, Kind::Folder, "/h/MATHE-Ziffel"},
      {"no home", {{}, {}, {}}, Kind::Folder, "./MATHE-Ziffel"},
  };
  for (const auto& c : cases) {
    const pc::PrinterDestination d =
        pc::ChoosePrinterDestination("", false, false, c.system.Probes());
    EXPECT_EQ(d.kind, c.kind) << c.what;
    EXPECT_EQ(d.device, "") << c.what;  // the spooler's default printer
    EXPECT_EQ(d.folder, c.folder) << c.what;
  }
}

TEST(PrinterDestinationTest, TheOptionNamesTheKindOfPrinter) {
  FakeSystem system{
      {{"xdg-user-dir DOCUMENTS", "/h/Dokumente\n"}}, {}, {"/h/Dokumente", "/srv/blaetter"}};
  const struct {
    std::string option;
    Kind kind;
    std::string device, folder, file;
    std::string fallback;  // where a document goes that cannot be written to folder or file
  } cases[] = {
      {"lp", Kind::Spooler, "", "/h/Dokumente/MATHE-Ziffel", "", ""},
      {"lp:Keller", Kind::Spooler, "Keller", "/h/Dokumente/MATHE-Ziffel", "", ""},
      {"Blaetter/", Kind::Folder, "", "Blaetter/", "", "/h/Dokumente/MATHE-Ziffel"},
      {"/srv/blaetter", Kind::Folder, "", "/srv/blaetter", "", "/h/Dokumente/MATHE-Ziffel"},
      {"heute.pdf", Kind::File, "", "", "heute.pdf", "/h/Dokumente/MATHE-Ziffel"},
      {"|lp -d Keller", Kind::Line, "|lp -d Keller", "", "", ""},
      {"/dev/lp0", Kind::Line, "/dev/lp0", "", "", ""},
      {"lp.txt", Kind::Line, "lp.txt", "", "", ""},
  };
  for (const auto& c : cases) {
    const pc::PrinterDestination d =
        pc::ChoosePrinterDestination(c.option, false, false, system.Probes());
    EXPECT_EQ(d.kind, c.kind) << c.option;
    EXPECT_EQ(d.device, c.device) << c.option;
    EXPECT_EQ(d.folder, c.folder) << c.option;
    EXPECT_EQ(d.file, c.file) << c.option;
    EXPECT_EQ(d.fallback, c.fallback) << c.option;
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
  const pc::PrinterDestination headless = pc::ChoosePrinterDestination("", false, true, probes);
  EXPECT_EQ(headless.kind, Kind::Line);
  EXPECT_EQ(headless.device, "LPT1.txt");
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
  EXPECT_EQ(pc::ChoosePrinterDestination("", false, false).kind, Kind::Spooler);
  script("lpstat", "echo 'lpstat: scheduler not responding' >&2; exit 1");
  const pc::PrinterDestination d = pc::ChoosePrinterDestination("", false, false);
  EXPECT_EQ(d.kind, Kind::Folder);
  EXPECT_EQ(d.folder, (dir / "Dokumente" / "MATHE-Ziffel").string());
  // A scheduler that does not answer holds up the start for the children's limit only.
  script("lpstat", "exec sleep 30");
  EXPECT_EQ(pc::ChoosePrinterDestination("", false, false).kind, Kind::Folder);

  setenv("PATH", old_path.c_str(), 1);
  fs::remove_all(dir);
}

}  // namespace
