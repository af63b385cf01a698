// The window front end on SDL's offscreen video driver and dummy sound driver: no desktop needed.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/machine/machine.h"
#include "platform/machine/stop_signal.h"
#include "platform/render/render.h"
#include "platform/sdl/sdl_frontend.h"

namespace pc {
namespace {

class SdlSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void Start(int scale = 1) {
    SdlOptions o;
    o.title = "Probe";
    o.scale = scale;
    front_ = MakeSdlFrontEnd(o);
    InitMachine({}, front_.get());
  }
  void TearDown() override {
    InitMachine({}, nullptr);
    front_.reset();
  }
  std::unique_ptr<FrontEnd> front_;
};

SDL_Window* TheWindow() {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

uint32_t PixelAt(int x, int y) {
  SDL_Surface* surface = SDL_GetWindowSurface(TheWindow());
  if (!surface || x >= surface->w || y >= surface->h) return 0xDEADBEEF;
  uint32_t p = 0;
  const auto* row =
      static_cast<const uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
  SDL_ConvertPixels(1, 1, surface->format->format, row + x * surface->format->BytesPerPixel,
                    surface->pitch, SDL_PIXELFORMAT_RGB888, &p, 4);
  return p & 0xFFFFFF;
}

void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

SDL_Event Key(Uint32 type, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
  return e;
}

template <typename Cond>
bool Eventually(Cond cond) {
  for (int i = 0; i < 200; ++i) {
    if (cond()) return true;
    Delay(1);
  }
  return cond();
}

void PutCell(int col, int row, uint8_t ch, uint8_t attr) {
  uint8_t* cell = TextPage(0) + (row * kTextColumns + col) * 2;
  cell[0] = ch;
  cell[1] = attr;
}

TEST_F(SdlSmoke, WindowOpensAtTheFirstModeSetAndShowsTextAndGraphics) {
  Start(2);
  TtyWrite("only for the terminal");
  front_->Pump();
  Delay(5);
  EXPECT_EQ(TheWindow(), nullptr);  // writing and waiting alone open no window

  BiosSetVideoMode(mode::kText80Colour);
  SDL_Window* w = TheWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(w), "Probe");
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w, &ww, &wh);
  EXPECT_EQ(ww, 1280);  // scale 2 of the 640 x 480 frame
  EXPECT_EQ(wh, 960);

  // Text: 640 x 400 stretched into the frame; cells (0,0) and (79,24) as full white blocks.
  BiosSetCursorShape(32, 0);
  PutCell(0, 0, 0xDB, 0x0F);
  PutCell(79, 24, 0xDB, 0x0F);
  Delay(40);
  EXPECT_EQ(PixelAt(8, 19), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(1272, 940), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(640, 480), 0x000000u);

  // VGA graphics fill the frame one to one (twice at scale 2).
  BiosSetVideoMode(mode::kVga640x480);
  Video& v = GetVideo();
  for (int y = 100; y < 200; ++y)
    for (int x = 100; x < 200; ++x) v.pixels[static_cast<size_t>(y) * 640 + x] = 4;
  Delay(40);
  EXPECT_EQ(PixelAt(300, 300), kStandardRgb[4]);
  EXPECT_EQ(PixelAt(100, 100), 0x000000u);

  // EGA's 350 rows fill the same frame: its top half is the window's top half.
  BiosSetVideoMode(mode::kEga640x350);
  for (int y = 0; y < 175; ++y)
    for (int x = 0; x < 640; ++x) GetVideo().pixels[static_cast<size_t>(y) * 640 + x] = 1;
  Delay(40);
  EXPECT_EQ(PixelAt(640, 400), kStandardRgb[1]);
  EXPECT_EQ(PixelAt(640, 560), 0x000000u);
}

TEST_F(SdlSmoke, KeyboardAndMouseArriveInTheMachine) {
  Start(1);
  BiosSetVideoMode(mode::kText80Colour);
  ASSERT_NE(TheWindow(), nullptr);

  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_F1, SDLK_F1));
  ASSERT_TRUE(Eventually([] { return KeyPressed(); }));
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 0x3B);

  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_APOSTROPHE, 0xE4));
  Push(Text("\xC3\xA4"));  // ä
  const BiosKey k = BiosReadKey();
  EXPECT_EQ(k.character, 0x84);
  EXPECT_EQ(k.scan, 0x28);
  Push(Key(SDL_KEYUP, SDL_SCANCODE_APOSTROPHE, 0xE4));
  EXPECT_TRUE(Eventually([] { return ReadScanPort() == 0xA8; }));

  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT));
  EXPECT_TRUE(Eventually([] { return (BiosShiftFlags() & shift::kAlt) != 0; }));
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_X, 'x', KMOD_LALT));
  Push(Text("x"));
  const BiosKey alt_x = BiosReadKey();
  EXPECT_EQ(alt_x.character, 0);
  EXPECT_EQ(alt_x.scan, 0x2D);
  EXPECT_NE(BiosShiftFlags() & shift::kAlt, 0);  // still held when the key is read
  Push(Key(SDL_KEYUP, SDL_SCANCODE_X, 'x', KMOD_LALT));
  Push(Key(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT, 0));
  EXPECT_TRUE(Eventually([] { return (BiosShiftFlags() & shift::kAlt) == 0; }));

  // The mouse in driver units: the middle of a 640 x 480 window is (320, 100) in text mode.
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = 320;
  m.motion.y = 240;
  Push(m);
  SDL_Event b{};
  b.type = SDL_MOUSEBUTTONDOWN;
  b.button.button = SDL_BUTTON_LEFT;
  b.button.state = SDL_PRESSED;
  b.button.x = 320;
  b.button.y = 240;
  Push(b);
  uint8_t buttons = 0;
  int x = 0, y = 0;
  EXPECT_TRUE(Eventually([&] {
    MouseRead(buttons, x, y);
    return buttons == 1;
  }));
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 96);  // the cell's corner: row 12
  b.type = SDL_MOUSEBUTTONUP;
  b.button.state = SDL_RELEASED;
  Push(b);
  EXPECT_TRUE(Eventually([&] {
    MouseRead(buttons, x, y);
    return buttons == 0;
  }));
}

TEST_F(SdlSmoke, AClickIsSeenEvenWhenPressAndReleaseComeTogether) {
  Start(1);
  BiosSetVideoMode(mode::kVga640x480);
  SDL_Event b{};
  b.type = SDL_MOUSEBUTTONDOWN;
  b.button.button = SDL_BUTTON_LEFT;
  b.button.x = 10;
  b.button.y = 20;
  Push(b);
  b.type = SDL_MOUSEBUTTONUP;
  Push(b);
  uint8_t buttons = 0;
  int x = 0, y = 0;
  bool seen_down = false;
  for (int i = 0; i < 50 && !seen_down; ++i) {
    BiosKeyWaiting();
    MouseRead(buttons, x, y);
    seen_down = buttons == 1;
  }
  EXPECT_TRUE(seen_down);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
}

TEST_F(SdlSmoke, ClosingTheWindowEndsTheProgramWithExitCodeZero) {
  Start(1);
  bool exit_routine_ran = false;
  const int code = RunProgram([&] {
    AddExitRoutine([&] { exit_routine_ran = true; });
    BiosSetVideoMode(mode::kText80Colour);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(TheWindow());
    Push(e);
    for (;;) BiosReadKey();
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(exit_routine_ran);
}

TEST_F(SdlSmoke, PictureLeftInGraphicsModeStaysUntilAKey) {
  Start(1);
  const auto t0 = std::chrono::steady_clock::now();
  const int code = RunProgram([] {
    BiosSetVideoMode(mode::kVga640x480);
    Push(
        Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT));  // not a key that ends it
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, ' '));
  });
  EXPECT_EQ(code, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

// A stop signal while the window waits for a key: the program ends through its exit routines
// with the signal's code, and a picture left on the screen does not hold the end.
TEST_F(SdlSmoke, AStopSignalEndsAWaitingProgramThroughItsEnd) {
  CatchStopSignals();
  Start(1);
  bool exit_routine_ran = false;
  std::thread signaller;
  const int code = RunProgram([&] {
    AddExitRoutine([&] { exit_routine_ran = true; });
    BiosSetVideoMode(mode::kVga640x480);
    signaller = std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      std::raise(SIGTERM);
    });
    for (;;) BiosReadKey();
  });
  signaller.join();
  EXPECT_EQ(code, 128 + SIGTERM);
  EXPECT_TRUE(exit_routine_ran);
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The blinking cursor is drawn on and off in its cell; the rest of the screen stays as it was.
TEST_F(SdlSmoke, TheTextCursorBlinksInItsCellAlone) {
  Start(1);
  BiosSetVideoMode(mode::kText80Colour);
  PutCell(0, 24, 0xDB, 0x0F);  // a white block in the last row
  BiosSetCursorPosition(0, 10, 5);
  const auto cursor_lit = [] {
    for (int y = 96; y < 116; ++y)  // row 5 of 25 in the 480-pixel frame
      for (int x = 80; x < 88; ++x)
        if (PixelAt(x, y) != 0) return true;
    return false;
  };
  bool on = false, off = false;
  for (int i = 0; i < 30 && !(on && off); ++i) {
    Delay(30);
    (cursor_lit() ? on : off) = true;
    EXPECT_EQ(PixelAt(4, 470), 0xFFFFFFu) << i;
  }
  EXPECT_TRUE(on);
  EXPECT_TRUE(off);
}

TEST_F(SdlSmoke, PollingForAKeyDoesNotSpin) {
  Start(1);
  BiosSetVideoMode(mode::kText80Colour);
  TtyWrite("Warte auf eine Taste");
  PutCell(0, 2, 'B', 0x8E);  // blinking, and the cursor blinks too
  Delay(100);                // the window is up and drawn
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = CpuSeconds();
  long polls = 0;
  while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(1500)) {
    EXPECT_FALSE(KeyPressed());
    ++polls;
  }
  const double cpu = CpuSeconds() - cpu0;
  std::printf("%ld polls, %.3f s processor time in 1.5 s\n", polls, cpu);
  EXPECT_LT(cpu, 0.25) << polls << " polls";  // a spinning loop would use all of the 1.5 s
  EXPECT_GT(polls, 20);                       // yet the loop keeps running
}

TEST_F(SdlSmoke, WaitsKeepTheirLengthAndAnAnimationItsPace) {
  Start(1);
  BiosSetVideoMode(mode::kVga640x480);
  auto t0 = std::chrono::steady_clock::now();
  Delay(50);
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  EXPECT_GE(ms.count(), 50);
  EXPECT_LT(ms.count(), 90);

  // The kaleidoscope's way: wait 15 ms, draw, see whether a key is waiting. The poll after a
  // wait must not wait again. (Nothing is drawn here: how long drawing takes depends on the
  // build, the pace of the loop must not.)
  t0 = std::chrono::steady_clock::now();
  for (int step = 0; step < 20; ++step) {
    Delay(15);
    ASSERT_FALSE(KeyPressed());
  }
  ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  EXPECT_GE(ms.count(), 300);
  EXPECT_LT(ms.count(), 450);  // not held back by the pace of a polling loop (10 ms a poll)
}

// A picture that changes every 15 ms on its own, as the kaleidoscope's: the window shows it at
// an even pace of about 30 pictures a second, not at the display's rate, and the last picture
// once it stands still; a change that follows a still screen is shown at once.
TEST_F(SdlSmoke, AnAnimationIsShownThirtyTimesASecondAndItsLastPictureStays) {
  Start(1);
  BiosSetVideoMode(mode::kVga640x480);
  Video& v = GetVideo();
  const auto fill = [&v](uint8_t colour) {
    std::fill_n(v.pixels.begin() + 100 * 640, 640 * 50, colour);
  };
  Delay(100);
  fill(9);
  Delay(2);
  EXPECT_EQ(PixelAt(320, 120), kStandardRgb[9]);

  // Each step shows the next of 15 colours; a sample after every step sees each new picture.
  const auto t0 = std::chrono::steady_clock::now();
  int steps = 0, pictures = 0;
  uint32_t seen = PixelAt(320, 120);
  while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(2)) {
    fill(static_cast<uint8_t>(steps++ % 15 + 1));
    Delay(15);
    ASSERT_FALSE(KeyPressed());
    const uint32_t now = PixelAt(320, 120);
    if (now != seen) ++pictures;
    seen = now;
  }
  std::printf("%d steps, %d pictures in 2 s\n", steps, pictures);
  EXPECT_LE(pictures, 2 * 36);
  EXPECT_GE(pictures, 2 * 15);
  const uint8_t last = static_cast<uint8_t>((steps - 1) % 15 + 1);
  Delay(60);
  EXPECT_EQ(PixelAt(320, 120), kStandardRgb[last]);
}

// Graphics pictures are redrawn only where rows changed, and in full when the palette or the
// mouse cursor changes: frame after frame the window shows what RenderScreen draws.
TEST_F(SdlSmoke, GraphicsWindowShowsWhatTheScreenHoldsFrameAfterFrame) {
  Start(1);  // VGA at scale 1: the window is the picture, pixel for pixel
  BiosSetVideoMode(mode::kVga640x480);
  Video& v = GetVideo();
  uint32_t seed = 12345;
  const auto random = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const auto window_matches_render = [] {
    const RgbImage expected = RenderScreen();
    for (int y = 0; y < expected.height; ++y)
      for (int x = 0; x < expected.width; ++x)
        if (PixelAt(x, y) != expected.pixels[static_cast<size_t>(y) * 640 + x])
          return testing::AssertionFailure() << "first difference at " << x << "," << y;
    return testing::AssertionSuccess();
  };
  for (int step = 0; step < 10; ++step) {
    SCOPED_TRACE(step);
    const uint32_t first_row = step == 5 ? 300 : 0;  // at step 5 away from the mouse cursor
    for (int i = 0; i < 40; ++i) {                   // short runs of pixels on random rows
      const size_t at = (first_row + random(480 - first_row)) * 640 + random(600);
      std::fill_n(v.pixels.begin() + static_cast<long>(at), 1 + random(40), random(16));
    }
    if (step == 2) v.palette[4] = 14;  // a palette entry changes what unchanged pixels show
    if (step == 4) {
      MouseMoveTo(300, 200);
      MouseShow();
    }
    if (step == 6) std::fill_n(v.pixels.begin() + 205 * 640 + 290, 30, 9);  // under the arrow
    if (step == 7) MouseHide();
    Delay(40);
    EXPECT_TRUE(window_matches_render());
  }
}

// The state of the sound card the front end opened (ids are small; closed ones read stopped).
SDL_AudioStatus SoundCard() {
  for (SDL_AudioDeviceID id = 1; id < 16; ++id)
    if (const SDL_AudioStatus s = SDL_GetAudioDeviceStatus(id); s != SDL_AUDIO_STOPPED) return s;
  return SDL_AUDIO_STOPPED;
}

TEST_F(SdlSmoke, SoundCardPlaysWhileTheSpeakerSoundsAndClosesAfterASecondOfSilence) {
  Start(1);
  BiosSetVideoMode(mode::kText80Colour);
  EXPECT_EQ(SoundCard(), SDL_AUDIO_PAUSED);  // opened with the window, silent
  Sound(1000);
  Delay(30);
  EXPECT_EQ(SoundCard(), SDL_AUDIO_PLAYING);
  Sound(1500);
  Delay(30);
  NoSound();
  Delay(500);
  EXPECT_EQ(SoundCard(), SDL_AUDIO_PLAYING);  // a short silence keeps the card running
  Delay(800);
  EXPECT_EQ(SoundCard(), SDL_AUDIO_STOPPED);  // closed: no sound thread while silent
  NoSound();
  EXPECT_EQ(SoundCard(), SDL_AUDIO_STOPPED);  // silence does not open it
  Sound(440);
  Delay(10);
  EXPECT_EQ(SoundCard(), SDL_AUDIO_PLAYING);  // the next tone opens it again
  NoSound();

  // Muted, the sound card is not even opened.
  TearDown();
  SdlOptions o;
  o.mute = true;
  front_ = MakeSdlFrontEnd(o);
  InitMachine({}, front_.get());
  BiosSetVideoMode(mode::kText80Colour);
  Sound(1000);
  Delay(30);
  EXPECT_EQ(SoundCard(), SDL_AUDIO_STOPPED);
  EXPECT_EQ(SpeakerFrequency(), 1000u);
}

TEST(SdlNoDisplay, WithoutADesktopMakingTheFrontEndThrows) {
  const char* names[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
  std::string saved[3];
  bool had[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (const char* v = std::getenv(names[i])) {
      had[i] = true;
      saved[i] = v;
    }
    unsetenv(names[i]);
  }
  EXPECT_THROW(MakeSdlFrontEnd(SdlOptions{}), NoDisplay);
  setenv("SDL_VIDEODRIVER", "", 1);  // set but empty: SDL would try every driver
  EXPECT_THROW(MakeSdlFrontEnd(SdlOptions{}), NoDisplay);
  // The search for a desktop leaves nothing behind: a chosen driver still works afterwards.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_NO_THROW(MakeSdlFrontEnd(SdlOptions{}));
  for (int i = 0; i < 3; ++i) {
    unsetenv(names[i]);
    if (had[i]) setenv(names[i], saved[i].c_str(), 1);
  }
}

}  // namespace
}  // namespace pc
