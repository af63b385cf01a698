// Where the printer's lines go when the command line does not say: the system's default printer
// through the print spooler when one is set up, else a text file in the user's documents folder.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/machine/machine.h"

namespace pc {

// The file that takes the printed lines when there is no spooler.
constexpr std::string_view kDocumentsPrinterFile = "ziffel-ausdruck.txt";
// The spooler's command: the default printer, without the job number on the terminal.
constexpr std::string_view kSpoolerCommand = "|lp -s";

struct PrinterDestination {
  std::string device;  // for PrinterOpen: a file name or "|command"
  PrinterEncoding encoding = PrinterEncoding::Utf8;
};

// What the choice asks of the system; tests replace them.
struct PrinterProbes {
  // The standard output of a shell command, or nullopt when it cannot run or fails.
  std::function<std::optional<std::string>(const std::string& command)> run;
  // An environment variable, or nullopt when it is not set.
  std::function<std::optional<std::string>(const std::string& name)> env;
  std::function<bool(const std::string& path)> is_folder;
};
PrinterProbes SystemPrinterProbes();

// `option` is the --printer value ("" when not given); raw keeps code page 437 bytes. Headless
// runs without --printer write to kDefaultPrinterFile in the current folder, so that scripted
// runs never print on paper.
PrinterDestination ChoosePrinterDestination(const std::string& option, bool raw, bool headless,
                                            const PrinterProbes& probes = SystemPrinterProbes());

// True when `lpstat -d` names a system default destination, or LPDEST or PRINTER is set.
bool SpoolerHasDefault(const PrinterProbes& probes);
// `xdg-user-dir DOCUMENTS` when it names a folder, else $HOME, else the current folder.
std::string DocumentsFolder(const PrinterProbes& probes);

}  // namespace pc
