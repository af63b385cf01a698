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
  std::string title;  // the topic's name
  int tasks = 0;
  int first_right = 0;  // tasks right at the first try
  int with_errors = 0;  // tasks with at least one wrong answer
  Trend trend = Trend::TooFew;
  int earlier_share_pct = 0, later_share_pct = 0;  // first and second half of the tasks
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

// A task or a fact that went wrong: in how many tasks, of how many set.
struct OftenWrong {
  std::string text;
  int wrong = 0;
  int set = 0;
};

struct Report {
  std::optional<Day> from, to;  // the period asked for, or that of the answers
  int days = 0;                 // days with practice
  double minutes = 0;
  int tasks = 0;
  int first_right = 0;
  std::vector<TopicStats> topics;  // menu order
  std::vector<DayStats> per_day;    // each day with practice, in order
  std::vector<HelpedTopic> helped;
  // What went wrong most often, most first: the tasks as shown, and the facts behind them.
  std::vector<OftenWrong> wrong_tasks, wrong_facts;
  bool empty() const { return tasks == 0; }
};

// How many tasks and facts "Das ging oft schief" lists at most.
inline constexpr std::size_t kOftenWrongListed = 5;

// A task finishes with its right answer; one left with Esc counts from its first answer on.
Report BuildReport(const std::vector<record::Answer>& answers, std::optional<Day> from,
                   std::optional<Day> to);

// The same from the record's summary of the answers.
Report BuildTallyReport(record::Tally tally, std::optional<Day> from, std::optional<Day> to);

// One child's part of the record.
struct ChildReport {
  std::string child;  // as recorded; empty: the unnamed child
  Report report;
};

// The report as it is written: the totals of every answer, then, when the record holds several
// children or the class is asked for, a section for each child.
struct ReportDocument {
  bool for_class = false;  // the teacher's overview of the class comes first
  Report total;
  std::vector<ChildReport> children;  // by name, the unnamed child last
  bool Sections() const { return for_class || children.size() > 1; }
};
ReportDocument BuildReportDocument(const std::vector<record::Answer>& answers,
                                   std::optional<Day> from, std::optional<Day> to, bool for_class);
ReportDocument BuildReportDocument(record::Summary summary, std::optional<Day> from,
                                   std::optional<Day> to, bool for_class);

// A row of the class overview.
struct ClassRow {
  std::string child;
  int days = 0;
  long minutes = 0;
  int tasks = 0;
  int first_right_share_pct = 0;
  std::string hardest_topic;  // the topic's name with most tasks with errors; empty: none
  int hardest_errors = 0;
  std::optional<Day> last_day;
};
ClassRow ClassRowOf(const ChildReport& child);

// Right at the first try, in percent of tasks, rounded.
int SharePercent(int part, int whole);
// "Mi 24.12.2026"
std::string DayText(const Day& day, bool weekday);
// The question with its solution: the number after the "=", or the sign in place of the "?".
std::string WithSolution(const std::string& question, const std::string& solution);

std::string ReportText(const ReportDocument& report);
std::string ReportHtml(const ReportDocument& report);
// Writes the report as an A4 PDF, the whole file or nothing; false with `error` when it cannot
// be written.
bool WriteReportPdf(const ReportDocument& report, const std::filesystem::path& path,
                    std::string& error);
// The same for the answers of one child.
std::string ReportText(const Report& report);
std::string ReportHtml(const Report& report);
bool WriteReportPdf(const Report& report, const std::filesystem::path& path, std::string& error);

// The options of ziffel --bericht, as --help lists them.
std::vector<opt::Option> ReportOptions();

// ziffel --bericht [--klasse] [--seit DATUM] [--bis DATUM] [--pdf FILE | --html FILE]
// [--verlauf FILE]... [--kind NAME];
// returns the exit code: 0, 1 when the record cannot be read or the output written, 2 for bad
// usage.
int RunReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace report
