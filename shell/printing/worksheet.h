#pragma once

// The worksheet ("Rechenblatt"): its lines as the printer gets them, and the command that writes
// one to standard output.

#include <array>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/options/options.h"
#include "tasks/random.h"
#include "tasks/task.h"

// The days of the week, from Sunday (the machine's weekday 0), as printed documents name them.
inline constexpr std::array<std::string_view, 7> kWeekdayNames = {
    "Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};

// Every printed line that is not empty begins with this margin.
inline constexpr std::string_view kPrintMargin = "               ";
inline constexpr std::string_view kPrintRuleLine =
    "               ===================================";
inline constexpr int kWorksheetTaskCount = 25;
inline constexpr int kWorksheetBlockSize = 5;

// Receives one line in code page 437, without its line end.
using WorksheetLineSink = std::function<void(std::string_view line)>;
// Builds the next task and returns the text printed after the margin.
using WorksheetNextTask = std::function<std::string()>;
// Tests the output after each block of tasks and at the end; false abandons the worksheet.
using WorksheetCheck = std::function<bool()>;

// The six head lines: empty, title, empty, the topic line, the rule line, empty. With several
// topics, each has its line.
std::vector<std::string> WorksheetHeadLines(std::string_view topic_line);
std::vector<std::string> WorksheetHeadLines(const std::vector<std::string>& topic_lines);

// Writes the head, then the tasks in blocks of five (the last block may be shorter), each task
// line followed by an empty line and each block by one more, then a closing empty line. Returns
// false when check abandoned the worksheet.
bool WriteWorksheet(std::string_view topic_line, int task_count, const WorksheetNextTask& next_task,
                    const WorksheetLineSink& sink, const WorksheetCheck& check = {});
bool WriteWorksheet(const std::vector<std::string>& topic_lines, int task_count,
                    const WorksheetNextTask& next_task, const WorksheetLineSink& sink,
                    const WorksheetCheck& check = {});

// The task with its solution: the answer after the "=", or for a sign task the question with the
// right sign in place of the "?".
std::string TaskWithSolution(const tasks::Task& task);

// One task as a line of JSON (UTF-8); lastB is its value before the task was built.
std::string TaskJson(const tasks::TasksState& state, int last_b);

// ziffel --worksheet TOPIC[,TOPIC...] [--count N] [--answers] [--json | --pdf FILE [--key]
// [--title TEXT]]; args are the words after the program name; the random source reseeds from
// `clock`; `date` (UTF-8) stands in a PDF's header. Returns the exit code: 0, 2 for bad
// usage, 1 when the output cannot be written.
// The options of ziffel --worksheet, as its --help lists them.
std::vector<opt::Option> WorksheetOptions();

int RunWorksheetCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                        tasks::TimeOfDayClock clock, const std::string& date = {});
