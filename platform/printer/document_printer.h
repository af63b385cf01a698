// A document printer behind LPT1: the bytes of each document the program marks (the protocol,
// each worksheet) are gathered and become one PDF, handed to the spooler as one job or written
// as one file. A job the spooler refuses, or cannot take in time, is kept as its file. A
// document is settled (handed on, kept or found lost) before PrinterSettle returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/pdf/pdf.h"
#include "platform/printer/process.h"

namespace pc {

struct DocumentPrinterOptions {
  enum class Kind : uint8_t { Spooler, Folder, File };
  Kind kind = Kind::Folder;
  std::string destination;  // Spooler: the printer's name ("" = the spooler's default)
  std::string folder;       // Folder, and where a Spooler keeps what it could not print
  std::string file;         // File: every document under this name, numbered from the second on
  // Where a document goes that cannot be written to its folder or file ("" = nowhere).
  std::string fallback_folder;
  // Receives one line per document: where it went (standard error in the program).
  std::function<void(const std::string& line)> report;
  // A spooler that takes longer has not taken the job; at the program's end the jobs left
  // share one such limit.
  uint32_t spooler_limit_ms = kPrinterChildLimit_ms;
  ProcessRunner* processes = nullptr;  // nullptr: SystemProcesses()
};

std::unique_ptr<PrinterPort> MakeDocumentPrinter(DocumentPrinterOptions options);

// "Protokoll", "Rechenblatt"
std::string DocumentName(PrinterDocument kind);
// "Protokoll 2026-12-25 09-05.pdf"
std::string DocumentFileName(const std::string& name, const DateTime& when);
// "Freitag, 25.12.2026, 9:05 Uhr"
std::string DocumentDate(const DateTime& when);

// A document's printed bytes (code page 437, lines ending in CR LF) as the PDF's lines; in a
// worksheet every task line (a line with text below the head's rule line) gets room to write.
pdf::TextDocument DocumentText(const std::string& name, const DateTime& when,
                               const std::string& cp437, bool worksheet);

}  // namespace pc
