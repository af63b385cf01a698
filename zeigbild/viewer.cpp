#include "zeigbild/viewer.h"

#include <algorithm>
#include <new>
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
constexpr std::string_view kOutOfMemory =
    "Zu wenig Speicher f\x81r dieses Bild";  // für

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

TiffConsole ViewerConsole() {
  return {[](std::string_view text) { con::Write(text); }, [] { con::WriteLn(); },
          [] { con::Write('\a'); }};
}

void ShowImage(TiffReader& reader, std::uint8_t adapter) {
  // What the rows need is had before the screen changes.
  reader.StartImage();
  pc::BiosSetVideoMode(ScreenRows(adapter) == 350 ? pc::mode::kEga640x350 : pc::mode::kVga640x480);
  pc::Video& video = pc::GetVideo();
  const std::size_t bytes_per_screen_row = static_cast<std::size_t>(video.width) / 8;
  for (int r = 0; r < reader.Description().height; ++r) {
    const auto row = reader.ReadRow();
    if (r >= video.height) continue;
    // All four colour planes at once: a 1 bit (of the inverted row) lights a white pixel, a 0
    // bit a black one.
    std::uint8_t* screen = video.pixels.data() + static_cast<std::size_t>(r * video.width);
    const std::size_t bytes = std::min(row.size(), bytes_per_screen_row);
    for (std::size_t i = 0; i < bytes; ++i) {
      const auto inverted = static_cast<std::uint8_t>(~row[i]);
      for (unsigned bit = 0; bit < 8; ++bit)
        screen[i * 8 + bit] = (inverted & (0x80u >> bit)) ? kWhite : kBlack;
    }
  }
}

namespace {

// A refusal: its line, the reader closed, the exit code.
[[noreturn]] void Refuse(TiffReader& reader, std::string_view line, int code) {
  reader.Close();
  con::WriteLn(line);
  pc::Halt(code);
}

void ShowFile(TiffReader& reader, const std::string& argument, std::uint8_t adapter) {
  if (!reader.Open(ImageFileName(argument))) {
    reader.ReportError();
    pc::Halt(kExitUnreadable);
  }
  const TiffImage& image = reader.Description();
  if (image.image_class > kTiffBilevel) Refuse(reader, kNotBilevel, kExitNotShown);
  if (!TiffCompressionKnown(image.compression)) {
    Refuse(reader,
           std::string(kCompressionBefore) + std::to_string(image.compression) +
               std::string(kCompressionAfter),
           kExitNotShown);
  }
  if (image.predictor != 1 && TiffUsesPredictor(image.compression)) {
    Refuse(reader,
           std::string(kPredictorBefore) + std::to_string(image.predictor) +
               std::string(kCompressionAfter),
           kExitNotShown);
  }
  if (image.strip_count > kTiffMaxStrips) Refuse(reader, kTooManyStrips, kExitNotShown);
  ShowImage(reader, adapter);
  reader.Close();
}

}  // namespace

void ZeigbildMain(const std::vector<std::string>& args, Ending ending) {
  con::InitConsole();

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
  try {
    TiffReader reader(ViewerConsole());
    ShowFile(reader, args.front(), adapter);
  } catch (const std::bad_alloc&) {
    // The line goes to the text screen, as every other refusal.
    if (pc::IsGraphicsMode(pc::GetVideo().mode)) pc::BiosSetVideoMode(pc::mode::kText80Colour);
    con::WriteLn(kOutOfMemory);
    pc::Halt(kExitUnreadable);
  }

  if (ending == Ending::WaitForKey) {
    while (con::ReadKeyCode() == kEnter) {
    }
    pc::BiosSetVideoMode(pc::mode::kText80Colour);
  }
}

}  // namespace zb
