// Starting a program in the browser: the page's address parameters, the front end, the machine,
// the run. The browser build's counterpart of platform/launch.
#include <emscripten.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "platform/error/error.h"
#include "platform/headless/script.h"
#include "platform/launch/launch.h"
#include "platform/machine/machine.h"
#include "platform/web/web_frontend.h"
#include "platform/web/web_storage.h"

namespace pc {

// The value of the page's address parameter (malloc'd), or null. The page script does the work,
// so the body stays one call that clang-format leaves alone.
// clang-format off
EM_JS(char*, web_page_param, (const char* name), { return Module.ziffel.paramCopy(UTF8ToString(name)); });
// clang-format on
EM_JS(void, web_page_refused, (const char* message),
      { Module.ziffel.refused(UTF8ToString(message)); });
EM_JS(void, web_page_keep, (), { Module.ziffel.keepFolder(); });

namespace {

std::optional<std::string> Param(const char* name) {
  char* value = web_page_param(name);
  if (!value) return std::nullopt;
  std::string text(value);
  std::free(value);
  return text;
}

// Reads the options; a message when one of them is bad.
std::string ReadOptions(WebOptions& o) {
  if (const auto clock = Param("clock")) {
    o.clock_us = ParseClock(*clock);
    if (!o.clock_us) return "clock: '" + *clock + "' is not a date and time YYYY-MM-DD HH:MM:SS";
  }
  if (const auto script = Param("script")) {
    o.scripted = true;
    if (const auto error = ParseScript(*script, o.script))
      return "script:" + std::to_string(error->line) + ": " + error->message;
  }
  o.key_log = Param("keylog").has_value();
  o.mute = Param("mute").has_value();
  return {};
}

}  // namespace

void KeepPageFolderSoon() { web_page_keep(); }

int Launch(int /*argc*/, char** /*argv*/, const ProgramInfo& info,
           const std::function<void(const std::vector<std::string>& args)>& program_main) {
  const Reporter say(std::cerr, info.name);
  WebOptions options;
  if (const std::string problem = ReadOptions(options); !problem.empty()) {
    say(problem);
    web_page_refused(problem.c_str());
    return info.usage_code;
  }
  std::unique_ptr<FrontEnd> front_end = MakeWebFrontEnd(options);
  MachineConfig config;
  InitMachine(config, front_end.get());
  if (info.uses_printer) PrinterConnect(MakeWebPrinter(info.render_document));

  const int code = RunProgram([&] { program_main({}); });
  if (const std::exception_ptr unhandled = GetExitState().unhandled) {
    try {
      std::rethrow_exception(unhandled);
    } catch (const std::exception& e) {
      say(Error{"internal error", "", e.what()});
    } catch (...) {
      say("internal error: an exception of unknown type");
    }
  }
  PrinterClose();  // a protocol still running is complete now
  InitMachine(config, nullptr);
  return code;
}

}  // namespace pc
