// The exercise session: one task after another of the current topic in graphics mode, the
// child's answer read key by key, judged and corrected in two stages, praised, counted and,
// on request, printed; every few tasks the kaleidoscope pause.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"
#include "tasks/task.h"
#include "tasks/text.h"

namespace shell {

// The help lines during input and after a right answer (code page 437).
inline constexpr std::string_view kInputHelp1 =
    "Gib richtig ein und dr\x81"
    "cke dann <Enter>.    Dr\x81"
    "cke 'P' f\x81"
    "r Druck des "
    "Protokolls.";
inline constexpr std::string_view kInputHelp2 =
    "Verbessere mit <Backspace> oder <F10>.     Dr\x81"
    "cke 'R' f\x81"
    "r Druck des "
    "Rechenblatts.";
inline constexpr std::string_view kNextHelp1 =
    "Dr\x81"
    "cke eine Taste f\x81"
    "r die n\x84"
    "chste Aufgabe.";
inline constexpr std::string_view kNextHelp2 =
    "Dr\x81"
    "cke die Esc-Taste f\x81"
    "r ein neues Thema.";

inline constexpr int kMaxTypedDigits = 11;

// Colours of the session screen.
inline constexpr uint8_t kTaskAreaColour = 4;   // red: task and answer areas
inline constexpr uint8_t kScreenColour = 7;     // light grey: screen and header
inline constexpr uint8_t kTaskTextColour = 15;  // question, instruction, typed answer

struct SessionState {
  tasks::LimitedText<100> help_line1;
  tasks::LimitedText<100> help_line2;
  // Per task.
  bool wrong_once = false;
  int16_t question_width = 0;
  int16_t answer_x = 0;
  // Per attempt.
  tasks::LimitedText<kMaxTypedDigits> typed_digits;
  tasks::LimitedText<kMaxTypedDigits> typed_sign;
  int32_t typed_value = 0;
  int16_t cursor_x = 0;
  tasks::LimitedText<20> typed_answer_text;  // what the protocol line shows; kept across prompts
  // The right end of the header band with its decoration, taken once at the session's start.
  std::vector<uint8_t> header_picture;
  // Called with every task once it is on the screen, before its first prompt.
  std::function<void(const tasks::Task&)> task_shown;
  // The protocol being printed; a document printer gets it whole when it ends.
  std::optional<pc::Document> protocol;
};
// A read-only view of the module's record.
const SessionState& GetSessionState();
// Everything empty; no observer.
void SessionInit();

// Runs a session of the current topic (tasks::Tasks().topicCode) until the child presses Esc.
// Expects text mode with the screen taken down and returns in text mode.
void RunSession();

// x or y as a fraction of the largest screen coordinate, rounded half away from zero.
int16_t FracX(double fraction);
int16_t FracY(double fraction);

}  // namespace shell
