// ziffel: the arithmetic trainer's entry point.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437/cp437.h"
#include "platform/error/error.h"
#include "platform/i18n/i18n.h"
#include "platform/launch/launch.h"
#include "platform/machine/machine.h"
#include "platform/machine/stop_signal.h"
#include "platform/options/options.h"
#include "shell/printing/delivery.h"
#include "shell/printing/layout.h"
#include "shell/printing/worksheet.h"
#include "shell/program/program.h"
#include "shell/record/record.h"
#include "shell/record/server/server.h"
#include "shell/report/mistakes.h"
#include "shell/report/report.h"
#include "tasks/random.h"

namespace {

// The session's own options: where its record goes and whose answers it holds.
struct SessionOptions {
  std::optional<std::string> record;
  std::optional<std::string> child;
  bool no_record = false;
  bool set_up = false;
};

const std::vector<opt::Row<SessionOptions>>& SessionRows() {
  static const std::vector<opt::Row<SessionOptions>> rows = {
      {{"--verlauf", _("FILE"),
        _("keep it in FILE (default: ziffel/verlauf.sqlite under\nXDG_DATA_HOME or "
          "~/.local/share; headless: none), or\non a school's PostgreSQL server (URI "
          "postgresql://\nUSER@HOST[:PORT]/DB, a password only in ~/.pgpass);\nanswers wait in "
          "ziffel/warteschlange.sqlite under\nXDG_STATE_HOME or ~/.local/state while it is "
          "away")},
       [](SessionOptions& o, const std::string& v) { o.record = v; },
       _("a FILE")},
      {{"--kein-verlauf", "", _("keep no record")},
       [](SessionOptions& o, const std::string&) { o.no_record = true; }},
      {{"--kind", _("NAME"),
        _("every answer of this run is NAME's (also for --bericht\nand --aus-fehlern: that "
          "child only; there --verlauf may\nbe given more than once to read several records\n"
          "together)")},
       [](SessionOptions& o, const std::string& v) { o.child = v; },
       _("a NAME")},
      {{"--einrichten", "",
        _("with --verlauf postgresql://...: make the server's\ntables (once, with a role that "
          "may)")},
       [](SessionOptions& o, const std::string&) { o.set_up = true; }},
  };
  return rows;
}

std::vector<opt::Option> Without(std::vector<opt::Option> options, std::string_view name) {
  std::erase_if(options, [name](const opt::Option& o) { return o.name == name; });
  return options;
}

// The program's option groups, in the order --help lists them.
std::vector<pc::OptionGroup> OptionGroups() {
  return {
      {_("The record of answers (for the report and the worksheet of mistakes):"),
       opt::Options<SessionOptions>(SessionRows())},
      {_("Worksheets without the screen: ziffel --worksheet TOPIC [OPTIONS]\n"
         "(see ziffel --worksheet --help):"),
       Without(WorksheetOptions(), "--help")},
      {_("The worksheet of mistakes: ziffel --worksheet --aus-fehlern [OPTIONS]:"),
       Without(report::MistakeWorksheetOptions(), "--worksheet")},
      {_("The report for parents (German): ziffel --bericht [OPTIONS]:"), report::ReportOptions()},
  };
}

enum class Command { kSession, kSetUp, kWorksheet, kMistakes, kReport };

bool Given(const std::vector<opt::Word>& words, std::string_view name) {
  return std::any_of(words.begin(), words.end(),
                     [name](const opt::Word& w) { return w.option && w.option->name == name; });
}

// Which command the words name.
Command Which(const std::vector<opt::Word>& words) {
  if (Given(words, "--einrichten")) return Command::kSetUp;
  if (Given(words, "--bericht")) return Command::kReport;
  if (!Given(words, "--worksheet")) return Command::kSession;
  return Given(words, "--aus-fehlern") ? Command::kMistakes : Command::kWorksheet;
}

// Every option the launcher passes on: the groups', and --help for the worksheet's own help.
std::vector<opt::Option> AllOptions() {
  std::vector<opt::Option> all = {{"--help"}};
  for (const pc::OptionGroup& g : OptionGroups())
    for (const opt::Option& o : g.options)
      if (!opt::Find(all, o.name)) all.push_back(o);
  return all;
}

// The words as the launcher passes them on (every option known, values perhaps missing).
std::vector<opt::Word> Words(const std::vector<std::string>& args,
                             const std::vector<opt::Option>& all) {
  return opt::ReadWords(args, all, opt::MissingValue::kLeave);
}

// The commands an option belongs to, for the message that it needs one of them.
std::string CommandsOf(const std::string& name) {
  const bool worksheet =
      opt::Find(WorksheetOptions(), name) || opt::Find(report::MistakeWorksheetOptions(), name);
  const bool report = opt::Find(report::ReportOptions(), name) != nullptr;
  if (worksheet && report) return _("--worksheet or --bericht");
  return worksheet ? "--worksheet" : "--bericht";
}

// The --verlauf given, empty without one.
std::string RecordArg(const std::vector<opt::Word>& words) {
  for (const opt::Word& w : words)
    if (w.option && w.option->name == "--verlauf") return w.text;
  return {};
}

// Without a command the program takes only the record's options.
void CheckArgs(const std::vector<std::string>& args) {
  const std::vector<opt::Option> all = AllOptions();
  const std::vector<opt::Word> words = Words(args, all);
  for (const opt::Word& w : words)
    if (w.option && w.option->name == "--verlauf" && record::server::IsServerUri(w.text))
      if (const std::string problem = record::server::UriProblem(w.text); !problem.empty())
        throw opt::UsageError(problem);
  if (Given(words, "--einrichten")) {
    if (words.size() != 2 || !record::server::IsServerUri(RecordArg(words)))
      throw opt::UsageError(_("--einrichten takes only --verlauf postgresql://..."));
    return;
  }
  if (Given(words, "--worksheet") && Given(words, "--bericht"))
    throw opt::UsageError(_("--worksheet and --bericht exclude each other"));
  if (Which(words) != Command::kSession) {
    if (Given(words, "--kein-verlauf"))
      throw opt::UsageError(_("--kein-verlauf does not go with a command"));
    return;
  }
  if (Given(words, "--kein-verlauf") && Given(words, "--verlauf"))
    throw opt::UsageError(_("--verlauf and --kein-verlauf exclude each other"));
  for (const char* once : {"--verlauf", "--kind"})
    if (std::count_if(words.begin(), words.end(), [once](const opt::Word& w) {
          return w.option && w.option->name == once;
        }) > 1)
      throw opt::UsageError(
          pc::Fill(_("%s is given twice; a session keeps one record for one child"), {once}));
  const std::vector<opt::Row<SessionOptions>>& rows = SessionRows();
  for (const opt::Word& w : words) {
    if (!w.option) throw opt::UsageError(pc::Fill(_("unexpected argument '%s'"), {w.text}));
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) {
      return r.option.name == w.option->name;
    });
    if (row == rows.end())
      throw opt::UsageError(
          pc::Fill(_("option %s needs %s"), {w.option->name, CommandsOf(w.option->name)}));
    if (w.option->TakesValue() && w.text.empty()) throw opt::NeedsValue(row->option, row->needs);
    // The name goes into every answer as text, and the school's server takes only UTF-8.
    if (w.option->name == "--kind" && !pc::IsUtf8(w.text))
      throw opt::UsageError(_("--kind: the name is not UTF-8 text"));
  }
}

// The session's record: --verlauf FILE, none with --kein-verlauf or headless, else the default.
void OpenSessionRecord(const SessionOptions& o) {
  std::filesystem::path path;
  if (o.record) {
    path = *o.record;
  } else if (o.no_record || pc::GetConfig().headless) {
    return;
  } else {
    path = record::DefaultRecordPath();
    if (path.empty()) {
      pc::Reporter{std::cerr}(
          _("no record of answers in this run: neither XDG_DATA_HOME nor HOME is set"));
      return;
    }
  }
  record::OpenRecord(path, std::cerr, [] {
    const pc::DateTime now = pc::Now();
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year, now.month, now.day);
    return std::string(text);
  });
}

// A session: the record opened, the child named, the program until its end.
void RunSession(const std::vector<std::string>& args) {
  SessionOptions o;
  opt::Read<SessionOptions>(args, SessionRows(), o);  // checked before the launch
  OpenSessionRecord(o);
  // However the program ends (ENDE, a stop signal, an error, the end of a script), what waits
  // is written or kept and the record closed.
  pc::AddExitRoutine([] { record::CloseRecord(); });
  if (o.child) record::SetChild(*o.child);
  shell::ProgramMain();
}

}  // namespace

int main(int argc, char** argv) {
  pc::CatchStopSignals();
  pc::InitMessages();  // before the option tables, whose texts are translated as they are made
  const pc::ProgramInfo info{
      .name = "ziffel",
      .title = "MATHE-Ziffel",
      .usage = _("[--verlauf FILE | --verlauf URI | --kein-verlauf] [--kind NAME]"),
      .description =
          _("Without a command: the trainer in its window. The commands, without the screen:\n"
            "  ziffel --worksheet TOPIC [--count N] [--answers] [--json]\n"
            "  ziffel --worksheet TOPIC --pdf FILE [--count N] [--answers] [--key] [--title TEXT]\n"
            "  ziffel --worksheet --aus-fehlern [--seit DATUM] [--count N] [--key] [--pdf FILE]\n"
            "  ziffel --bericht [--klasse] [--seit DATUM] [--bis DATUM] [--pdf FILE | --html FILE]\n"
            "  ziffel --verlauf URI --einrichten\n"),
      .uses_printer = true,
      .render_document =
          [](const pc::Document& doc, std::string& pdf, std::string& error) {
            return printing::DocumentPdf(doc, {}, pdf, error);
          },
      .describe_delivery =
          [](const pc::DocumentDelivery& delivery) {
            const char* home = std::getenv("HOME");
            return printing::DeliveryNote(delivery, home ? home : "");
          },
      .tty_to_stdout = false,
      .option_groups = OptionGroups(),
      .own_help = "--worksheet",
      .check_args = CheckArgs,
      .needs_screen =
          [](const std::vector<std::string>& args) {
            return Which(Words(args, AllOptions())) == Command::kSession;
          },
  };
  const int code = pc::Launch(argc, argv, info, [&](const std::vector<std::string>& args) {
    tasks::InitRandom(pc::TimeOfDay_ns);
    int code = 0;
    const std::vector<opt::Option> all = AllOptions();  // the words point into it
    const std::vector<opt::Word> words = Words(args, all);
    switch (Which(words)) {
      case Command::kSetUp:
        code = record::server::SetUpTables(RecordArg(words), std::cerr);
        break;
      case Command::kReport:
        code = report::RunReportCommand(args, std::cout, std::cerr);
        break;
      case Command::kMistakes:
        code = report::RunMistakeWorksheetCommand(args, std::cout, std::cerr, pc::TimeOfDay_ns,
                                                  printing::DocumentDate(pc::Now()));
        break;
      case Command::kWorksheet:
        code = RunWorksheetCommand(args, std::cout, std::cerr, pc::TimeOfDay_ns,
                                   printing::DocumentDate(pc::Now()));
        break;
      case Command::kSession:
        RunSession(args);
        return;
    }
    if (code != 0) pc::Halt(code);
  });
  record::CloseRecord();  // the window was closed: no exit routines ran
  // Ended by a signal: the run's end is done (documents delivered, record closed); the parent
  // learns of the signal.
  std::cout.flush();
  pc::EndByStopSignal();
  return code;
}
