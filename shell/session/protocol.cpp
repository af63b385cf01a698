/*
 * Sends judged answers and worksheets to the printer in two forms: raw lines for a line printer,
 * and a pc::Document in UTF-8 that is handed over whole. The protocol's document lives in the
 * session record from OpenProtocol to HandOnProtocol and grows with the lines printed in between,
 * while a worksheet fills a local one. Both kinds are bracketed by PrinterBeginDocument and
 * PrinterEndDocument. Only the worksheet checks the printer, and its failure ends in a box drawn
 * over the running session and removed again.
 */
#include "shell/session/protocol.h"

#include <algorithm>

#include "graphics/graphics.h"
#include "platform/cp437/cp437.h"
#include "platform/bgi/bgi.h"
#include "rewards/state/state.h"
#include "saa/fehler/fehler.h"
#include "shell/printing/worksheet.h"
#include "shell/session/session.h"
#include "shell/session/session_intern.h"

namespace shell {

using rewards::Settings;

namespace {

struct Tone {
  uint32_t freq_hz;
  uint32_t length_ms;
};

// Blocks until the last tone is over. A sound goes on until it is changed or NoSound ends it, so
// the final call is needed; the falling tones of ToggleProtocol take 50 + 100 + 200 = 350 ms.
void PlayTones(std::initializer_list<Tone> tones) {
  for (const Tone& t : tones) {
    con::Sound(t.freq_hz);
    con::Delay(t.length_ms);
  }
  con::NoSound();
}

constexpr std::string_view kProtocolName = "Protokoll";
constexpr std::string_view kWorksheetName = "Rechenblatt";

void PrintLine(std::string_view line) {
  std::string bytes(line);
  bytes += kLineEnd;
  pc::PrinterWrite(bytes);
}

// A protocol line: to a line printer at once, and into the protocol's document.
void PrintProtocolText(std::string_view line) {
  PrintLine(line);
  // Without an open protocol the line goes to the line printer only.
  if (auto& protocol = GetSessionStateMutable().protocol)
    protocol->lines.push_back({pc::Cp437ToUtf8(line), false, ""});
}

pc::Document NewDocument(pc::PrinterDocument kind, std::string_view name) {
  pc::Document doc;
  doc.kind = kind;
  doc.name = doc.title = name;
  doc.when = pc::Now();
  return doc;
}

// The protocol ends: a document printer gets it whole.
void HandOnProtocol() {
  std::optional<pc::Document>& protocol = GetSessionStateMutable().protocol;
  if (!protocol) return;
  // Moving the value out leaves the optional filled, so it is reset explicitly. A further call,
  // from the close handler or the session's end, then returns at the check above instead of
  // printing twice.
  const pc::Document doc = std::move(*protocol);
  protocol.reset();
  pc::PrinterOnClose(nullptr);
  // A protocol carried over from an earlier session has no lines until an answer is judged, and
  // then nothing is printed.
  if (!doc.lines.empty()) pc::PrinterPrintDocument(doc);
}

void OpenProtocol() {
  GetSessionStateMutable().protocol = NewDocument(pc::PrinterDocument::Protocol, kProtocolName);
  pc::PrinterOnClose(HandOnProtocol);  // the program may end with the protocol running
}

bool PrinterOk() { return pc::PrinterStatus() == pc::PrinterError::None; }

}  // namespace

std::vector<std::string> ProtocolHeadLines(std::string_view topic_line, const con::Date& date,
                                           const con::TimeOfDay& time) {
  const std::string margin(kPrintMargin);
  const std::string_view weekday = kWeekdayNames.at(static_cast<size_t>(date.weekday % 7));
  return {
      "",
      margin + "P R O T O K O L L",
      margin + "vom " + std::string(weekday) + ", den " + tasks::NumberText(date.day) + "." +
          tasks::NumberText(date.month) + "." + tasks::NumberText(date.year) + ", Beginn um " +
          tasks::NumberText(time.hour) + " Uhr " + tasks::NumberText(time.minute),
      "",
      margin + std::string(topic_line),
      std::string(kPrintRuleLine),
      "",
  };
}

std::string ProtocolLine(std::string_view question, std::string_view typed, bool right) {
  return std::string(kPrintMargin) + std::string(question) + std::string(typed) +
         std::string(right ? kVerdictRight : kVerdictWrong);
}

void ToggleProtocol() {
  if (Settings().protocolOn) {
    // With the setting cleared, ProtocolSessionEnds returns at once and does not end the same
    // document again.
    rewards::SetProtocolOn(false);
    PlayTones({{800, 50}, {400, 100}, {200, 200}});
    pc::PrinterEndDocument(pc::PrinterDocument::Protocol);
    HandOnProtocol();
    return;
  }
  rewards::SetProtocolOn(true);
  PlayTones({{200, 50}, {400, 100}, {800, 200}});
  const con::Date date = con::GetDate();
  const con::TimeOfDay time = con::GetTime();
  pc::PrinterClearError();
  pc::PrinterBeginDocument(pc::PrinterDocument::Protocol);
  // The document has to be open before the head lines are printed, or they would be missing from
  // it.
  OpenProtocol();
  for (const std::string& line :
       ProtocolHeadLines(tasks::Tasks().task.topicLine.view(), date, time))
    PrintProtocolText(line);
}

void ProtocolSessionStarts() {
  if (!Settings().protocolOn) return;
  pc::PrinterBeginDocument(pc::PrinterDocument::Protocol);
  OpenProtocol();
}

void ProtocolSessionEnds() {
  if (!Settings().protocolOn) return;
  pc::PrinterEndDocument(pc::PrinterDocument::Protocol);
  // The setting stays on, so the next session opens a new document by itself.
  HandOnProtocol();
}

void PrintProtocolLine(bool right) {
  pc::PrinterClearError();
  PrintProtocolText(ProtocolLine(tasks::Tasks().task.question.view(),
                                 GetSessionState().typed_answer_text.view(), right));
  PrintProtocolText("");
}

void PrintWorksheet() {
  PlayTones({{200, 50}, {400, 100}, {1000, 50}});
  con::Delay(200);
  PlayTones({{400, 50}, {800, 100}, {1500, 50}});

  // A full copy, because GenerateTask overwrites the live task that the child is still answering.
  // The topic line is read from the copy too, so its view holds while 25 tasks are generated.
  const tasks::Task kept = tasks::Tasks().task;
  pc::Document sheet = NewDocument(pc::PrinterDocument::Worksheet, kWorksheetName);
  sheet.topics.push_back(pc::Cp437ToUtf8(kept.topicLine.view()));
  pc::PrinterClearError();
  pc::PrinterBeginDocument(pc::PrinterDocument::Worksheet);
  // Each call of the generator makes one task, files question and solution in the sheet and
  // returns the question for the line printer. PrintLine is passed rather than PrintProtocolText,
  // which keeps worksheet lines out of a running protocol.
  const bool ok = WriteWorksheet(
      kept.topicLine.view(), kWorksheetTaskCount,
      [&sheet] {
        tasks::GenerateTask();
        const tasks::Task& task = tasks::Tasks().task;
        sheet.lines.push_back(
            {pc::Cp437ToUtf8(task.question.view()), true, pc::Cp437ToUtf8(TaskWithSolution(task))});
        return task.question.str();
      },
      PrintLine, PrinterOk);
  pc::PrinterEndDocument(pc::PrinterDocument::Worksheet);
  if (ok) pc::PrinterPrintDocument(sheet);
  // Printed only once the printer has taken it all; a printer that fails says so here.
  const pc::PrinterError status = pc::PrinterSettle();
  // Prompt goes on reading keys for the kept task after this returns, so the live task must match
  // the screen again.
  tasks::RestoreTask(kept);
  if (!ok || status != pc::PrinterError::None) ShowPrinterError(status);
}

uint16_t PrinterErrorNumber(pc::PrinterError error) {
  switch (error) {
    case pc::PrinterError::None:
      return 0;
    case pc::PrinterError::NotReady:
      return 152;
    case pc::PrinterError::OutOfPaper:
      return 159;
    case pc::PrinterError::WriteError:
      return 160;
    case pc::PrinterError::NotConnected:
      return 151;
  }
  // Reached only by a value outside the enumerators, which is reported like a write error.
  return 160;
}

namespace {

struct ErrorLine {
  std::string label;  // the values of labelled lines stand in one column
  std::string text;
};

// The error box, centred on the screen.
struct ErrorBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  int pad = 0;
  int label_width = 0;
  int line_height = 0;
};

// Sizes the box for `lines` in the current (small) font.
ErrorBox MeasureErrorBox(const std::vector<ErrorLine>& lines, int max_x, int max_y) {
  ErrorBox b;
  b.pad = FracX(0.03);
  for (const ErrorLine& line : lines)
    if (!line.label.empty())
      b.label_width = std::max(b.label_width, bgi::TextWidth(line.label) + b.pad / 2);
  // A second pass, because the texts of labelled lines start after the widest label, which is
  // known only now.
  int text_width = 0;
  for (const ErrorLine& line : lines)
    text_width =
        std::max(text_width, (line.label.empty() ? 0 : b.label_width) + bgi::TextWidth(line.text));
  b.line_height = FracY(0.032);
  const int width = std::min(text_width + 2 * b.pad, max_x);
  const int height = static_cast<int>(lines.size()) * b.line_height + 2 * b.pad;
  b.left = (max_x - width) / 2;
  b.top = (max_y - height) / 2;
  b.right = b.left + width;
  b.bottom = b.top + height;
  return b;
}

void DrawErrorBox(const ErrorBox& b, const std::vector<ErrorLine>& lines) {
  bgi::SetFillStyle(bgi::SolidFill, 1);
  bgi::Bar(b.left, b.top, b.right, b.bottom);
  bgi::SetColor(15);
  const int inset = std::max(2, b.pad / 4);
  bgi::Line(b.left + inset, b.top + inset, b.right - inset, b.top + inset);
  bgi::Line(b.right - inset, b.top + inset, b.right - inset, b.bottom - inset);
  bgi::Line(b.right - inset, b.bottom - inset, b.left + inset, b.bottom - inset);
  bgi::Line(b.left + inset, b.bottom - inset, b.left + inset, b.top + inset);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int y = b.top + b.pad + static_cast<int>(i) * b.line_height;
    bgi::SetColor(i == 0 ? 14 : 15);
    if (lines[i].label.empty()) {
      bgi::OutTextXY(b.left + b.pad, y, lines[i].text);
    } else {
      bgi::OutTextXY(b.left + b.pad, y, lines[i].label);
      bgi::OutTextXY(b.left + b.pad + b.label_width, y, lines[i].text);
    }
  }
}

void WaitForEnterOrEscape() {
  for (;;) {
    const char key = con::ReadKey();
    // An extended key arrives as 0 followed by its scan code. Reading the code off here keeps a
    // scan code of 13 or 27 from closing the box.
    if (key == 0) {
      con::ReadKey();  // the scan code of an extended key
    } else if (key == 13 || key == 27) {
      return;
    }
  }
}

}  // namespace

void ShowPrinterError(pc::PrinterError error) {
  const uint16_t number = PrinterErrorNumber(error);
  const std::vector<ErrorLine> lines = {
      {"", std::string(saa::SaaFehlerArtFuer(number))},
      {"", ""},
      {"Nummer :", tasks::NumberText(number)},
      {"Art :", std::string(saa::SaaFehlerMeldung(number))},
      {"", ""},
      {"", std::string(kWorksheetStopped)},
      {"", ""},
      {"", std::string(kPressEnter)},
  };

  // Viewport, text settings and colour are read before the box changes them, since the interrupted
  // prompt goes on drawing with them.
  const bgi::ViewPortType view = bgi::GetViewSettings();
  const bgi::TextSettingsType text = bgi::GetTextSettings();
  const int colour = bgi::GetColor();

  const int max_x = bgi::GetMaxX();
  const int max_y = bgi::GetMaxY();
  // The box is placed in screen coordinates, so the viewport covers the whole screen until the
  // picture is back; the caller's is set again only after PutImage. The font is selected before
  // measuring because TextWidth depends on it.
  bgi::SetViewPort(0, 0, max_x, max_y, true);
  graphics::SelectSmallFont(5, 0);
  bgi::SetTextJustify(bgi::LeftText, bgi::TopText);
  const ErrorBox box = MeasureErrorBox(lines, max_x, max_y);
  std::vector<uint8_t> under(bgi::ImageSize(box.left, box.top, box.right, box.bottom));
  bgi::GetImage(box.left, box.top, box.right, box.bottom, under);
  DrawErrorBox(box, lines);
  WaitForEnterOrEscape();

  bgi::PutImage(box.left, box.top, under, bgi::CopyPut);
  bgi::SetViewPort(view.left, view.top, view.right, view.bottom, view.clip);
  bgi::SetTextStyle(text.font, text.direction, text.char_size);
  bgi::SetTextJustify(text.horiz, text.vert);
  bgi::SetColor(colour);
}

}  // namespace shell
