// The printer in a session: the running protocol of judged answers ("P") and the worksheet of
// 25 fresh tasks ("R"). Lines are code page 437 and end in CR LF; empty lines carry no margin.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/machine/machine.h"
#include "shell/printing/worksheet.h"
#include "tasks/task.h"

namespace shell {

inline constexpr std::string_view kVerdictRight = "  richtig";
inline constexpr std::string_view kVerdictWrong = "    !!!  falsch";
inline constexpr std::string_view kLineEnd = "\r\n";

// The box shown when the printer fails during a worksheet.
inline constexpr std::string_view kWorksheetStopped = "Das Rechenblatt wird nicht weiter gedruckt.";
inline constexpr std::string_view kPressEnter = "Weiter mit <Enter>.";

// "P": switches the protocol on (rising tones, then the seven head lines) or off (falling
// tones). Nothing written here is tested: a printer that cannot take it loses it.
void ToggleProtocol();
// A session is a protocol document of its own: the one running at its start (without a new
// head) ends with the session.
void ProtocolSessionStarts();
void ProtocolSessionEnds();
// One judged attempt: the question, the typed answer and the verdict, then an empty line.
void PrintProtocolLine(bool right);
// "R": 25 tasks of the current topic; the current task is kept. A printer error after a block
// or at the end shows the error report's texts in a box until Enter or Esc, and the rest of the
// worksheet is left out.
void PrintWorksheet();

std::vector<std::string> ProtocolHeadLines(std::string_view topic_line, const con::Date& date,
                                           const con::TimeOfDay& time);
std::string ProtocolLine(std::string_view question, std::string_view typed, bool right);

// The error report's number for a printer error: 152 not ready, 159 out of paper, 160 write
// error, 151 device not connected; 0 for none.
uint16_t PrinterErrorNumber(pc::PrinterError error);
// The box over the middle of the screen; the picture under it is put back afterwards, and the
// drawing settings too.
void ShowPrinterError(pc::PrinterError error);

}  // namespace shell
