// The task model: catalogue, GenerateTask and the lastB chain, NumberText, text fields and the
// random source.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>

#include "oracle.h"
#include "support.h"
#include "tasks/catalogue.h"
#include "tasks/random.h"
#include "tasks/task.h"
#include "tasks/tasks_intern.h"

namespace tasks_test {
namespace {

using tasks::Random;
using tasks::TasksMutable;

struct CatalogueEntry {
  int code;
  int menuCommand;
  const char* topicLine;  // code page 437
  int variants;
};

const CatalogueEntry kCatalogue[] = {
    // clang-format off
    {11, 101, "30 + 6 = ?, 4 + 56 = ?", 2},
    {21, 102, "73 + 5 = ?, 39 - 2 = ?, ohne \x9A" "bertrag", 2},
    {31, 103, "Wenn a + 6 = 27, so a = ? ", 2},
    {41, 104, "Gilt 29 - 6 > 22 ?", 2},
    {51, 105, "38+5=?, 43-7=?, Plus- und Minus-Aufgaben mit \x9A" "bertrag", 2},
    {61, 106, "+/- Aufgaben mit zweistelligen Zahlen, ohne \x9A" "bertrag", 5},
    {71, 107, "Wenn 23 + e = 57, so e = ?", 5},
    {81, 108, "Wenn a + 6 = 27, so a = ? ", 4},
    {91, 109, "Lange +/- Aufgaben, Beispiel 46 - 8 + 3 = 41", 4},
    {101, 110, "Gilt 34 + 55 > 89 ?", 2},
    {111, 111, "Lange Plus- und Minus-Aufgaben", 2},
    {121, 112, "37 + 12 + 24 = 73,  65 - 13 - 23 = 29  ...", 4},
    {12, 201, "Plus-Aufgaben von  20 bis 100", 1},
    {22, 202, "Plus-Aufgaben von 100 bis 200", 1},
    {32, 203, "Minus-Aufgaben von  20 bis 100", 1},
    {42, 204, "Minus-Aufgaben von 100 bis 200", 1},
    {52, 205, "Das kleine Einmaleins", 1},
    {62, 206, "Teilen durch 2 und 10", 2},
    {72, 207, "Teil-Aufgaben", 1},
    {82, 208, "Mal- und Plus-Aufgaben mit 10", 6},
    {92, 209, "Gemischte Mal- und Plus-Aufgaben", 6},
    {102, 210, "Mal- und Plus-Aufgaben mit Klammer", 6},
    {13, 301, "Gemischte Mal- und Minus-Aufgaben", 3},
    {23, 302, "Mal- und Plus- oder Minus-Aufgaben mit Klammer", 8},
    {33, 303, "Mal- und Plus- oder Minus-Aufgaben", 4},
    {43, 304, "Mal- und Minus-Aufgaben mit 10", 6},
    {53, 305, "Gemischte Mal- und Plus-Aufgaben", 5},
    {63, 306, "Gemischte Mal- und Minus-Aufgaben", 5},
    {73, 307, "Gemischte Teil- und Minus-Aufgaben", 3},
    {83, 308, "Mal-, Teil- und Plus-Aufgaben", 3},
    {93, 309, "Teil- und Minus-Aufgaben, auch mit Klammer", 4},
    {103, 310, "Teil- und Plus-Aufgaben, auch mit Klammer", 3},
    // clang-format on
};

bool IsSignTopic(int code) { return code == 41 || code == 101; }

bool KeepsLastB(int code, int variant) {
  return (code == 92 && variant == 2) || (code == 93 && variant == 2);
}

TEST(Catalogue, HoldsTheThirtyTwoTopicsAsQuoted) {
  const auto& catalogue = tasks::Catalogue();
  ASSERT_EQ(catalogue.size(), std::size(kCatalogue));
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const CatalogueEntry& want = kCatalogue[i];
    const tasks::Topic& got = *catalogue[i];
    SCOPED_TRACE(want.code);
    EXPECT_EQ(got.code, want.code);
    EXPECT_EQ(got.menuCommand, want.menuCommand);
    EXPECT_EQ(got.topicLine, want.topicLine);
    EXPECT_EQ(got.variants.size(), static_cast<std::size_t>(want.variants));
    EXPECT_EQ(tasks::FindTopic(got.code), &got);
    // The shell's rule from menu command to topic code.
    EXPECT_EQ(want.code, 10 * (want.menuCommand % 100) + want.menuCommand / 100);
    EXPECT_LE(std::string(want.topicLine).size(), 60u);
  }
}

TEST(Catalogue, FindsNoTopicForOtherCodes) {
  for (int code : {0, 1, 10, 14, 131, 112, 113, 122, 130, -11, -1, 32767, -32768}) {
    EXPECT_EQ(tasks::FindTopic(static_cast<tasks::TopicCode>(code)), nullptr) << code;
  }
}

TEST(Catalogue, GivesPartAndItemLetter) {
  EXPECT_EQ(tasks::TopicPart(52), 2);
  EXPECT_EQ(tasks::TopicItemLetter(52), 'E');
  EXPECT_EQ(tasks::TopicPart(121), 1);
  EXPECT_EQ(tasks::TopicItemLetter(121), 'L');
  EXPECT_EQ(tasks::TopicItemLetter(103), 'J');
}

class GenerateTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tasks::InitTasks();
    tasks::InitRandom(SteppingClock());
    TasksMutable().task.answerKind = tasks::kNumberTask;
    TasksMutable().task.compareSign = tasks::kOpenCompareSign;
  }
  void TearDown() override {
    tasks::InitRandom();
    tasks::InitTasks();
  }
};

// Runs a long chain of tasks of every topic, one topic after another, with one lastB chain.
TEST_F(GenerateTaskTest, EveryTopicFollowsItsCatalogueEntryAndTheLastBChain) {
  constexpr int kTasksPerTopic = 3000;
  for (const CatalogueEntry& entry : kCatalogue) {
    SCOPED_TRACE(entry.code);
    TasksMutable().topicCode = static_cast<tasks::TopicCode>(entry.code);
    TasksMutable().task.answerKind = tasks::kNumberTask;  // as each session starts
    std::map<int, int> picks;
    for (int i = 0; i < kTasksPerTopic && !HasFailure(); ++i) {
      const int lastB = TasksMutable().pool.lastB;
      tasks::GenerateTask();
      const tasks::Task& task = TasksMutable().task;
      const int variant = TasksMutable().builtVariant;
      ++picks[variant];
      EXPECT_EQ(task.topicLine, entry.topicLine);
      EXPECT_EQ(task.variantCount, entry.variants);
      ASSERT_GE(variant, 1);
      ASSERT_LE(variant, entry.variants);
      EXPECT_NE(TasksMutable().pool.B, lastB);
      EXPECT_EQ(TasksMutable().pool.lastB,
                KeepsLastB(entry.code, variant) ? lastB : TasksMutable().pool.B);
      const OracleRow& row = OracleRowOf(entry.code, variant);
      const P p = FromPool(TasksMutable().pool);
      EXPECT_TRUE(row.condition(p)) << p;
      if (IsSignTopic(entry.code)) {
        EXPECT_EQ(task.answerKind, tasks::kSignTask);
        EXPECT_EQ(task.instruction, "Ersetze ? durch <, > oder =");
        EXPECT_EQ(task.question, row.question(p) + "  ?  " + row.right(p));
      } else {
        EXPECT_EQ(task.answerKind, tasks::kNumberTask);
        EXPECT_TRUE(task.instruction.empty());
        EXPECT_EQ(task.question, row.question(p));
        EXPECT_EQ(task.answer, row.answer(p));
      }
    }
    // Every variant is picked, about equally often.
    ASSERT_EQ(picks.size(), static_cast<std::size_t>(entry.variants));
    const double expected = static_cast<double>(kTasksPerTopic) / entry.variants;
    for (const auto& [variant, count] : picks) {
      EXPECT_NEAR(count, expected, expected * 0.25) << "variant " << variant;
    }
  }
}

TEST_F(GenerateTaskTest, TheTaskAfterAVariantKeepingLastBMayRepeatB) {
  // Topic 92, variant 2 with B = 6, then variant 1 with B = 6 again: taken at the first draw.
  TasksMutable().topicCode = 92;
  TasksMutable().pool.lastB = 3;
  ScriptedDraws script;
  script.Add(1);  // variant 2
  script.AddPool({.B = 6, .C = 7, .G = 9});
  script.Add(0);  // variant 1
  script.AddPool({.B = 6, .C = 4});
  script.Install();
  ASSERT_NO_THROW(tasks::GenerateTask());
  EXPECT_EQ(TasksMutable().task.question, "6 x 7 + 9 = ");
  EXPECT_EQ(TasksMutable().pool.lastB, 3);
  ASSERT_NO_THROW(tasks::GenerateTask());
  EXPECT_EQ(TasksMutable().task.question, "6 x 4 + 4 = ");
  EXPECT_EQ(TasksMutable().pool.lastB, 6);
  EXPECT_TRUE(script.values->empty());
}

TEST_F(GenerateTaskTest, SignTasksLeaveTheAnswerAlone) {
  TasksMutable().task.answer = 1234;
  TasksMutable().topicCode = 101;
  for (int i = 0; i < 200; ++i) {
    tasks::GenerateTask();
    ASSERT_EQ(TasksMutable().task.answer, 1234);
  }
}

TEST_F(GenerateTaskTest, NumberTasksDoNotSetTheAnswerKindBack) {
  // Only the session resets the answer kind; a number topic after a sign topic keeps 2.
  TasksMutable().topicCode = 41;
  tasks::GenerateTask();
  TasksMutable().topicCode = 52;
  tasks::GenerateTask();
  EXPECT_EQ(TasksMutable().task.answerKind, tasks::kSignTask);
  EXPECT_TRUE(TasksMutable().task.instruction.empty());
}

TEST_F(GenerateTaskTest, UnknownTopicLeavesEverythingAsItWas) {
  TasksMutable().topicCode = 41;
  tasks::GenerateTask();
  const tasks::TasksState before = TasksMutable();
  const auto reseeds = Random().reseeds;
  for (int code : {0, 10, 14, 112, 131, -11, 32767}) {
    TasksMutable().topicCode = static_cast<tasks::TopicCode>(code);
    tasks::GenerateTask();
    EXPECT_EQ(TasksMutable().task, before.task) << code;
    EXPECT_EQ(TasksMutable().pool, before.pool) << code;
    EXPECT_EQ(TasksMutable().builtVariant, before.builtVariant) << code;
  }
  EXPECT_EQ(Random().reseeds, reseeds);
}

TEST_F(GenerateTaskTest, ReseedsBeforeThePickAndBeforeEveryPool) {
  // Topic 12 rejects about two pools in three: the first pool (H 10) is rejected, the second
  // taken. Three readings of the clock: the pick, then one per pool.
  TasksMutable().topicCode = 12;
  ScriptedDraws script;
  script.Add(0);
  script.AddPool({.H = 10, .I = 50});
  script.AddPool({.H = 11, .I = 50});
  script.Install();
  ASSERT_NO_THROW(tasks::GenerateTask());
  EXPECT_EQ(TasksMutable().task.question, "11 + 50 = ");
  EXPECT_EQ(Random().reseeds, 3u);
}

TEST(NumberText, WritesDecimalWithoutPadding) {
  const std::pair<std::int32_t, const char*> cases[] = {
      // clang-format off
      {0, "0"}, {-6, "-6"}, {158, "158"}, {7, "7"}, {100, "100"}, {-100, "-100"},
      {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
      // clang-format on
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(tasks::NumberText(value), text);
  }
}

TEST(TextFields, AreCutAtTheirLengths) {
  tasks::Task task;
  const std::string longText(100, 'x');
  task.instruction = longText;
  task.question = longText;
  task.topicLine = longText;
  task.compareLeft = longText;
  task.compareRight = longText;
  task.compareSign = longText;
  EXPECT_EQ(task.instruction.size(), 60u);
  EXPECT_EQ(task.question.size(), 60u);
  EXPECT_EQ(task.topicLine.size(), 60u);
  EXPECT_EQ(task.compareLeft.size(), 20u);
  EXPECT_EQ(task.compareRight.size(), 20u);
  EXPECT_EQ(task.compareSign.size(), 5u);
  task.compareSign = "  ?  ";
  EXPECT_EQ(task.compareSign, "  ?  ");
  task.question = std::string(60, 'y');
  EXPECT_EQ(task.question.size(), 60u);
}

class RandomSourceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    tasks::InitRandom();
    tasks::InitTasks();
  }
};

TEST_F(RandomSourceTest, PoolValuesCoverTheirRangesUniformly) {
  tasks::InitTasks();
  tasks::InitRandom(SteppingClock());
  TasksMutable().pool.lastB = 77;
  struct Field {
    const char* name;
    std::uint8_t tasks::TaskPool::*member;
    int low, high;
  };
  const Field fields[] = {
      // clang-format off
      {"A", &tasks::TaskPool::A, 4, 9}, {"B", &tasks::TaskPool::B, 2, 9},
      {"C", &tasks::TaskPool::C, 2, 9}, {"E", &tasks::TaskPool::E, 1, 5},
      {"F", &tasks::TaskPool::F, 1, 5}, {"G", &tasks::TaskPool::G, 2, 9},
      {"H", &tasks::TaskPool::H, 1, 99}, {"I", &tasks::TaskPool::I, 1, 99},
      {"J", &tasks::TaskPool::J, 2, 9}, {"K", &tasks::TaskPool::K, 1, 99},
      {"L", &tasks::TaskPool::L, 1, 99},
      // clang-format on
  };
  constexpr int kPools = 99 * 400;
  std::map<std::string, std::map<int, int>> seen;
  for (int i = 0; i < kPools; ++i) {
    tasks::RefillPool();
    for (const Field& f : fields) ++seen[f.name][TasksMutable().pool.*(f.member)];
  }
  EXPECT_EQ(TasksMutable().pool.lastB, 77);
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    const auto& counts = seen[f.name];
    ASSERT_EQ(counts.size(), static_cast<std::size_t>(f.high - f.low + 1));
    EXPECT_EQ(counts.begin()->first, f.low);
    EXPECT_EQ(counts.rbegin()->first, f.high);
    const double expected = static_cast<double>(kPools) / static_cast<double>(counts.size());
    for (const auto& [value, count] : counts) {
      EXPECT_NEAR(count, expected, expected * 0.2) << value;
    }
  }
}

TEST_F(RandomSourceTest, PoolsDrawnWithinOneClockStepAreEqual) {
  std::int64_t now = 5'000'000'000;
  tasks::InitRandom([&now] { return now; });
  tasks::InitTasks();
  tasks::RefillPool();
  const tasks::TaskPool first = TasksMutable().pool;
  tasks::RefillPool();
  EXPECT_EQ(TasksMutable().pool, first);
  std::set<std::tuple<int, int, int, int>> different;
  for (int i = 0; i < 50; ++i) {
    ++now;  // one nanosecond later
    tasks::RefillPool();
    different.insert({TasksMutable().pool.B, TasksMutable().pool.H, TasksMutable().pool.I,
                      TasksMutable().pool.K});
  }
  EXPECT_GT(different.size(), 45u);
}

TEST_F(RandomSourceTest, PickVariantStaysInRange) {
  tasks::InitRandom(SteppingClock());
  for (int count = 1; count <= 8; ++count) {
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) {
      const int v = tasks::PickVariant(static_cast<std::uint8_t>(count));
      ASSERT_GE(v, 1);
      ASSERT_LE(v, count);
      seen.insert(v);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(count));
  }
  EXPECT_EQ(tasks::PickVariant(0), 1);  // no variants to choose from: the first
  EXPECT_EQ(tasks::RandomBelow(0), 0u);
}

TEST_F(RandomSourceTest, SystemClockGivesATimeOfDay) {
  tasks::InitRandom();
  const std::int64_t t = tasks::SystemTimeOfDay_ns();
  EXPECT_GE(t, 0);
  EXPECT_LT(t, 86'400LL * 1'000'000'000);
  // Two readings in a row differ: successive pools are not all the same.
  std::set<std::int64_t> readings;
  for (int i = 0; i < 100; ++i) readings.insert(tasks::SystemTimeOfDay_ns());
  EXPECT_GT(readings.size(), 1u);
}

}  // namespace
}  // namespace tasks_test
