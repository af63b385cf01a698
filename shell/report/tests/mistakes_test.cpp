// The worksheet of mistakes: which tasks it takes from the record, the fresh tasks of their
// variants, and its layout.
#include "shell/report/mistakes.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "platform/cp437/cp437.h"
#include "shell/printing/worksheet.h"
#include "shell/report/tests/fixture.h"
#include "tasks/random.h"
#include "tasks/task.h"
#include "testsupport/testsupport.h"

namespace {

using report::Day;
using report::SheetTask;
using report::testing::AddTask;

// Builds answer rows in memory, turns them into a sheet with MistakeWorksheetTasks and compares
// its tasks, topics and lines with what is expected. The fixture sets up the task generators and
// their random source before each test, because a sheet with fewer mistakes than asked for is
// filled up with generated tasks. The layout test measures the sheet against WriteWorksheet, and
// the last test runs the whole command on record files in a test folder.
constexpr Day kDay{2026, 12, 22};

class MistakeSheet : public testing::Test {
 protected:
  void SetUp() override {
    tasks::InitTasks();
    // The generators draw from a counter instead of the real clock: it starts at ten hours in
    // nanoseconds and moves on by 1,000,003, just over a millisecond, at each call.
    tasks::InitRandom([this] { return now_ns_ += 1'000'003; });
  }
  std::int64_t now_ns_ = 36'000'000'000'000;
};

TEST_F(MistakeSheet, TakesEachTaskThatWentWrongOnceLatestFirstKept) {
  std::vector<record::Answer> rows;
  AddTask(rows, kDay, 8, 1, 52, "7 * 8 = ", "56", {"54", "56"});
  AddTask(rows, kDay, 8, 2, 52, "3 * 4 = ", "12", {"12"});  // right: not on the sheet
  AddTask(rows, kDay, 8, 3, 41, "64 - 5  ?  55", ">", {"<", "=", ">"});
  AddTask(rows, kDay, 9, 1, 52, "7 * 8 = ", "56", {"65", "56"});  // the same task again
  AddTask(rows, kDay, 9, 2, 12, "45 + 38 = ", "83", {"73"});

  // 7 * 8 went wrong in both sessions but takes one place, that of the later session, so it
  // follows 64 - 5. A count of 2 drops the oldest task and keeps the rest in order of time.
  const report::MistakeSheet all = report::MistakeWorksheetTasks(rows, 3);
  EXPECT_EQ(all.tasks, (std::vector<SheetTask>{
                           {"64 - 5  ?  55", ">"}, {"7 * 8 = ", "56"}, {"45 + 38 = ", "83"}}));
  EXPECT_EQ(all.topic_codes, (std::vector<int>{41, 12, 52}));
  EXPECT_EQ(report::MistakeWorksheetTasks(rows, 2).tasks,
            (std::vector<SheetTask>{{"7 * 8 = ", "56"}, {"45 + 38 = ", "83"}}));
  // The first task made two rows, 54 and 56. Cutting from the third row on and then the first one
  // leaves the right 56. Even with a count of 25 the sheet stays empty, as there is no mistake
  // whose variant could fill it.
  rows.erase(rows.begin() + 2, rows.end());
  rows.erase(rows.begin());  // only the right one is left
  EXPECT_TRUE(report::MistakeWorksheetTasks(rows, 25).tasks.empty());
}

// Topic 82 has six variants; 5 is "a x b + c = ", 6 is "a + b x c = ".
TEST_F(MistakeSheet, FillsUpWithFreshTasksOfTheSameVariants) {
  std::vector<record::Answer> rows;
  AddTask(rows, kDay, 8, 1, 82, "10 + 3 x 4 = ", "22", {"52", "22"}, 0, 6);
  AddTask(rows, kDay, 8, 2, 82, "4 x 10 + 7 = ", "47", {"74"}, 20, 5);
  const tasks::TasksState before = tasks::Tasks();
  const report::MistakeSheet sheet = report::MistakeWorksheetTasks(rows, 12);
  EXPECT_EQ(tasks::Tasks().task, before.task) << "the generators are left as they were";
  ASSERT_EQ(sheet.tasks.size(), 12u);
  const std::regex variant6(R"((\d+) \+ (\d+) x (\d+) = )");
  const std::regex variant5(R"((\d+) x (\d+) \+ (\d+) = )");
  // The two mistakes stand at 0 and 1. The ten fresh tasks take their variants in turn, so even
  // places hold variant 6, like the first mistake, and odd places variant 5.
  for (std::size_t i = 2; i < sheet.tasks.size(); ++i) {
    const SheetTask& t = sheet.tasks[i];
    std::smatch m;
    const bool six = i % 2 == 0;
    ASSERT_TRUE(std::regex_match(t.question, m, six ? variant6 : variant5)) << i << t.question;
    const int a = std::stoi(m[1]), b = std::stoi(m[2]), c = std::stoi(m[3]);
    EXPECT_EQ(t.solution, std::to_string(six ? a + b * c : a * b + c)) << t.question;
  }
}

// One topic: the same lines as the worksheet of that topic with the same tasks.
TEST_F(MistakeSheet, LaidOutAsEveryWorksheet) {
  report::MistakeSheet sheet;
  sheet.topic_codes = {41};
  for (int i = 0; i < 7; ++i) sheet.tasks.push_back({std::to_string(60 + i) + " - 5  ?  55", ">"});
  for (const bool key : {false, true}) {
    std::vector<std::string> expected;
    std::size_t next = 0;
    WriteWorksheet(
        "1. Teil D \xFA Gilt 29 - 6 > 22 ?", 7,
        [&] {
          // next has already moved on when the key's line is built, hence next - 1 there: the
          // first task gives 60 + 1 - 1 = 60. In the key the solution's sign stands where the
          // question mark was.
          const SheetTask& t = sheet.tasks[next++];
          return key ? std::to_string(60 + next - 1) + " - 5  >  55" : t.question;
        },
        [&](std::string_view line) { expected.push_back(pc::Cp437ToUtf8(line)); });
    EXPECT_EQ(report::MistakeWorksheetLines(sheet, key), expected) << key;
  }
  sheet.topic_codes.push_back(52);
  const std::vector<std::string> lines = report::MistakeWorksheetLines(sheet, false);
  EXPECT_EQ(lines[3], "               1. Teil D · Gilt 29 - 6 > 22 ?");
  EXPECT_EQ(lines[4], "               2. Teil E · Das kleine Einmaleins");
  EXPECT_EQ(lines[5], std::string(kPrintRuleLine));
}

TEST_F(MistakeSheet, CommandLine) {
  const testsupport::TestFolder dir("mistakes_cmd");
  const std::string empty = (dir / "leer.sqlite").string();
  testsupport::WriteAll(empty, "");
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* err;
  };
  // Code 2 means refused arguments and 1 a record that cannot be opened. An empty file is a valid
  // SQLite database without tables, so it counts as a record without mistakes and gives 0.
  const Case cases[] = {
      {{"--worksheet", "--aus-fehlern", "--count", "0"}, 2, "bad count \"0\""},
      {{"--worksheet", "--aus-fehlern", "--bis", "1.1.2026"}, 2, "--bis does not go"},
      {{"--worksheet", "--aus-fehlern", "52"}, 2, "unexpected argument \"52\""},
      {{"--worksheet", "--aus-fehlern", "--verlauf", empty}, 0, "no wrong answer"},
      {{"--worksheet", "--aus-fehlern", "--verlauf", "/nirgends/leer.sqlite"},
       1,
       "/nirgends/leer.sqlite: "},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(report::RunMistakeWorksheetCommand(c.args, out, err, [] { return 0; }, ""), c.code)
        << c.args[2];
    EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
  }

  // A child whose every answer was right has nothing to practise again, and is no name mistyped.
  std::vector<record::Answer> rows;
  AddTask(rows, kDay, 8, 1, 52, "3 * 4 = ", "12", {"12"}, 0, 1, "Ben");
  const std::filesystem::path right = dir / "richtig.sqlite";
  std::ostringstream written;
  ASSERT_TRUE(record::OpenRecord(right, written)) << written.str();
  for (const record::Answer& a : rows) record::RecordAnswer(a);
  record::CloseRecord();
  // Names are compared with their case: "Ben" is in the record and gets the plain message, while
  // "ben" must also be told that there are no answers of that name.
  for (const char* child : {"Ben", "ben"}) {
    std::ostringstream out, err;
    EXPECT_EQ(report::RunMistakeWorksheetCommand(
                  {"--worksheet", "--aus-fehlern", "--verlauf", right.string(), "--kind", child},
                  out, err, [] { return 0; }, ""),
              0);
    EXPECT_NE(err.str().find("no wrong answer"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("no answers of") != std::string::npos, child[0] == 'b') << err.str();
  }
}

}  // namespace
