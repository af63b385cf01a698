// The two kinds of printer behind LPT1, through the machine: a line printer's file or command,
// and a document printer's PDFs in a folder or through a stand-in spooler on the PATH.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "platform/printer/tests/fake_processes.h"
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using printer_test::FakeProcesses;
using testsupport::ReadAll;
using testsupport::TestFolder;

// A worksheet's worth of lines as the program prints them.
std::string SheetBytes() {
  std::string bytes = "\r\n               R E C H E N B L A T T\r\n\r\n";
  for (int i = 1; i <= 25; ++i) bytes += "               " + std::to_string(i) + " + 5 = \r\n\r\n";
  return bytes;
}

std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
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
    return pc::PrinterSettle();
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

// Every run of the command writes a file of its own: a worksheet printed while the protocol is
// on is one run, the whole protocol another.
TEST_F(PrinterTest, LinePrinterTakesTheBytesInOrderOneRunPerDocument) {
  TestFolder dir("line_printer");
  pc::PrinterConnect(pc::MakeLinePrinter(
      "|cat > \"$(mktemp '" + (dir / "run.XXXXXX").string() + "')\"", pc::PrinterEncoding::Utf8));
  const auto runs = [&] {
    std::vector<std::string> texts;
    for (const std::string& name : Files(dir.path())) texts.push_back(ReadAll(dir / name));
    std::sort(texts.begin(), texts.end());
    return texts;
  };
  pc::PrinterBeginDocument(pc::PrinterDocument::Protocol);
  pc::PrinterWrite(
      "Gr\x81\xE1"
      "e \xCD\r\n");
  EXPECT_EQ(PrintSheet(), pc::PrinterError::None);
  const std::vector<std::string> during = runs();  // the sheet's run is over, the protocol's not
  EXPECT_EQ(during.size(), 2u);
  EXPECT_NE(std::find(during.begin(), during.end(), SheetBytes()), during.end());
  pc::PrinterWrite("danach\r\n");
  pc::PrinterClose();  // the program's end ends the protocol's run
  EXPECT_EQ(runs(), (std::vector<std::string>{SheetBytes(), "Grüße ═\r\ndanach\r\n"}));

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

// A FIFO whose reader goes away is a printer error, not the program's end.
TEST_F(PrinterTest, LinePrinterOnAFifoWhoseReaderGoes) {
  TestFolder dir("line_printer_fifo");
  const std::string fifo = (dir / "lpt1").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  pc::PrinterConnect(pc::MakeLinePrinter(fifo, pc::PrinterEncoding::Utf8));
  pc::PrinterWrite("eins\r\n");
  EXPECT_EQ(pc::PrinterSettle(), pc::PrinterError::None);
  close(reader);
  EXPECT_EQ(PrintSheet(), pc::PrinterError::WriteError);
}

// Which run of the command each document's bytes reach, and when each run's input ends.
TEST_F(PrinterTest, EachDocumentIsOneRunOfTheCommand) {
  FakeProcesses processes;
  pc::PrinterConnect(pc::MakeLinePrinter("|lpr", pc::PrinterEncoding::Cp437, processes));
  pc::PrinterWrite("lose\r\n");  // outside any document: a run of its own
  pc::PrinterBeginDocument(pc::PrinterDocument::Protocol);
  pc::PrinterWrite("Kopf\r\n");
  EXPECT_EQ(PrintSheet(), pc::PrinterError::None);
  pc::PrinterWrite("7 + 2 = 9\r\n");
  EXPECT_EQ(PrintSheet(), pc::PrinterError::None);  // "R" again: a further run
  {
    const std::vector<FakeProcesses::Run> runs = processes.Runs();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].args, (std::vector<std::string>{"/bin/sh", "-c", "lpr"}));
    EXPECT_TRUE(runs[0].input_ended);
    EXPECT_EQ(runs[1].input, "Kopf\r\n7 + 2 = 9\r\n");
    EXPECT_FALSE(runs[1].input_ended);  // the protocol goes on
    for (const size_t sheet : {2u, 3u}) {
      EXPECT_EQ(runs[sheet].input, SheetBytes());
      EXPECT_TRUE(runs[sheet].input_ended);
    }
  }
  pc::PrinterEndDocument(pc::PrinterDocument::Protocol);    // "P" off ...
  pc::PrinterBeginDocument(pc::PrinterDocument::Protocol);  // ... and on: a new protocol
  pc::PrinterWrite("Kopf 2\r\n");
  pc::PrinterClose();
  const std::vector<FakeProcesses::Run> runs = processes.Runs();
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[1].input, "Kopf\r\n7 + 2 = 9\r\n");
  EXPECT_EQ(runs[4].input, "Kopf 2\r\n");
  for (const auto& run : runs) {
    EXPECT_TRUE(run.input_ended);
    EXPECT_FALSE(run.killed);
  }
}

// A command that has read everything but does not end is left to finish its job for the
// children's limit, in the session and at the program's end; then its process group is ended.
// One that ends is left alone.
TEST_F(PrinterTest, LinePrinterEndsACommandThatKeepsRunning) {
  for (const bool runs_on : {false, true}) {
    SCOPED_TRACE(runs_on ? "runs on" : "ends");
    FakeProcesses::Behaviour b;
    b.runs_on = runs_on;
    FakeProcesses processes(b);
    pc::PrinterConnect(pc::MakeLinePrinter("|lpr", pc::PrinterEncoding::Cp437, processes));
    EXPECT_EQ(PrintSheet(), pc::PrinterError::None);  // it has the whole sheet
    processes.Advance(std::chrono::milliseconds(pc::kPrinterChildLimit_ms));
    for (int i = 0; i < 100 && processes.Runs()[0].killed != runs_on; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(processes.Runs()[0].killed, runs_on);

    pc::PrinterBeginDocument(pc::PrinterDocument::Protocol);
    pc::PrinterWrite("Kopf\r\n");
    const auto before = processes.Elapsed();
    pc::PrinterClose();
    const std::vector<FakeProcesses::Run> runs = processes.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].input, SheetBytes());
    EXPECT_EQ(runs[1].input, "Kopf\r\n");
    EXPECT_EQ(runs[1].killed, runs_on);
    EXPECT_LE((processes.Elapsed() - before).count(), pc::kPrinterChildLimit_ms);
  }
}

// ---- document printer

pc::DateTime At(int hour, int minute) {
  pc::DateTime t;
  t.year = 2026, t.month = 12, t.day = 25, t.weekday = 5, t.hour = hour, t.minute = minute;
  return t;
}

std::vector<std::string> NonEmpty(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (!l.empty()) out.push_back(l);
  return out;
}

// A document's printed lines as a PDF shows them: in UTF-8, trailing blanks dropped.
std::vector<std::string> NonEmptyLines(const std::string& cp437) {
  std::vector<std::string> lines = NonEmpty(pc::DocumentText("", {}, cp437, false).lines);
  for (std::string& l : lines) l.erase(l.find_last_not_of(' ') + 1);
  return lines;
}

// A protocol with a worksheet printed in its middle: two documents, each whole and apart.
TEST_F(PrinterTest, DocumentPrinterMakesOnePdfPerDocument) {
  TestFolder dir("document_printer");
  std::vector<std::string> reports;
  pc::DocumentPrinterOptions o;
  o.folder = (dir / "MATHE-Ziffel").string();
  o.report = [&](const std::string& line) { reports.push_back(line); };
  std::unique_ptr<pc::PrinterPort> port = pc::MakeDocumentPrinter(o);
  const std::string head = "\r\n               P R O T O K O L L\r\n";
  const std::string later = "               7 + 2 = 9  richtig\r\n\r\n";
  port->BeginDocument(pc::PrinterDocument::Protocol, At(9, 5));
  port->Write(head);
  port->BeginDocument(pc::PrinterDocument::Worksheet, At(9, 7));
  port->Write(SheetBytes());
  port->EndDocument(pc::PrinterDocument::Worksheet);
  port->Write(later);
  port->Close();  // the program's end ends the protocol
  EXPECT_EQ(port->Status(), pc::PrinterError::None);

  ASSERT_EQ(Files(dir / "MATHE-Ziffel"),
            (std::vector<std::string>{"Protokoll 2026-12-25 09-05.pdf",
                                      "Rechenblatt 2026-12-25 09-07.pdf"}));
  const fs::path sheet = dir / "MATHE-Ziffel" / "Rechenblatt 2026-12-25 09-07.pdf";
  const fs::path protocol = dir / "MATHE-Ziffel" / "Protokoll 2026-12-25 09-05.pdf";
  EXPECT_EQ(NonEmpty(testsupport::PdfBodyLines(sheet)), NonEmptyLines(SheetBytes()));
  EXPECT_EQ(NonEmpty(testsupport::PdfBodyLines(protocol)), NonEmptyLines(head + later));
  const std::vector<std::string> text = testsupport::PdfTextLines(sheet);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text[0].find("Freitag, 25.12.2026, 9:07 Uhr"), std::string::npos);
  EXPECT_EQ(reports, (std::vector<std::string>{"Rechenblatt: " + sheet.string(),
                                               "Protokoll: " + protocol.string()}));
}

// A folder that cannot be made: the worksheet that failed gets the error, and it is kept in the
// fallback folder, or the line says that it is lost.
TEST_F(PrinterTest, ADocumentThatCannotBeWrittenIsKeptInTheFallbackFolder) {
  TestFolder dir("document_printer_fallback");
  const struct {
    const char* what;
    std::string fallback;
    std::string report;  // after "Rechenblatt: not written: /proc/nope: ...; "
  } cases[] = {
      {"fallback", (dir / "MATHE-Ziffel").string(),
       "kept as " + (dir / "MATHE-Ziffel" / "Rechenblatt 2024-01-01 08-00.pdf").string()},
      {"fallback that cannot be made either", "/proc/nope-too", "the document is lost"},
      {"no fallback", "", "the document is lost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> reports;
    pc::DocumentPrinterOptions o;
    o.folder = "/proc/nope/";
    o.fallback_folder = c.fallback;
    o.report = [&](const std::string& line) { reports.push_back(line); };
    pc::PrinterConnect(pc::MakeDocumentPrinter(o));
    EXPECT_EQ(PrintSheet(), pc::PrinterError::WriteError);  // at the document that failed
    pc::PrinterClose();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("Rechenblatt: not written: /proc/nope", 0), 0u) << reports[0];
    EXPECT_TRUE(reports[0].ends_with("; " + c.report)) << reports[0];
  }
  EXPECT_EQ(NonEmpty(testsupport::PdfBodyLines(dir / "MATHE-Ziffel" /
                                               "Rechenblatt 2024-01-01 08-00.pdf")),
            NonEmptyLines(SheetBytes()));
}

// "P" off and on again: a second protocol; in the same minute it gets a name of its own.
TEST_F(PrinterTest, EachProtocolIsADocumentOfItsOwn) {
  TestFolder dir("document_printer_protocols");
  pc::DocumentPrinterOptions o;
  o.folder = dir.path().string();
  std::unique_ptr<pc::PrinterPort> port = pc::MakeDocumentPrinter(o);
  for (const char* line : {"eins\r\n", "zwei\r\n", "drei\r\n"}) {
    port->BeginDocument(pc::PrinterDocument::Protocol, At(9, 5));
    port->Write(line);
    if (line[0] != 'z') port->EndDocument(pc::PrinterDocument::Protocol);
  }  // "zwei" ends when "drei" begins
  port->BeginDocument(pc::PrinterDocument::Protocol, At(9, 6));
  port->Close();  // an empty document makes no file
  ASSERT_EQ(Files(dir.path()), (std::vector<std::string>{"Protokoll 2026-12-25 09-05 (2).pdf",
                                                         "Protokoll 2026-12-25 09-05 (3).pdf",
                                                         "Protokoll 2026-12-25 09-05.pdf"}));
  EXPECT_EQ(NonEmpty(testsupport::PdfBodyLines(dir / "Protokoll 2026-12-25 09-05.pdf")),
            std::vector<std::string>{"eins"});
  EXPECT_EQ(NonEmpty(testsupport::PdfBodyLines(dir / "Protokoll 2026-12-25 09-05 (3).pdf")),
            std::vector<std::string>{"drei"});
}

// Room to write goes beside the worksheet's tasks only: not its head, not a protocol's lines.
TEST_F(PrinterTest, DocumentTextGivesRoomToTheWorksheetsTasks) {
  const std::string head =
      "\r\n               R E C H E N B L A T T\r\n\r\n               Das kleine Einmaleins\r\n"
      "               ===================================\r\n\r\n";
  const std::string bytes = head + "               3 x 4 = \r\n\r\n               5 x 6 = \r\n\r\n";
  const pdf::TextDocument sheet = pc::DocumentText("Rechenblatt", At(9, 7), bytes, true);
  EXPECT_EQ(sheet.lines.size(), 10u);
  EXPECT_EQ(sheet.writeRoom, (std::vector<bool>{false, false, false, false, false, false, true,
                                                false, true, false}));
  EXPECT_TRUE(pc::DocumentText("Protokoll", At(9, 7), bytes, false).writeRoom.empty());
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
      "  linger) cat >/dev/null; exec >&- 2>&-; sleep 30;;\n"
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
    std::string report;  // after "Rechenblatt: "
  } cases[] = {
      {"take", "printer job Keller-0"},
      {"refuse", "lp refused the job (lp: The printer does not exist.); kept as "},
      {"hang", "lp did not take the job within 1 s; kept as "},
      {"linger", "lp did not take the job within 1 s; kept as "},  // its output closed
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
    pc::PrinterConnect(pc::MakeDocumentPrinter(o));
    EXPECT_EQ(PrintSheet(), pc::PrinterError::None);
    pc::PrinterClose();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("Rechenblatt: " + c.report, 0), 0u) << reports[0];
  }
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(testsupport::ReadAll(dir / "job0.args"), "-d Keller -t Rechenblatt 2024-01-01 08-00\n");
  EXPECT_EQ(NonEmpty(testsupport::PdfBodyLines(dir / "job0.pdf")), NonEmptyLines(SheetBytes()));
  // The jobs not taken, each whole.
  ASSERT_EQ(Files(dir / "kept"), (std::vector<std::string>{"Rechenblatt 2024-01-01 08-00 (2).pdf",
                                                           "Rechenblatt 2024-01-01 08-00 (3).pdf",
                                                           "Rechenblatt 2024-01-01 08-00.pdf"}));
  for (const std::string& name : Files(dir / "kept"))
    EXPECT_EQ(NonEmpty(testsupport::PdfBodyLines(dir / "kept" / name)),
              NonEmptyLines(SheetBytes()));
}

// The hand-off to lp through a stand-in: the job id only when lp names one; an lp that does not
// end is waited for the children's limit in program time, then ended, and the job kept.
TEST_F(PrinterTest, TheSpoolerHandOffHasADeadline) {
  TestFolder dir("spooler_deadline");
  const auto behaves = [](auto set) {
    printer_test::FakeBehaviour b;
    set(b);
    return b;
  };
  const struct {
    const char* what;
    printer_test::FakeBehaviour lp;
    std::string report;  // after "Rechenblatt: "
    bool kept, killed;
  } cases[] = {
      {"takes it", behaves([](auto& b) { b.output = "request id is Keller-7 (1 file(s))\n"; }),
       "printer job Keller-7", false, false},
      {"takes it without a word", {}, "handed to lp", false, false},
      {"refuses it", behaves([](auto& b) { b.code = 1; }), "lp refused the job; kept as ", true,
       false},
      {"cannot start", behaves([](auto& b) { b.start_error = ENOENT; }),
       "lp could not start (No such file or directory); kept as ", true, false},
      {"takes it and runs on", behaves([](auto& b) { b.runs_on = true; }),
       "lp did not take the job within 5 s; kept as ", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeProcesses processes(c.lp);
    std::vector<std::string> reports;
    pc::DocumentPrinterOptions o;
    o.kind = pc::DocumentPrinterOptions::Kind::Spooler;
    o.folder = (dir / c.what).string();
    o.processes = &processes;
    o.report = [&](const std::string& line) { reports.push_back(line); };
    pc::PrinterConnect(pc::MakeDocumentPrinter(o));
    EXPECT_EQ(PrintSheet(), pc::PrinterError::None);  // nothing is lost
    ASSERT_EQ(reports.size(), 1u);                    // known before the settling is over
    EXPECT_EQ(reports[0].rfind("Rechenblatt: " + c.report, 0), 0u) << reports[0];
    pc::PrinterClose();
    EXPECT_EQ(fs::exists(dir / c.what), c.kept);
    EXPECT_LE(processes.Elapsed().count(), pc::kPrinterChildLimit_ms);
    const std::vector<FakeProcesses::Run> runs = processes.Runs();
    ASSERT_EQ(runs.size(), c.lp.start_error != 0 ? 0u : 1u);
    if (runs.empty()) continue;
    EXPECT_EQ(runs[0].args[0], "lp");
    EXPECT_EQ(runs[0].killed, c.killed);
  }
}

}  // namespace
