#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tasks/text.h"

namespace tasks {

// Exercise topic: row * 10 + part of the menu (1, 2, 3 = "1. Teil", "2. Teil", "3. Teil").
using TopicCode = std::int16_t;
// The command number a menu item carries.
using MenuCommand = std::int16_t;

inline constexpr std::uint8_t kNumberTask = 1;  // the child types digits
inline constexpr std::uint8_t kSignTask = 2;    // the child types "<", ">" or "="

inline constexpr std::string_view kSignInstruction = "Ersetze ? durch <, > oder =";
inline constexpr std::string_view kOpenCompareSign = "  ?  ";

// The current task, overwritten by every GenerateTask.
struct Task {
  std::int32_t answer = 0;
  std::uint8_t variantCount = 0;
  std::uint8_t answerKind = 0;
  LimitedText<60> instruction;
  LimitedText<60> question;
  LimitedText<60> topicLine;
  LimitedText<20> compareLeft;
  LimitedText<20> compareRight;
  char expectedSign = '\0';  // '<', '>' or '='; '\0' until a sign task is built
  LimitedText<5> compareSign;

  bool operator==(const Task&) const = default;
};

// The random numbers a variant builds its task from, and the B of the last task built.
struct TaskPool {
  std::uint8_t A = 0;  // 4 to 9
  std::uint8_t B = 0;  // 2 to 9
  std::uint8_t C = 0;  // 2 to 9
  std::uint8_t E = 0;  // 1 to 5
  std::uint8_t F = 0;  // 1 to 5
  std::uint8_t G = 0;  // 2 to 9
  std::uint8_t H = 0;  // 1 to 99
  std::uint8_t I = 0;  // 1 to 99
  std::uint8_t J = 0;  // 2 to 9
  std::uint8_t K = 0;  // 1 to 99
  std::uint8_t L = 0;  // 1 to 99
  std::uint8_t lastB = 0;

  bool operator==(const TaskPool&) const = default;
};

// Module state of the task generators.
struct TasksState {
  TopicCode topicCode = 0;  // set by the shell before each session
  Task task;
  TaskPool pool;
  std::uint8_t builtVariant = 0;  // variant number of the last task built (1-based)
};

// A read-only view of the module's record.
const TasksState& Tasks();

// The topic GenerateTask builds its tasks from.
void SetTopic(TopicCode code);
// A session's start: a number task with the open comparison sign.
void StartTaskSeries();
// Lets the next task take any B again.
void ForgetLastB();
// The child's sign in the comparison: shows it in the sign cell and marks the answer 1 when it
// is the expected sign, 0 otherwise.
void MarkSign(char sign);
// Shows the open comparison sign again.
void OpenCompareSign();
// Puts back a task, or the whole record, kept before tasks were built for another purpose.
void RestoreTask(const Task& task);
void RestoreTasks(const TasksState& state);
// Builds a task of variant 1..n of the topic as a session builds one, the topic becoming the
// current one; false, with nothing changed, for an unknown topic or variant.
bool BuildTaskOfVariant(TopicCode code, int variant);

// Program start: Task and TaskPool cleared, lastB 0, no topic chosen.
void InitTasks();

// Builds the next task of Tasks().topicCode into Tasks().task; does nothing for a code that is
// not in the catalogue.
void GenerateTask();

// Reseeds the random source and draws all eleven pool values anew; lastB is left alone.
void RefillPool();

// Reseeds the random source and returns a variant number from 1 to count.
std::uint8_t PickVariant(std::uint8_t count);

// Decimal text without leading blanks or zeros, "-" in front when negative.
std::string NumberText(std::int32_t value);

}  // namespace tasks
