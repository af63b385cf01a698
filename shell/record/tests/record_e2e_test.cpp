// ziffel's record made by scripted sessions: row by row the same answers as the printed
// protocol of the run, kept only when asked for in headless runs, and a full disk that costs
// the record, not the session.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "shell/record/record.h"
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using record::Stage;

// A key ends the title; then topic 1D (sign tasks), the protocol on, and the first task
// ("29 - 3  ?  24" at this clock) answered "<", "<", "=", ">"; the next task is left with Esc.
// Then topic 2E: "0" and "00" are wrong for every task of the times table; Esc, and the end.
const std::string kSessions =
    "wait 200\nkey Space\nwait 3000\n"
    "alt 1\nkey d\nwait 3000\nkey p\nwait 500\n"
    "key <\nwait 3000\nkey <\nwait 3000\nkey =\nwait 3000\nkey >\nwait 3000\n"
    "key Space\nwait 2000\nkey Esc\nwait 1000\n"
    "alt 2\nkey e\nwait 3000\n"
    "type 0\nkey Enter\nwait 3000\ntype 00\nkey Enter\nwait 3000\nkey Esc\nwait 1000\n"
    "alt e\nkey e\nwait 500\nkey Enter\n";

class RecordE2e : public testing::Test {
 protected:
  // Runs ziffel headless in the folder with XDG_DATA_HOME and XDG_CONFIG_HOME inside it;
  // `before` goes in front of the program in the shell command line.
  testsupport::CommandResult Run(const std::string& script, const std::string& options,
                                 const std::string& before = "") {
    testsupport::WriteAll(dir_ / "script.txt", script);
    return testsupport::RunIn(
        dir_.Path(), before + "XDG_DATA_HOME=" + testsupport::ShellQuoted((dir_ / "xdg").string()) +
                         " XDG_CONFIG_HOME=" + testsupport::ShellQuoted((dir_ / "cfg").string()) +
                         " exec " + testsupport::ShellQuoted(ZIFFEL_PROGRAM) +
                         " --headless --script script.txt --no-mouse "
                         "--clock '" +
                         clock_ + "' " + options);
  }
  std::vector<record::Answer> Rows(const fs::path& path) {
    std::string error;
    auto rows = record::ReadAnswers(path, INT64_MIN, INT64_MAX, error);
    EXPECT_TRUE(rows) << error;
    return rows.value_or(std::vector<record::Answer>{});
  }
  testsupport::TestFolder dir_{"record_e2e"};
  std::string clock_ = "2026-12-22 10:00:02";
};

TEST_F(RecordE2e, EveryJudgedAnswerIsARowMatchingItsProtocolLine) {
  const testsupport::CommandResult run = Run(kSessions, "--verlauf verlauf.sqlite");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<record::Answer> rows = Rows(dir_ / "verlauf.sqlite");

  // The protocol's answer lines: after the seven head lines, each line followed by an empty one.
  std::istringstream printed(testsupport::ReadAll(dir_ / "LPT1.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(printed, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  ASSERT_GE(lines.size(), 7u);
  std::vector<std::string> answer_lines;
  for (std::size_t i = 7; i < lines.size(); ++i)
    if (!lines[i].empty()) answer_lines.push_back(lines[i]);

  ASSERT_EQ(rows.size(), answer_lines.size());
  ASSERT_EQ(rows.size(), 6u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const record::Answer& r = rows[i];
    EXPECT_EQ(
        "               " + r.question + r.typed + (r.right ? "  richtig" : "    !!!  falsch"),
        answer_lines[i])
        << "row " << i;
    if (i > 0) {
      EXPECT_GT(r.at_us, rows[i - 1].at_us);
    }
    EXPECT_GT(r.seconds, 0.0);
    EXPECT_EQ(record::LocalTimeText(r.at_us).substr(0, 13), "2026-12-22 10");
  }
  struct Expected {
    int topic, task;
    const char* typed;
    bool right;
    Stage stage;
  };
  const Expected expected[] = {
      {41, 1, "<", false, Stage::FirstTry},      {41, 1, "<", false, Stage::AfterRepeat},
      {41, 1, "=", false, Stage::AfterSolution}, {41, 1, ">", true, Stage::AfterSolution},
      {52, 1, "0", false, Stage::FirstTry},      {52, 1, "00", false, Stage::AfterRepeat},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(rows[i].topic, expected[i].topic) << i;
    EXPECT_EQ(rows[i].task, expected[i].task) << i;
    EXPECT_EQ(rows[i].typed, expected[i].typed) << i;
    EXPECT_EQ(rows[i].right, expected[i].right) << i;
    EXPECT_EQ(rows[i].stage, expected[i].stage) << i;
    EXPECT_GE(rows[i].variant, 1) << i;
    // Every try of one task records the variant it was built from.
    if (i > 0 && rows[i].task == rows[i - 1].task && rows[i].topic == rows[i - 1].topic) {
      EXPECT_EQ(rows[i].variant, rows[i - 1].variant) << i;
    }
  }
  EXPECT_EQ(rows[0].solution, ">");
  EXPECT_EQ(rows[0].session_us, rows[3].session_us);
  EXPECT_NE(rows[0].session_us, rows[4].session_us) << "two sessions";
  EXPECT_NE(rows[4].solution, "0");

  // The same record read back by the report and the worksheet of mistakes.
  const testsupport::CommandResult report =
      testsupport::RunIn(dir_.Path(), testsupport::ShellQuoted(ZIFFEL_PROGRAM) +
                                          " --bericht --verlauf verlauf.sqlite");
  ASSERT_EQ(report.code, 0) << report.err;
  EXPECT_NE(report.out.find("2 Aufgaben, davon 0 beim ersten Versuch richtig (0 %)."),
            std::string::npos)
      << report.out;
  // The sign task with its right sign, then every answer typed to it.
  const std::regex sign_task(R"(\d+ [-+] \d+  >  \d+ +Eingaben: <, <, =, >)");
  EXPECT_TRUE(std::regex_search(report.out, sign_task)) << report.out;
  const testsupport::CommandResult sheet = testsupport::RunIn(
      dir_.Path(), testsupport::ShellQuoted(ZIFFEL_PROGRAM) +
                       " --worksheet --aus-fehlern --verlauf verlauf.sqlite --count 2 --key");
  ASSERT_EQ(sheet.code, 0) << sheet.err;
  const std::regex sign_line(R"((^|\n) {15}\d+ [-+] \d+  >  \d+\n)");
  EXPECT_TRUE(std::regex_search(sheet.out, sign_line)) << sheet.out;
  EXPECT_NE(sheet.out.find("               " + rows[4].question + rows[4].solution + "\n"),
            std::string::npos)
      << sheet.out;

  // The same sheet as a PDF: the task to write on, and on the key page its solution.
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext";
  const testsupport::CommandResult pdf = testsupport::RunIn(
      dir_.Path(), testsupport::ShellQuoted(ZIFFEL_PROGRAM) +
                       " --worksheet --aus-fehlern --verlauf verlauf.sqlite --count 2 --key"
                       " --pdf blatt.pdf");
  ASSERT_EQ(pdf.code, 0) << pdf.err;
  EXPECT_EQ(pdf.out, "");
  std::string text;
  for (const std::string& line : testsupport::PdfTextLines(dir_ / "blatt.pdf")) text += line + "\n";
  EXPECT_NE(text.find(rows[4].question), std::string::npos) << text;
  EXPECT_NE(text.find(rows[4].question + rows[4].solution), std::string::npos) << text;
}

TEST_F(RecordE2e, TheReportsReadARecordTheyCannotWrite) {
  ASSERT_EQ(Run(kSessions, "--verlauf verlauf.sqlite").code, 0);
  const std::string program = testsupport::ShellQuoted(ZIFFEL_PROGRAM);
  const std::string commands[] = {
      " --bericht --verlauf verlauf.sqlite",
      " --worksheet --aus-fehlern --verlauf verlauf.sqlite --key --count 2"};
  std::vector<testsupport::CommandResult> own;
  for (const std::string& command : commands)
    own.push_back(testsupport::RunIn(dir_.Path(), program + command));
  // Root writes anywhere: another account (as a parent reading the child's record), else a
  // folder without write permission.
  fs::permissions(dir_ / "verlauf.sqlite", fs::perms::owner_read | fs::perms::owner_write |
                                               fs::perms::group_read | fs::perms::others_read);
  const fs::perms folder = fs::status(dir_.Path()).permissions();
  std::string as = "";
  if (geteuid() == 0) {
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
    fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  } else {
    fs::permissions(dir_.Path(), fs::perms::owner_read | fs::perms::owner_exec);
  }
  for (std::size_t i = 0; i < std::size(commands); ++i) {
    const testsupport::CommandResult other =
        testsupport::RunIn(dir_.Path(), as + program + commands[i]);
    EXPECT_EQ(other.code, 0) << commands[i] << ": " << other.err;
    EXPECT_EQ(other.err, own[i].err) << commands[i];
    EXPECT_EQ(other.out, own[i].out) << commands[i];
  }
  EXPECT_NE(own[0].out.find("2 Aufgaben"), std::string::npos) << own[0].out;
  fs::permissions(dir_.Path(), folder);
}

// With the family's list, the child chosen in the box after the title owns the run's answers;
// --kind names the child without asking.
TEST_F(RecordE2e, TheChildChosenAfterTheTitleOwnsTheAnswers) {
  fs::create_directories(dir_ / "cfg" / "ziffel");
  testsupport::WriteAll(dir_ / "cfg" / "ziffel" / "kinder", "Anna\nBen\n");
  const std::string prelude = "wait 200\nkey Space\nwait 3000\n";
  ASSERT_EQ(kSessions.rfind(prelude, 0), 0u);
  const std::string chosen =
      prelude + "key Down\nkey Enter\nwait 500\n" + kSessions.substr(prelude.size());
  ASSERT_EQ(Run(chosen, "--verlauf ben.sqlite").code, 0);
  ASSERT_EQ(Run(kSessions, "--verlauf anna.sqlite --kind Anna").code, 0);
  for (const auto& [file, child] :
       {std::pair{"ben.sqlite", "Ben"}, std::pair{"anna.sqlite", "Anna"}}) {
    const std::vector<record::Answer> rows = Rows(dir_ / file);
    ASSERT_EQ(rows.size(), 6u) << file;
    for (const record::Answer& a : rows) EXPECT_EQ(a.child, child) << file;
  }
}

TEST_F(RecordE2e, EachChildsAnswersUnderTheirNameAcrossRecords) {
  ASSERT_EQ(Run(kSessions, "--verlauf a.sqlite --kind Anna").code, 0);
  clock_ = "2026-12-23 10:00:02";
  ASSERT_EQ(Run(kSessions, "--verlauf b.sqlite --kind 'Jörg B.'").code, 0);
  const std::vector<record::Answer> anna = Rows(dir_ / "a.sqlite");
  ASSERT_EQ(anna.size(), 6u);
  std::set<std::string> ids;
  for (const record::Answer& a : anna) {
    EXPECT_EQ(a.child, "Anna");
    EXPECT_TRUE(std::regex_match(a.id, std::regex("[0-9a-f]{32}"))) << a.id;
    ids.insert(a.id);
  }
  EXPECT_EQ(ids.size(), anna.size()) << "an id of its own for every answer";
  EXPECT_EQ(Rows(dir_ / "b.sqlite").front().child, "Jörg B.");

  const std::string report = testsupport::ShellQuoted(ZIFFEL_PROGRAM) +
                             " --bericht --verlauf a.sqlite --verlauf b.sqlite --verlauf a.sqlite";
  const struct {
    std::string kind, summary;
  } cases[] = {
      {"", "4 Aufgaben, davon 0"},
      {" --kind 'Jörg B.'", "2 Aufgaben, davon 0"},
      {" --kind Eva", "Hier steht noch nichts"},
  };
  for (const auto& c : cases) {
    const testsupport::CommandResult r = testsupport::RunIn(dir_.Path(), report + c.kind);
    EXPECT_EQ(r.code, 0) << c.kind << r.err;
    EXPECT_NE(r.out.find(c.summary), std::string::npos) << c.kind << "\n" << r.out;
  }
  const testsupport::CommandResult sheet = testsupport::RunIn(
      dir_.Path(), testsupport::ShellQuoted(ZIFFEL_PROGRAM) +
                       " --worksheet --aus-fehlern --verlauf b.sqlite --verlauf a.sqlite"
                       " --kind Anna --count 2 --key");
  EXPECT_EQ(sheet.code, 0) << sheet.err;
  EXPECT_NE(sheet.out.find("               " + anna[4].question + anna[4].solution + "\n"),
            std::string::npos)
      << sheet.out;
  EXPECT_EQ(Run(kSessions, "--verlauf a.sqlite --verlauf b.sqlite").code, 2);
  EXPECT_EQ(Run(kSessions, "--verlauf a.sqlite --kind Anna --kind Ben").code, 2);
  for (const std::string options : {"--kind ''", "--kind", "--kind \"$(printf 'J\\366rg')\""}) {
    EXPECT_EQ(Run(kSessions, "--verlauf a.sqlite " + options).code, 2) << options;
    EXPECT_EQ(testsupport::RunIn(dir_.Path(), report + " " + options).code, 2) << options;
  }
}

TEST_F(RecordE2e, AnswersWaitOutAnotherProgramsLockAndAreWrittenAtTheEnd) {
  ASSERT_EQ(Run(kSessions, "--verlauf verlauf.sqlite").code, 0);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "verlauf.sqlite").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the session is over
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  const testsupport::CommandResult run = Run(kSessions, "--verlauf verlauf.sqlite");
  release.join();
  sqlite3_close(other);
  EXPECT_EQ(run.code, 0) << run.err;
  // The one line that answers wait (none when the machine was too slow to meet the lock).
  EXPECT_TRUE(run.err.empty() ||
              run.err ==
                  "ziffel: the record verlauf.sqlite is locked by another program; answers wait "
                  "and are written when it is free\n")
      << run.err;
  EXPECT_EQ(Rows(dir_ / "verlauf.sqlite").size(), 12u);
  EXPECT_TRUE(record::WaitingFiles(dir_ / "verlauf.sqlite").empty());
  EXPECT_FALSE(fs::exists(dir_ / ("verlauf.sqlite.beschaedigt-" + std::string("2026-12-22"))));
}

TEST_F(RecordE2e, HeadlessRunsKeepNoRecordUnlessAsked) {
  const std::string session =
      "wait 200\nkey Space\nwait 3000\nalt 2\nkey e\nwait 3000\n"
      "type 0\nkey Enter\nwait 3000\nkey Esc\nwait 1000\n"
      "alt e\nkey e\nwait 500\nkey Enter\n";
  for (const std::string options : {"", "--kein-verlauf"}) {
    const testsupport::CommandResult run = Run(session, options);
    EXPECT_EQ(run.code, 0) << options << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "xdg")) << options;
  }
  const testsupport::CommandResult both = Run(session, "--verlauf v.sqlite --kein-verlauf");
  EXPECT_EQ(both.code, 2);
  EXPECT_NE(both.err.find("exclude each other"), std::string::npos);
  const testsupport::CommandResult unnamed = Run(session, "--verlauf ''");
  EXPECT_EQ(unnamed.code, 2) << unnamed.err;
  EXPECT_NE(unnamed.err.find("--verlauf needs a FILE"), std::string::npos) << unnamed.err;
}

TEST_F(RecordE2e, AFullDiskDropsTheRecordNotTheSession) {
  // Thirty wrong answers to one task while files may not grow beyond 32 or 64 KB (512- or 1024-byte
  // blocks, as the shell counts).
  std::string script = "wait 200\nkey Space\nwait 3000\nalt 2\nkey e\nwait 3000\n";
  for (int i = 0; i < 30; ++i) script += "type 0\nkey Enter\nwait 2500\n";
  script += "key Esc\nwait 1000\nalt e\nkey e\nwait 500\nkey Enter\n";
  const testsupport::CommandResult run = Run(script,
                                             "--verlauf v.sqlite --printer /dev/null "
                                             "--final-shot ende",
                                             "trap '' XFSZ; ulimit -f 64; ");
  EXPECT_EQ(run.code, 0) << run.err;
  const std::vector<record::Answer> rows = Rows(dir_ / "v.sqlite");
  EXPECT_LT(rows.size(), 30u);
  std::istringstream err(run.err);
  std::vector<std::string> err_lines;
  for (std::string line; std::getline(err, line);) err_lines.push_back(line);
  ASSERT_EQ(err_lines.size(), 1u) << run.err;
  EXPECT_NE(err_lines[0].find("the session goes on"), std::string::npos) << run.err;
}

}  // namespace
