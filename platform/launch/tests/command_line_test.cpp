// The command lines of the real programs: every option in both forms, front-end options
// anywhere, unknown options refused, "--" ending the options.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/error/exit_codes.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::CommandResult;
using testsupport::RunIn;
using testsupport::ShellQuoted;
using testsupport::TestFolder;

// A bad command line: 2 in ziffel; the viewers, whose 2 is an image they cannot show, use 64.
constexpr int kViewerUsage = exit_code::kViewerUsage;

// Without a display, so that a row that wrongly wants a window fails.
const std::string kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= ";

struct Row {
  const char* program;
  std::string args;
  int code;
  std::string out_has;  // part of standard output
  std::string err;      // the one line on standard error ("" = none)
};

TEST(CommandLine, EveryProgramReadsItsOptionsAlike) {
  const Row rows[] = {
      {ZIFFEL, "--bogus", 2, "", "ziffel: unknown option --bogus (see --help)"},
      {ZIFFEL, "--count 5", 2, "", "ziffel: option --count needs --worksheet (see --help)"},
      {ZIFFEL, "stray", 2, "", "ziffel: unexpected argument 'stray' (see --help)"},
      {ZIFFEL, "--worksheet=2E --count=3", 0, "Das kleine Einmaleins", ""},
      {ZIFFEL, "--worksheet 2E --headless", 0, "R E C H E N B L A T T", ""},
      {ZIFFEL, "--adapter ega --worksheet 1A --mute --no-mouse --printer=x.txt", 0, "30 + 6 = ?",
       ""},
      {ZIFFEL, "--worksheet 2E --answers=yes", 2, "",
       "ziffel: option --answers takes no value (see --help)"},
      {ZIFFEL, "--worksheet 2E --scale=0", 2, "",
       "ziffel: --scale: '0' is not a whole number from 1 to 16 (see --help)"},
      {ZIFFEL, "--worksheet 2E --linger 5", 2, "",
       "ziffel: option --linger needs --headless (see --help)"},
      {ZIFFEL, "--worksheet --count 3", 2, "", "ziffel: --worksheet needs a TOPIC"},
      {ZIFFEL, "--worksheet 2E --count", 2, "", "ziffel: --count needs a number"},
      {ZIFFEL, "--worksheet --help", 0, "Topics:", ""},
      {ZIFFEL, "--help", 0, "--worksheet TOPIC", ""},
      {ZIFFEL, "--version", 0, "GPL-2.0-or-later", ""},
      {ZEIGBILD, "--bogus none.tif", kViewerUsage, "", "zeigbild: unknown option --bogus (see --help)"},
      {ZEIGBILD, "--headless -x.tif", kViewerUsage, "", "zeigbild: unknown option -x.tif (see --help)"},
      {ZEIGBILD_SOFORT, "--headless -- -x.tif", 0, "", ""},
      {ZEIGBILD, "--adapter=ega --headless --linger=0 -- -x.tif", 99, "", ""},  // shown, waiting
      {ZEIGBILD, "--headless --linger 0 missing", 1, "File nicht gefunden", ""},
      {ZEIGBILD, "-- --headless", 1, "File nicht gefunden", ""},  // a file named --headless
      {ZEIGBILD, "--headless --final-shot", kViewerUsage, "",
       "zeigbild: option --final-shot needs a value (see --help)"},
      {ZEIGBILD_SOFORT, "--headless --mute --scale 2 --fullscreen -- -x.tif", 0, "", ""},
      {ZEIGBILD_SOFORT, "--adapter", kViewerUsage, "",
       "zeigbild-sofort: option --adapter needs a value (see --help)"},
      {ZEIGBILD_SOFORT, "--version", 0, "zeigbild-sofort ", ""},
      // A picture viewer prints nothing: no printer options.
      {ZEIGBILD, "--printer x.txt none.tif", kViewerUsage, "", "zeigbild: unknown option --printer (see"},
      {ZEIGBILD_SOFORT, "--printer-cp437 none.tif", kViewerUsage, "",
       "zeigbild-sofort: unknown option --printer-cp437 (see"},
  };
  const TestFolder folder("command_line");
  testsupport::WriteAll(folder / "-x.tif",
                        testsupport::ReadAll(SOURCE_DIR "/zeigbild/tests/data/im_none_mm_7x3.tif"));
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.program) + " " + row.args);
    const CommandResult r =
        RunIn(folder.Path(), kNoDisplay + ShellQuoted(row.program) + " " + row.args);
    EXPECT_EQ(r.code, row.code) << r.err;
    EXPECT_NE(r.out.find(row.out_has), std::string::npos) << r.out;
    if (row.err.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.err.rfind(row.err, 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
}

TEST(CommandLine, HelpListsThePrinterOptionsOnlyForZiffel) {
  const TestFolder folder("command_line_help");
  for (const char* program : {ZIFFEL, ZEIGBILD, ZEIGBILD_SOFORT}) {
    SCOPED_TRACE(program);
    const CommandResult r = RunIn(folder.Path(), kNoDisplay + ShellQuoted(program) + " --help");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("--no-mouse"), std::string::npos);
    EXPECT_EQ(r.out.find("--printer") != std::string::npos, std::string(program) == ZIFFEL);
  }
}

// The options --help lists, by the heading they stand under.
std::map<std::string, std::set<std::string>> HelpOptions(const std::string& help) {
  std::map<std::string, std::set<std::string>> by_heading;
  std::istringstream lines(help);
  std::string heading;
  static const std::regex option(R"(^  (--[a-z][a-z0-9-]*))");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!line.empty() && line[0] != ' ')
      heading = line;
    else if (std::regex_search(line, m, option))
      by_heading[heading].insert(m[1]);
  }
  return by_heading;
}

std::set<std::string> All(const std::map<std::string, std::set<std::string>>& by_heading) {
  std::set<std::string> all;
  for (const auto& [heading, options] : by_heading) all.insert(options.begin(), options.end());
  return all;
}

// Every option a text names ("--name"; a manual page's "\-" counts as "-").
std::set<std::string> Named(std::string text) {
  for (size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
  std::set<std::string> named;
  static const std::regex option(R"(--[a-z][a-z0-9]*(-[a-z0-9]+)*)");
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
    named.insert(it->str());
  return named;
}

// The manual pages (English and German) list exactly the options of --help; README's table of the
// launcher's options has exactly those every program shares, and README names every option of every
// program.
TEST(CommandLine, ManualPagesAndReadmeListTheOptionsOfHelp) {
  const TestFolder folder("command_line_lists");
  const std::string readme = testsupport::ReadAll(SOURCE_DIR "/README.md");
  const std::set<std::string> in_readme = Named(readme);
  for (const auto& [program, page] :
       {std::pair{ZIFFEL, "ziffel.6"}, {ZEIGBILD, "zeigbild.1"}, {ZEIGBILD_SOFORT, "zeigbild.1"}}) {
    SCOPED_TRACE(program);
    const CommandResult r = RunIn(folder.Path(), kNoDisplay + ShellQuoted(program) + " --help");
    ASSERT_EQ(r.code, 0);
    const auto by_heading = HelpOptions(r.out);
    const std::set<std::string> help = All(by_heading);
    EXPECT_GT(help.size(), 10u);
    for (const char* language : {"", "de/"}) {
      const std::string man =
          testsupport::ReadAll(std::string(SOURCE_DIR "/man/") + language + page);
      EXPECT_EQ(Named(man), help) << language << page;
    }
    for (const std::string& option : help) EXPECT_TRUE(in_readme.count(option)) << option;
    if (std::string(program) == ZIFFEL) {
      // The launcher's groups: Machine, Window, Headless, General.
      std::set<std::string> shared;
      for (const auto& [heading, options] : by_heading)
        if (heading.rfind("Machine", 0) == 0 || heading.rfind("Window", 0) == 0 ||
            heading.rfind("Headless", 0) == 0 || heading.rfind("General", 0) == 0)
          shared.insert(options.begin(), options.end());
      const size_t from = readme.find("## Options of every program");
      const size_t to = readme.find("\n## ", from + 1);
      ASSERT_NE(from, std::string::npos);
      std::set<std::string> table;
      static const std::regex row(R"(\n\| `(--[a-z0-9-]+))");
      const std::string section = readme.substr(from, to - from);
      for (std::sregex_iterator it(section.begin(), section.end(), row), end; it != end; ++it)
        table.insert((*it)[1]);
      EXPECT_EQ(table, shared);
    }
  }
}

// README's table of exit codes lists each code the programs end with, and only those.
TEST(CommandLine, ReadmeListsTheExitCodes) {
  const std::string readme = testsupport::ReadAll(SOURCE_DIR "/README.md");
  const size_t from = readme.find("\n## Exit codes\n");
  ASSERT_NE(from, std::string::npos);
  const std::string section = readme.substr(from, readme.find("\n## ", from + 1) - from);
  std::set<int> listed;
  static const std::regex row(R"(\n\| `([0-9]+)` \|)");
  for (std::sregex_iterator it(section.begin(), section.end(), row), end; it != end; ++it)
    listed.insert(std::stoi((*it)[1]));
  EXPECT_EQ(listed, (std::set<int>{exit_code::kOk, exit_code::kFailed, exit_code::kCannotShow,
                                   exit_code::kUsage, exit_code::kViewerUsage,
                                   exit_code::kInternal, exit_code::kHeadlessFiles,
                                   exit_code::kLinger}));
}

// The command line speaks the parents' language: German under a German locale, English under
// any other; the worksheet itself is German in both.
TEST(CommandLine, MessagesAndHelpFollowTheLocale) {
  const TestFolder folder("command_line_locale");
  if (RunIn(folder.Path(), "locale -a | grep -qi '^de_DE\\.utf-\\?8$'").code != 0)
    GTEST_SKIP() << "the locale de_DE.UTF-8 is not generated (scripts/install-deps does it)";
  const struct {
    const char* locale;
    const char* program;
    std::string args;
    std::string err;  // the start of the one line on standard error ("" = none)
    std::string out_has;
  } rows[] = {
      {"de_DE.UTF-8", ZIFFEL, "--bogus", "ziffel: unbekannte Option --bogus (siehe --help)", ""},
      {"de_DE.UTF-8", ZIFFEL, "--bericht --seit 30.2.2026",
       "ziffel: falsches Datum „30.2.2026“ für --seit", ""},
      {"de_DE.UTF-8", ZIFFEL, "--worksheet 2E --pdf /nicht/da.pdf",
       "ziffel: das Rechenblatt kann nicht geschrieben werden: /nicht/da.pdf: ", ""},
      {"de_DE.UTF-8", ZIFFEL, "--help", "", "--worksheet THEMA    eine Themennummer"},
      {"de_DE.UTF-8", ZIFFEL, "--worksheet --help", "", "Themen:"},
      {"de_DE.UTF-8", ZIFFEL, "--worksheet 2E --count 2", "", "Das kleine Einmaleins"},
      {"de_DE.UTF-8", ZIFFEL, "--bericht --verlauf postgresql://lehrer:geheim@127.0.0.1/mathe",
       "ziffel: die Serveradresse enthält ein Passwort; tragen Sie es in ~/.pgpass ein", ""},
      {"de_DE.UTF-8", ZEIGBILD, "--help", "", "Zeigt ein schwarz-weißes TIFF-Bild"},
      {"de_DE.UTF-8", ZIFFEL, "--headless --script /dev/null --verlauf /proc/nicht/v.sqlite",
       "ziffel: kein Verlauf der Antworten in diesem Lauf: /proc/nicht/v.sqlite kann nicht "
       "angelegt werden (",
       ""},
      {"C.UTF-8", ZIFFEL, "--bogus", "ziffel: unknown option --bogus (see --help)", ""},
      {"C.UTF-8", ZIFFEL, "--help", "", "--worksheet TOPIC    a topic code"},
      {"C.UTF-8", ZEIGBILD, "--help", "", "Shows a black-and-white TIFF image"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.locale) + " " + row.args);
    const CommandResult r =
        RunIn(folder.Path(), kNoDisplay + "LANGUAGE= LC_ALL=" + row.locale + " " +
                                 ShellQuoted(row.program) + " " + row.args);
    EXPECT_EQ(r.code == 0, row.err.empty()) << r.err;
    EXPECT_EQ(r.err.rfind(row.err, 0), 0u) << r.err;
    EXPECT_NE(r.out.find(row.out_has), std::string::npos) << r.out;
  }
}

// Each page reads from the checkout as installed: no request that needs the installed tree.
TEST(CommandLine, ManPagesReadFromTheCheckout) {
  const TestFolder folder("command_line_man");
  if (RunIn(folder.Path(), "command -v man").code != 0) GTEST_SKIP() << "man is not installed";
  for (const char* page :
       {"ziffel.6", "zeigbild.1", "zeigbild-sofort.1", "ziffel-bericht.6", "de/ziffel.6",
        "de/zeigbild.1", "de/zeigbild-sofort.1", "de/ziffel-bericht.6"}) {
    SCOPED_TRACE(page);
    const CommandResult r =
        RunIn(folder.Path(),
              "MANWIDTH=80 man -l " + ShellQuoted(std::string(SOURCE_DIR) + "/man/" + page));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const bool german = std::string(page).rfind("de/", 0) == 0;
    EXPECT_NE(r.out.find(german ? "BEZEICHNUNG" : "NAME"), std::string::npos);
  }
}

// Headless, program time starts at --clock: the same clock gives the same tasks.
TEST(CommandLine, HeadlessWorksheetsFollowTheClock) {
  const TestFolder folder("command_line");
  const auto worksheet = [&](const std::string& clock) {
    const CommandResult r = RunIn(
        folder.Path(), ShellQuoted(ZIFFEL) + " --worksheet 3B --count 40 --headless --clock " +
                           ShellQuoted(clock));
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
  };
  const std::string first = worksheet("2026-03-02 08:00:00");
  EXPECT_EQ(worksheet("2026-03-02 08:00:00"), first);
  EXPECT_NE(worksheet("2026-03-02 08:00:01"), first);
}

}  // namespace
