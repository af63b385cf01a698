// A small program on the launcher for the session's end-to-end tests: it brings up what the
// session needs, as the program's start-up does, and runs sessions of one topic.
//   session_program TOPIC [--sessions N] [--pause N] [--protocol] [--tasks FILE]
// After each session it writes "Aufgaben N Fehler N Pause N" to the text screen and standard
// output. --tasks FILE gets one line per task shown: answer kind, answer, right sign, question.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/cp437/cp437.h"
#include "platform/machine/machine.h"
#include "rewards/state/state.h"
#include "rewards/state/state_intern.h"
#include "shell/printing/layout.h"
#include "shell/session/session.h"
#include "shell/session/session_intern.h"
#include "tasks/task.h"
#include "testsupport/program_modules.h"
#include "testsupport/test_program.h"

namespace {

void Main(const std::vector<std::string>& args) {
  testsupport::StartProgramModules();
  shell::SessionInit();
  tasks::InitTasks();

  int sessions = 1;
  std::string tasks_file;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--sessions" && has_value) {
      sessions = std::stoi(args[++i]);
    } else if (a == "--pause" && has_value) {
      rewards::SettingsMutable().pauseInterval = static_cast<int16_t>(std::stoi(args[++i]));
    } else if (a == "--protocol") {
      rewards::SettingsMutable().protocolOn = true;
    } else if (a == "--tasks" && has_value) {
      tasks_file = args[++i];
    } else {
      tasks::SetTopic(static_cast<tasks::TopicCode>(std::stoi(a)));
    }
  }
  if (!tasks_file.empty()) {
    std::remove(tasks_file.c_str());
    shell::GetSessionStateMutable().task_shown = [tasks_file](const tasks::Task& t) {
      std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(tasks_file.c_str(), "a"),
                                                        &std::fclose);
      if (!f) return;
      std::fprintf(f.get(), "%d %d %c %s\n", t.answerKind, static_cast<int>(t.answer),
                   t.expectedSign == '\0' ? '-' : t.expectedSign,
                   pc::Cp437ToUtf8(t.question.view()).c_str());
    };
  }

  for (int n = 0; n < sessions; ++n) {
    shell::RunSession();
    const rewards::SessionStatsRecord& s = rewards::SessionStats();
    const std::string line = "Aufgaben " + std::to_string(s.tasksDone) + " Fehler " +
                             std::to_string(s.errors) + " Pause " +
                             std::to_string(s.sinceLastPause);
    con::WriteLn(line);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return testsupport::LaunchTestProgram(
      argc, argv,
      {.name = "session_program",
       .title = "Session test program",
       .usage = "TOPIC [--sessions N] [--pause N] [--protocol] [--tasks FILE]",
       .uses_printer = true,
       .render_document =
           [](const pc::Document& doc, std::string& pdf, std::string& error) {
             return printing::DocumentPdf(doc, {}, pdf, error);
           }},
      Main);
}
