/*
 * Turns the outcome of a delivery into German text for people: a desktop note and the place named
 * in the help. Both shorten paths below the home folder through the same function, so they show a
 * folder alike. The functions keep no state and work only on the strings passed in.
 */
#include "shell/printing/delivery.h"

#include <filesystem>

namespace printing {
namespace {

constexpr const char* kAppName = "MATHE-Ziffel";
constexpr const char* kDesktopEntry = "ziffel";
constexpr const char* kSaved = " gespeichert";
constexpr const char* kSpooled = " an den Drucker gegeben";
constexpr const char* kJob = "Druckauftrag ";
constexpr const char* kOnPrinter = " auf ";
// The literal is split because a hex escape takes all hex digits that follow: the "f" of "ffnen"
// would otherwise join \xB6.
constexpr const char* kOpenFolder = "Ordner \xC3\xB6" "ffnen";
#if defined(__EMSCRIPTEN__)
// The page lists its documents below the picture.
constexpr const char* kNoFolder = "unter \xE2\x80\x9E" "Ausdrucke\xE2\x80\x9C unter dem Bild";
#else
constexpr const char* kNoFolder = "(kein Ordner: ZIFFEL druckt auf einen Zeilendrucker)";
#endif

}  // namespace

// The prefix ends in a slash, so with home "/home/a" the path "/home/a/x" becomes "~/x" but
// "/home/ab/x" stays whole.
std::string ShortPath(const std::string& path, const std::string& home) {
  if (home.empty() || home == "/") return path;
  const std::string prefix = home.back() == '/' ? home : home + "/";
  if (path == home || path + "/" == prefix) return "~";
  if (path.rfind(prefix, 0) == 0) return "~/" + path.substr(prefix.size());
  return path;
}

// A file name decides the wording: with one, the note carries the folder to open; without one, it
// names the job and, if known, the printer.
pc::DesktopNote DeliveryNote(const pc::DocumentDelivery& delivery, const std::string& home) {
  pc::DesktopNote note;
  note.app_name = kAppName;
  note.desktop_entry = kDesktopEntry;
  if (!delivery.file.empty()) {
    note.summary = delivery.name + kSaved;
    note.body = ShortPath(delivery.file, home);
    note.folder = std::filesystem::path(delivery.file).parent_path().string();
    note.open_label = kOpenFolder;
  } else {
    note.summary = delivery.name + kSpooled;
    note.body = kJob + delivery.job + (delivery.printer.empty() ? "" : kOnPrinter + delivery.printer);
  }
  return note;
}

std::string PlaceForHelp(const std::string& where, const std::string& home) {
  return where.empty() ? kNoFolder : ShortPath(where, home);
}

}  // namespace printing
