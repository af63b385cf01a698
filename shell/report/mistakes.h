// The worksheet of mistakes: the tasks that went wrong, each as it was set, then fresh tasks of
// the same variants; laid out like every worksheet.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/options/options.h"
#include "shell/record/record.h"
#include "tasks/random.h"

namespace report {

// One task of a sheet, UTF-8: the question as shown and its solution (the number, or the sign
// that replaces the "?").
struct SheetTask {
  std::string question;
  std::string solution;
  bool operator==(const SheetTask&) const = default;
};

struct MistakeSheet {
  std::vector<int> topic_codes;  // of the topics on the sheet, in menu order
  std::vector<SheetTask> tasks;
};

// `count` tasks: the latest tasks answered wrong at least once (each once, oldest first), then
// fresh tasks of their variants in turn. Fresh tasks come from the task generators, which this
// leaves as a fresh program start would. Empty when nothing went wrong.
MistakeSheet MistakeWorksheetTasks(const std::vector<record::Answer>& answers, int count);
// The sheet's tasks when no number is asked for: as many as a worksheet has.
inline constexpr int kMistakeSheetTasks = 25;

// The sheet's lines (UTF-8, no line ends): the worksheet head with every topic's name, then the
// tasks in blocks of five; with `key` each task with its solution.
std::vector<std::string> MistakeWorksheetLines(const MistakeSheet& sheet, bool key);

// The sheet as an A4 PDF (the worksheet PDF of every topic, dated `date`); `key` adds the
// solutions' page. Its bytes, or false with a message in `error`.
bool MistakeWorksheetPdf(const MistakeSheet& sheet, bool key, const std::string& date,
                         std::string& bytes, std::string& error);
// The same written to `path`, whole or not at all (the desktop's).
bool WriteMistakeWorksheetPdf(const MistakeSheet& sheet, bool key, const std::string& date,
                              const std::string& path, std::string& error);

// The options of ziffel --worksheet --aus-fehlern, as --help lists them.
std::vector<opt::Option> MistakeWorksheetOptions();

// ziffel --worksheet --aus-fehlern [--seit DATUM] [--count N] [--key] [--pdf FILE]
// [--verlauf FILE]; `date` heads a PDF. Returns the exit code: 0, 1 when the record cannot be
// read or the output written, 2 for bad usage.
int RunMistakeWorksheetCommand(const std::vector<std::string>& args, std::ostream& out,
                               std::ostream& err, tasks::TimeOfDayClock clock,
                               const std::string& date);

}  // namespace report
