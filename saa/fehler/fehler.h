// Error reporting: the German error vocabulary, the allocation that answers nil instead of
// failing, fatal toolbox errors, the shared screen buffer and the exit routine that shows the
// error box when the program ends through an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "saa/scr/scr.h"

namespace saa {

inline constexpr size_t kFehlerZeileMax = 74;  // length of the kind and message lines

// Fatal toolbox errors.
inline constexpr uint16_t kFehlerSpeicher = 1000;
inline constexpr uint16_t kFehlerMagic = 1001;
inline constexpr uint16_t kFehlerRing = 1008;
inline constexpr uint16_t kFehlerDoppelteId = 1009;
inline constexpr uint16_t kFehlerZuvieleEintraege = 1020;

struct FehlerState {
  uint16_t SaaFehlerNummer = 0;
  std::string SaaFehlerArt;   // kind line, at most 74 characters
  std::string SaaFehlerText;  // message line, at most 74 characters
  // ScreenColumns x ScreenRows cells: the screen under the error box, and the windows'
  // temporary buffer.
  std::unique_ptr<Zelle[]> SaaPuffer;
  size_t saaPufferZellen = 0;
  // Segment:offset where a run-time error happened; none for fatal toolbox errors and for the
  // errors the language reports on this platform.
  std::optional<uint32_t> fehlerAdresse;
  // The largest block SaaGetMem can hand out, in bytes: a short heap in tests.
  size_t groessterBlock = std::numeric_limits<size_t>::max();
};
// A read-only view; the module and its tests write it through saa/fehler/fehler_intern.h.
const FehlerState& GetFehlerState();

// Start-up of this layer: number 0, both lines empty, SaaPuffer allocated with the ordinary
// allocation (std::bad_alloc on failure). The exit routine is chained in by the toolbox start-up.
void FehlerInit();

std::span<Zelle> SaaPuffer();  // empty while it is missing
// SaaPuffer, first allocated with SaaGetMem (ScreenColumns x ScreenRows cells) while it is
// missing; empty when memory is short.
std::span<Zelle> SaaPufferAnfordern();

// Whether a block of that many bytes can be had (see FehlerState::groessterBlock).
bool SaaSpeicherFrei(size_t bytes);

// An array of `anzahl` value-initialised T, or nullptr when memory is short.
template <class T>
std::unique_ptr<T[]> SaaGetMem(size_t anzahl) {
  if (anzahl > std::numeric_limits<size_t>::max() / sizeof(T) ||
      !SaaSpeicherFrei(anzahl * sizeof(T)))
    return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[anzahl]());
}

// One T, or nullptr when memory is short.
template <class T, class... Args>
std::unique_ptr<T> SaaGetMemObjekt(Args&&... args) {
  if (!SaaSpeicherFrei(sizeof(T))) return nullptr;
  return std::unique_ptr<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}

// Sets the kind line "SAA-Toolbox-Fehler in <routine> (Datei: <datei>)." and ends the program
// with exit code `nummer` (throws pc::RunError).
[[noreturn]] void SaaFehlerAusloesen(std::string_view datei, std::string_view routine,
                                     uint16_t nummer);

std::string_view SaaFehlerArtFuer(uint16_t nummer);  // kind line; empty from 250 on
std::string_view SaaFehlerMeldung(uint16_t nummer);  // message line
void SaaFehlerTexte();  // both lines from SaaFehlerNummer (the kind line below 250 only)
std::string SaaFehlerAdresse(std::optional<uint32_t> adresse);  // "SSSS:OOOO" or "unbekannt"

// The exit routine: after an end through an error, shows the error box, waits for Enter or Esc
// and restores the screen. A normal end, or one with a plain exit code, shows nothing.
void SaaExit();

}  // namespace saa
