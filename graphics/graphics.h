// Graphics start-up, the three carried stroked fonts and the numbered viewport table that
// every graphics screen of the program shares.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace graphics {

constexpr int kViewportCount = 9;

// A rectangle in absolute screen pixels, both corners inclusive.
struct Viewport {
  int16_t left = 0, top = 0, right = 0, bottom = 0;
};

struct CarriedDriver {
  std::string_view name;
  std::span<const uint8_t> image;
};

struct GraphicsState {
  std::array<Viewport, kViewportCount> viewports{};
  uint8_t saved_video_mode = 0;  // the BIOS mode byte taken at the start of graphics mode
  // Offered to the graphics library in this order at every start.
  std::array<CarriedDriver, 4> drivers{};
};

// Carried drivers ATT, CGA, EGAVGA, HERC; all viewports zero; the saved mode byte is the
// BIOS's present one, so that closing graphics before any start leaves it as it is.
void InitGraphics();
const GraphicsState& GetGraphicsState();

constexpr std::string_view kNoDriverText = "Grafiktreiber nicht vorhanden";

// Offers the carried drivers (a refused one ends the program with kNoDriverText and exit code
// 0), saves the BIOS mode byte, starts graphics (a failure ends the program with exit code 1)
// and turns a mode byte of 7 into 6.
void StartGraphics(int16_t driver, int16_t mode);
// Writes the saved mode byte back, then ends graphics mode.
void CloseGraphics();

// Offer the font to the graphics library and select it with the size and direction.
void SelectTriplexFont(int16_t char_size, int16_t direction);
void SelectSmallFont(int16_t char_size, int16_t direction);
void SelectSansFont(int16_t char_size, int16_t direction);

// A number outside 0..8 is a range error (run-time error 201).
void DefineViewport(int16_t number, int16_t left, int16_t top, int16_t right, int16_t bottom);
// The entry becomes the active viewport with clipping on.
void SelectViewport(int16_t number);
// Fills the entry's rectangle with the colour, whatever viewport was active, and selects it.
void ClearViewport(uint8_t number, uint8_t colour);
void ResetViewports();

}  // namespace graphics
