// What many tests need: whole files, a folder of their own, programs run through the shell, a
// fresh machine on a front end whose clock stands still.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"

namespace testsupport {

namespace fs = std::filesystem;

// The whole file as bytes; empty when it cannot be read.
std::string ReadAll(const fs::path& path);
void WriteAll(const fs::path& path, std::string_view bytes);

// A fresh empty folder under the system's temporary folder, named after the running test and
// the process, removed with the object.
class TestFolder {
 public:
  explicit TestFolder(std::string_view prefix);
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const fs::path& Path() const { return path_; }
  fs::path operator/(const fs::path& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// A word for the shell, in single quotes.
std::string ShellQuoted(std::string_view word);

struct CommandResult {
  int code = -1;  // the exit code, -1 when the program did not exit normally
  std::string out, err;
};

// Runs a shell command line in `folder` with standard output and error captured.
CommandResult RunIn(const fs::path& folder, const std::string& command_line);

// The text of a PDF as `pdftotext -layout` reads it back, one entry per line, pages separated by
// a form feed at the start of a line; empty when it cannot be read. With fixed_pitch the pitch
// of the printed documents' fixed-pitch font is given, so that blanks come back as printed.
std::vector<std::string> PdfTextLines(const fs::path& pdf, bool fixed_pitch = true);
// The body of a printed document's PDF: its lines without each page's header (the first line,
// whose indentation is the page's margin) and page number ("Seite N von M"), without trailing
// blanks; empty lines at a page's start and end dropped.
std::vector<std::string> PdfBodyLines(const fs::path& pdf);
// Each page's text as `pdftotext -layout` reads it (proportional text), one entry per page.
std::vector<std::string> PdfPageTexts(const fs::path& pdf);
// The numbered items of a page's text ("7." and what follows it, up to a gap of two blanks
// before the next number or the line's end), by number: a worksheet's tasks in any columns.
std::map<int, std::string> NumberedItems(const std::string& text);

// A front end whose clock stands still, as a real clock does between two quick reads; waits
// move it on. No input, no sound.
class StillFrontEnd : public pc::FrontEnd {
 public:
  explicit StillFrontEnd(int64_t now_us = 1'700'000'000'000'000) : now_us_(now_us) {}
  int64_t NowMicroseconds() override { return now_us_; }
  void Pump() override {}
  void Idle() override {}
  void Sleep(uint32_t delay_ms) override { now_us_ += int64_t{delay_ms} * 1000; }
  void SpeakerChanged(uint32_t) override {}

 private:
  int64_t now_us_;
};

}  // namespace testsupport
