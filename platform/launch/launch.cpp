#include "platform/launch/launch.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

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
constexpr int kInternalError = 70;  // an exception the program did not handle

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
  std::vector<std::string> headless_only;  // headless options given, for the check
  std::vector<std::string> program_args;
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

LaunchOptions ParseOptions(int argc, char** argv) {
  LaunchOptions o;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      o.program_args.insert(o.program_args.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                            args.end());
      break;
    }
    std::string name = arg, value;
    bool has_value = false;
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    auto take_value = [&]() -> std::string {
      if (has_value) return value;
      if (i + 1 >= args.size()) throw UsageError{"option " + name + " needs a value"};
      return args[++i];
    };
    auto no_value = [&] {
      if (has_value) throw UsageError{"option " + name + " takes no value"};
    };
    if (name == "--help") {
      no_value();
      o.help = true;
    } else if (name == "--version") {
      no_value();
      o.version = true;
    } else if (name == "--headless") {
      no_value();
      o.headless = true;
    } else if (name == "--script") {
      o.script = take_value();
      if (o.script.empty()) throw UsageError{"--script needs a file name"};
      o.headless_only.push_back(name);
    } else if (name == "--shots") {
      o.shots_dir = take_value();
      if (o.shots_dir.empty()) throw UsageError{"--shots needs a folder"};
      o.headless_only.push_back(name);
    } else if (name == "--final-shot") {
      o.final_shot = take_value();
      if (!IsShotName(o.final_shot))
        throw UsageError{"--final-shot: '" + o.final_shot + "' is not a file name"};
      o.headless_only.push_back(name);
    } else if (name == "--speaker-log") {
      o.speaker_log = take_value();
      if (o.speaker_log.empty()) throw UsageError{"--speaker-log needs a file name"};
      o.headless_only.push_back(name);
    } else if (name == "--clock") {
      const std::string v = take_value();
      o.clock_us = ParseClock(v);
      if (!o.clock_us)
        throw UsageError{"--clock: '" + v + "' is not a date and time \"YYYY-MM-DD HH:MM:SS\""};
      o.headless_only.push_back(name);
    } else if (name == "--linger") {
      const std::string v = take_value();
      const auto n = WholeNumber(v);
      if (!n || *n < 0 || *n > 86'400'000)
        throw UsageError{"--linger: '" + v + "' is not a number of milliseconds from 0 to 86400000"};
      o.linger_ms = static_cast<uint32_t>(*n);
      o.headless_only.push_back(name);
    } else if (name == "--printer") {
      o.printer = take_value();
      if (o.printer.empty() || o.printer == "|")
        throw UsageError{"--printer needs a file name or '|command'"};
    } else if (name == "--printer-cp437") {
      no_value();
      o.printer_cp437 = true;
    } else if (name == "--adapter") {
      const std::string v = take_value();
      const auto a = AdapterFromName(v);
      if (!a) throw UsageError{"--adapter: unknown adapter '" + v + "' (vga, ega, mcga, cga, herc, mda)"};
      o.adapter = *a;
    } else if (name == "--no-mouse") {
      no_value();
      o.mouse = false;
    } else if (name == "--scale") {
      const std::string v = take_value();
      const auto n = WholeNumber(v);
      if (!n || *n < 1 || *n > 16) throw UsageError{"--scale: '" + v + "' is not a whole number from 1 to 16"};
      o.scale = static_cast<int>(*n);
    } else if (name == "--fullscreen") {
      no_value();
      o.fullscreen = true;
    } else if (name == "--mute") {
      no_value();
      o.mute = true;
    } else {
      o.program_args.push_back(arg);  // the program's own
    }
  }
  if (!o.headless && !o.headless_only.empty())
    throw UsageError{"option " + o.headless_only.front() + " needs --headless"};
  return o;
}

void PrintHelp(const ProgramInfo& info) {
  std::cout << "Usage: " << info.name << " [OPTIONS]" << (info.usage.empty() ? "" : " ")
            << info.usage << "\n"
            << info.title << "\n\n";
  if (!info.description.empty()) std::cout << info.description << "\n";
  std::cout
            << "Machine:\n"
            << "  --adapter NAME       display adapter: vga (default), ega, mcga, cga, herc, mda\n"
            << "  --no-mouse           run without a mouse driver\n"
            << "  --printer FILE       where printer output (LPT1) goes: a file, or '|command'\n"
            << "                       such as '|lp'. Default: the system's default printer\n"
            << "                       through the print spooler (lp) when one is set up, else\n"
            << "                       the file " << kDocumentsPrinterFile
            << " in the documents folder\n"
            << "                       (xdg-user-dir DOCUMENTS, else the home folder); with\n"
            << "                       --headless the file " << kDefaultPrinterFile
            << " in the current folder\n"
            << "  --printer-cp437      send the printer's bytes in code page 437, as a line\n"
            << "                       printer takes them (default: UTF-8 text)\n"
            << "Window:\n"
            << "  --scale N            whole scale factor of the window, 1 to 16 (default: the\n"
            << "                       largest that fits)\n"
            << "  --fullscreen         start in full screen (Alt+Enter toggles)\n"
            << "  --mute               no sound\n"
            << "Headless (no window, virtual program time; for tests and screenshots):\n"
            << "  --headless           run without a window\n"
            << "  --script FILE        input steps, one a line (see the README)\n"
            << "  --shots DIR          folder for the shots (default: the current folder)\n"
            << "  --final-shot NAME    write NAME.png (and NAME.txt, NAME.attr in text mode) of\n"
            << "                       the screen when the program ends\n"
            << "  --speaker-log FILE   one line per speaker change: program ms, frequency in Hz\n"
            << "  --clock \"YYYY-MM-DD HH:MM:SS\"\n"
            << "                       where program time starts (default: now)\n"
            << "  --linger MS          program time after the last step before the program is\n"
            << "                       ended with exit code " << kLingerExitCode << " (default "
            << kDefaultLingerMs << ")\n"
            << "  --help               show this help\n"
            << "  --version            show the version\n"
            << "  --                   the arguments after it go to the program unchanged\n";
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

}  // namespace

int Launch(int argc, char** argv, const ProgramInfo& info,
           const std::function<void(const std::vector<std::string>& args)>& program_main) {
  LaunchOptions o;
  try {
    o = ParseOptions(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << info.name << ": " << e.message << " (see --help)\n";
    return kUsageError;
  }
  if (o.help) {
    PrintHelp(info);
    return 0;
  }
  if (o.version) {
    std::cout << info.name << " " << info.version << "\n";
    return 0;
  }

  std::unique_ptr<FrontEnd> front_end;
  HeadlessFrontEnd* headless = nullptr;
  if (o.headless) {
    HeadlessOptions h;
    if (!o.script.empty()) {
      std::string text;
      if (!ReadWholeFile(o.script, text)) {
        std::cerr << info.name << ": cannot read the script " << o.script << "\n";
        return kUsageError;
      }
      if (const auto error = ParseScript(text, h.script)) {
        std::cerr << info.name << ": " << o.script << ":" << error->line << ": "
                  << error->message << "\n";
        return kUsageError;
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
      return kUsageError;
    }
    headless = fe.get();
    front_end = std::move(fe);
  } else {
#ifdef ZIFFEL_HAVE_SDL
    try {
      front_end = MakeSdlFrontEnd(
          SdlOptions{info.title, o.scale, o.fullscreen, o.mute, info.window_on_demand});
    } catch (const NoDisplay&) {
      PrintNoDisplay(info);
      return kNoWindow;
    } catch (const std::exception& e) {
      std::cerr << info.name << ": cannot open the window: " << e.what() << "\n";
      return kNoWindow;
    }
#else
    std::cerr << info.name
              << ": Ohne Fenster gebaut – nur mit --headless zu starten. / "
                 "Built without a window – run with --headless.\n";
    return kNoWindow;
#endif
  }

  MachineConfig config;
  config.adapter = o.adapter;
  config.mouse = o.mouse;
  config.echo_tty_to_stdout = info.tty_to_stdout;
  InitMachine(config, front_end.get());
  if (info.uses_printer) {
    const PrinterDestination printer =
        ChoosePrinterDestination(o.printer, o.printer_cp437, o.headless);
    PrinterOpen(printer.device, printer.encoding);
  }

  int code = 0;
  try {
    code = RunProgram([&] { program_main(o.program_args); });
#ifdef ZIFFEL_HAVE_SDL
  } catch (const NoDisplay&) {  // the window opens at the first video mode set
    PrintNoDisplay(info);
    code = kNoWindow;
#endif
  } catch (const std::exception& e) {
    std::cerr << info.name << ": internal error: " << e.what() << "\n";
    code = kInternalError;
  }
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
