#pragma once

// What the people using the program are told of where documents go: the desktop's note for a
// document delivered, and the place the help names.

#include <string>

#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"

namespace printing {

// The word in the help's text that stands for where documents are kept.
inline constexpr const char* kHelpPlaceholder = "{ABLAGE}";

// `path` with the home folder as "~" ("~/Dokumente/MATHE-Ziffel"); `home` is $HOME.
std::string ShortPath(const std::string& path, const std::string& home);

// "Rechenblatt gespeichert" and "~/Dokumente/MATHE-Ziffel/Rechenblatt 2027-01-03 09-05.pdf",
// with the action that opens the folder; or the spooler's job.
pc::DesktopNote DeliveryNote(const pc::DocumentDelivery& delivery, const std::string& home);

// Where documents are kept, as the help names it (UTF-8): the folder or file; when no document
// printer keeps any, the line printer (in the browser page: the list below the picture).
std::string PlaceForHelp(const std::string& where, const std::string& home);

}  // namespace printing
