// A tiny program on the launcher for the end-to-end tests. Its first argument says what it does:
//   keys      prints each key read ("char scan") until Esc, then ends with code 0
//   exit N    ends at once with code N
//   forever   waits for a key that never comes
//   screen    writes a line of text, switches to graphics mode when asked by the key 'g'
//   beep      plays two tones
//   args      prints its arguments
//   printer   prints a line on LPT1
//   document  hands a document named "Sheet" to LPT1
//   picture   writes a line to the terminal, then switches to graphics mode; this program needs
//             a display only for the picture
#include <iostream>
#include <string>

#include "platform/launch/launch.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"

namespace {

void Main(const std::vector<std::string>& args) {
  const std::string what = args.empty() ? "" : args[0];
  if (what == "keys") {
    for (;;) {
      const pc::BiosKey k = pc::BiosReadKey();
      std::cout << int{k.character} << " " << int{k.scan} << "\n";
      if (k.character == 27) return;
    }
  } else if (what == "exit" && args.size() > 1) {
    pc::Halt(std::stoi(args[1]));
  } else if (what == "forever") {
    pc::BiosReadKey();
  } else if (what == "screen") {
    const std::string text = "Hallo Welt";
    for (size_t i = 0; i < text.size(); ++i) pc::TextPage(0)[i * 2] = static_cast<uint8_t>(text[i]);
    if (pc::BiosReadKey().character == 'g') {
      pc::BiosSetVideoMode(pc::mode::kVga640x480);
      pc::BiosReadKey();
    }
  } else if (what == "beep") {
    pc::Sound(440);
    pc::Delay(200);
    pc::NoSound();
    pc::Delay(100);
    pc::Sound(880);
    pc::Delay(50);
    pc::NoSound();
  } else if (what == "args") {
    for (const std::string& a : args) std::cout << "[" << a << "]";
    std::cout << "\n";
  } else if (what == "printer") {
    pc::PrinterWrite("Protokoll\r\n");
  } else if (what == "document") {
    pc::Document doc;
    doc.name = doc.title = "Sheet";
    doc.when = pc::Now();
    doc.lines = {{"1 + 1 = ", true, "1 + 1 = 2"}};
    pc::PrinterPrintDocument(doc);
  } else if (what == "picture") {
    pc::TtyWrite("Bild\r\n");
    pc::BiosSetVideoMode(pc::mode::kVga640x480);
  } else {
    std::cout << "unknown test\n";
    pc::Halt(3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  pc::ProgramInfo info;
  info.name = "launch_test_program";
  info.title = "Launcher test program";
  info.version = "1.2.3";
  info.usage = "WHAT [ARGS...]";
  info.uses_printer = true;
  info.render_document = [](const pc::Document& doc, std::string& pdf, std::string&) {
    pdf = doc.title + "\n";
    return true;
  };
  info.describe_delivery = [](const pc::DocumentDelivery& d) {
    return pc::DesktopNote{"launch_test_program", d.name + " kept", d.file, "", "", ""};
  };
  const bool picture = argc > 1 && std::string(argv[argc - 1]) == "picture";
  info.tty_to_stdout = picture;
  info.window_on_demand = picture;
  return pc::Launch(argc, argv, info, Main);
}
