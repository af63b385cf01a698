// A document printer behind LPT1: each document the program hands over whole (the protocol,
// each worksheet) becomes one PDF through the renderer it is given, handed to the spooler as
// one job or written as one file. A job the spooler refuses, or cannot take in time, is kept as
// its file. A document is settled (handed on, kept or found lost) before PrinterSettle returns.
// The bytes a line printer would get are not its business.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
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
  // Told of each document delivered (from the spooler's thread for its jobs).
  std::function<void(const DocumentDelivery& delivery)> delivered;
  // A spooler that takes longer has not taken the job; at the program's end the jobs left
  // share one such limit.
  uint32_t spooler_limit_ms = kPrinterChildLimit_ms;
  ProcessRunner* processes = nullptr;  // nullptr: SystemProcesses()
  // Lays a document out as PDF bytes; false with a message.
  std::function<bool(const Document& doc, std::string& pdf, std::string& error)> render;
};

std::unique_ptr<PrinterPort> MakeDocumentPrinter(DocumentPrinterOptions options);

// "Log 2026-12-25 09-05.pdf" for the name "Log"
std::string DocumentFileName(const std::string& name, const DateTime& when);

}  // namespace pc
