// Tries the window front end by hand: sdl_try MODE [--scale N] [--fullscreen] [--mute] [--seconds
// S]
//   keys    text screen; prints every key read (character, scan code, shift flags); Esc ends
//   idle    text screen with a blinking line and cursor (--still: neither), polls the keyboard
//           for S seconds
//   clock   graphics screen redrawn as fast as polling allows (a running clock), S seconds
//   anim    graphics lines every 15 ms while polling, S seconds
//   mouse   text screen with the mouse cursor shown; prints moves and buttons; Esc ends
//   ega     EGA graphics test picture; a key ends
//   sound   a chirp, then a held tone until a key
//   note    a key starts a tone that lasts while the key is held (the scan port read in a
//           loop without waiting), S seconds
//   leave   draws a graphics picture and ends at once (the picture stays until a key)
// At the end it prints the processor time used.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437/cp437.h"
#include "platform/machine/machine.h"
#include "platform/sdl/sdl_frontend.h"

namespace {

using pc::GetVideo;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Text(int col, int row, const char* utf8, uint8_t attr) {
  const std::string s = pc::Utf8ToCp437(utf8);
  uint8_t* page = pc::TextPage(0);
  for (size_t i = 0; i < s.size(); ++i) {
    uint8_t* cell = page + (row * pc::kTextColumns + col + static_cast<int>(i)) * 2;
    cell[0] = static_cast<uint8_t>(s[i]);
    cell[1] = attr;
  }
}

void Fill(int x0, int y0, int x1, int y1, uint8_t c) {
  pc::Video& v = GetVideo();
  for (int y = std::max(0, y0); y < std::min(v.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(v.width, x1); ++x)
      v.pixels[static_cast<size_t>(y) * static_cast<size_t>(v.width) + static_cast<size_t>(x)] = c;
}

void Line(int x0, int y0, int x1, int y1, uint8_t c) {
  const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
  for (int i = 0; i < n; ++i) {
    const int x = x0 + (x1 - x0) * i / n, y = y0 + (y1 - y0) * i / n;
    Fill(x, y, x + 1, y + 1, c);
  }
}

// Seven-segment digit at (x, y), 40 x 80 pixels.
void Digit(int x, int y, int d, uint8_t c) {
  static const uint8_t seg[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  Fill(x, y, x + 40, y + 80, 0);
  const uint8_t s = seg[d % 10];
  if (s & 1) Fill(x, y, x + 40, y + 6, c);
  if (s & 2) Fill(x + 34, y, x + 40, y + 40, c);
  if (s & 4) Fill(x + 34, y + 40, x + 40, y + 80, c);
  if (s & 8) Fill(x, y + 74, x + 40, y + 80, c);
  if (s & 16) Fill(x, y + 40, x + 6, y + 80, c);
  if (s & 32) Fill(x, y, x + 6, y + 40, c);
  if (s & 64) Fill(x, y + 37, x + 40, y + 43, c);
}

void TextScreen(const char* title) {
  pc::BiosSetVideoMode(pc::mode::kText80Colour);
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) Text(col, row, " ", 0x1F);
  Text(2, 1, title, 0x1E);
  Text(2, 3,
       "Umlaute: \xC3\xA4 \xC3\xB6 \xC3\xBC \xC3\x84 \xC3\x96 \xC3\x9C \xC3\x9F  Rahmen: "
       "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xE2\x96\x88\xE2\x96\x93\xE2\x96\x92\xE2\x96\x91",
       0x1F);
  Text(2, 5, "Dieser Text blinkt", 0x9E);
  Text(2, 7, "Esc beendet", 0x70);
  pc::BiosSetCursorShape(6, 7);
  pc::BiosSetCursorPosition(0, 2, 9);
}

}  // namespace

int main(int argc, char** argv) {
  pc::SdlOptions o;
  o.title = "sdl_try";
  std::string mode = argc > 1 ? argv[1] : "keys";
  double seconds = 30;
  bool still = false;  // idle: no blinking text, no cursor
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--scale") && i + 1 < argc)
      o.scale = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--fullscreen"))
      o.fullscreen = true;
    else if (!std::strcmp(argv[i], "--mute"))
      o.mute = true;
    else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--still"))
      still = true;
  }
  std::unique_ptr<pc::FrontEnd> fe;
  try {
    fe = pc::MakeSdlFrontEnd(o);
  } catch (const pc::NoDisplay& e) {
    std::fprintf(stderr, "sdl_try: no display (%s)\n", e.what());
    return 1;
  }
  pc::InitMachine({}, fe.get());
  const auto t0 = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  const double cpu0 = CpuSeconds();
  long passes = 0;
  const int code = pc::RunProgram([&] {
    if (mode == "keys" || mode == "mouse") {
      TextScreen(mode == "keys" ? "Tasten: jede Taste wird gemeldet" : "Maus: Bewegung und Tasten");
      if (mode == "mouse") {
        pc::MouseReset();
        pc::MouseShow();
      }
      uint8_t last_b = 0xFF;
      int last_x = -1, last_y = -1;
      for (;;) {
        if (mode == "mouse") {
          uint8_t b = 0;
          int x = 0, y = 0;
          pc::MouseRead(b, x, y);
          if (b != last_b || x != last_x || y != last_y) {
            std::printf("mouse %d,%d buttons %d\n", x, y, b);
            std::fflush(stdout);
            last_b = b, last_x = x, last_y = y;
          }
        }
        if (!pc::BiosKeyWaiting()) continue;
        const pc::BiosKey k = pc::BiosReadKey();
        std::printf("key %02X scan %02X flags %02X port %02X\n", k.character, k.scan,
                    pc::BiosShiftFlags(), pc::ReadScanPort());
        std::fflush(stdout);
        char line[64];
        std::snprintf(line, sizeof line, "Zeichen %3d  Scancode %02X  Umschalt %02X   ",
                      k.character, k.scan, pc::BiosShiftFlags());
        Text(2, 11, line, 0x1F);
        if (k.character == 27) return;
      }
    }
    if (mode == "idle") {
      TextScreen("Leerlauf: das Programm fragt die Tastatur ab");
      if (still) {
        Text(2, 5, "Dieser Text blinkt nicht", 0x1E);
        pc::BiosSetCursorShape(32, 0);
      }
      while (elapsed() < seconds) {
        ++passes;
        if (pc::KeyPressed() && pc::ReadKey() == 27) return;
      }
      return;
    }
    if (mode == "clock") {
      pc::BiosSetVideoMode(pc::mode::kVga640x480);
      int shown = -1;
      while (elapsed() < seconds) {
        ++passes;
        const pc::DateTime t = pc::Now();
        if (t.second != shown) {
          shown = t.second;
          const int v[6] = {t.hour / 10,   t.hour % 10,   t.minute / 10,
                            t.minute % 10, t.second / 10, t.second % 10};
          for (int i = 0; i < 6; ++i) Digit(80 + i * 80, 200, v[i], 14);
        }
        if (pc::KeyPressed()) break;
      }
      pc::BiosSetVideoMode(pc::mode::kText80Colour);
      return;
    }
    if (mode == "anim") {
      pc::BiosSetVideoMode(pc::mode::kVga640x480);
      int x1 = 100, y1 = 50, x2 = 200, y2 = 150, dx1 = 3, dy1 = 2, dx2 = -2, dy2 = 3;
      uint8_t c = 1;
      while (elapsed() < seconds) {
        ++passes;
        pc::Delay(15);
        x1 += dx1, y1 += dy1, x2 += dx2, y2 += dy2;
        if (x1 < 0 || x1 > 319) dx1 = -dx1;
        if (y1 < 0 || y1 > 239) dy1 = -dy1;
        if (x2 < 0 || x2 > 319) dx2 = -dx2;
        if (y2 < 0 || y2 > 239) dy2 = -dy2;
        Line(320 - x1, 240 - y1, 320 - x2, 240 - y2, c);
        Line(320 + x1, 240 - y1, 320 + x2, 240 - y2, c);
        Line(320 - x1, 240 + y1, 320 - x2, 240 + y2, c);
        Line(320 + x1, 240 + y1, 320 + x2, 240 + y2, c);
        if (passes % 60 == 0) c = static_cast<uint8_t>(c % 15 + 1);
        if (pc::KeyPressed()) break;
      }
      pc::BiosSetVideoMode(pc::mode::kText80Colour);
      return;
    }
    if (mode == "ega" || mode == "leave") {
      pc::BiosSetVideoMode(mode == "ega" ? pc::mode::kEga640x350 : pc::mode::kVga640x480);
      const pc::Video& v = GetVideo();
      for (int i = 0; i < 16; ++i)
        Fill(i * 40, 0, i * 40 + 40, v.height / 2, static_cast<uint8_t>(i));
      Line(0, 0, v.width - 1, v.height - 1, 15);
      Line(v.width - 1, 0, 0, v.height - 1, 15);
      Fill(0, v.height - 4, v.width, v.height, 12);
      if (mode == "ega") pc::BiosReadKey();
      return;
    }
    if (mode == "note") {
      TextScreen(
          "Note: ein Ton, solange die Taste gedr\xC3\xBC"
          "ckt ist");
      while (elapsed() < seconds) {
        if (!pc::KeyPressed()) continue;
        if (pc::ReadKey() == 27) return;
        pc::Sound(523);
        while (pc::ReadScanPort() < 0x80) ++passes;
        pc::NoSound();
      }
      return;
    }
    if (mode == "sound") {
      TextScreen("Ton: Zirpen, dann ein Dauerton bis zur Taste");
      const uint32_t f[] = {200, 400, 1000, 0, 400, 800, 1500, 0};
      const uint32_t ms[] = {50, 100, 50, 200, 50, 100, 50, 300};
      for (int i = 0; i < 8; ++i) {
        pc::Sound(f[i]);
        pc::Delay(ms[i]);
      }
      pc::Sound(440);
      pc::BiosReadKey();
      pc::NoSound();
      return;
    }
  });
  std::printf("%s: %.1f s, %ld passes, processor time %.3f s (%.2f %%), exit code %d\n",
              mode.c_str(), elapsed(), passes, CpuSeconds() - cpu0,
              100.0 * (CpuSeconds() - cpu0) / elapsed(), code);
  return code;
}
