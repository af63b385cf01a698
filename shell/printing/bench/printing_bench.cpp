// Printing figures (not a test): the time to make a 25-task worksheet PDF and a 200-line
// protocol PDF, and how long the program waits on line printers that fail.
//   printing_bench [FOLDER]   (FOLDER takes the PDFs; default: the system's temporary folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/pdf/pdf.h"
#include "platform/pdf/plain_pdf.h"
#include "platform/printer/line_printer.h"
#include "shell/printing/layout.h"
#include "shell/printing/pdf_worksheet.h"
#include "shell/printing/worksheet.h"
#include "tasks/random.h"
#include "tasks/task.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median_ms(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
  pc::InitMachine({});
  tasks::InitTasks();
  tasks::InitRandom(pc::TimeOfDay_ns);
  tasks::SetTopic(52);
  std::string error;

  const double sheet_ms = Median_ms(20, [&] {
    PdfWorksheet sheet;
    sheet.topicLines = {tasks::Tasks().task.topicLine.str()};
    for (int i = 0; i < kWorksheetTaskCount; ++i) {
      tasks::GenerateTask();
      sheet.tasks.push_back(
          {tasks::Tasks().task.question.str(), TaskWithSolution(tasks::Tasks().task)});
    }
    sheet.key = true;
    if (!WritePdfWorksheet(sheet, (folder / "bench-worksheet.pdf").string(), error))
      std::fprintf(stderr, "%s\n", error.c_str());
  });

  pc::Document protocol;
  protocol.name = protocol.title = "Protokoll";
  protocol.when = pc::Now();
  protocol.lines.push_back({"               P R O T O K O L L", false, ""});
  for (int i = 0; i < 99; ++i) {
    protocol.lines.push_back({"               " + std::to_string(i) + " + 7 = " +
                                  std::to_string(i + 7) + "  richtig",
                              false, ""});
    protocol.lines.push_back({});
  }
  const double protocol_ms = Median_ms(20, [&] {
    std::string bytes;
    if (!printing::DocumentPdf(protocol, {}, bytes, error) ||
        !pdf::WriteFileAtomically((folder / "bench-protocol.pdf").string(), bytes, error))
      std::fprintf(stderr, "%s\n", error.c_str());
  });
  const double plain_ms = Median_ms(20, [&] {
    pdf::PlainPdfWriter page;
    std::string bytes;
    printing::LayOut(protocol, {}, page);
    if (!page.Finish(bytes, error)) std::fprintf(stderr, "%s\n", error.c_str());
  });

  std::printf("25-task worksheet PDF with key page: %.1f ms (median of 20)\n", sheet_ms);
  std::printf("200-line protocol PDF: %.1f ms (median of 20)\n", protocol_ms);
  std::printf("200-line protocol PDF, plain writer: %.2f ms (median of 20)\n", plain_ms);

  std::string sheet_bytes;
  WriteWorksheet(
      "Das kleine Einmaleins", kWorksheetTaskCount, [] { return std::string("3 x 4 = "); },
      [&](std::string_view line) { (sheet_bytes += line) += "\r\n"; });
  for (const char* device :
       {"/dev/full", "|exit 3", "|sleep 5", "|dd bs=1 count=10 of=/dev/null 2>/dev/null",
        "|ziffel-no-such-command 2>/dev/null"}) {
    pc::InitMachine({});
    pc::PrinterConnect(pc::MakeLinePrinter(device, pc::PrinterEncoding::Utf8));
    pc::PrinterBeginDocument(pc::PrinterDocument::Worksheet);
    pc::PrinterWrite(sheet_bytes);
    pc::PrinterEndDocument(pc::PrinterDocument::Worksheet);
    const pc::PrinterError e = pc::PrinterSettle();
    std::printf("worksheet on '%s': error %d after waiting %.3f s\n", device, static_cast<int>(e),
                pc::PrinterLongestWait_us() / 1e6);
    pc::PrinterClose();
  }
  std::filesystem::remove(folder / "bench-worksheet.pdf");
  std::filesystem::remove(folder / "bench-protocol.pdf");
  return 0;
}
