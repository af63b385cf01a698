// What stands behind LPT1: the --printer option read, or the system's default printer through
// the print spooler when one is set up, else PDF files in the user's documents folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/machine/machine.h"

namespace pc {

// The default line printer's file in the current folder, for headless runs.
constexpr std::string_view kDefaultPrinterFile = "LPT1.txt";
// The folder in the documents folder that takes the documents when there is no spooler, and
// the jobs the spooler did not take.
constexpr std::string_view kDocumentsPrinterFolder = "MATHE-Ziffel";

struct PrinterDestination {
  enum class Kind : uint8_t { Line, Spooler, Folder, File };
  Kind kind = Kind::Line;
  std::string device;  // Line: a file name or "|command"; Spooler: the printer ("" default)
  std::string folder;  // Folder: where documents go; Spooler: where refused jobs stay
  std::string file;    // File: the PDF's name
  // Folder, File: where a document goes that cannot be written there (kDocumentsPrinterFolder
  // in the documents folder).
  std::string fallback;
  PrinterEncoding encoding = PrinterEncoding::Utf8;  // of a line printer
};

// What the choice asks of the system; tests replace them.
struct PrinterProbes {
  // The standard output of a command (its words split at blanks; no shell), or nullopt when it
  // cannot run, fails or takes longer than kPrinterChildLimit_ms.
  std::function<std::optional<std::string>(const std::string& command)> run;
  // An environment variable, or nullopt when it is not set.
  std::function<std::optional<std::string>(const std::string& name)> env;
  std::function<bool(const std::string& path)> is_folder;
};
PrinterProbes SystemPrinterProbes();

// `option` is the --printer value ("" when not given): "lp" or "lp:NAME" the spooler, "DIR/" (or
// an existing folder) a folder, "NAME.pdf" one PDF file, anything else a line printer's file or
// "|command"; raw keeps a line printer's code page 437 bytes. Without the option: the spooler
// when it has a default printer, else the folder kDocumentsPrinterFolder in the documents
// folder; headless runs write to kDefaultPrinterFile in the current folder, so that scripted
// runs never print on paper.
PrinterDestination ChoosePrinterDestination(const std::string& option, bool raw, bool headless,
                                            const PrinterProbes& probes = SystemPrinterProbes());

// True when `lpstat -d` names a system default destination, or LPDEST or PRINTER is set.
bool SpoolerHasDefault(const PrinterProbes& probes);
// `xdg-user-dir DOCUMENTS` when it names a folder, else $HOME, else the current folder.
std::string DocumentsFolder(const PrinterProbes& probes);

// Lays a document out as PDF bytes (false with a message): the program's layout.
using DocumentRenderer =
    std::function<bool(const Document& doc, std::string& pdf, std::string& error)>;

// The port for a destination; `report` gets a document printer's line per document,
// `delivered` hears of each document it delivered, `render` makes its PDFs.
std::unique_ptr<PrinterPort> MakePrinterPort(
    const PrinterDestination& destination, std::function<void(const std::string&)> report,
    DocumentRenderer render, std::function<void(const DocumentDelivery&)> delivered = {});

}  // namespace pc
