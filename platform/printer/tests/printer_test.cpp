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
  std::string bytes = "\r\n               S H E E T\r\n\r\n";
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

// Every run of the command writes a file of its own: a worksheet printed while the protocol is
// on is one run, the whole protocol another.
TEST_F(PrinterTest, LinePrinterTakesTheBytesInOrderOneRunPerDocument) {
  TestFolder dir("line_printer");
  pc::PrinterConnect(pc::MakeLinePrinter(
      "|cat > \"$(mktemp '" + (dir / "run.XXXXXX").string() + "')\"", pc::PrinterEncoding::Utf8));
  const auto runs = [&] {
    std::vector<std::string> texts;
    for (const std::string& name : Files(dir.Path())) texts.push_back(ReadAll(dir / name));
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

// A folder that cannot be made: the worksheet that failed gets the error, and it is kept in the
// fallback folder, or the line says that it is lost.
TEST_F(PrinterTest, ADocumentThatCannotBeWrittenIsKeptInTheFallbackFolder) {
  TestFolder dir("document_printer_fallback");
  const struct {
    const char* what;
    std::string fallback;
    std::string report;  // after "Sheet: not written: /proc/nope: ...; "
  } cases[] = {
      {"fallback", (dir / "MATHE-Ziffel").string(),
       "kept as " + (dir / "MATHE-Ziffel" / "Sheet 2026-12-25 08-00.pdf").string()},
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
    o.render = Render;
    pc::PrinterConnect(pc::MakeDocumentPrinter(o));
    EXPECT_EQ(PrintSheet(), pc::PrinterError::WriteError);  // at the document that failed
    pc::PrinterClose();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("Sheet: not written: /proc/nope", 0), 0u) << reports[0];
    EXPECT_TRUE(reports[0].ends_with("; " + c.report)) << reports[0];
  }
  std::string expected;
  ASSERT_TRUE(Render(Sheet(At(8, 0)), expected, expected));
  EXPECT_EQ(ReadAll(dir / "MATHE-Ziffel" / "Sheet 2026-12-25 08-00.pdf"), expected);
}

// "P" off and on again: a second protocol; in the same minute each gets a name of its own and
// keeps its own lines.
TEST_F(PrinterTest, EachProtocolIsADocumentOfItsOwn) {
  TestFolder dir("document_printer_protocols");
  pc::DocumentPrinterOptions o;
  o.folder = dir.Path().string();
  o.render = Render;
  std::unique_ptr<pc::PrinterPort> port = pc::MakeDocumentPrinter(o);
  for (const char* line : {"eins", "zwei", "drei"}) {
    pc::Document log;
    log.name = log.title = "Log";
    log.when = At(9, 5);
    log.lines = {{line, false, ""}};
    port->PrintDocument(log);
  }
  port->Close();
  ASSERT_EQ(Files(dir.Path()), (std::vector<std::string>{"Log 2026-12-25 09-05 (2).pdf",
                                                         "Log 2026-12-25 09-05 (3).pdf",
                                                         "Log 2026-12-25 09-05.pdf"}));
  EXPECT_EQ(ReadAll(dir / "Log 2026-12-25 09-05.pdf"), "Log|Log\neins\n");
  EXPECT_EQ(ReadAll(dir / "Log 2026-12-25 09-05 (2).pdf"), "Log|Log\nzwei\n");
  EXPECT_EQ(ReadAll(dir / "Log 2026-12-25 09-05 (3).pdf"), "Log|Log\ndrei\n");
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
    std::string report;  // after "Sheet: "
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
  // The jobs not taken, each whole.
  ASSERT_EQ(Files(dir / "kept"), (std::vector<std::string>{"Sheet 2026-12-25 08-00 (2).pdf",
                                                           "Sheet 2026-12-25 08-00 (3).pdf",
                                                           "Sheet 2026-12-25 08-00.pdf"}));
  for (const std::string& name : Files(dir / "kept"))
    EXPECT_EQ(testsupport::ReadAll(dir / "kept" / name), expected);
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
    std::string report;  // after "Sheet: "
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
    o.render = Render;
    pc::PrinterConnect(pc::MakeDocumentPrinter(o));
    EXPECT_EQ(PrintSheet(), pc::PrinterError::None);  // nothing is lost
    ASSERT_EQ(reports.size(), 1u);                    // known before the settling is over
    EXPECT_EQ(reports[0].rfind("Sheet: " + c.report, 0), 0u) << reports[0];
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
