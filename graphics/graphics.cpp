/*
 * Starts and ends graphics mode, selects the stroked fonts and keeps the numbered viewports, all
 * on one shared record. InitGraphics must come first, since it fills in the drivers that
 * StartGraphics offers to the library. StartGraphics saves the video mode byte and CloseGraphics
 * puts it back.
 */
#include "graphics/graphics.h"

#include "graphics/graphics_intern.h"
#include "platform/bgi/bgi.h"
#include "platform/console/console.h"
#include "platform/machine/machine.h"

namespace graphics {

namespace {

GraphicsState& S() {
  static GraphicsState state;
  return state;
}

// A negative number turns into a huge index in the cast, so the one upper bound check catches both
// ends.
const Viewport& Entry(int number) {
  return pc::CheckedAt(S().viewports, static_cast<size_t>(number));
}

}  // namespace

void InitGraphics() {
  S() = GraphicsState{};
  S().drivers = {{{"ATT", bgi::AttDriverImage()},
                  {"CGA", bgi::CgaDriverImage()},
                  {"EGAVGA", bgi::EgaVgaDriverImage()},
                  {"HERC", bgi::HercDriverImage()}}};
  S().saved_video_mode = pc::BiosGetVideoMode();
}

GraphicsState& GetGraphicsStateMutable() { return S(); }
const GraphicsState& GetGraphicsState() { return S(); }

void StartGraphics(int16_t driver, int16_t mode) {
  for (const CarriedDriver& d : S().drivers) {
    // A negative result means the library refused the driver. Halt does not return, so the drivers
    // after it are not offered.
    if (bgi::RegisterBGIdriver(d.image) < 0) {
      con::WriteLn(kNoDriverText);
      con::Halt(0);
    }
  }
  // Must be read before InitGraph, which changes the mode.
  S().saved_video_mode = pc::BiosGetVideoMode();
  int graph_driver = driver;
  int graph_mode = mode;
  bgi::InitGraph(graph_driver, graph_mode, "");
  if (bgi::GraphResult() != bgi::grOk) con::Halt(1);
  // Only the mode byte is altered here; the screen stays in the mode that InitGraph chose.
  if (pc::BiosGetVideoMode() == 7) pc::GetVideo().bios_mode_byte = 6;
}

void CloseGraphics() {
  pc::GetVideo().bios_mode_byte = S().saved_video_mode;
  bgi::CloseGraph();
}

void SelectTriplexFont(int16_t char_size, int16_t direction) {
  bgi::RegisterBGIfont(bgi::TriplexFontImage());
  bgi::SetTextStyle(bgi::TriplexFont, direction, char_size);
}

void SelectSmallFont(int16_t char_size, int16_t direction) {
  bgi::RegisterBGIfont(bgi::SmallFontImage());
  bgi::SetTextStyle(bgi::SmallFont, direction, char_size);
}

void SelectSansFont(int16_t char_size, int16_t direction) {
  bgi::RegisterBGIfont(bgi::SansFontImage());
  bgi::SetTextStyle(bgi::SansSerifFont, direction, char_size);
}

void DefineViewport(int16_t number, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  pc::CheckedAt(S().viewports, static_cast<size_t>(number)) = {left, top, right, bottom};
}

void SelectViewport(int16_t number) {
  // Looked up before anything is drawn, so a bad number leaves the screen and the active viewport
  // alone.
  const Viewport& v = Entry(number);
  bgi::SetViewPort(v.left, v.top, v.right, v.bottom, true);
}

void ClearViewport(uint8_t number, uint8_t colour) {
  const Viewport& v = Entry(number);
  bgi::SetFillStyle(bgi::SolidFill, colour);
  // Bar counts from the corner of the active viewport, while the entries hold absolute pixels.
  // Without the switch to the full screen the rectangle would be shifted, and clipped as well.
  bgi::SetViewPort(0, 0, bgi::GetMaxX(), bgi::GetMaxY(), false);
  bgi::Bar(v.left, v.top, v.right, v.bottom);
  SelectViewport(number);
}

void ResetViewports() { S().viewports.fill({}); }

}  // namespace graphics
