// zeigbild and zeigbild-sofort: one source, built twice; ZEIGBILD_SOFORT makes the second,
// which ends at once and leaves the picture on the screen.
#include <string>
#include <vector>

#include "platform/error/exit_codes.h"
#include "platform/i18n/i18n.h"
#include "platform/launch/launch.h"
#include "zeigbild/viewer.h"

#ifdef ZEIGBILD_SOFORT
// Fixes the program's name, its ending and one sentence of its help at compile time and passes
// them to a shared main. main fills in the ProgramInfo and gives pc::Launch a callback that starts
// the viewer with the chosen ending. Both branches define the same three constants, so a constant
// that main uses has to exist in each of them.
constexpr const char* kName = "zeigbild-sofort";
constexpr zb::Ending kEnding = zb::Ending::AtOnce;
constexpr const char* kEndingText = N_("Ends at once and leaves the picture on the screen.\n");
#else
constexpr const char* kName = "zeigbild";
constexpr zb::Ending kEnding = zb::Ending::WaitForKey;
constexpr const char* kEndingText =
    N_("Shows the picture until a key other than Enter is pressed, then returns to text\nmode.\n");
#endif

int main(int argc, char** argv) {
  // Comes first because the _() calls that fill info look up their texts while it is built.
  pc::InitMessages();
  const pc::ProgramInfo info{
      .name = kName,
      .title = "ZEIGBILD",
      .usage = _("FILE"),
      .description =
          std::string(_("Shows a black-and-white TIFF image (uncompressed, CCITT Modified "
                        "Huffman,\nGroup 3 or Group 4 fax, LZW, Deflate or PackBits), one image "
                        "pixel per screen\npixel, on an EGA (640 x 350), VGA or MCGA (640 x 480) "
                        "screen. A FILE without a\ndot gets \".TIF\" appended.\n")) +
          _(kEndingText) +
          _("Exit codes: 0 shown (or usage, or adapter refused), 1 the file cannot be read,\n2 "
            "the image cannot be shown (grey or colour, another compression or predictor,\nmore "
            "than 200 strips), 64 a bad option.\n"),
      .uses_printer = false,
      .tty_to_stdout = true,
      .window_on_demand = true,
      .usage_code = exit_code::kViewerUsage,  // its 2 is an image it cannot show
  };
  // The lambda can name kEnding without capturing it, as a constexpr at namespace scope.
  return pc::Launch(argc, argv, info,
                    [](const std::vector<std::string>& args) { zb::ZeigbildMain(args, kEnding); });
}
