#include "platform/launch/launch.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "platform/error/error.h"
#include "platform/error/exit_codes.h"
#include "platform/headless/headless.h"
#include "platform/i18n/i18n.h"
#include "platform/launch/printer_destination.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"
#ifdef ZIFFEL_HAVE_SDL
#include "platform/sdl/sdl_frontend.h"
#endif

namespace pc {
namespace {

constexpr int kNoWindow = exit_code::kFailed;


struct LaunchOptions {
  bool help = false;
  bool version = false;
  bool headless = false;
  std::string script;
  std::string shots_dir = ".";
  std::string final_shot;
  std::string speaker_log;
  std::optional<int64_t> clock_us;
  uint32_t linger_ms = kDefaultLingerMs;
  std::string printer;  // "" = the default destination (printer_destination.h)
  bool printer_cp437 = false;
  Adapter adapter = Adapter::Vga;
  bool mouse = true;
  int scale = 0;
  bool fullscreen = false;
  bool mute = false;
  bool own_help = false;  // a program option that shows the program's own help was given
  std::vector<std::string> program_args;
};

// A program run without a screen: the host's clock, no input, no sound.
class TerminalFrontEnd : public FrontEnd {
 public:
  int64_t NowMicroseconds() override {
    const int64_t utc_us = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    const int64_t secs = utc_us / 1'000'000;
    if (secs != offset_for_s_) {  // the offset from UTC changes at most once a second
      const std::time_t t = static_cast<std::time_t>(secs);
      std::tm local{};
      localtime_r(&t, &local);
      offset_us_ = static_cast<int64_t>(local.tm_gmtoff) * 1'000'000;
      offset_for_s_ = secs;
    }
    return utc_us + offset_us_;
  }
  void Pump() override {}
  void Idle() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
  void Sleep(uint32_t delay_ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  }
  void SpeakerChanged(uint32_t) override {}

 private:
  int64_t offset_for_s_ = -1;
  int64_t offset_us_ = 0;
};

using opt::UsageError;

std::optional<int64_t> WholeNumber(const std::string& s) {
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

bool IsShotName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

enum class Group { Machine, Window, Headless, General };

// One front-end option, in its group of --help. Headless options other than --headless need
// --headless.
struct OptionRow {
  Group group;
  opt::Row<LaunchOptions> row;
  const std::string& Name() const { return row.option.name; }
};

uint32_t Bounded(const std::string& name, const std::string& v, int64_t low, int64_t high,
                 const char* what) {
  const auto n = WholeNumber(v);
  if (!n || *n < low || *n > high)
    throw UsageError(Fill(_("%s: '%s' is not %s from %s to %s"),
                          {name, v, what, std::to_string(low), std::to_string(high)}));
  return static_cast<uint32_t>(*n);
}

std::string NotEmpty(const std::string& name, const std::string& v, const char* what) {
  if (v.empty()) throw UsageError(Fill(_("%s needs %s"), {name, what}));
  return v;
}

// "vga, ega, …"; with mark_default the first, the default, reads "vga (default)".
std::string AdapterList(bool mark_default) {
  std::string list;
  for (const std::string_view name : AdapterNames()) {
    if (!list.empty()) list += ", ";
    list += list.empty() && mark_default ? Fill(_("%s (default)"), {name}) : std::string(name);
  }
  return list;
}

// clang-format off
const std::vector<OptionRow>& OptionTable() {
  static const std::vector<OptionRow> table = {
      {Group::Machine, {{"--adapter", _("NAME"),
        Fill(_("display adapter: %s"), {AdapterList(true)})},
       [](LaunchOptions& o, const std::string& v) {
         const auto a = AdapterFromName(v);
         if (!a)
           throw UsageError(Fill(_("--adapter: unknown adapter '%s' (%s)"), {v, AdapterList(false)}));
         o.adapter = *a;
       }}},
      {Group::Machine, {{"--no-mouse", "", _("run without a mouse driver")},
       [](LaunchOptions& o, const std::string&) { o.mouse = false; }}},
      {Group::Machine, {{"--printer", _("WHERE"),
        Fill(_("where printing goes. A line printer: a FILE, or\n'|command'; the bytes as they "
               "are printed. A document\nprinter, one PDF per protocol and per worksheet: lp\nor "
               "lp:NAME (the spooler), DIR/ (a folder), NAME.pdf.\nDefault: lp when the spooler "
               "has a default printer,\nelse the folder %s/ in the documents folder\n"
               "(xdg-user-dir DOCUMENTS, else the home folder); with\n--headless the file %s in "
               "the current folder"),
             {kDocumentsPrinterFolder, kDefaultPrinterFile})},
       [](LaunchOptions& o, const std::string& v) {
         if (v.empty() || v == "|" || v == "lp:")
           throw UsageError(_("--printer needs a file, '|command', lp, lp:NAME or DIR/"));
         o.printer = v;
       }}},
      {Group::Machine, {{"--printer-cp437", "",
        _("send the printer's bytes in code page 437, as a line\nprinter takes them (default: "
          "UTF-8 text)")},
       [](LaunchOptions& o, const std::string&) { o.printer_cp437 = true; }}},
      {Group::Window, {{"--scale", "N",
        _("whole scale factor of the window, 1 to 16 (default: the\nlargest that fits)")},
       [](LaunchOptions& o, const std::string& v) {
         o.scale = static_cast<int>(Bounded("--scale", v, 1, 16, _("a whole number")));
       }}},
      {Group::Window, {{"--fullscreen", "", _("start in full screen (Alt+Enter toggles)")},
       [](LaunchOptions& o, const std::string&) { o.fullscreen = true; }}},
      {Group::Window, {{"--mute", "", _("no sound")},
       [](LaunchOptions& o, const std::string&) { o.mute = true; }}},
      {Group::Headless, {{"--headless", "", _("run without a window")},
       [](LaunchOptions& o, const std::string&) { o.headless = true; }}},
      {Group::Headless, {{"--script", _("FILE"), _("input steps, one a line (see the README)")},
       [](LaunchOptions& o, const std::string& v) {
         o.script = NotEmpty("--script", v, _("a file name"));
       }}},
      {Group::Headless, {{"--shots", _("DIR"), _("folder for the shots (default: the current folder)")},
       [](LaunchOptions& o, const std::string& v) {
         o.shots_dir = NotEmpty("--shots", v, _("a folder"));
       }}},
      {Group::Headless, {{"--final-shot", _("NAME"),
        _("write NAME.png (and NAME.txt, NAME.attr in text mode) of\nthe screen when the program "
          "ends")},
       [](LaunchOptions& o, const std::string& v) {
         if (!IsShotName(v)) throw UsageError(Fill(_("--final-shot: '%s' is not a file name"), {v}));
         o.final_shot = v;
       }}},
      {Group::Headless, {{"--speaker-log", _("FILE"),
        _("one line per speaker change: program ms, frequency in Hz")},
       [](LaunchOptions& o, const std::string& v) {
         o.speaker_log = NotEmpty("--speaker-log", v, _("a file name"));
       }}},
      {Group::Headless, {{"--clock", "\"YYYY-MM-DD HH:MM:SS\"",
        _("where program time starts (default: now)")},
       [](LaunchOptions& o, const std::string& v) {
         o.clock_us = ParseClock(v);
         if (!o.clock_us)
           throw UsageError(Fill(_("--clock: '%s' is not a date and time \"YYYY-MM-DD HH:MM:SS\""), {v}));
       }}},
      {Group::Headless, {{"--linger", "MS",
        Fill(_("program time after the last step before the program is\nended with exit code %s "
               "(default %s)"),
             {std::to_string(kLingerExitCode), std::to_string(kDefaultLingerMs)})},
       [](LaunchOptions& o, const std::string& v) {
         o.linger_ms = Bounded("--linger", v, 0, 86'400'000, _("a number of milliseconds"));
       }}},
      {Group::General, {{"--help", "", _("show this help")},
       [](LaunchOptions& o, const std::string&) { o.help = true; }}},
      {Group::General, {{"--version", "", _("show the version and the licence")},
       [](LaunchOptions& o, const std::string&) { o.version = true; }}},
  };
  return table;
}
// clang-format on

// The printer options belong to the programs that print; the others are everybody's.
bool Offered(const OptionRow& row, const ProgramInfo& info) {
  return info.uses_printer || row.Name().rfind("--printer", 0) != 0;
}

// The options a command line is read against: the front end's, then the program's (the first
// of a name).
std::vector<opt::Option> AllOptions(const ProgramInfo& info) {
  std::vector<opt::Option> all;
  for (const OptionRow& row : OptionTable())
    if (Offered(row, info)) all.push_back(row.row.option);
  for (const OptionGroup& group : info.option_groups)
    for (const opt::Option& option : group.options)
      if (!opt::Find(all, option.name)) all.push_back(option);
  return all;
}

// Front-end options anywhere on the command line; the program's own options go to it in their
// place, a value as the next word; "--" ends the options. Unknown options are refused.
LaunchOptions ParseOptions(int argc, char** argv, const ProgramInfo& info) {
  LaunchOptions o;
  std::vector<std::string> headless_only;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::vector<opt::Option> all = AllOptions(info);
  for (const opt::Word& w : opt::ReadWords(args, all, opt::MissingValue::kLeave)) {
    if (!w.option) {
      o.program_args.push_back(w.text);
      continue;
    }
    const std::string& name = w.option->name;
    const auto& table = OptionTable();
    const auto row = std::find_if(table.begin(), table.end(), [&](const OptionRow& r) {
      return r.Name() == name && Offered(r, info);
    });
    if (row == table.end()) {  // the program's
      o.program_args.push_back(name);
      if (w.has_value) o.program_args.push_back(w.text);
      if (name == info.own_help) o.own_help = true;
      continue;
    }
    if (w.option->TakesValue() && !w.has_value) throw opt::NeedsValue(*w.option);
    row->row.apply(o, w.text);
    if (row->group == Group::Headless && name != "--headless") headless_only.push_back(name);
  }
  if (!o.headless && !headless_only.empty())
    throw UsageError(Fill(_("option %s needs --headless"), {headless_only.front()}));
  return o;
}

void PrintHelp(const ProgramInfo& info) {
  std::cout << Fill(_("Usage: %s [OPTIONS]"), {info.name}) << (info.usage.empty() ? "" : " ")
            << info.usage << "\n"
            << info.title << "\n\n";
  if (!info.description.empty()) std::cout << info.description << "\n";
  for (const OptionGroup& group : info.option_groups)
    std::cout << group.heading << "\n" << opt::HelpLines(group.options) << "\n";
  const std::pair<Group, const char*> groups[] = {
      {Group::Machine, _("Machine:")},
      {Group::Window, _("Window:")},
      {Group::Headless,
       _("Headless (no window, virtual program time; for tests and screenshots):")},
      {Group::General, _("General:")},
  };
  for (const auto& [group, heading] : groups) {
    std::vector<opt::Option> options;
    for (const OptionRow& row : OptionTable())
      if (row.group == group && Offered(row, info)) options.push_back(row.row.option);
    std::cout << heading << "\n" << opt::HelpLines(options);
  }
  const opt::Option end{"--", "", _("the arguments after it go to the program unchanged")};
  std::cout << opt::HelpLines({&end, 1});
}

void PrintVersion(const ProgramInfo& info) {
  std::cout << info.name << " " << info.version << "\n" << kLicenceLine << "\n";
}

// The whole file, or why it cannot be opened or read (a folder opens, but reading fails).
std::optional<Error> ReadWholeFile(const std::string& path, std::string& text) {
  const std::string what = _("cannot read the script");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return SystemError(what, path);
  text.clear();
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) text.append(buffer, n);
  if (std::ferror(f.get()) != 0) return SystemError(what, path);
  return std::nullopt;
}

#ifdef ZIFFEL_HAVE_SDL
void PrintNoDisplay(const Reporter& say) {
  say(
      "Kein Bildschirm gefunden – ohne Fenster mit --headless starten. / "
      "No display found – run without a window with --headless.");
}
#endif

// Help, version and the program's own check of its arguments (which may throw UsageError): the
// exit code when the launch ends here.
std::optional<int> EarlyExit(LaunchOptions& o, const ProgramInfo& info) {
  if (o.help && o.own_help) {
    o.program_args.push_back("--help");
  } else if (o.help) {
    PrintHelp(info);
    return 0;
  } else if (o.version) {
    PrintVersion(info);
    return 0;
  }
  if (info.check_args) info.check_args(o.program_args);
  return std::nullopt;
}

// The headless front end with the script read and scheduled; nullptr after a message, with
// the exit code in `code`.
std::unique_ptr<HeadlessFrontEnd> MakeHeadless(const LaunchOptions& o, const Reporter& say,
                                               int usage_code, int& code) {
  HeadlessOptions h;
  if (!o.script.empty()) {
    std::string text;
    if (const std::optional<Error> error = ReadWholeFile(o.script, text)) {
      say(*error);
      code = exit_code::kHeadlessFiles;
      return nullptr;
    }
    if (const auto error = ParseScript(text, h.script)) {
      say(o.script + ":" + std::to_string(error->line) + ": " + error->message);
      code = usage_code;
      return nullptr;
    }
  }
  h.shots_dir = o.shots_dir;
  h.final_shot = o.final_shot;
  h.speaker_log = o.speaker_log;
  h.clock_us = o.clock_us;
  h.linger_ms = o.linger_ms;
  std::string error;
  auto fe = HeadlessFrontEnd::Create(std::move(h), &error);
  if (!fe) {
    say(error);
    code = exit_code::kHeadlessFiles;
    return nullptr;
  }
  return fe;
}

// The window front end; nullptr after a message.
std::unique_ptr<FrontEnd> MakeWindow([[maybe_unused]] const LaunchOptions& o,
                                     [[maybe_unused]] const ProgramInfo& info,
                                     const Reporter& say) {
#ifdef ZIFFEL_HAVE_SDL
  try {
    return MakeSdlFrontEnd(
        SdlOptions{info.title, o.scale, o.fullscreen, o.mute, info.window_on_demand});
  } catch (const NoDisplay&) {
    PrintNoDisplay(say);
    return nullptr;
  } catch (const std::exception& e) {
    say(Error{_("cannot open the window"), "", e.what()});
    return nullptr;
  }
#else
  say(
      "Ohne Fenster gebaut – nur mit --headless zu starten. / "
      "Built without a window – run with --headless.");
  return nullptr;
#endif
}

// Reports an exception the program did not handle; a missing display changes the exit code.
void ReportUnhandled(const Reporter& say, int& code) {
  if (const std::exception_ptr unhandled = GetExitState().unhandled) {
    try {
      std::rethrow_exception(unhandled);
#ifdef ZIFFEL_HAVE_SDL
    } catch (const NoDisplay&) {  // the window opens at the first video mode set
      PrintNoDisplay(say);
      code = kNoWindow;
#endif
    } catch (const std::exception& e) {
      say(Error{_("internal error"), "", e.what()});
    } catch (...) {
      say(_("internal error: an exception of unknown type"));
    }
  }
}

}  // namespace

int Launch(int argc, char** argv, const ProgramInfo& info,
           const std::function<void(const std::vector<std::string>& args)>& program_main) {
  InitMessages();
  const Reporter say(std::cerr, info.name);
  LaunchOptions o;
  try {
    o = ParseOptions(argc, argv, info);
    if (const std::optional<int> code = EarlyExit(o, info)) return *code;
  } catch (const UsageError& e) {
    say(std::string(e.what()) + _(" (see --help)"));
    return info.usage_code;
  }

  std::unique_ptr<FrontEnd> front_end;
  HeadlessFrontEnd* headless = nullptr;
  if (o.headless) {
    int refused = 0;
    auto fe = MakeHeadless(o, say, info.usage_code, refused);
    if (!fe) return refused;
    headless = fe.get();
    front_end = std::move(fe);
  } else if (info.needs_screen && !info.needs_screen(o.program_args)) {
    front_end = std::make_unique<TerminalFrontEnd>();
  } else {
    front_end = MakeWindow(o, info, say);
    if (!front_end) return kNoWindow;
  }

  MachineConfig config;
  config.adapter = o.adapter;
  config.mouse = o.mouse;
  config.echo_tty_to_stdout = info.tty_to_stdout;
  config.headless = o.headless;
  InitMachine(config, front_end.get());
  if (info.uses_printer) {
    const PrinterDestination printer =
        ChoosePrinterDestination(o.printer, o.printer_cp437, o.headless);
    std::function<void(const DocumentDelivery&)> delivered;
    if (info.describe_delivery) {
      delivered = [fe = front_end.get(), describe = info.describe_delivery](
                      const DocumentDelivery& d) { fe->Notify(describe(d)); };
    }
    PrinterConnect(MakePrinterPort(printer, [say](const std::string& line) { say(line); },
                                   info.render_document, std::move(delivered)));
  }

  int code = RunProgram([&] { program_main(o.program_args); });
  ReportUnhandled(say, code);
  PrinterClose();
  if (headless) {
    std::string error;
    if (!headless->Finish(&error)) {
      say(error);
      if (code == 0 || code == kLingerExitCode) code = kHeadlessFailureCode;
    }
  }
  InitMachine(config, nullptr);  // the front end goes now; leave no pointer to it behind
  return code;
}

}  // namespace pc
