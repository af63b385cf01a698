// Context help for the menus: SaaHilfe shows a topic of the help database SAAHILFE.HLP (keys
// such as M.1 for a menu, M.1.A for an item) in the help window and returns when the user leaves
// help. The file is looked for in the current directory, then beside the executable, then in
// the installed data folder (first as seen from the executable, then where the build installs
// it); it is loaded on the first request and kept in memory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "saa/hilfe/hlp.h"
#include "saa/win/win.h"

namespace saa {

inline constexpr std::string_view kHilfeDatei = "SAAHILFE.HLP";

struct HilfeState {
  // Folders searched after the current directory, in order.
  std::vector<std::filesystem::path> suchorte;
  bool aktuellesVerzeichnis = true;  // look in the current directory first
  std::string pfad;                  // full path of the database, empty until found
  bool ladenNoetig = false;
  HilfeFehler ladeFehler = HilfeFehler::kKeiner;  // why the last load failed, kept for retries
  HilfeDatenbank db;
  Fenster* fenster = nullptr;  // the help window while it is open
  // Words in the topics' text that stand for what is known only at run time, and their text
  // (code page 437).
  std::vector<std::pair<std::string, std::string>> platzhalter;
};
// A read-only view; tests set the search folders through saa/hilfe/hilfe_intern.h.
const HilfeState& GetHilfeState();

// Start-up: no database known or loaded; the executable's folder and the data folder are
// searched after the current directory.
void HilfeInit();

// Every `name` in a topic's text shows as `text` (code page 437); a later call replaces it.
void HilfePlatzhalter(std::string_view name, std::string_view text);

// Shows the topic for key (upper-cased first); a missing key falls back to H.NOTFOUND with a
// tone. Missing file, damaged file and short memory are reported in message boxes.
void SaaHilfe(std::string_view key);

}  // namespace saa
