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

#include "platform/headless/headless.h"
#include "platform/launch/printer_destination.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"
#ifdef ZIFFEL_HAVE_SDL
#include "platform/sdl/sdl_frontend.h"
#endif

namespace pc {
namespace {

constexpr int kUsageError = 2;
constexpr int kNoWindow = 1;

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

struct UsageError {
  std::string message;
};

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

// One front-end option: its name, the name of its value (empty: it takes none), its group, its
// lines in --help and what it does. Headless options other than --headless need --headless.
struct OptionRow {
  std::string name;
  std::string value;
  Group group;
  std::string help;
  std::function<void(LaunchOptions&, const std::string& value)> apply;
};

uint32_t Bounded(const std::string& name, const std::string& v, int64_t low, int64_t high,
                 const std::string& what) {
  const auto n = WholeNumber(v);
  if (!n || *n < low || *n > high)
    throw UsageError{name + ": '" + v + "' is not " + what + " from " + std::to_string(low) +
                     " to " + std::to_string(high)};
  return static_cast<uint32_t>(*n);
}

std::string NotEmpty(const std::string& name, const std::string& v, const std::string& what) {
  if (v.empty()) throw UsageError{name + " needs " + what};
  return v;
}

// "vga, ega, …", the first (the default) followed by first_note.
std::string AdapterList(const std::string& first_note = "") {
  std::string list;
  for (const std::string_view name : AdapterNames())
    list += (list.empty() ? std::string(name) + first_note : ", " + std::string(name));
  return list;
}

const std::vector<OptionRow>& OptionTable() {
  static const std::vector<OptionRow> table = {
      {"--adapter", "NAME", Group::Machine, "display adapter: " + AdapterList(" (default)"),
       [](LaunchOptions& o, const std::string& v) {
         const auto a = AdapterFromName(v);
         if (!a) throw UsageError{"--adapter: unknown adapter '" + v + "' (" + AdapterList() + ")"};
         o.adapter = *a;
       }},
      {"--no-mouse", "", Group::Machine, "run without a mouse driver",
       [](LaunchOptions& o, const std::string&) { o.mouse = false; }},
      {"--printer", "WHERE", Group::Machine,
       "where printing goes. A line printer: a FILE, or\n'|command'; the bytes as they are "
       "printed. A document\nprinter, one PDF per protocol and per worksheet: lp\nor lp:NAME "
       "(the spooler), DIR/ (a folder), NAME.pdf.\nDefault: lp when the spooler has a default "
       "printer,\nelse the folder " +
           std::string(kDocumentsPrinterFolder) +
           "/ in the documents folder\n(xdg-user-dir DOCUMENTS, else the home folder); with\n"
           "--headless the file " +
           std::string(kDefaultPrinterFile) + " in the current folder",
       [](LaunchOptions& o, const std::string& v) {
         if (v.empty() || v == "|" || v == "lp:")
           throw UsageError{"--printer needs a file, '|command', lp, lp:NAME or DIR/"};
         o.printer = v;
       }},
      {"--printer-cp437", "", Group::Machine,
       "send the printer's bytes in code page 437, as a line\nprinter takes them (default: UTF-8 "
       "text)",
       [](LaunchOptions& o, const std::string&) { o.printer_cp437 = true; }},
      {"--scale", "N", Group::Window,
       "whole scale factor of the window, 1 to 16 (default: the\nlargest that fits)",
       [](LaunchOptions& o, const std::string& v) {
         o.scale = static_cast<int>(Bounded("--scale", v, 1, 16, "a whole number"));
       }},
      {"--fullscreen", "", Group::Window, "start in full screen (Alt+Enter toggles)",
       [](LaunchOptions& o, const std::string&) { o.fullscreen = true; }},
      {"--mute", "", Group::Window, "no sound",
       [](LaunchOptions& o, const std::string&) { o.mute = true; }},
      {"--headless", "", Group::Headless, "run without a window",
       [](LaunchOptions& o, const std::string&) { o.headless = true; }},
      {"--script", "FILE", Group::Headless, "input steps, one a line (see the README)",
       [](LaunchOptions& o, const std::string& v) {
         o.script = NotEmpty("--script", v, "a file name");
       }},
      {"--shots", "DIR", Group::Headless, "folder for the shots (default: the current folder)",
       [](LaunchOptions& o, const std::string& v) {
         o.shots_dir = NotEmpty("--shots", v, "a folder");
       }},
      {"--final-shot", "NAME", Group::Headless,
       "write NAME.png (and NAME.txt, NAME.attr in text mode) of\nthe screen when the program "
       "ends",
       [](LaunchOptions& o, const std::string& v) {
         if (!IsShotName(v)) throw UsageError{"--final-shot: '" + v + "' is not a file name"};
         o.final_shot = v;
       }},
      {"--speaker-log", "FILE", Group::Headless,
       "one line per speaker change: program ms, frequency in Hz",
       [](LaunchOptions& o, const std::string& v) {
         o.speaker_log = NotEmpty("--speaker-log", v, "a file name");
       }},
      {"--clock", "\"YYYY-MM-DD HH:MM:SS\"", Group::Headless,
       "where program time starts (default: now)",
       [](LaunchOptions& o, const std::string& v) {
         o.clock_us = ParseClock(v);
         if (!o.clock_us)
           throw UsageError{"--clock: '" + v + "' is not a date and time \"YYYY-MM-DD HH:MM:SS\""};
       }},
      {"--linger", "MS", Group::Headless,
       "program time after the last step before the program is\nended with exit code " +
           std::to_string(kLingerExitCode) + " (default " + std::to_string(kDefaultLingerMs) + ")",
       [](LaunchOptions& o, const std::string& v) {
         o.linger_ms = Bounded("--linger", v, 0, 86'400'000, "a number of milliseconds");
       }},
      {"--help", "", Group::General, "show this help",
       [](LaunchOptions& o, const std::string&) { o.help = true; }},
      {"--version", "", Group::General, "show the version and the licence",
       [](LaunchOptions& o, const std::string&) { o.version = true; }},
  };
  return table;
}

// The printer options belong to the programs that print; the others are everybody's.
bool Offered(const OptionRow& row, const ProgramInfo& info) {
  return info.uses_printer || row.name.rfind("--printer", 0) != 0;
}

bool IsOptionWord(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// Front-end options anywhere on the command line; the program's own options go to it in their
// place, a value as the next word; "--" ends the options. Unknown options are refused.
LaunchOptions ParseOptions(int argc, char** argv, const ProgramInfo& info) {
  LaunchOptions o;
  std::vector<std::string> headless_only;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      o.program_args.insert(o.program_args.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                            args.end());
      break;
    }
    if (!IsOptionWord(arg)) {
      o.program_args.push_back(arg);
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const bool next_is_value = i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0;

    const auto& table = OptionTable();
    const auto row = std::find_if(table.begin(), table.end(), [&](const OptionRow& r) {
      return r.name == name && Offered(r, info);
    });
    if (row != table.end()) {
      if (row->value.empty() && value) throw UsageError{"option " + name + " takes no value"};
      if (!row->value.empty() && !value) {
        if (!next_is_value) throw UsageError{"option " + name + " needs a value"};
        value = args[++i];
      }
      row->apply(o, value.value_or(""));
      if (row->group == Group::Headless && name != "--headless") headless_only.push_back(name);
      continue;
    }
    const auto own = std::find_if(info.options.begin(), info.options.end(),
                                  [&](const ProgramOption& p) { return p.name == name; });
    if (own == info.options.end()) throw UsageError{"unknown option " + name};
    if (own->value.empty() && value) throw UsageError{"option " + name + " takes no value"};
    o.program_args.push_back(name);
    if (!own->value.empty() && !value && next_is_value) value = args[++i];
    if (value) o.program_args.push_back(*value);
    if (own->own_help) o.own_help = true;
  }
  if (!o.headless && !headless_only.empty())
    throw UsageError{"option " + headless_only.front() + " needs --headless"};
  return o;
}

void PrintOption(const std::string& name, const std::string& value, const std::string& help) {
  std::string head = "  " + name + (value.empty() ? "" : " " + value);
  if (head.size() > 22) {
    std::cout << head << "\n";
    head.clear();
  }
  head.resize(23, ' ');
  size_t start = 0;
  for (;;) {
    const size_t end = help.find('\n', start);
    std::cout << head << help.substr(start, end - start) << "\n";
    if (end == std::string::npos) break;
    start = end + 1;
    head.assign(23, ' ');
  }
}

void PrintHelp(const ProgramInfo& info) {
  std::cout << "Usage: " << info.name << " [OPTIONS]" << (info.usage.empty() ? "" : " ")
            << info.usage << "\n"
            << info.title << "\n\n";
  if (!info.description.empty()) std::cout << info.description << "\n";
  const std::pair<Group, const char*> groups[] = {
      {Group::Machine, "Machine:"},
      {Group::Window, "Window:"},
      {Group::Headless, "Headless (no window, virtual program time; for tests and screenshots):"},
      {Group::General, "General:"},
  };
  for (const auto& [group, heading] : groups) {
    std::cout << heading << "\n";
    for (const OptionRow& row : OptionTable())
      if (row.group == group && Offered(row, info)) PrintOption(row.name, row.value, row.help);
  }
  PrintOption("--", "", "the arguments after it go to the program unchanged");
}

void PrintVersion(const ProgramInfo& info) {
  std::cout << info.name << " " << info.version << "\n" << kLicenceLine << "\n";
}

// The whole file; false when it cannot be opened or read (a folder opens, but reading fails).
bool ReadWholeFile(const std::string& path, std::string& text) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return false;
  text.clear();
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) text.append(buffer, n);
  return std::ferror(f.get()) == 0;
}

#ifdef ZIFFEL_HAVE_SDL
void PrintNoDisplay(const ProgramInfo& info) {
  std::cerr << info.name
            << ": Kein Bildschirm gefunden – ohne Fenster mit --headless starten. / "
               "No display found – run without a window with --headless.\n";
}
#endif

// Help, version and the program's own check of its arguments: the exit code when the launch
// ends here.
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
  if (info.check_args) {
    if (const std::string problem = info.check_args(o.program_args); !problem.empty()) {
      std::cerr << info.name << ": " << problem << " (see --help)\n";
      return kUsageError;
    }
  }
  return std::nullopt;
}

// The headless front end with the script read and scheduled; nullptr after a message.
std::unique_ptr<HeadlessFrontEnd> MakeHeadless(const LaunchOptions& o, const ProgramInfo& info) {
  HeadlessOptions h;
  if (!o.script.empty()) {
    std::string text;
    if (!ReadWholeFile(o.script, text)) {
      std::cerr << info.name << ": cannot read the script " << o.script << "\n";
      return nullptr;
    }
    if (const auto error = ParseScript(text, h.script)) {
      std::cerr << info.name << ": " << o.script << ":" << error->line << ": " << error->message
                << "\n";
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
    std::cerr << info.name << ": " << error << "\n";
    return nullptr;
  }
  return fe;
}

// The window front end; nullptr after a message.
std::unique_ptr<FrontEnd> MakeWindow([[maybe_unused]] const LaunchOptions& o,
                                     const ProgramInfo& info) {
#ifdef ZIFFEL_HAVE_SDL
  try {
    return MakeSdlFrontEnd(
        SdlOptions{info.title, o.scale, o.fullscreen, o.mute, info.window_on_demand});
  } catch (const NoDisplay&) {
    PrintNoDisplay(info);
    return nullptr;
  } catch (const std::exception& e) {
    std::cerr << info.name << ": cannot open the window: " << e.what() << "\n";
    return nullptr;
  }
#else
  std::cerr << info.name
            << ": Ohne Fenster gebaut – nur mit --headless zu starten. / "
               "Built without a window – run with --headless.\n";
  return nullptr;
#endif
}

// Reports an exception the program did not handle; a missing display changes the exit code.
void ReportUnhandled(const ProgramInfo& info, int& code) {
  if (const std::exception_ptr unhandled = GetExitState().unhandled) {
    try {
      std::rethrow_exception(unhandled);
#ifdef ZIFFEL_HAVE_SDL
    } catch (const NoDisplay&) {  // the window opens at the first video mode set
      PrintNoDisplay(info);
      code = kNoWindow;
#endif
    } catch (const std::exception& e) {
      std::cerr << info.name << ": internal error: " << e.what() << "\n";
    } catch (...) {
      std::cerr << info.name << ": internal error: an exception of unknown type\n";
    }
  }
}

}  // namespace

int Launch(int argc, char** argv, const ProgramInfo& info,
           const std::function<void(const std::vector<std::string>& args)>& program_main) {
  LaunchOptions o;
  try {
    o = ParseOptions(argc, argv, info);
  } catch (const UsageError& e) {
    std::cerr << info.name << ": " << e.message << " (see --help)\n";
    return kUsageError;
  }
  if (const std::optional<int> code = EarlyExit(o, info)) return *code;

  std::unique_ptr<FrontEnd> front_end;
  HeadlessFrontEnd* headless = nullptr;
  if (o.headless) {
    auto fe = MakeHeadless(o, info);
    if (!fe) return kUsageError;
    headless = fe.get();
    front_end = std::move(fe);
  } else if (info.needs_screen && !info.needs_screen(o.program_args)) {
    front_end = std::make_unique<TerminalFrontEnd>();
  } else {
    front_end = MakeWindow(o, info);
    if (!front_end) return kNoWindow;
  }

  MachineConfig config;
  config.adapter = o.adapter;
  config.mouse = o.mouse;
  config.echo_tty_to_stdout = info.tty_to_stdout;
  InitMachine(config, front_end.get());
  if (info.uses_printer) {
    const PrinterDestination printer =
        ChoosePrinterDestination(o.printer, o.printer_cp437, o.headless);
    const std::string name = info.name;
    std::function<void(const DocumentDelivery&)> delivered;
    if (info.describe_delivery) {
      delivered = [fe = front_end.get(), describe = info.describe_delivery](
                      const DocumentDelivery& d) { fe->Notify(describe(d)); };
    }
    PrinterConnect(MakePrinterPort(
        printer, [name](const std::string& line) { std::cerr << name << ": " << line << "\n"; },
        info.render_document, std::move(delivered)));
  }

  int code = RunProgram([&] { program_main(o.program_args); });
  ReportUnhandled(info, code);
  PrinterClose();
  if (headless) {
    std::string error;
    if (!headless->Finish(&error)) {
      std::cerr << info.name << ": " << error << "\n";
      if (code == 0 || code == kLingerExitCode) code = kHeadlessFailureCode;
    }
  }
  InitMachine(config, nullptr);  // the front end goes now; leave no pointer to it behind
  return code;
}

}  // namespace pc
