// The two kinds of printer behind LPT1, through the machine: a line printer's file or command,
// and a document printer's PDFs in a folder or through a stand-in spooler on the PATH.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/printer/document_printer.h"
#include "platform/printer/line_printer.h"
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;
using testsupport::TestFolder;

// A worksheet's worth of lines as the program prints them.
std::string SheetBytes() {
  std::string bytes = "\r\n               S H E E T\r\n\r\n";
  for (int i = 1; i <= 25; ++i) bytes += "               " + std::to_string(i) + " + 5 = \r\n\r\n";
  return bytes;
}

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::InitMachine({}); }
  void TearDown() override { pc::PrinterClose(); }
  // Prints one worksheet; the status once the printer has taken it (or not).
  pc::PrinterError PrintSheet() {
    pc::PrinterClearError();
    pc::PrinterBeginDocument(pc::PrinterDocument::Worksheet);
    pc::PrinterWrite(SheetBytes());
    pc::PrinterEndDocument(pc::PrinterDocument::Worksheet);
    pc::PrinterPrintDocument(Sheet(At(8, 0)));
    return pc::PrinterSettle();
  }
  static pc::DateTime At(int hour, int minute) {
    pc::DateTime t;
    t.year = 2026, t.month = 12, t.day = 25, t.weekday = 5, t.hour = hour, t.minute = minute;
    return t;
  }
  static pc::Document Sheet(const pc::DateTime& when) {
    pc::Document doc;
    doc.kind = pc::PrinterDocument::Worksheet;
    doc.name = doc.title = "Sheet";
    doc.when = when;
    for (int i = 1; i <= 25; ++i)
      doc.lines.push_back({std::to_string(i) + " + 5 = ", true, std::to_string(i + 5)});
    return doc;
  }
};

TEST_F(PrinterTest, LinePrinterFailuresAreFoundWhenTheDocumentEnds) {
  const struct {
    const char* device;
    pc::PrinterError error;
  } cases[] = {
      {"/dev/full", pc::PrinterError::WriteError},
      {"|exit 3", pc::PrinterError::WriteError},
      {"|sleep 5", pc::PrinterError::WriteError},  // never reads
      {"|dd bs=1 count=10 of=/dev/null 2>/dev/null", pc::PrinterError::WriteError},
      {"|ziffel-no-such-command 2>/dev/null", pc::PrinterError::NotConnected},
      {"/nonexistent-folder/lpt1.txt", pc::PrinterError::NotReady},
  };
  for (const auto& c : cases) {
    pc::PrinterConnect(pc::MakeLinePrinter(c.device, pc::PrinterEncoding::Utf8));
    EXPECT_EQ(PrintSheet(), c.error) << c.device;
  }
  std::printf("longest wait on a printer: %.3f s\n", pc::PrinterLongestWait_us() / 1e6);
}

TEST_F(PrinterTest, LinePrinterTakesTheBytesInOrderOneJobPerDocument) {
  TestFolder dir("line_printer");
  const std::string out = (dir / "out.txt").string();
  const std::string jobs = (dir / "jobs.txt").string();
  pc::PrinterConnect(pc::MakeLinePrinter("|cat >> '" + out + "'; echo job >> '" + jobs + "'",
                                         pc::PrinterEncoding::Utf8));
  pc::PrinterBeginDocument(pc::PrinterDocument::Protocol);
  pc::PrinterWrite(
      "Gr\x81\xE1"
      "e \xCD\r\n");
  EXPECT_EQ(PrintSheet(), pc::PrinterError::None);
  EXPECT_EQ(ReadAll(jobs), "job\n");  // the sheet ended the command's job
  pc::PrinterWrite("danach\r\n");
  pc::PrinterClose();  // the program's end ends the last job
  EXPECT_EQ(ReadAll(out), "Grüße ═\r\n" + SheetBytes() + "danach\r\n");
  EXPECT_EQ(ReadAll(jobs), "job\njob\n");

  const std::string raw = (dir / "raw.txt").string();
  pc::PrinterConnect(pc::MakeLinePrinter(raw, pc::PrinterEncoding::Cp437));
  pc::PrinterWrite(
      "Gr\x81\xE1"
      "e\r\n");
  pc::PrinterClose();
  EXPECT_EQ(ReadAll(raw),
            "Gr\x81\xE1"
            "e\r\n");

  pc::PrinterConnect(pc::MakeLinePrinter((dir / "unused.txt").string(), pc::PrinterEncoding::Utf8));
  pc::PrinterClose();
  EXPECT_FALSE(fs::exists(dir / "unused.txt"));  // nothing printed, nothing left behind
}

// A command that takes nothing: writing goes on at once, the buffer fills, the printer is in
// error, and a cleared error starts the command afresh.
TEST_F(PrinterTest, LinePrinterNeverStallsTheProgram) {
  TestFolder dir("line_printer_stall");
  const std::string flag = (dir / "second").string();
  pc::PrinterConnect(pc::MakeLinePrinter("|if [ -e '" + flag +
                                             "' ]; then cat >/dev/null; else touch '" + flag +
                                             "'; exec sleep 60; fi",
                                         pc::PrinterEncoding::Cp437));
  pc::PrinterWrite("x");
  for (int i = 0; i < 500 && !fs::exists(flag); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string line(1000, 'x');
  for (int i = 0; i < 1000 && pc::PrinterStatus() == pc::PrinterError::None; ++i)
    pc::PrinterWrite(line);
  EXPECT_EQ(pc::PrinterStatus(), pc::PrinterError::WriteError);
  EXPECT_EQ(PrintSheet(), pc::PrinterError::None);
}

// ---- document printer

std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A stand-in layout: the document's name, title and lines, one a line.
bool Render(const pc::Document& doc, std::string& pdf, std::string& error) {
  if (doc.title == "broken") {
    error = "cannot lay it out";
    return false;
  }
  pdf = doc.name + "|" + doc.title + "\n";
  for (const pc::DocumentLine& line : doc.lines)
    pdf += line.text + (line.task ? "[" + line.solution + "]" : "") + "\n";
  return true;
}

// Each document handed over is one file named by what and when, never over another; what goes
// to a line printer is not the document printer's business; a document that cannot be laid out
// is a printer error with a line that says so.
TEST_F(PrinterTest, DocumentPrinterMakesOneFilePerDocument) {
  TestFolder dir("document_printer");
  std::vector<std::string> reports;
  pc::DocumentPrinterOptions o;
  o.folder = (dir / "out").string();
  o.report = [&](const std::string& line) { reports.push_back(line); };
  o.render = Render;
  std::unique_ptr<pc::PrinterPort> port = pc::MakeDocumentPrinter(o);
  pc::Document log;
  log.name = log.title = "Log";
  log.when = At(9, 5);
  log.lines = {{"  7 + 2 = 9", false, ""}};
  port->BeginDocument(pc::PrinterDocument::Protocol, At(9, 5));
  port->Write("bytes for a line printer\r\n");
  port->PrintDocument(Sheet(At(9, 7)));
  port->PrintDocument(log);
  port->PrintDocument(log);
  port->EndDocument(pc::PrinterDocument::Protocol);
  port->Close();
  port->PrintDocument(log);  // after the end: nothing
  EXPECT_EQ(port->Status(), pc::PrinterError::None);

  const fs::path out = dir / "out";
  ASSERT_EQ(Files(out), (std::vector<std::string>{"Log 2026-12-25 09-05 (2).pdf",
                                                  "Log 2026-12-25 09-05.pdf",
                                                  "Sheet 2026-12-25 09-07.pdf"}));
  EXPECT_EQ(ReadAll(out / "Log 2026-12-25 09-05.pdf"), "Log|Log\n  7 + 2 = 9\n");
  EXPECT_EQ(ReadAll(out / "Sheet 2026-12-25 09-07.pdf").rfind("Sheet|Sheet\n1 + 5 = [6]\n2 + 5 = [7]", 0),
            0u);
  EXPECT_EQ(reports, (std::vector<std::string>{
                         "Sheet: " + (out / "Sheet 2026-12-25 09-07.pdf").string(),
                         "Log: " + (out / "Log 2026-12-25 09-05.pdf").string(),
                         "Log: " + (out / "Log 2026-12-25 09-05 (2).pdf").string()}));

  reports.clear();
  o.kind = pc::DocumentPrinterOptions::Kind::File;
  o.file = (dir / "one.pdf").string();
  port = pc::MakeDocumentPrinter(o);
  log.title = "broken";
  port->PrintDocument(log);
  EXPECT_EQ(port->Status(), pc::PrinterError::WriteError);
  EXPECT_EQ(reports, std::vector<std::string>{"Log: cannot lay it out"});
  port->ClearError();
  port->PrintDocument(Sheet(At(9, 7)));
  port->PrintDocument(Sheet(At(9, 8)));
  EXPECT_EQ(port->Status(), pc::PrinterError::None);
  EXPECT_TRUE(fs::exists(dir / "one.pdf"));
  EXPECT_TRUE(fs::exists(dir / "one (2).pdf"));
}

// The spooler: a stand-in lp records each job's options and bytes; one that refuses or hangs
// leaves the job as its file in the folder.
TEST_F(PrinterTest, SpoolerJobsAndTheJobsItDoesNotTake) {
  TestFolder dir("spooler");
  fs::create_directories(dir / "bin");
  testsupport::WriteAll(
      dir / "bin" / "lp",
      "#!/bin/sh\n"
      "d=\"$(dirname \"$0\")/..\"\n"
      "case \"$(cat \"$d/mode\")\" in\n"
      "  refuse) cat >/dev/null; echo 'lp: The printer does not exist.' >&2; exit 1;;\n"
      "  hang) sleep 30;;\n"
      "esac\n"
      "n=$(ls \"$d\" | grep -c '^job.*args$')\n"
      "echo \"$*\" > \"$d/job$n.args\"\n"
      "cat > \"$d/job$n.pdf\"\n"
      "echo \"request id is Keller-$n (1 file(s))\"\n");
  fs::permissions(dir / "bin" / "lp", fs::perms::owner_all);
  const std::string old_path = std::getenv("PATH");
  setenv("PATH", ((dir / "bin").string() + ":" + old_path).c_str(), 1);

  const struct {
    const char* mode;
    std::string report;  // after "Sheet: "
  } cases[] = {
      {"take", "printer job Keller-0"},
      {"refuse", "lp refused the job (lp: The printer does not exist.); kept as "},
      {"hang", "lp did not take the job within 1 s; kept as "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    testsupport::WriteAll(dir / "mode", c.mode);
    std::vector<std::string> reports;
    pc::DocumentPrinterOptions o;
    o.kind = pc::DocumentPrinterOptions::Kind::Spooler;
    o.destination = "Keller";
    o.folder = (dir / "kept").string();
    o.spooler_limit_ms = 1000;
    o.report = [&](const std::string& line) { reports.push_back(line); };
    o.render = Render;
    pc::PrinterConnect(pc::MakeDocumentPrinter(o));
    EXPECT_EQ(PrintSheet(), pc::PrinterError::None);
    pc::PrinterClose();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("Sheet: " + c.report, 0), 0u) << reports[0];
  }
  setenv("PATH", old_path.c_str(), 1);
  std::string expected;
  ASSERT_TRUE(Render(Sheet(At(8, 0)), expected, expected));
  EXPECT_EQ(testsupport::ReadAll(dir / "job0.args"), "-d Keller -t Sheet 2026-12-25 08-00\n");
  EXPECT_EQ(testsupport::ReadAll(dir / "job0.pdf"), expected);
  // The two jobs not taken, each whole.
  ASSERT_EQ(Files(dir / "kept"), (std::vector<std::string>{"Sheet 2026-12-25 08-00 (2).pdf",
                                                           "Sheet 2026-12-25 08-00.pdf"}));
  for (const std::string& name : Files(dir / "kept"))
    EXPECT_EQ(testsupport::ReadAll(dir / "kept" / name), expected);
}

}  // namespace
