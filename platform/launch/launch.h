// Starting a program on the machine: front-end options, the front end, the machine, the run.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pc {

struct Document;
struct DocumentDelivery;
struct DesktopNote;

// The licence every program here is under, as --version names it.
inline constexpr const char* kLicenceLine =
    "Licence: GNU General Public License, version 2 or later (GPL-2.0-or-later)";

// One of the program's own options. Launch passes it on in its place, and its value as the next
// word whether it came as "--name value" or "--name=value" (a next word starting with "--" is no
// value: the option goes on alone and the program says what is missing).
struct ProgramOption {
  std::string name{};     // "--count"
  std::string value{};    // the value's name for --help ("N"); empty: the option takes no value
  bool own_help = false;  // with this option, --help goes to the program for its own help
};

struct ProgramInfo {
  std::string name;   // "ziffel", "zeigbild", ...
  std::string title;  // window title
  std::string version;
  std::string usage;              // synopsis of the program's own arguments, one line, for --help
  std::string description;        // what the program does and its own options, for --help
  bool uses_printer = false;      // open LPT1 at start
  // How a document printer lays out the documents handed to it (the program's layout).
  std::function<bool(const Document& doc, std::string& pdf, std::string& error)>
      render_document{};
  // What the desktop is told of a document delivered (the window front end only tells it).
  std::function<DesktopNote(const DocumentDelivery& delivery)> describe_delivery{};
  bool tty_to_stdout = false;     // console output also goes to the terminal (UTF-8)
  bool window_on_demand = false;  // needs a display only once it shows a picture
  std::vector<ProgramOption> options{};  // the program's own options; any other is refused
  // The program's arguments checked before anything starts: a message (without the program's
  // name) refuses them with exit code 2.
  std::function<std::string(const std::vector<std::string>& args)> check_args{};
  // Whether these arguments need a screen; when not, the program runs on the host's clock
  // without a window (unless --headless is given). Unset: always.
  std::function<bool(const std::vector<std::string>& args)> needs_screen{};
};

// clang-format off
// Takes the front end's own options out of argv (see --help), refuses unknown options, creates the window or the headless
// front end, initialises the machine and runs program_main with the remaining arguments through
// RunProgram. Returns the exit code for main.
// clang-format on
int Launch(int argc, char** argv, const ProgramInfo& info,
           const std::function<void(const std::vector<std::string>& args)>& program_main);

}  // namespace pc
