// ziffel: the arithmetic trainer's entry point.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/launch/launch.h"
#include "platform/machine/machine.h"
#include "platform/machine/stop_signal.h"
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

bool Has(const std::vector<std::string>& args, std::string_view word) {
  return std::find(args.begin(), args.end(), word) != args.end();
}
bool IsWorksheet(const std::vector<std::string>& args) { return Has(args, "--worksheet"); }
bool IsReport(const std::vector<std::string>& args) { return Has(args, "--bericht"); }
bool IsSetUp(const std::vector<std::string>& args) { return Has(args, "--einrichten"); }
bool IsCommand(const std::vector<std::string>& args) {
  return IsWorksheet(args) || IsReport(args) || IsSetUp(args);
}

// The --verlauf given, empty without one.
std::string RecordArg(const std::vector<std::string>& args) {
  const auto it = std::find(args.begin(), args.end(), "--verlauf");
  return it != args.end() && it + 1 != args.end() ? *(it + 1) : std::string();
}

// Without a command the program takes only the record's options.
std::string CheckArgs(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--verlauf" && record::server::IsServerUri(args[i + 1]))
      if (std::string problem = record::server::UriProblem(args[i + 1]); !problem.empty())
        return problem;
  if (IsSetUp(args)) {
    if (args.size() != 3 || !record::server::IsServerUri(RecordArg(args)))
      return "--einrichten takes only --verlauf postgresql://…";
    return {};
  }
  if (IsWorksheet(args) && IsReport(args)) return "--worksheet and --bericht exclude each other";
  if (IsCommand(args)) {
    if (Has(args, "--kein-verlauf")) return "--kein-verlauf does not go with a command";
    return {};
  }
  if (Has(args, "--kein-verlauf") && Has(args, "--verlauf"))
    return "--verlauf and --kein-verlauf exclude each other";
  for (const char* once : {"--verlauf", "--kind"})
    if (std::count(args.begin(), args.end(), once) > 1)
      return std::string(once) + " is given twice; a session keeps one record for one child";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--kein-verlauf") continue;
    if (args[i] == "--kind") {
      if (i + 1 == args.size() || args[i + 1].empty()) return "--kind needs a NAME";
      ++i;
      continue;
    }
    if (args[i] == "--verlauf") {
      if (i + 1 == args.size() || args[i + 1].empty()) return "--verlauf needs a FILE";
      ++i;
      continue;
    }
    if (args[i] == "--bis" || args[i] == "--html" || args[i] == "--klasse")
      return "option " + args[i] + " needs --bericht";
    if (args[i] == "--seit" || args[i] == "--pdf")
      return "option " + args[i] + " needs --worksheet or --bericht";
    if (args[i].rfind("--", 0) == 0) return "option " + args[i] + " needs --worksheet";
    return "unexpected argument '" + args[i] + "'";
  }
  return {};
}

// --headless among the front end's options (before any "--").
bool HeadlessRun(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--headless") == 0) return true;
  }
  return false;
}

// The session's record: --verlauf FILE, none with --kein-verlauf or headless, else the default.
void OpenSessionRecord(const std::vector<std::string>& args, bool headless) {
  std::filesystem::path path;
  if (const auto it = std::find(args.begin(), args.end(), "--verlauf");
      it != args.end() && it + 1 != args.end()) {
    path = *(it + 1);
  } else if (Has(args, "--kein-verlauf") || headless) {
    return;
  } else {
    path = record::DefaultRecordPath();
    if (path.empty()) {
      std::cerr << "ziffel: no record of answers in this run: neither XDG_DATA_HOME nor HOME is "
                   "set\n";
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

}  // namespace

int main(int argc, char** argv) {
  pc::CatchStopSignals();
  const pc::ProgramInfo info{
      .name = "ziffel",
      .title = "MATHE-Ziffel",
      .version = "0.1.0",
      .usage = "[--verlauf FILE | --verlauf URI | --kein-verlauf] [--kind NAME]",
      .description =
          "The record of answers (for the report and the worksheet of mistakes):\n"
          "  --verlauf FILE        keep it in FILE (default: ziffel/verlauf.sqlite under\n"
          "                        XDG_DATA_HOME or ~/.local/share; headless: none)\n"
          "  --verlauf URI         keep it on a school's PostgreSQL server\n"
          "                        (postgresql://USER@HOST[:PORT]/DB; a password only in\n"
          "                        ~/.pgpass); answers wait in ziffel/warteschlange.sqlite\n"
          "                        under XDG_STATE_HOME or ~/.local/state while it is away\n"
          "  --kein-verlauf        keep no record\n"
          "  --kind NAME           every answer of this run is NAME's (also for --bericht and\n"
          "                        --aus-fehlern: that child only; there --verlauf may be given\n"
          "                        more than once to read several records together)\n"
          "  ziffel --verlauf URI --einrichten\n"
          "                       make the server's tables (once, with a role that may)\n"
          "\n"
          "Worksheets without the screen:\n"
          "  ziffel --worksheet TOPIC [--count N] [--answers] [--json]\n"
          "  ziffel --worksheet TOPIC --pdf FILE [--count N] [--answers] [--key] [--title TEXT]\n"
          "                       (see ziffel --worksheet --help)\n"
          "  ziffel --worksheet --aus-fehlern [--seit DATUM] [--count N] [--key] [--pdf FILE]\n"
          "                       the tasks that went wrong, then fresh ones like them\n"
          "\n"
          "The report for parents (German):\n"
          "  ziffel --bericht [--klasse] [--seit DATUM] [--bis DATUM] [--pdf FILE | --html FILE]\n"
          "                       plain text on standard output without --pdf or --html;\n"
          "                       --klasse: the class's overview first, then each child\n"
          "                       DATUM as 2026-12-24 or 24.12.2026\n",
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
      .options = {{"--worksheet", "TOPIC", true},
                  {"--count", "N"},
                  {"--answers"},
                  {"--json"},
                  {"--pdf", "FILE"},
                  {"--key"},
                  {"--title", "TEXT"},
                  {"--aus-fehlern"},
                  {"--bericht"},
                  {"--klasse"},
                  {"--seit", "DATUM"},
                  {"--bis", "DATUM"},
                  {"--html", "FILE"},
                  {"--verlauf", "FILE"},
                  {"--kein-verlauf"},
                  {"--kind", "NAME"},
                  {"--einrichten"}},
      .check_args = CheckArgs,
      .needs_screen = [](const std::vector<std::string>& args) { return !IsCommand(args); },
  };
  const bool headless = HeadlessRun(argc, argv);
  const auto run_ziffel = [headless](const std::vector<std::string>& args) {
    OpenSessionRecord(args, headless);
    // However the program ends (ENDE, a stop signal, an error, the end of a script), what waits
    // is written or kept and the record closed.
    pc::AddExitRoutine([] { record::CloseRecord(); });
    if (const auto it = std::find(args.begin(), args.end(), "--kind");
        it != args.end() && it + 1 != args.end())
      record::SetChild(*(it + 1));
    shell::ProgramMain();
  };
  const int code = pc::Launch(argc, argv, info, [&](const std::vector<std::string>& args) {
    tasks::InitRandom(pc::TimeOfDay_ns);
    int code = 0;
    if (IsSetUp(args)) {
      code = record::server::SetUpTables(RecordArg(args), std::cerr);
    } else if (IsReport(args)) {
      code = report::RunReportCommand(args, std::cout, std::cerr);
    } else if (IsWorksheet(args) && Has(args, "--aus-fehlern")) {
      code = report::RunMistakeWorksheetCommand(args, std::cout, std::cerr, pc::TimeOfDay_ns,
                                                printing::DocumentDate(pc::Now()));
    } else if (IsWorksheet(args)) {
      code = RunWorksheetCommand(args, std::cout, std::cerr, pc::TimeOfDay_ns,
                                 printing::DocumentDate(pc::Now()));
    } else {
      run_ziffel(args);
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
