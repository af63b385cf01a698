// ziffel --bericht and ziffel --worksheet --aus-fehlern.
#include <algorithm>
#include <charconv>
#include <limits>
#include <ostream>

#include "platform/pdf/pdf.h"
#include "shell/report/mistakes.h"
#include "shell/report/report.h"
#include "tasks/task.h"

namespace report {

namespace {

constexpr std::string_view kReportUsage =
    "ziffel --bericht [--klasse] [--seit DATUM] [--bis DATUM] [--pdf FILE | --html FILE] "
    "[--verlauf FILE]... [--kind NAME]";
constexpr std::string_view kMistakesUsage =
    "ziffel --worksheet --aus-fehlern [--seit DATUM] [--count N] [--key] [--pdf FILE] "
    "[--verlauf FILE]... [--kind NAME]";
constexpr std::string_view kDayForms = "DATUM is a day such as 2026-12-24 or 24.12.2026";
constexpr long kMaxCount = 1'000'000;

struct Options {
  std::optional<Day> since, until;
  std::string pdf, html;
  std::vector<std::filesystem::path> records;  // read together; none: the default record
  std::optional<std::string> child;
  long count = 25;
  bool key = false;
  bool forClass = false;
};

// The words of args with their values; `allowed` names the options this command takes.
std::optional<Options> Parse(const std::vector<std::string>& args,
                             const std::vector<std::string_view>& allowed, std::string_view usage,
                             std::ostream& err) {
  Options o;
  auto refuse = [&](const std::string& message) -> std::optional<Options> {
    err << "ziffel: " << message << "; use " << usage << "\n";
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (const std::size_t eq = name.find('=');
        name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
      if (name.rfind("-", 0) == 0)
        return refuse("option " + name + " does not go with this command");
      return refuse("unexpected argument \"" + name + "\"");
    }
    const bool takes_value = name == "--seit" || name == "--bis" || name == "--pdf" ||
                             name == "--html" || name == "--verlauf" || name == "--count" ||
                             name == "--kind";
    if (!takes_value) {
      if (value) return refuse(name + " takes no value");
      if (name == "--key" || name == "--answers") o.key = true;
      if (name == "--klasse") o.forClass = true;
      continue;
    }
    if (!value) {
      if (i + 1 == args.size() || args[i + 1].rfind("--", 0) == 0)
        return refuse(name + " needs a value");
      value = args[++i];
    }
    if (name == "--seit" || name == "--bis") {
      const std::optional<Day> day = ParseDay(*value);
      if (!day) {
        err << "ziffel: bad date \"" << *value << "\" for " << name << "; " << kDayForms << "\n";
        return std::nullopt;
      }
      (name == "--seit" ? o.since : o.until) = day;
    } else if (name == "--count") {
      long n = 0;
      const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
      if (ec != std::errc{} || end != value->data() + value->size() || n < 1 || n > kMaxCount) {
        err << "ziffel: bad count \"" << *value << "\"; N is a whole number from 1 to 1000000\n";
        return std::nullopt;
      }
      o.count = n;
    } else if (value->empty()) {
      return refuse(name + (name == "--kind" ? " needs a name" : " needs a file name"));
    } else if (name == "--kind") {
      o.child = *value;
    } else if (name == "--verlauf") {
      o.records.emplace_back(*value);
    } else {
      (name == "--pdf" ? o.pdf : o.html) = *value;
    }
  }
  if (o.since && o.until && *o.until < *o.since)
    return refuse("--bis " + DayText(*o.until, false) + " lies before --seit " +
                  DayText(*o.since, false));
  if (!o.pdf.empty() && !o.html.empty()) return refuse("--pdf and --html exclude each other");
  return o;
}

std::optional<std::vector<record::Answer>> Load(const Options& o, std::ostream& err) {
  std::vector<std::filesystem::path> paths = o.records;
  if (paths.empty()) paths.push_back(record::DefaultRecordPath());
  if (paths.front().empty()) return std::vector<record::Answer>{};
  const std::int64_t from =
      o.since ? DayStart_us(*o.since) : std::numeric_limits<std::int64_t>::min();
  const std::int64_t to =
      o.until ? DayStart_us(*o.until) + 86'400'000'000 : std::numeric_limits<std::int64_t>::max();
  std::string error;
  std::optional<std::vector<record::Answer>> answers =
      record::ReadAnswers(paths, from, to, o.child, error);
  if (!answers) err << "ziffel: cannot read the record " << error << "\n";
  return answers;
}

// The whole file or, on failure, nothing new.
bool WriteFile(const std::string& path, const std::string& text, std::ostream& err) {
  std::string error;
  if (!pdf::WriteFileAtomically(path, text, error)) {
    err << "ziffel: cannot write the report: " << error << "\n";
    return false;
  }
  return true;
}

}  // namespace

int RunReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::optional<Options> o = Parse(
      args, {"--bericht", "--klasse", "--seit", "--bis", "--pdf", "--html", "--verlauf", "--kind"},
      kReportUsage, err);
  if (!o) return 2;
  const std::optional<std::vector<record::Answer>> answers = Load(*o, err);
  if (!answers) return 1;
  const ReportDocument r = BuildReportDocument(*answers, o->since, o->until, o->forClass);
  if (!o->pdf.empty()) {
    std::string error;
    if (!WriteReportPdf(r, o->pdf, error)) {
      err << "ziffel: cannot write the report: " << error << "\n";
      return 1;
    }
    return 0;
  }
  if (!o->html.empty()) return WriteFile(o->html, ReportHtml(r), err) ? 0 : 1;
  out << ReportText(r);
  if (!out.flush()) {
    err << "ziffel: cannot write the report to standard output\n";
    return 1;
  }
  return 0;
}

int RunMistakeWorksheetCommand(const std::vector<std::string>& args, std::ostream& out,
                               std::ostream& err, tasks::TimeOfDayClock clock,
                               const std::string& date) {
  const std::optional<Options> o = Parse(args,
                                         {"--worksheet", "--aus-fehlern", "--seit", "--count",
                                          "--key", "--answers", "--pdf", "--verlauf", "--kind"},
                                         kMistakesUsage, err);
  if (!o) return 2;
  const std::optional<std::vector<record::Answer>> answers = Load(*o, err);
  if (!answers) return 1;

  tasks::InitTasks();
  tasks::InitRandom(std::move(clock));
  const MistakeSheet sheet = MistakeWorksheetTasks(*answers, static_cast<int>(o->count));
  if (sheet.tasks.empty()) {
    err << "ziffel: the record holds no wrong answer"
        << (o->since ? " since " + DayText(*o->since, false) : std::string())
        << "; there is nothing to practise again\n";
    return 0;
  }
  if (!o->pdf.empty()) {
    std::string error;
    if (!WriteMistakeWorksheetPdf(sheet, o->key, date, o->pdf, error)) {
      err << "ziffel: cannot write the worksheet: " << error << "\n";
      return 1;
    }
    return 0;
  }
  std::string text;
  for (const std::string& line : MistakeWorksheetLines(sheet, o->key)) text += line + '\n';
  if (!out.write(text.data(), static_cast<std::streamsize>(text.size())).flush()) {
    err << "ziffel: cannot write the worksheet to standard output\n";
    return 1;
  }
  return 0;
}

}  // namespace report
