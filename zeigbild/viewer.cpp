#include "zeigbild/viewer.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/error/exit_codes.h"
#include "platform/machine/machine.h"
#include "zeigbild/tiff/tiff.h"

namespace zb {
namespace {

// The program's texts, code page 437.
constexpr std::string_view kNeedsAdapter =
    "  Dies Programm ben\x94tigt eine EGA- VGA- oder MCGA- Karte";  // benötigt
constexpr std::string_view kUsage = "ZEIGBILD Input-File.TIF zeigt Input-File auf dem Bildschirm";
constexpr std::string_view kNotBilevel =
    "Es k\x94nnen keine Graustufen- und Farbbilder verarbeitet werden";  // können
constexpr std::string_view kTooManyStrips = "Zu viele Strips";
constexpr std::string_view kCompressionBefore = "Kompressionsart ";
constexpr std::string_view kCompressionAfter = " wird nicht unterst\x81tzt";  // unterstützt
constexpr std::string_view kPredictorBefore = "Pr\204diktor ";  // Prädiktor (octal 204)

constexpr std::string_view kDefaultExtension = ".TIF";

constexpr int kExitShown = exit_code::kOk;
constexpr int kExitUnreadable = exit_code::kFailed;
constexpr int kExitNotShown = exit_code::kCannotShow;

constexpr std::uint8_t kWhite = 15;
constexpr std::uint8_t kBlack = 0;
constexpr char kEnter = 13;

}  // namespace

std::uint8_t DetectAdapter() { return pc::DisplayCombinationCode(pc::GetConfig().adapter); }

bool AdapterAccepted(std::uint8_t code) {
  switch (code) {
    // clang-format off
    case 4: case 5: case 7: case 8: case 10: case 11: case 12: return true;
    default: return false;
      // clang-format on
  }
}

int ScreenRows(std::uint8_t adapter) { return adapter == 4 || adapter == 5 ? 350 : 480; }

std::string ImageFileName(const std::string& argument) {
  if (argument.find('.') != std::string::npos) return argument;
  return argument + std::string(kDefaultExtension);
}

void ConnectTiffConsole() {
  TiffSetConsole({[](std::string_view text) { con::Write(text); }, [] { con::WriteLn(); },
                  [] { con::Write('\a'); }});
}

void ShowImage(std::uint8_t adapter) {
  pc::BiosSetVideoMode(ScreenRows(adapter) == 350 ? pc::mode::kEga640x350 : pc::mode::kVga640x480);
  TiffStartImage();
  pc::Video& video = pc::GetVideo();
  const std::size_t bytes_per_screen_row = static_cast<std::size_t>(video.width) / 8;
  for (int r = 0; r < TiffDescription().height; ++r) {
    const auto row = TiffReadRow();
    for (std::uint8_t& b : row) b = static_cast<std::uint8_t>(~b);
    if (r >= video.height) continue;
    // All four colour planes at once: a 1 bit lights a white pixel, a 0 bit a black one.
    std::uint8_t* screen = video.pixels.data() + static_cast<std::size_t>(r * video.width);
    const std::size_t bytes = std::min(row.size(), bytes_per_screen_row);
    for (std::size_t i = 0; i < bytes; ++i) {
      for (unsigned bit = 0; bit < 8; ++bit)
        screen[i * 8 + bit] = (row[i] & (0x80u >> bit)) ? kWhite : kBlack;
    }
  }
}

void ZeigbildMain(const std::vector<std::string>& args, Ending ending) {
  con::InitConsole();
  TiffInit();
  ConnectTiffConsole();

  const std::uint8_t adapter = DetectAdapter();
  if (!AdapterAccepted(adapter)) {
    con::WriteLn(kNeedsAdapter);
    pc::Halt(kExitShown);
  }
  if (args.empty()) {
    con::WriteLn();
    con::WriteLn(kUsage);
    pc::Halt(kExitShown);
  }
  if (!TiffOpen(ImageFileName(args.front()))) {
    TiffReportError();
    pc::Halt(kExitUnreadable);
  }
  if (TiffDescription().imageClass > kTiffBilevel) {
    TiffClose();
    con::WriteLn(kNotBilevel);
    pc::Halt(kExitNotShown);
  }
  if (const std::uint16_t c = TiffDescription().compression; !TiffCompressionKnown(c)) {
    TiffClose();
    con::Write(kCompressionBefore);
    con::Write(std::to_string(c));
    con::WriteLn(kCompressionAfter);
    pc::Halt(kExitNotShown);
  }
  if (const std::uint16_t p = TiffDescription().predictor; p != 1 && TiffUsesPredictor()) {
    TiffClose();
    con::Write(kPredictorBefore);
    con::Write(std::to_string(p));
    con::WriteLn(kCompressionAfter);
    pc::Halt(kExitNotShown);
  }
  if (TiffDescription().stripCount > kTiffMaxStrips) {
    TiffClose();
    con::WriteLn(kTooManyStrips);
    pc::Halt(kExitNotShown);
  }
  ShowImage(adapter);
  TiffClose();

  if (ending == Ending::WaitForKey) {
    while (con::ReadKeyCode() == kEnter) {
    }
    pc::BiosSetVideoMode(pc::mode::kText80Colour);
  }
}

}  // namespace zb
