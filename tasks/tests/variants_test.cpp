// Every variant of the three menu parts against the independent table in oracle.cpp.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "oracle.h"
#include "support.h"
#include "tasks/catalogue.h"
#include "tasks/random.h"
#include "tasks/task.h"
#include "tasks/tasks_intern.h"

namespace tasks_test {
namespace {

using tasks::TasksMutable;

P RandomPool(std::mt19937& rng) {
  auto in = [&rng](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
  };
  P p;
  p.A = in(4, 9);
  p.B = in(2, 9);
  p.C = in(2, 9);
  p.E = in(1, 5);
  p.F = in(1, 5);
  p.G = in(2, 9);
  p.H = in(1, 99);
  p.I = in(1, 99);
  p.J = in(2, 9);
  p.K = in(1, 99);
  p.L = in(1, 99);
  return p;
}

bool Accepts(const OracleRow& row, const P& p, int lastB) {
  return p.B != lastB && row.condition(p);
}

P AcceptedPool(const OracleRow& row, int lastB, std::mt19937& rng) {
  for (;;) {
    const P p = RandomPool(rng);
    if (Accepts(row, p, lastB)) return p;
  }
}

const tasks::Variant& LibraryRow(const OracleRow& row) {
  const tasks::Topic* topic = tasks::FindTopic(static_cast<tasks::TopicCode>(row.topic));
  if (topic == nullptr || row.variant > static_cast<int>(topic->variants.size())) {
    throw std::out_of_range("topic or variant missing from the catalogue");
  }
  return topic->variants[static_cast<std::size_t>(row.variant - 1)];
}

// A fresh start as at the beginning of a session.
void StartSession(int lastB) {
  tasks::InitTasks();
  TasksMutable().task.answerKind = tasks::kNumberTask;
  TasksMutable().task.compareSign = tasks::kOpenCompareSign;
  TasksMutable().pool.lastB = static_cast<std::uint8_t>(lastB);
}

void ExpectTaskBuiltFrom(const OracleRow& row, const P& p, int lastBBefore) {
  const tasks::Task& task = TasksMutable().task;
  EXPECT_EQ(FromPool(TasksMutable().pool), p);
  if (row.sign) {
    const std::string left = row.question(p);
    const std::string right = row.right(p);
    const int l = row.answer(p);
    const int r = row.rightValue(p);
    EXPECT_EQ(task.compareLeft, left);
    EXPECT_EQ(task.compareRight, right);
    EXPECT_EQ(task.question, left + "  ?  " + right);
    EXPECT_EQ(task.expectedSign, l < r ? '<' : (l > r ? '>' : '=')) << p;
    EXPECT_EQ(task.answerKind, tasks::kSignTask);
    EXPECT_EQ(task.instruction, "Ersetze ? durch <, > oder =");
  } else {
    EXPECT_EQ(task.question, row.question(p)) << p;
    EXPECT_EQ(task.answer, row.answer(p)) << p;
    EXPECT_EQ(task.answerKind, tasks::kNumberTask);
    EXPECT_TRUE(task.instruction.empty());
  }
  EXPECT_EQ(TasksMutable().pool.lastB, row.keepsLastB ? lastBBefore : p.B);
  EXPECT_EQ(TasksMutable().builtVariant, row.variant);
}

class VariantRow : public ::testing::TestWithParam<std::size_t> {
 protected:
  void TearDown() override {
    tasks::InitRandom();
    tasks::InitTasks();
  }
  const OracleRow& Row() const { return OracleRows()[GetParam()]; }
};

// A pool is taken at the first draw exactly when the table's condition holds and B differs
// from lastB; otherwise the whole pool is drawn again.
TEST_P(VariantRow, TakesExactlyThePoolsItsConditionAllows) {
  constexpr int kLastB = 5;
  std::mt19937 rng(static_cast<unsigned>(GetParam()) + 17);
  const P fallback = AcceptedPool(Row(), kLastB, rng);
  const tasks::Variant& variant = LibraryRow(Row());
  for (int i = 0; i < 3000 && !HasFailure(); ++i) {
    const P drawn = RandomPool(rng);
    StartSession(kLastB);
    ScriptedDraws script;
    script.AddPool(drawn);
    script.AddPool(fallback);
    script.Install();
    ASSERT_NO_THROW(tasks::BuildVariant(variant)) << drawn;
    const bool accepted = Accepts(Row(), drawn, kLastB);
    SCOPED_TRACE(::testing::Message()
                 << "drawn " << drawn << (accepted ? " accepted" : " rejected"));
    EXPECT_EQ(script.values->size(), accepted ? 11u : 0u);
    EXPECT_EQ(tasks::Random().reseeds, accepted ? 1u : 2u);
    ExpectTaskBuiltFrom(Row(), accepted ? drawn : fallback, kLastB);
  }
}

// With the real generator: every task meets its condition, differs in B from the previous
// one, and reads as the table says, through a long chain of tasks.
TEST_P(VariantRow, SeededChainFollowsTheTable) {
  tasks::InitRandom(SteppingClock(static_cast<std::int64_t>(GetParam()) * 1'000'000'000));
  StartSession(0);
  const tasks::Variant& variant = LibraryRow(Row());
  for (int i = 0; i < 2000 && !HasFailure(); ++i) {
    const int lastB = TasksMutable().pool.lastB;
    tasks::BuildVariant(variant);
    const P p = FromPool(TasksMutable().pool);
    EXPECT_NE(p.B, lastB) << p;
    EXPECT_TRUE(Row().condition(p)) << p;
    ExpectTaskBuiltFrom(Row(), p, lastB);
  }
}

std::string RowName(const ::testing::TestParamInfo<std::size_t>& info) {
  const OracleRow& r = OracleRows()[info.param];
  return "Topic" + std::to_string(r.topic) + "_Variant" + std::to_string(r.variant);
}

INSTANTIATE_TEST_SUITE_P(AllVariants, VariantRow,
                         ::testing::Range<std::size_t>(0, OracleRows().size()), RowName);

TEST(VariantTables, CoverEveryVariantOfTheCatalogueInOrder) {
  std::size_t rows = 0;
  for (const tasks::Topic* topic : tasks::Catalogue()) {
    for (std::size_t v = 0; v < topic->variants.size(); ++v) {
      EXPECT_EQ(topic->variants[v].number, static_cast<int>(v + 1)) << "topic " << topic->code;
      EXPECT_NO_THROW(OracleRowOf(topic->code, static_cast<int>(v + 1))) << "topic " << topic->code;
      ++rows;
    }
  }
  EXPECT_EQ(rows, 106u);
  EXPECT_EQ(OracleRows().size(), 106u);
}

struct Example {
  int topic;
  int variant;
  P pool;
  int lastB;
  const char* question;
  int answer;         // number tasks
  char expectedSign;  // sign tasks
  int lastBAfter;
};

// Worked examples, written out in full.
const Example kExamples[] = {
    {11, 2, {.B = 4, .C = 6}, 0, "4 + 56 = ", 60, 0, 4},
    {31, 1, {.B = 2, .C = 3, .G = 4}, 0, "Wenn a + 4 = 27,  so a =", 23, 0, 2},
    {41, 1, {.B = 2, .C = 9, .G = 6, .J = 6}, 0, "29 - 6  ?  23", 0, '=', 2},
    {41, 2, {.B = 3, .C = 8, .G = 5, .J = 7}, 0, "38 + 5  ?  45", 0, '<', 3},
    {101, 1, {.H = 34, .I = 55, .K = 80, .L = 9}, 0, "34 + 55  ?  89", 0, '=', 2},
    {101, 2, {.H = 50, .I = 20, .K = 40, .L = 15}, 0, "50 - 20  ?  25", 0, '>', 2},
    {71, 4, {.B = 5, .H = 57}, 0, "Wenn 52 + a = 57,  so a =", 5, 0, 5},
    {81, 3, {.B = 9, .H = 99}, 0, "Wenn d - 9 = 99,  so d =", 108, 0, 9},
    {111, 1, {.A = 7, .B = 3, .C = 5, .G = 4}, 0, "32 + 41 + 2 = ", 75, 0, 3},
    {121, 2, {.H = 1, .I = 2, .K = 1}, 0, "0 - 0 - 0 = ", 0, 0, 2},
    {62, 1, {.B = 9}, 0, "18 : 2 = ", 9, 0, 9},
    {102, 3, {.B = 3, .C = 4}, 0, "( 3 + 4 ) x 3 = ", 21, 0, 3},
    {92, 2, {.B = 6, .C = 7, .G = 9}, 2, "6 x 7 + 9 = ", 51, 0, 2},
    {23, 1, {.A = 5, .B = 9, .C = 2}, 0, "5 x (9 - 2) = ", 35, 0, 9},
    {83, 3, {.A = 9, .B = 4, .C = 3, .E = 5}, 0, "3 x 5 - 36 : 4 = ", 6, 0, 4},
    {93, 1, {.B = 4, .C = 7, .E = 2}, 0, "(28 - 8) : 4 = ", 5, 0, 4},
    {93, 2, {.B = 3, .C = 5, .E = 4}, 7, "12 : (8 - 5) = ", 4, 0, 7},
    {103, 3, {.B = 2, .C = 6, .E = 4}, 0, "(12 + 8) : 2 = ", 10, 0, 2},
};

TEST(VariantTables, BuildTheWorkedExamples) {
  for (const Example& ex : kExamples) {
    SCOPED_TRACE(::testing::Message() << "topic " << ex.topic << " variant " << ex.variant);
    StartSession(ex.lastB);
    ScriptedDraws script;
    script.AddPool(ex.pool);
    script.Install();
    ASSERT_NO_THROW(tasks::BuildVariant(LibraryRow(OracleRowOf(ex.topic, ex.variant))));
    EXPECT_EQ(TasksMutable().task.question, ex.question);
    if (ex.expectedSign != 0) {
      EXPECT_EQ(TasksMutable().task.expectedSign, ex.expectedSign);
    } else {
      EXPECT_EQ(TasksMutable().task.answer, ex.answer);
    }
    EXPECT_EQ(TasksMutable().pool.lastB, ex.lastBAfter);
  }
  tasks::InitRandom();
}

struct Rejection {
  int topic;
  int variant;
  P pool;
  int lastB;
};

// Pools on the wrong side of a condition's boundary, or repeating lastB.
const Rejection kRejections[] = {
    // clang-format off
    {13, 1, {.A = 4, .B = 2, .C = 9}, 0},           // 9 is not less than 8
    {13, 3, {.B = 2, .C = 2, .E = 4}, 0},
    {13, 3, {.B = 2, .C = 2, .E = 5}, 0},
    {51, 1, {.B = 9, .C = 5, .G = 6}, 0},           // carries, but 101 is over 100
    {51, 2, {.B = 4, .C = 7, .G = 7}, 0},           // no borrowing
    {21, 2, {.B = 4, .C = 5, .G = 4}, 0},           // units of the result would be 1
    {91, 4, {.B = 9, .C = 7, .H = 2}, 0},           // result 0
    {12, 1, {.H = 10, .I = 50}, 0},
    {22, 1, {.H = 50, .I = 49}, 0},
    {23, 1, {.B = 5, .C = 4}, 0},                   // difference 1
    {63, 1, {.B = 3, .C = 4, .E = 4}, 0},
    {63, 2, {.B = 4, .C = 3, .E = 4}, 0},
    {102, 1, {.B = 5, .C = 6}, 0},                  // bracket sum 11
    {52, 1, {.B = 6, .C = 3}, 6},                   // B repeats lastB
    {93, 2, {.B = 6, .C = 3}, 6},
    // clang-format on
};

TEST(VariantTables, RejectTheBoundaryPools) {
  std::mt19937 rng(3);
  for (const Rejection& r : kRejections) {
    SCOPED_TRACE(::testing::Message()
                 << "topic " << r.topic << " variant " << r.variant << " " << r.pool);
    const OracleRow& row = OracleRowOf(r.topic, r.variant);
    ASSERT_FALSE(Accepts(row, r.pool, r.lastB));
    const P fallback = AcceptedPool(row, r.lastB, rng);
    StartSession(r.lastB);
    ScriptedDraws script;
    script.AddPool(r.pool);
    script.AddPool(fallback);
    script.Install();
    ASSERT_NO_THROW(tasks::BuildVariant(LibraryRow(row)));
    EXPECT_EQ(FromPool(TasksMutable().pool), fallback);
  }
  tasks::InitRandom();
}

}  // namespace
}  // namespace tasks_test
