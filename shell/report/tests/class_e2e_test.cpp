// A family's and a class's practice end to end with the real program: children chosen in the box
// after the title (Enter, a first letter, the mouse) or named with --kind, two records of which
// one began as a copy of the other, and the reports and the worksheet of mistakes read from both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "shell/record/record.h"
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ShellQuoted;

// Topic 2E, `tasks` tasks: each answered "0" twice (wrong for every task of the times table, so
// the solution is shown) and left with Esc. `choose`: the steps in the box after the title.
std::string Session(const std::string& choose, int tasks) {
  std::string script = "wait 200\nkey Space\nwait 3000\n" + choose + "wait 1000\n";
  for (int i = 0; i < tasks; ++i)
    script +=
        "alt 2\nkey e\nwait 3000\ntype 0\nkey Enter\nwait 3000\ntype 0\nkey Enter\nwait 3000\n"
        "key Esc\nwait 1000\n";
  return script + "alt e\nkey e\nwait 500\nkey Enter\n";
}

class ClassE2e : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "cfg" / "ziffel");
    testsupport::WriteAll(dir_ / "cfg" / "ziffel" / "kinder", "Anna\nBen\n");
  }
  // A session of the program with the family's list of two names.
  testsupport::CommandResult Play(const std::string& script, const std::string& options) {
    testsupport::WriteAll(dir_ / "script.txt", script);
    return testsupport::RunIn(dir_.Path(),
                              "XDG_CONFIG_HOME=" + ShellQuoted((dir_ / "cfg").string()) + " " +
                                  ShellQuoted(ZIFFEL_PROGRAM) + " --headless --script script.txt " +
                                  options);
  }
  testsupport::CommandResult Command(const std::string& options) {
    return testsupport::RunIn(dir_.Path(), ShellQuoted(ZIFFEL_PROGRAM) + " " + options +
                                               " --verlauf heim.sqlite --verlauf stick.sqlite");
  }
  std::vector<record::Answer> Rows(const std::string& file) {
    std::string error;
    auto rows = record::ReadAnswers(dir_ / file, INT64_MIN, INT64_MAX, error);
    EXPECT_TRUE(rows) << error;
    return rows.value_or(std::vector<record::Answer>{});
  }
  testsupport::TestFolder dir_{"class_e2e"};
};

// The overview's row of a child: days, minutes, tasks.
std::string OverviewRow(const std::string& report, const std::string& child) {
  std::smatch m;
  if (!std::regex_search(report, m, std::regex("\n  " + child + " +(\\d+) +\\d+ +(\\d+) ")))
    return "none";
  return m[1].str() + " days, " + m[2].str() + " tasks";
}

TEST_F(ClassE2e, EachChildsPracticeCountedOnceFromBothRecords) {
  const struct {
    const char* what;
    std::string choose;  // in the box; empty with --kind
    const char* options;
    const char* file;
    int tasks;
    bool copied_before = false;  // the stick starts as a copy of the home record
  } sessions[] = {
      {"Enter takes the first name", "key Enter\n", "--no-mouse --clock '2026-12-22 10:00:02'",
       "heim.sqlite", 2},
      {"B is Ben's letter", "type b\n", "--no-mouse --clock '2026-12-22 11:00:02'", "heim.sqlite",
       1},
      {"a click on Ben's row", "mouse 30 13\nclick left\n", "--clock '2026-12-23 09:00:02'",
       "heim.sqlite", 1},
      {"--kind asks nothing", "", "--no-mouse --clock '2026-12-24 09:00:02' --kind Anna",
       "stick.sqlite", 3, true},
  };
  for (const auto& s : sessions) {
    if (s.copied_before) fs::copy_file(dir_ / "heim.sqlite", dir_ / "stick.sqlite");
    const testsupport::CommandResult r =
        Play(Session(s.choose, s.tasks), s.options + std::string(" --verlauf ") + s.file);
    ASSERT_EQ(r.code, 0) << s.what << "\n" << r.err;
  }
  // Anna: two tasks on the 22nd, three on the 24th; Ben: one on the 22nd, one on the 23rd. The
  // copy holds the 22nd's five tasks and the 23rd's none.
  const testsupport::CommandResult all = Command("--bericht --klasse");
  ASSERT_EQ(all.code, 0) << all.err;
  EXPECT_NE(all.out.find("Geübt an 3 Tagen"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("\n7 Aufgaben, davon 0 beim ersten Versuch richtig"), std::string::npos)
      << all.out;
  EXPECT_EQ(OverviewRow(all.out, "Anna"), "2 days, 5 tasks") << all.out;
  EXPECT_EQ(OverviewRow(all.out, "Ben"), "2 days, 2 tasks") << all.out;
  EXPECT_EQ(OverviewRow(all.out, "ohne Namen"), "none") << all.out;
  const std::size_t anna = all.out.find("\nAnna\n====\n"), ben = all.out.find("\nBen\n===\n");
  ASSERT_NE(anna, std::string::npos) << all.out;
  ASSERT_NE(ben, std::string::npos) << all.out;
  EXPECT_NE(all.out.find("5 Aufgaben, davon 0", anna), std::string::npos);
  EXPECT_NE(all.out.find("2 Aufgaben, davon 0", ben), std::string::npos);

  const testsupport::CommandResult one = Command("--bericht --kind Ben");
  ASSERT_EQ(one.code, 0) << one.err;
  EXPECT_NE(one.out.find("Kind: Ben\n"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("\n2 Aufgaben, davon 0"), std::string::npos) << one.out;
  EXPECT_EQ(one.out.find("Anna"), std::string::npos) << one.out;
  EXPECT_EQ(one.err, "");
  // A name mistyped: the report of nobody's practice, and a line naming who practised.
  for (const char* command : {"--bericht", "--worksheet --aus-fehlern"}) {
    const testsupport::CommandResult typo = Command(std::string(command) + " --kind anna");
    ASSERT_EQ(typo.code, 0) << command << ": " << typo.err;
    EXPECT_NE(
        typo.err.find("no answers of anna in the period read; there are answers of Anna, Ben\n"),
        std::string::npos)
        << command << ": " << typo.err;
  }

  const testsupport::CommandResult html = Command("--bericht --klasse --html klasse.html");
  ASSERT_EQ(html.code, 0) << html.err;
  const std::string page = testsupport::ReadAll(dir_ / "klasse.html");
  for (const char* row : {"<tr><td>Anna</td><td class=\"n\">2</td><td class=\"n\">0</td>"
                          "<td class=\"n\">5</td>",
                          "<tr><td>Ben</td><td class=\"n\">2</td><td class=\"n\">0</td>"
                          "<td class=\"n\">2</td>"})
    EXPECT_NE(page.find(row), std::string::npos) << row;

  if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
    const testsupport::CommandResult pdf = Command("--bericht --klasse --pdf klasse.pdf");
    ASSERT_EQ(pdf.code, 0) << pdf.err;
    const std::vector<std::string> pages = testsupport::PdfPageTexts(dir_ / "klasse.pdf");
    ASSERT_GE(pages.size(), 3u);
    EXPECT_NE(pages[0].find("Die Klasse im Überblick"), std::string::npos) << pages[0];
    std::set<std::size_t> heads;  // the page where each child's section begins
    for (const char* child : {"Anna", "Ben"}) {
      const std::string head = std::string("MATHE-Ziffel · ") + child + "\n";
      for (std::size_t p = 0; p < pages.size(); ++p)
        if (pages[p].find(head) != std::string::npos) {
          heads.insert(p);
          break;
        }
    }
    EXPECT_EQ(heads.size(), 2u) << "each child's section on pages of its own";
  }

  // Anna's worksheet of mistakes: each of her five tasks once, as it was set, from both records.
  std::multiset<std::string> wanted;
  std::set<std::string> ids;
  for (const char* file : {"heim.sqlite", "stick.sqlite"})
    for (const record::Answer& a : Rows(file))
      if (a.child == "Anna" && a.stage == record::Stage::FirstTry && ids.insert(a.id).second)
        wanted.insert(a.question + a.solution);
  ASSERT_EQ(wanted.size(), 5u);
  const testsupport::CommandResult sheet =
      Command("--worksheet --aus-fehlern --kind Anna --count 5 --key");
  ASSERT_EQ(sheet.code, 0) << sheet.err;
  std::multiset<std::string> listed;
  const std::regex task("\n               ([^\n]*= [0-9]+)\n");
  for (auto it = std::sregex_iterator(sheet.out.begin(), sheet.out.end(), task);
       it != std::sregex_iterator(); ++it)
    listed.insert((*it)[1].str());
  EXPECT_EQ(listed, wanted) << sheet.out;

  // A record named that is not there is a name mistyped: no report without its answers.
  for (const char* command : {"--bericht --klasse", "--worksheet --aus-fehlern"}) {
    const testsupport::CommandResult r = Command(std::string(command) + " --verlauf stik.sqlite");
    EXPECT_EQ(r.code, 1) << command;
    EXPECT_NE(r.err.find("stik.sqlite"), std::string::npos) << command << ": " << r.err;
    EXPECT_EQ(r.out, "") << command;
  }
}

}  // namespace
