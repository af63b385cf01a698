// Printing figures (not a test): the time to make a 25-task worksheet PDF and a 200-line
// protocol PDF, and how long the program waits on printers that fail: after a worksheet, and
// at its end with a protocol open.
//   printing_bench [FOLDER]   (FOLDER takes the PDFs; default: the system's temporary folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/pdf/pdf.h"
#include "platform/pdf/plain_pdf.h"
#include "platform/printer/document_printer.h"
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
    sheet.topic_lines = {tasks::Tasks().task.topicLine.str()};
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
    protocol.lines.push_back(
        {"               " + std::to_string(i) + " + 7 = " + std::to_string(i + 7) + "  richtig",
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

  // The same documents as a line printer gets them and as a document printer does.
  std::string sheet_bytes;
  WriteWorksheet(
      "Das kleine Einmaleins", kWorksheetTaskCount, [] { return std::string("3 x 4 = "); },
      [&](std::string_view line) { (sheet_bytes += line) += "\r\n"; });
  pc::Document sheet;
  sheet.kind = pc::PrinterDocument::Worksheet;
  sheet.name = sheet.title = "Rechenblatt";
  sheet.when = pc::Now();
  sheet.topics = {"Das kleine Einmaleins"};
  for (int i = 0; i < kWorksheetTaskCount; ++i)
    sheet.lines.push_back({"3 x 4 = ", true, "3 x 4 = 12"});
  std::string protocol_bytes;
  for (const pc::DocumentLine& l : protocol.lines) (protocol_bytes += l.text) += "\r\n";
  // Stand-ins for lp: LP_MODE says how it behaves.
  const std::filesystem::path bin = folder / "bench-bin";
  std::filesystem::create_directories(bin);
  std::ofstream(bin / "lp")
      << "#!/bin/sh\n"
         "case \"$LP_MODE\" in\n"
         "  refuse) cat >/dev/null; echo 'lp: no such printer' >&2; exit 1;;\n"
         "  hang) sleep 20;;\n"
         "  linger) cat >/dev/null; exec >&- 2>&-; sleep 20;;\n"
         "  *) cat >/dev/null; echo 'request id is Bench-1 (1 file(s))';;\n"
         "esac\n";
  std::filesystem::permissions(bin / "lp", std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);

  struct Case {
    std::string name;
    std::function<std::unique_ptr<pc::PrinterPort>()> make;
  };
  const auto line = [](const char* device) {
    return Case{device,
                [device] { return pc::MakeLinePrinter(device, pc::PrinterEncoding::Utf8); }};
  };
  const auto documents = [&](const std::string& name, pc::DocumentPrinterOptions::Kind kind,
                             const std::string& where, const char* lp_mode) {
    return Case{name, [=] {
                  setenv("LP_MODE", lp_mode, 1);
                  pc::DocumentPrinterOptions o;
                  o.kind = kind;
                  o.folder = where;
                  o.fallback_folder = (folder / "bench-kept").string();
                  o.render = [](const pc::Document& doc, std::string& pdf, std::string& error) {
                    return printing::DocumentPdf(doc, {}, pdf, error);
                  };
                  return pc::MakeDocumentPrinter(o);
                }};
  };
  using Kind = pc::DocumentPrinterOptions::Kind;
  const std::vector<Case> cases = {
      line("/dev/full"),
      line("|exit 3"),
      line("|sleep 20"),
      line("|dd bs=1 count=10 of=/dev/null 2>/dev/null"),
      line("|ziffel-no-such-command 2>/dev/null"),
      line("|cat >/dev/null; exec >&-; sleep 20"),
      documents("folder /proc/nope/", Kind::Folder, "/proc/nope/", ""),
      documents("lp", Kind::Spooler, (folder / "bench-kept").string(), "take"),
      documents("lp that refuses", Kind::Spooler, (folder / "bench-kept").string(), "refuse"),
      documents("lp that hangs", Kind::Spooler, (folder / "bench-kept").string(), "hang"),
      documents("lp that runs on with its output closed", Kind::Spooler,
                (folder / "bench-kept").string(), "linger"),
  };
  for (const Case& c : cases) {
    pc::InitMachine({});
    pc::PrinterConnect(c.make());
    pc::PrinterBeginDocument(pc::PrinterDocument::Protocol);
    pc::PrinterWrite(protocol_bytes);
    pc::PrinterOnClose([&] { pc::PrinterPrintDocument(protocol); });
    pc::PrinterBeginDocument(pc::PrinterDocument::Worksheet);
    pc::PrinterWrite(sheet_bytes);
    pc::PrinterEndDocument(pc::PrinterDocument::Worksheet);
    pc::PrinterPrintDocument(sheet);
    const pc::PrinterError e = pc::PrinterSettle();
    const double settle_s = pc::PrinterLongestWait_us() / 1e6;
    const auto start = Clock::now();
    pc::PrinterClose();  // the program's end: the protocol is still open
    const double end_s = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-45s worksheet: error %d after %.3f s; program end: %.3f s\n",
                ("'" + c.name + "'").c_str(), static_cast<int>(e), settle_s, end_s);
  }
  setenv("PATH", path.c_str(), 1);
  std::filesystem::remove_all(bin);
  std::filesystem::remove_all(folder / "bench-kept");
  std::filesystem::remove(folder / "bench-worksheet.pdf");
  std::filesystem::remove(folder / "bench-protocol.pdf");
  return 0;
}
