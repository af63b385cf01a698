// The parents' report over the record (plain text, HTML with an inline chart, PDF) and the
// worksheet of mistakes. Texts are German, UTF-8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/options/options.h"
#include "shell/record/record.h"

namespace report {

// A calendar day.
struct Day {
  int year = 0, month = 0, day = 0;
  auto operator<=>(const Day&) const = default;
};
// "2026-12-24", "24.12.2026" or "24.12.26"; nullopt for anything else or a day that does not
// exist.
std::optional<Day> ParseDay(std::string_view text);
// Local microseconds since 1970 at the day's midnight, and the day such a time falls on.
std::int64_t DayStart_us(const Day& day);
Day DayOf(std::int64_t local_us);

enum class Trend { TooFew, Better, Same, Worse };

struct TopicStats {
  int topic = 0;
  std::string title;  // the topic line
  int tasks = 0;
  int firstRight = 0;  // tasks right at the first try
  Trend trend = Trend::TooFew;
  int earlierShare_pct = 0, laterShare_pct = 0;  // first and second half of the tasks
};

struct DayStats {
  Day day;
  int tasks = 0;
  int errors = 0;  // tasks with at least one wrong answer
  double minutes = 0;
};

// A task whose solution was shown: two wrong answers or more.
struct HelpedTask {
  std::string question;
  std::string solution;            // the task with its solution
  std::vector<std::string> typed;  // every answer typed, in order
  Day day;
};
struct HelpedTopic {
  int topic = 0;
  std::string title;
  std::vector<HelpedTask> tasks;
};

struct Report {
  std::optional<Day> from, to;  // the period asked for, or that of the answers
  int days = 0;                 // days with practice
  double minutes = 0;
  int tasks = 0;
  int firstRight = 0;
  std::vector<TopicStats> topics;  // menu order
  std::vector<DayStats> perDay;    // each day with practice, in order
  std::vector<HelpedTopic> helped;
  bool empty() const { return tasks == 0; }
};

// A task finishes with its right answer; one left with Esc counts from its first answer on.
Report BuildReport(const std::vector<record::Answer>& answers, std::optional<Day> from,
                   std::optional<Day> to);

// Right at the first try, in percent of tasks, rounded.
int SharePercent(int part, int whole);
// "Mi 24.12.2026"
std::string DayText(const Day& day, bool weekday);
// The question with its solution: the number after the "=", or the sign in place of the "?".
std::string WithSolution(const std::string& question, const std::string& solution);

std::string ReportText(const Report& report);
std::string ReportHtml(const Report& report);
// Writes the report as an A4 PDF, the whole file or nothing; false with `error` when it cannot
// be written.
bool WriteReportPdf(const Report& report, const std::filesystem::path& path, std::string& error);

// The options of ziffel --bericht, as --help lists them.
std::vector<opt::Option> ReportOptions();

// ziffel --bericht [--seit DATUM] [--bis DATUM] [--pdf FILE | --html FILE] [--verlauf FILE];
// returns the exit code: 0, 1 when the record cannot be read or the output written, 2 for bad
// usage.
int RunReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace report
