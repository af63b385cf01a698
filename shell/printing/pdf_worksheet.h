#pragma once

// A worksheet as an A4 PDF for work on paper: a header with the title and the date, lines for
// the child's name and the date, the topics, the tasks numbered in blocks of five with a box to
// write each answer in, "Seite N von M" at the foot; optionally a last page with the answers.

#include <string>
#include <vector>

#include "platform/machine/machine.h"

struct PdfWorksheetTask {
  std::string question;  // code page 437, as printed: "73 + 5 = "
  std::string solution;  // the task with its solution in place: "73 + 5 = 78"
};

struct PdfWorksheet {
  std::string title;                    // code page 437; empty: "Rechenblatt"
  std::string date;                     // code page 437, shown in the header; may be empty
  std::vector<std::string> topic_lines;  // code page 437
  std::vector<PdfWorksheetTask> tasks;
  bool key = false;      // a last page (or more) with the solutions
  bool answers = false;  // each task with its solution in place of the box
};

inline constexpr const char* kPdfWorksheetDefaultTitle = "Rechenblatt";

// The sheet as the document every worksheet is laid out from.
pc::Document WorksheetDocument(const PdfWorksheet& sheet);

// The sheet as the bytes of its PDF, from this build's back end; false with a message in
// `error` when it cannot be made.
bool PdfWorksheetBytes(const PdfWorksheet& sheet, std::string& bytes, std::string& error);

// Writes the sheet to `path` atomically (a temporary file renamed), so that the path never holds
// half a sheet; false with a message in `error` on failure. The desktop's: the page writes no
// files.
bool WritePdfWorksheet(const PdfWorksheet& sheet, const std::string& path, std::string& error);
