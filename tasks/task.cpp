#include "tasks/task.h"

#include <charconv>

#include "tasks/catalogue.h"
#include "tasks/random.h"
#include "tasks/tasks_intern.h"

namespace tasks {

namespace {
TasksState g_tasks;
}  // namespace

const TasksState& Tasks() { return g_tasks; }
TasksState& TasksMutable() { return g_tasks; }

void SetTopic(TopicCode code) { g_tasks.topicCode = code; }

void StartTaskSeries() {
  g_tasks.task.answerKind = kNumberTask;
  g_tasks.task.compareSign = kOpenCompareSign;
}

void ForgetLastB() { g_tasks.pool.lastB = 0; }

void MarkSign(char sign) {
  Task& task = g_tasks.task;
  task.answer = sign == task.expectedSign ? 1 : 0;
  task.compareSign = std::string("  ") + sign + "  ";
}

void OpenCompareSign() { g_tasks.task.compareSign = kOpenCompareSign; }

void RestoreTask(const Task& task) { g_tasks.task = task; }
void RestoreTasks(const TasksState& state) { g_tasks = state; }

void InitTasks() { g_tasks = TasksState{}; }

std::string NumberText(std::int32_t value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

void RefillPool() {
  ReseedRandom();
  TaskPool& p = g_tasks.pool;
  p.A = static_cast<std::uint8_t>(4 + RandomBelow(6));
  p.B = static_cast<std::uint8_t>(2 + RandomBelow(8));
  p.C = static_cast<std::uint8_t>(2 + RandomBelow(8));
  p.E = static_cast<std::uint8_t>(1 + RandomBelow(5));
  p.F = static_cast<std::uint8_t>(1 + RandomBelow(5));
  p.G = static_cast<std::uint8_t>(2 + RandomBelow(8));
  p.H = static_cast<std::uint8_t>(1 + RandomBelow(99));
  p.I = static_cast<std::uint8_t>(1 + RandomBelow(99));
  p.J = static_cast<std::uint8_t>(2 + RandomBelow(8));
  p.K = static_cast<std::uint8_t>(1 + RandomBelow(99));
  p.L = static_cast<std::uint8_t>(1 + RandomBelow(99));
}

std::uint8_t PickVariant(std::uint8_t count) {
  ReseedRandom();
  return static_cast<std::uint8_t>(1 + RandomBelow(count));
}

void BuildVariant(const Variant& row) {
  TaskPool& pool = g_tasks.pool;
  Task& task = g_tasks.task;
  do {
    RefillPool();
  } while (pool.B == pool.lastB || row.condition.Eval(pool) == 0);

  if (row.kind == VariantKind::Number) {
    task.instruction = "";
    task.question = BuildText(row.pieces, pool);
    task.answer = row.answer.Eval(pool);
  } else {
    task.answerKind = kSignTask;
    task.instruction = kSignInstruction;
    task.compareLeft = BuildText(row.pieces, pool);
    task.compareRight = NumberText(row.right.Eval(pool));
    task.question = task.compareLeft.str() + task.compareSign.str() + task.compareRight.str();
    const std::int16_t left = row.sign.left.Eval(pool);
    const std::int16_t right = row.sign.right.Eval(pool);
    task.expectedSign = left < right ? '<' : (left > right ? '>' : '=');
  }
  if (row.setsLastB) {
    pool.lastB = pool.B;
  }
  g_tasks.builtVariant = static_cast<std::uint8_t>(row.number);
}

void GenerateTask() {
  const Topic* topic = FindTopic(g_tasks.topicCode);
  if (topic == nullptr) {
    return;
  }
  Task& task = g_tasks.task;
  task.variantCount = static_cast<std::uint8_t>(topic->variants.size());
  task.topicLine = topic->topicLine;
  const std::uint8_t v = PickVariant(task.variantCount);
  BuildVariant(topic->variants[v - 1]);
}

bool BuildTaskOfVariant(TopicCode code, int variant) {
  const Topic* topic = FindTopic(code);
  if (topic == nullptr || variant < 1 || variant > static_cast<int>(topic->variants.size()))
    return false;
  g_tasks.topicCode = topic->code;
  Task& task = g_tasks.task;
  task.variantCount = static_cast<std::uint8_t>(topic->variants.size());
  task.topicLine = topic->topicLine;
  BuildVariant(topic->variants[static_cast<std::size_t>(variant - 1)]);
  return true;
}

}  // namespace tasks
