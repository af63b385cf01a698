// The title sequence at program start (logo, credits, a spiral of sparkling rings, a small
// analog clock until a key or a mouse movement) and the session header's decorations.
#pragma once

#include <string>
#include <string_view>

namespace rewards {

// Code page 437.
constexpr std::string_view kMakerLine = "Dr. Tavo  -  SoftWare";
constexpr std::string_view kProductTitle = "MATHE-Ziffel";
constexpr std::string_view kSmallLogoMaker = "Dr. Tavo";
constexpr std::string_view kSmallLogoProduct = "Ziffel";

// The credits band: the program's name with its copyright, and its version and licence.
std::string CopyrightLine();
std::string VersionLine();

// Expects text mode and leaves text mode (graphics is started and closed here); defines
// entries 1 (whole screen) and 2 (bottom fifth) of the viewport table; hides the mouse cursor.
void RunTitleSequence();

// Draw in the coordinates of the viewport the caller selected (the session's top band).
void DrawOpeningSpiral();
void DrawSmallLogo();

}  // namespace rewards
