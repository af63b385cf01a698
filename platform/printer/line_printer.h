// A line printer behind LPT1: a file or a command's standard input gets the bytes as they are
// printed. A writer thread of its own takes them from a bounded buffer, so that a slow, dead or
// missing command never stalls the program; what goes wrong becomes the printer's error state.
#pragma once

#include <memory>
#include <string>

#include "platform/machine/machine.h"
#include "platform/printer/process.h"

namespace pc {

// Bytes waiting for the writer at most; a printer that falls further behind is in error.
inline constexpr size_t kLinePrinterBuffer = 64 * 1024;

// `device` is a file name (appended to) or "|command" (run by /bin/sh). The file or command is
// opened at the first write, so a run that prints nothing leaves no file and starts nothing.
// Each document (a protocol, a worksheet, bytes printed outside any document) is one run of a
// command: a worksheet printed while the protocol is on gets a run of its own, and the
// protocol's run goes on after it. A run's input is closed at the end of its document.
std::unique_ptr<PrinterPort> MakeLinePrinter(const std::string& device, PrinterEncoding encoding,
                                             ProcessRunner& processes = SystemProcesses());

}  // namespace pc
