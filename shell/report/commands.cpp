// ziffel --bericht and ziffel --worksheet --aus-fehlern.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <ostream>

#include "platform/cp437/cp437.h"
#include "platform/error/error.h"
#include "platform/error/exit_codes.h"
#include "platform/i18n/i18n.h"
#include "platform/options/options.h"
#include "platform/pdf/pdf.h"
#include "shell/record/server/server.h"
#include "shell/report/mistakes.h"
#include "shell/report/report.h"
#include "tasks/task.h"

namespace report {

namespace {

// Parse puts this text behind a refusal message. It is typed by hand, so an option added to
// ReportRows has to be added here too.
constexpr std::string_view kReportUsage =
    "ziffel --bericht [--klasse] [--seit DATUM] [--bis DATUM] [--pdf FILE | --html FILE] "
    "[--verlauf FILE]... [--kind NAME]";
constexpr std::string_view kMistakesUsage =
    "ziffel --worksheet --aus-fehlern [--seit DATUM] [--count N] [--key] [--pdf FILE] "
    "[--verlauf FILE]... [--kind NAME]";
// Small enough for an int, which lets RunMistakeWorksheetCommand narrow the count without loss.
// The same bound is written out in the texts of the --count row, so they change together.
constexpr long kMaxCount = 1'000'000;

// One struct serves both commands. An option that a command's rows do not offer leaves its field
// at the default: the report has no --count, the worksheet has no --bis, --html or --klasse.
struct Options {
  std::optional<Day> since, until;
  // Empty means the option was not given. FileRow refuses an empty value, so the two cases cannot
  // be confused.
  std::string pdf, html;
  std::vector<std::filesystem::path> records;  // read together; none: the default record
  std::optional<std::string> child;
  long count = kMistakeSheetTasks;
  bool key = false;
  bool for_class = false;
};

// A value that an option's row refuses; the message says what is accepted.
opt::UsageError BadValue(const std::string& message) {
  return opt::UsageError(message, opt::UsageError::Kind::kBadValue);
}

using Row = opt::Row<Options>;

// The name decides the field: "--seit" sets since and any other name sets until, so a third day
// option would need its own case. The handler keeps only the pointer to the name, which therefore
// has to outlive the rows; the string literals passed in do.
Row DayRow(const char* name, const char* help) {
  return {
      {name, "DATUM", help}, [name](Options& o, const std::string& v) {
        const std::optional<Day> day = ParseDay(v);
        if (!day)
          throw BadValue(pc::Fill(_("bad date \"%s\" for %s; DATUM is a day such as 2026-12-24 or "
                                    "24.12.2026"),
                                  {v, name}));
        (std::string_view(name) == "--seit" ? o.since : o.until) = day;
      }};
}

// The member pointer picks the field to fill, so one builder makes the rows for --pdf and --html.
// As in DayRow, the name is kept as a pointer.
Row FileRow(const char* name, const char* help, std::string Options::*field) {
  return {{name, _("FILE"), help}, [field, name](Options& o, const std::string& v) {
            if (v.empty()) throw BadValue(pc::Fill(_("%s needs a file name"), {name}));
            o.*field = v;
          }};
}

// Lets the words that select the command pass through Parse and appear in the option list. The
// handler stores nothing, because by then the command is already chosen.
Row FlagRow(const char* name, const char* help) {
  return {{name, "", help}, [](Options&, const std::string&) {}};
}

// Given several times, the records are read together.
Row RecordRow() {
  return {{"--verlauf", _("FILE"),
           _("a record to read (default: the program's); several\n--verlauf are read together")},
          [](Options& o, const std::string& v) {
            if (v.empty()) throw BadValue(pc::Fill(_("%s needs a file name"), {"--verlauf"}));
            o.records.emplace_back(v);
          }};
}

Row ChildRow() {
  return {{"--kind", _("NAME"), _("only this child's answers")},
          [](Options& o, const std::string& v) {
            if (v.empty()) throw BadValue(_("--kind needs a name"));
            if (!pc::IsUtf8(v)) throw BadValue(_("--kind: the name is not UTF-8 text"));
            o.child = v;
          }};
}

// The rows are built at the first call and kept, so their texts stay as _() gave them at that
// moment. A language chosen later would not reach them.
const std::vector<Row>& ReportRows() {
  static const std::vector<Row> rows = {
      FlagRow("--bericht", _("the report for parents (German): plain text on standard\noutput")),
      {{"--klasse", "", _("the class's overview first, then each child")},
       [](Options& o, const std::string&) { o.for_class = true; }},
      DayRow("--seit", _("from this day on (2026-12-24 or 24.12.2026)")),
      DayRow("--bis", _("up to this day")),
      FileRow("--pdf", _("write the report as an A4 PDF"), &Options::pdf),
      FileRow("--html", _("write the report as one HTML page"), &Options::html),
      RecordRow(),
      ChildRow(),
  };
  return rows;
}

const std::vector<Row>& MistakeRows() {
  static const std::vector<Row> rows = {
      FlagRow("--worksheet", _("a worksheet")),
      FlagRow("--aus-fehlern",
              _("of the tasks that went wrong, then fresh ones like them\n(with --worksheet)")),
      DayRow("--seit", _("the wrong answers from this day on")),
      {{"--count", "N", _("the number of tasks, 1 to 1000000 (default 25)")},
       [](Options& o, const std::string& v) {
         // std::from_chars skips no blanks and takes no plus sign. The end check refuses a rest,
         // as in "25x"; the error code catches an empty value and one too large for a long.
         long n = 0;
         const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
         if (ec != std::errc{} || end != v.data() + v.size() || n < 1 || n > kMaxCount)
           throw BadValue(
               pc::Fill(_("bad count \"%s\"; N is a whole number from 1 to 1000000"), {v}));
         o.count = n;
       }},
      {{"--key", "", _("each task with its solution (with --pdf: a last page of\nsolutions)")},
       [](Options& o, const std::string&) { o.key = true; }},
      FileRow("--pdf", _("write the worksheet as the A4 worksheet PDF"), &Options::pdf),
      RecordRow(),
      ChildRow(),
  };
  return rows;
}

// The words of args with their values, read against the command's rows.
std::optional<Options> Parse(const std::vector<std::string>& args, const std::vector<Row>& rows,
                             std::string_view usage, std::ostream& err) {
  // Every refusal is reported on err before nullopt is returned, so the callers only have to turn
  // nullopt into the usage exit code.
  Options o;
  const pc::Reporter say(err);
  // For mistakes in how the options are put together: the message is followed by the command's
  // usage.
  auto refuse = [&](const std::string& message) -> std::optional<Options> {
    say(pc::Fill(_("%s; use %s"), {message, usage}));
    return std::nullopt;
  };
  std::vector<std::string> arguments;
  try {
    arguments = opt::Read<Options>(args, rows, o);
  } catch (const opt::UsageError& e) {
    if (e.kind == opt::UsageError::Kind::kUnknown)
      return refuse(pc::Fill(_("option %s does not go with this command"), {e.option}));
    // A bad value is reported without the usage, since its message already says what is accepted.
    if (e.kind == opt::UsageError::Kind::kBadValue) {
      say(e.what());
      return std::nullopt;
    }
    return refuse(e.what());
  }
  if (!arguments.empty())
    return refuse(pc::Fill(_("unexpected argument \"%s\""), {arguments.front()}));
  // The same day for both is allowed and means a period of that one day.
  if (o.since && o.until && *o.until < *o.since)
    return refuse(pc::Fill(_("--bis %s lies before --seit %s"),
                           {DayText(*o.until, false), DayText(*o.since, false)}));
  if (!o.pdf.empty() && !o.html.empty()) return refuse(_("--pdf and --html exclude each other"));
  return o;
}

// The records the options name (the default one when none) and their period.
struct Records {
  // No path at all is possible too, when no record is named and there is no default path.
  std::vector<std::filesystem::path> paths;
  std::int64_t from_us = 0, to_us = 0;
};
Records RecordsOf(const Options& o) {
  Records r{o.records, 0, 0};
  if (r.paths.empty()) r.paths.push_back(record::DefaultRecordPath());
  // RecordRow refuses an empty name, so an empty first path can only come from DefaultRecordPath.
  // It is dropped here so that it is not taken for a file.
  if (r.paths.front().empty()) r.paths.clear();
  r.from_us = o.since ? DayStart_us(*o.since) : std::numeric_limits<std::int64_t>::min();
  // The period runs to 24 hours after the start of the last day, so that day counts in full: --bis
  // 2026-12-24 ends where 2026-12-25 starts. Without the option the period is open at that end.
  r.to_us =
      o.until ? DayStart_us(*o.until) + 86'400'000'000 : std::numeric_limits<std::int64_t>::max();
  return r;
}

void TellUnreadable(const std::string& error, std::ostream& err) {
  pc::Reporter{err}(pc::Error{_("cannot read the record"), "", error});
}

// A record file named on the command line that is not there is a name mistyped, not an empty
// record (only the default record is empty before the first session): false with a line.
bool NamedRecordsAreThere(const Options& o, std::ostream& err) {
  // A server address is not a file and is passed over. If exists() fails with an error, the
  // question stays open and the read that follows has to report it. A missing file still counts as
  // there when WaitingFiles finds something for it.
  for (const std::filesystem::path& path : o.records) {
    std::error_code ec;
    if (record::server::IsServerUri(path.string()) || std::filesystem::exists(path, ec) || ec ||
        !record::WaitingFiles(path).empty())
      continue;
    // exists() sets no error code for a file that is simply missing, so the system's text for
    // ENOENT is fetched here.
    TellUnreadable(path.string() + ": " + std::strerror(ENOENT), err);
    return false;
  }
  return true;
}

// A child with no answers in the period may be a name mistyped: one line names the children
// with answers in it (the unnamed child last; nothing when there are none).
void TellWhoPractised(const Records& records, const std::string& child, std::ostream& err) {
  // Reads the same records and period once more without the child filter. This is only a hint, so
  // a failed read here stays silent and does not change the exit code.
  std::string error;
  const std::optional<record::Summary> all =
      record::ReadSummary(records.paths, records.from_us, records.to_us, std::nullopt, error);
  // The child can be among those found when called for the worksheet: there are answers, but no
  // wrong ones. The name was then right and no hint is due.
  if (!all || all->children.empty() ||
      std::any_of(all->children.begin(), all->children.end(),
                  [&](const record::Tally& t) { return t.child == child; }))
    return;
  std::string names;
  // With the tallies "", "Anna" and "Ben" the line reads "Anna, Ben, (no name)". This relies on
  // the unnamed child's tally being the first one; the list is known not to be empty here.
  for (const record::Tally& t : all->children)
    if (!t.child.empty()) names += (names.empty() ? "" : ", ") + t.child;
  if (all->children.front().child.empty())
    names += (names.empty() ? "" : ", ") + std::string(_("(no name)"));
  pc::Reporter{err}(
      pc::Fill(_("no answers of %s in the period read; there are answers of %s"), {child, names}));
}

// The whole file or, on failure, nothing new.
bool WriteFile(const std::string& path, const std::string& text, std::ostream& err) {
  std::string error;
  if (!pdf::WriteFileAtomically(path, text, error)) {
    pc::Reporter{err}(pc::PathError(_("cannot write the report"), path, error));
    return false;
  }
  return true;
}

}  // namespace

// Made from the same rows that Parse reads, so the options listed and the options accepted cannot
// drift apart.
std::vector<opt::Option> ReportOptions() { return opt::Options<Options>(ReportRows()); }
std::vector<opt::Option> MistakeWorksheetOptions() { return opt::Options<Options>(MistakeRows()); }

// Returns kUsage for arguments that Parse refuses and kFailed when a record cannot be read or the
// report cannot be written. Nothing is written before the whole record has been read.
int RunReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const pc::Reporter say(err);
  const std::optional<Options> o = Parse(args, ReportRows(), kReportUsage, err);
  if (!o) return exit_code::kUsage;
  if (!NamedRecordsAreThere(*o, err)) return exit_code::kFailed;
  const Records records = RecordsOf(*o);
  std::string error;
  std::optional<record::Summary> summary =
      record::ReadSummary(records.paths, records.from_us, records.to_us, o->child, error);
  if (!summary) {
    TellUnreadable(error, err);
    return exit_code::kFailed;
  }
  // No answers is not a failure: the hint goes to err and the report is still made. The check has
  // to come before the summary is moved into BuildReportDocument.
  if (o->child && summary->children.empty()) TellWhoPractised(records, *o->child, err);
  const ReportDocument r =
      BuildReportDocument(std::move(*summary), o->since, o->until, o->for_class);
  // Parse lets at most one of --pdf and --html through, so the order of these branches hides
  // neither; with neither given, plain text goes to out.
  if (!o->pdf.empty()) {
    if (!WriteReportPdf(r, o->pdf, error)) {
      say(pc::PathError(_("cannot write the report"), o->pdf, error));
      return exit_code::kFailed;
    }
    return exit_code::kOk;
  }
  if (!o->html.empty())
    return WriteFile(o->html, ReportHtml(r), err) ? exit_code::kOk : exit_code::kFailed;
  out << ReportText(r);
  // Flushing first brings out a failed write, such as to a full disk, while the exit code can
  // still tell of it.
  if (!out.flush()) {
    say(_("cannot write the report to standard output"));
    return exit_code::kFailed;
  }
  return exit_code::kOk;
}

int RunMistakeWorksheetCommand(const std::vector<std::string>& args, std::ostream& out,
                               std::ostream& err, tasks::TimeOfDayClock clock,
                               const std::string& date) {
  const pc::Reporter say(err);
  const std::optional<Options> o = Parse(args, MistakeRows(), kMistakesUsage, err);
  if (!o) return exit_code::kUsage;
  if (!NamedRecordsAreThere(*o, err)) return exit_code::kFailed;
  const Records records = RecordsOf(*o);
  std::string error;
  const std::optional<std::vector<record::Answer>> answers =
      record::ReadWrongAnswers(records.paths, records.from_us, records.to_us, o->child, error);
  if (!answers) {
    TellUnreadable(error, err);
    return exit_code::kFailed;
  }

  // Set up only after the record was read, and before MistakeWorksheetTasks, which fills the sheet
  // up with fresh tasks.
  tasks::InitTasks();
  tasks::InitRandom(std::move(clock));
  const MistakeSheet sheet = MistakeWorksheetTasks(*answers, static_cast<int>(o->count));
  // Nothing to practise counts as success, but no file is written, even with --pdf. A caller
  // cannot conclude from kOk that the PDF exists.
  if (sheet.tasks.empty()) {
    if (o->child) TellWhoPractised(records, *o->child, err);
    // Only --seit can narrow the period here, as MistakeRows has no --bis.
    say(o->since ? pc::Fill(_("the record holds no wrong answer since %s; there is nothing to "
                              "practise again"),
                            {DayText(*o->since, false)})
                 : _("the record holds no wrong answer; there is nothing to practise again"));
    return exit_code::kOk;
  }
  if (!o->pdf.empty()) {
    if (!WriteMistakeWorksheetPdf(sheet, o->key, date, o->pdf, error)) {
      say(pc::PathError(_("cannot write the worksheet"), o->pdf, error));
      return exit_code::kFailed;
    }
    return exit_code::kOk;
  }
  std::string text;
  for (const std::string& line : MistakeWorksheetLines(sheet, o->key)) text += line + '\n';
  if (!out.write(text.data(), static_cast<std::streamsize>(text.size())).flush()) {
    say(_("cannot write the worksheet to standard output"));
    return exit_code::kFailed;
  }
  return exit_code::kOk;
}

}  // namespace report
