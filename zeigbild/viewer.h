// ZEIGBILD: shows a bilevel TIFF file pixel for pixel on an EGA, VGA or MCGA graphics screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zeigbild/tiff/tiff.h"

namespace zb {

// How the program ends after the image is shown: `zeigbild` waits for a key that is not Enter
// and returns to text mode; `zeigbild-sofort` ends at once and leaves the picture.
enum class Ending : std::uint8_t { WaitForKey, AtOnce };

// Display combination code of the adapter in use (the machine's --adapter setting); the AT&T
// 400-line card, found as a colour CRT controller, is a CGA (2).
std::uint8_t DetectAdapter();
// EGA (4, 5), VGA (7, 8) and MCGA (10, 11, 12).
bool AdapterAccepted(std::uint8_t code);
// 350 rows for the EGA codes 4 and 5, 480 for the others.
int ScreenRows(std::uint8_t adapter);

// The file the argument names: ".TIF" appended when it contains no dot.
std::string ImageFileName(const std::string& argument);

// The reader's messages, diagnostics and bell on the console.
TiffConsole ViewerConsole();

// Starts the image, sets the graphics mode and draws every row of the open image, inverted,
// one image pixel per screen pixel from the top left corner; what lies beyond the screen's
// edges is not drawn.
void ShowImage(TiffReader& reader, std::uint8_t adapter);

// The program: adapter, command line, file, refusals, the image, the ending. Ends through
// pc::Halt with exit code 0, 1 (file cannot be read) or 2 (image cannot be shown), or returns
// (exit code 0).
void ZeigbildMain(const std::vector<std::string>& args, Ending ending);

}  // namespace zb
