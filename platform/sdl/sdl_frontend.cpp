// The window front end: the machine's screen in a window, the desktop's keyboard and mouse as
// the PC's, the speaker through the sound card.
//
// Nothing here spins. Pump polls the window system at most once a millisecond; a program that
// polls the keyboard in a tight loop is held to one pass every kIdlePeriodUs while its screen
// changes and every kStillPeriodUs once it stands still, waiting on the window system's event
// queue, so input wakes it at once; Sleep waits on the same queue until its deadline. Frames are
// checked against the machine's memory at the display's rate at most (an animation that runs
// without input: 30 times a second) and presented only when the picture changed or a blinking
// phase turned; the picture is mapped and scaled here where it changed, and only the changed areas
// of the window are sent (no GPU needed: on a desktop without one, a renderer would draw every
// frame whole in software).
#include "platform/sdl/sdl_frontend.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <ctime>
#include <span>
#include <thread>

#include "platform/keymap/input_hold.h"
#include "platform/machine/machine.h"
#include "platform/machine/stop_signal.h"
#include "platform/notify/notify.h"
#include "platform/render/render.h"
#include "platform/sdl/frame.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/tone.h"

namespace pc {

namespace {

constexpr int64_t kIdlePeriodUs = 10'000;   // a polling loop's pace while its screen changes
constexpr int64_t kStillPeriodUs = 40'000;  // ... and once it has not changed for a while
constexpr int64_t kStillAfterUs = 100'000;
// The longest the window waits on its events before it looks for a stop signal.
constexpr int kStopLook_ms = 100;
constexpr int64_t kPollIntervalUs = 1'000;        // Pump asks the window system this often at most
constexpr int64_t kSpinWindowUs = 10'000;         // Pump calls counted over this time ...
constexpr int kSpinCalls = 2'000;                 // ... beyond this many, each waits a little
constexpr int64_t kCursorBlinkUs = 133'333;       // hardware cursor: 8 frames on, 8 off at 60 Hz
constexpr int64_t kCharBlinkUs = 266'667;         // blinking characters: twice as slow
constexpr int64_t kPointerShowDelayUs = 300'000;  // desktop pointer back after the driver's is gone
constexpr int64_t kAudioPauseAfterUs = 1'000'000;  // close the sound card after silence
constexpr int64_t kAnimationFrameUs = 33'333;      // a picture that changes on its own: 30 a second
constexpr int kMouseCursorRows = 32;  // the graphics mouse cursor lies within this many rows of it

int64_t SteadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Runs f with standard error sent to /dev/null: the sound libraries report a missing sound
// card on it, and a program without sound should say nothing.
template <typename F>
void WithoutStderr(F f) {
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int null_fd = open("/dev/null", O_WRONLY);
  if (saved >= 0 && null_fd >= 0) dup2(null_fd, STDERR_FILENO);
  if (null_fd >= 0) close(null_fd);
  f();
  std::fflush(stderr);
  if (saved >= 0) {
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
}

struct WindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;

// What the last presented frame was made of, to see whether the machine's screen changed.
struct ShownScreen {
  bool valid = false;
  uint8_t mode = 0;
  uint8_t page = 0;
  uint8_t cursor_start = 0, cursor_end = 0;
  CursorPosition cursor;
  int width = 0, height = 0;
  std::array<uint8_t, 16> palette{};
  uint64_t mode_changes = 0;
  bool mouse_shown = false;
  int mouse_x = 0, mouse_y = 0;
  bool blink_visible = true, cursor_visible = true;
  std::vector<uint8_t> memory;  // the text page or the pixels
};

const uint8_t* ScreenMemory(const Video& v, size_t& size) {
  if (IsGraphicsMode(v.mode)) {
    size = v.pixels.size();
    return v.pixels.data();
  }
  size = kTextColumns * kTextRows * 2;
  return v.text.data() + static_cast<size_t>(v.active_page) * kTextPageBytes;
}

bool TextHasBlink(const Video& v) {
  if (!IsTextMode(v.mode)) return false;
  const uint8_t* page = v.text.data() + static_cast<size_t>(v.active_page) * kTextPageBytes;
  for (int i = 1; i < kTextColumns * kTextRows * 2; i += 2)
    if (page[i] & 0x80) return true;
  return false;
}

bool CursorMayShow(const Video& v) {
  if (!IsTextMode(v.mode) || (v.cursor_start & 0x20)) return false;
  const CursorPosition c = v.cursor[v.active_page];
  return c.column < kTextColumns && c.row < kTextRows;
}

// The graphics rows flagged in rows mapped through the palette into image (of the screen's size).
void MapGraphicsRows(const Video& v, const std::vector<uint8_t>& rows, RgbImage& image) {
  std::array<uint32_t, 16> rgb{};
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = kStandardRgb[v.palette[i] & 0x0F];
  const size_t w = static_cast<size_t>(v.width);
  for (size_t y = 0; y < rows.size(); ++y) {
    if (rows[y] == 0) continue;
    const uint8_t* from = v.pixels.data() + y * w;
    uint32_t* to = image.pixels.data() + y * w;
    for (size_t x = 0; x < w; ++x) to[x] = rgb[from[x] & 0x0F];
  }
}

// Whether the screen stands in the same mode, page, cursor, palette and mouse cursor as the one
// shown last (its memory aside).
bool SameFrame(const ShownScreen& s, const Video& v, const Mouse& m, bool mouse_shown,
               size_t size) {
  return s.valid && s.mode == v.mode && s.page == v.active_page &&
         s.cursor_start == v.cursor_start && s.cursor_end == v.cursor_end &&
         s.cursor.column == v.cursor[v.active_page].column &&
         s.cursor.row == v.cursor[v.active_page].row && s.width == v.width &&
         s.height == v.height && s.palette == v.palette && s.mode_changes == v.mode_changes &&
         s.mouse_shown == mouse_shown && (!mouse_shown || (s.mouse_x == m.x && s.mouse_y == m.y)) &&
         s.memory.size() == size;
}

// Remembers what is shown now.
void RememberShown(ShownScreen& s, const Video& v, const Mouse& m, bool mouse_shown,
                   bool blink_visible, bool cursor_visible) {
  s.valid = true;
  s.mode = v.mode;
  s.page = v.active_page;
  s.cursor_start = v.cursor_start;
  s.cursor_end = v.cursor_end;
  s.cursor = v.cursor[v.active_page];
  s.width = v.width;
  s.height = v.height;
  s.palette = v.palette;
  s.mode_changes = v.mode_changes;
  s.mouse_shown = mouse_shown;
  s.mouse_x = m.x;
  s.mouse_y = m.y;
  s.blink_visible = blink_visible;
  s.cursor_visible = cursor_visible;
}

class SdlFrontEnd final : public FrontEnd {
 public:
  explicit SdlFrontEnd(const SdlOptions& options);
  ~SdlFrontEnd() override;

  int64_t NowMicroseconds() override;
  void Pump() override;
  void Idle() override;
  void Sleep(uint32_t delay_ms) override;
  void WaitForInput(int64_t deadline_us) override;
  void SpeakerChanged(uint32_t freq_hz) override;
  void VideoModeChanged() override;
  void ProgramEnded(int exit_code) override;
  void Notify(const DesktopNote& note) override;

 private:
  void InitVideo();  // throws NoDisplay
  void OpenWindow();
  void OpenAudio();
  void ToggleFullscreen();

  // Takes events until the queue is empty or one changed what the program can see; after such
  // a change the next events wait until the program has seen it (hold_).
  bool DrainEvents();
  // Handles one event; true when it changed the keyboard or the mouse buttons.
  bool HandleEvent(const SDL_Event& e);
  bool HandleKeyEvent(const SDL_Event& e);    // true if keys or shift flags changed
  bool HandleMouseEvent(const SDL_Event& e);  // true if a button changed
  void ApplyKeys(const KeyEffects& fx);
  // Waits on the event queue until until_us, keeping the picture up to date; with
  // return_on_input it returns as soon as input arrived.
  void WaitUntil(int64_t until_us, bool return_on_input);

  void UpdateDisplay(bool force);
  void ScheduleBlink(int64_t now, bool blinking, bool cursor);
  bool TakeChangedMemory(const Video& v, const uint8_t* memory, size_t size);
  RgbImage& PhaseImage(const Video& v, const Mouse& m, bool same_content, bool blink_visible,
                       bool cursor_visible, bool mouse_shown);
  // rows, when given, flags the picture rows that may differ from the picture shown last.
  void Show(const RgbImage& image, bool resend_all, std::span<const uint8_t> rows = {});
  FrameRect FrameInWindow(int& win_w, int& win_h, int& surf_w, int& surf_h);
  void UpdatePointer(int64_t now);
  void MaybePauseAudio(int64_t now);
  int64_t NextWake() const;

  SdlOptions options_;
  WindowPtr window_;
  Scaler scaler_;                // the picture as the window shows it
  std::vector<SDL_Rect> rects_;  // the window areas sent with the last picture
  bool fullscreen_ = false;

  ShownScreen shown_;
  // The screen drawn in each phase of blinking (character blink, cursor), while it stays the
  // same: a blinking cursor then costs no drawing at all.
  std::array<RgbImage, 4> phases_;
  std::array<bool, 4> phase_drawn_{};
  // Graphics rows changed since the scaler last took a picture; all of them after any other
  // change (mode, palette, mouse cursor, text).
  std::vector<uint8_t> rows_changed_;
  std::vector<uint8_t> blink_rows_;  // the text cursor's pixel rows, for a blink alone
  bool all_rows_changed_ = true;
  int64_t frame_interval_us_ = 16'667;
  int64_t next_check_us_ = 0;
  bool check_pending_ = false;  // something may have changed since the last check
  bool redraw_ = false;         // the window needs drawing again whatever the machine shows
  int64_t next_blink_us_ = 0;   // 0 = nothing blinks
  int64_t last_change_us_ = 0;  // when the program last changed what the screen shows
  bool changed_at_last_check_ = false;
  bool input_since_check_ = false;  // keys or the mouse: their effect is shown at the full rate
  bool pointer_hidden_ = false;
  int64_t driver_cursor_gone_us_ = 0;

  KeyState keys_;
  uint8_t buttons_ = 0;

  int64_t last_poll_us_ = 0;
  int64_t spin_window_us_ = 0;
  int spin_calls_ = 0;
  int64_t last_idle_us_ = 0;
  bool slept_since_idle_ = false;
  InputHold hold_;
  bool mouse_moved_ = false;  // since WaitUntil began: a wait for input returns on it too

  bool video_ = false;
  bool audio_subsystem_ = false;
  bool audio_failed_ = false;  // no sound card: not tried again
  SDL_AudioDeviceID audio_ = 0;
  bool audio_paused_ = true;
  int64_t last_sound_us_ = 0;
  uint32_t speaker_hz_ = 0;
  ToneGenerator tone_;

  std::mutex notifier_mutex_;
  std::unique_ptr<DesktopNotifier> notifier_;  // started by the first note
};

void SdlFrontEnd::Notify(const DesktopNote& note) {
  std::lock_guard lock(notifier_mutex_);
  if (!notifier_) notifier_ = std::make_unique<DesktopNotifier>();
  notifier_->Send(note);
}

void AudioCallback(void* userdata, Uint8* stream, int len) {
  auto* tone = static_cast<ToneGenerator*>(userdata);
  ToneFill(*tone, SteadyUs(), reinterpret_cast<int16_t*>(stream),
           static_cast<size_t>(len) / sizeof(int16_t));
}

SdlFrontEnd::SdlFrontEnd(const SdlOptions& options) : options_(options) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl+C in the terminal ends the program
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  fullscreen_ = options_.fullscreen;
  if (!options_.display_on_demand) InitVideo();
}

void SdlFrontEnd::InitVideo() {
  if (video_) return;
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  bool ok = false;
  std::string why;
  // The display libraries complain on standard error when there is no display; the launcher
  // says it once, in its own words.
  WithoutStderr([&] {
    if (chosen && *chosen) {
      ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    } else {
      // A desktop only: SDL would otherwise fall back to drawing nowhere or take over the console.
      for (const char* driver : {"x11", "wayland"}) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (ok) break;
      }
    }
    if (!ok) why = SDL_GetError();
  });
  if (!ok) {
    SDL_Quit();
    throw NoDisplay(why);
  }
  // The picture goes to the window as a plain image (shared memory on X11), not through a
  // renderer that would draw it whole, in software where there is no GPU.
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "wayland") != 0)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  video_ = true;
}

SdlFrontEnd::~SdlFrontEnd() {
  if (audio_) SDL_CloseAudioDevice(audio_);
  window_.reset();
  SDL_Quit();
}

int64_t SdlFrontEnd::NowMicroseconds() {
  const int64_t utc_us = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  const std::time_t secs = static_cast<std::time_t>(utc_us / 1'000'000);
  std::tm local{};
  localtime_r(&secs, &local);
  return utc_us + static_cast<int64_t>(local.tm_gmtoff) * 1'000'000;
}

void SdlFrontEnd::OpenWindow() {
  InitVideo();
  SDL_Rect usable{0, 0, 1920, 1080};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int scale = WindowScale(options_.scale, usable.w, usable.h);
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_.reset(SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, kFrameWidth * scale, kFrameHeight * scale,
                                 flags));
  if (!window_) throw NoDisplay(SDL_GetError());
  SDL_SetWindowMinimumSize(window_.get(), kFrameWidth / 2, kFrameHeight / 2);
  SDL_DisplayMode dm;
  if (SDL_GetWindowDisplayMode(window_.get(), &dm) == 0 && dm.refresh_rate > 0)
    frame_interval_us_ = 1'000'000 / dm.refresh_rate;
  SDL_StartTextInput();
  KeymapChanged(keys_, SDL_GetKeyFromScancode);
  SetShiftFlags(ShiftFlags(keys_, static_cast<uint16_t>(SDL_GetModState())));
  redraw_ = true;
  UpdateDisplay(true);
  if (!options_.mute) OpenAudio();
}

void SdlFrontEnd::OpenAudio() {
  if (audio_ || audio_failed_) return;
  WithoutStderr([this] {
    if (!audio_subsystem_ && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      audio_failed_ = true;
      return;
    }
    audio_subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = AudioCallback;
    want.userdata = &tone_;
    SDL_AudioSpec got{};
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (audio_ == 0) {
      audio_failed_ = true;
      return;
    }
    audio_paused_ = true;
    // Changes are played two blocks late, so a whole block always knows its changes.
    ToneInit(tone_, got.freq, int64_t{2} * got.samples * 1'000'000 / got.freq + 5'000);
  });
}

void SdlFrontEnd::ToggleFullscreen() {
  if (!window_) return;
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  redraw_ = true;
  check_pending_ = true;
}

// ---------------------------------------------------------------- input

void SdlFrontEnd::ApplyKeys(const KeyEffects& fx) {
  for (const BiosKey& k : fx.keys) PushKey(k);  // a full buffer loses the key, as on the PC
  if (fx.scan_port) SetScanPort(*fx.scan_port);
  if (fx.toggle_fullscreen) {
    TakeAltPress();  // the menus must not take this Alt for a tap
    ToggleFullscreen();
  }
}

bool SdlFrontEnd::HandleKeyEvent(const SDL_Event& e) {
  input_since_check_ = true;
  const uint8_t flags_before = GetKeyboard().shift_flags;
  KeyEffects fx;
  uint16_t mod = static_cast<uint16_t>(SDL_GetModState());
  if (e.type == SDL_TEXTINPUT) {
    TextInput(keys_, e.text.text, fx);
  } else {
    KeyPress k;
    k.scancode = e.key.keysym.scancode;
    k.sym = e.key.keysym.sym;
    k.mod = e.key.keysym.mod;
    k.repeat = e.key.repeat != 0;
    k.time_ms = e.key.timestamp;
    mod = k.mod;
    if (e.type == SDL_KEYDOWN)
      KeyDown(keys_, k, fx);
    else
      KeyUp(keys_, k, fx);
  }
  ApplyKeys(fx);
  SetShiftFlags(ShiftFlags(keys_, mod));
  return !fx.keys.empty() || fx.toggle_fullscreen || GetKeyboard().shift_flags != flags_before;
}

bool SdlFrontEnd::HandleMouseEvent(const SDL_Event& e) {
  if (!window_) return false;
  int px = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
  int py = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
  int win_w = 0, win_h = 0, surf_w = 0, surf_h = 0;
  const FrameRect frame = FrameInWindow(win_w, win_h, surf_w, surf_h);
  if (win_w > 0 && win_h > 0) {  // window points to picture pixels
    px = static_cast<int>(static_cast<long>(px) * surf_w / win_w);
    py = static_cast<int>(static_cast<long>(py) * surf_h / win_h);
  }
  int range_w = 0, range_h = 0, x = 0, y = 0;
  MouseRange(range_w, range_h);
  DrawableToDriver(frame, px, py, range_w, range_h, x, y);
  MouseMoveTo(x, y);
  check_pending_ = true;
  input_since_check_ = true;
  mouse_moved_ = true;
  if (e.type == SDL_MOUSEMOTION) return false;
  uint8_t bit = 0;
  if (e.button.button == SDL_BUTTON_LEFT) bit = 1;
  if (e.button.button == SDL_BUTTON_RIGHT) bit = 2;
  if (bit == 0) return false;
  const uint8_t before = buttons_;
  buttons_ = e.type == SDL_MOUSEBUTTONDOWN ? (buttons_ | bit) : (buttons_ & ~bit);
  MouseSetButtons(buttons_);
  return buttons_ != before;
}

bool SdlFrontEnd::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      throw FrontEndQuit{0};
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          throw FrontEndQuit{0};
        case SDL_WINDOWEVENT_FOCUS_GAINED:  // the lock keys may have changed meanwhile
          SetShiftFlags(ShiftFlags(keys_, static_cast<uint16_t>(SDL_GetModState())));
          return false;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          redraw_ = true;
          check_pending_ = true;
          return false;
        default:
          return false;
      }
    case SDL_KEYMAPCHANGED:
      KeymapChanged(keys_, SDL_GetKeyFromScancode);
      return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      return HandleKeyEvent(e);
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return HandleMouseEvent(e);
    default:
      return false;
  }
}

bool SdlFrontEnd::DrainEvents() {
  const int64_t now = SteadyUs();
  last_poll_us_ = now;
  if (hold_.Holding(now)) return false;
  SDL_Event e;
  bool input = false;
  while (!input && SDL_PollEvent(&e)) input = HandleEvent(e);
  KeyEffects fx;
  SettleAltCandidate(keys_, SDL_GetTicks(), false, fx);
  if (!fx.keys.empty()) {
    ApplyKeys(fx);
    input = true;
  }
  if (input) hold_.Hold(SteadyUs());
  return input;
}

void SdlFrontEnd::WaitUntil(int64_t until_us, bool return_on_input) {
  mouse_moved_ = false;
  for (;;) {
    const bool input = DrainEvents();
    UpdateDisplay(false);
    MaybePauseAudio(SteadyUs());
    if ((input || mouse_moved_) && return_on_input) return;
    if (StopRequested()) return;  // the machine ends the program
    const int64_t now = SteadyUs();
    if (now >= until_us) return;
    const int64_t wake = std::min(until_us, NextWake());
    if (wake <= now) continue;
    const int64_t wait_ms = (wake - now) / 1000;
    if (wait_ms == 0) {  // less than a millisecond: the event queue cannot wait that finely
      std::this_thread::sleep_for(std::chrono::microseconds(wake - now));
      continue;
    }
    if (hold_.Holding(now)) {  // events stay queued meanwhile: waiting on them would not wait
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::min(wake, hold_.LatestEnd_us()) - now));
      continue;
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<int64_t>(wait_ms, kStopLook_ms))) &&
        HandleEvent(e)) {
      hold_.Hold(SteadyUs());
      if (return_on_input) return;
    }
    if (mouse_moved_ && return_on_input) return;
  }
}

void SdlFrontEnd::Pump() {
  if (!window_) return;
  const int64_t now = SteadyUs();
  if (now - spin_window_us_ > kSpinWindowUs) {
    spin_window_us_ = now;
    spin_calls_ = 0;
  }
  check_pending_ = true;
  if (++spin_calls_ > kSpinCalls) {  // read in a loop that does nothing else
    WaitUntil(now + kPollIntervalUs, true);
    return;
  }
  if (now - last_poll_us_ < kPollIntervalUs) return;
  DrainEvents();
  UpdateDisplay(false);
}

void SdlFrontEnd::Idle() {
  if (!window_) OpenWindow();  // the program waits for input: it must be seen
  const InputHold::IdleScope idle(hold_);
  check_pending_ = true;
  const int64_t now = SteadyUs();
  const int64_t period = now - last_change_us_ < kStillAfterUs ? kIdlePeriodUs : kStillPeriodUs;
  const bool tight = !slept_since_idle_ && now - last_idle_us_ < period;
  if (tight) {
    WaitUntil(last_idle_us_ + period, true);
  } else {
    DrainEvents();
    UpdateDisplay(false);
  }
  last_idle_us_ = SteadyUs();
  slept_since_idle_ = false;
}

void SdlFrontEnd::WaitForInput(int64_t deadline_us) {
  if (!window_) OpenWindow();
  const InputHold::IdleScope idle(hold_);  // the program has looked at its input, as in Idle
  const int64_t now = SteadyUs();
  int64_t until = INT64_MAX;
  if (deadline_us != kNoDeadline) {
    const int64_t left = deadline_us - NowMicroseconds();
    until = left <= 0 ? now : now + left;
  }
  slept_since_idle_ = true;
  check_pending_ = true;
  WaitUntil(until, true);
}

void SdlFrontEnd::Sleep(uint32_t delay_ms) {
  const int64_t until = SteadyUs() + int64_t{delay_ms} * 1000;
  slept_since_idle_ = true;
  if (!window_) {
    std::this_thread::sleep_for(std::chrono::microseconds(until - SteadyUs()));
    return;
  }
  check_pending_ = true;
  UpdateDisplay(false);
  WaitUntil(until, false);
}

void SdlFrontEnd::SpeakerChanged(uint32_t freq_hz) {
  speaker_hz_ = freq_hz;
  if (options_.mute || (freq_hz == 0 && !audio_)) return;  // closed is silent already
  OpenAudio();
  if (!audio_) return;
  const int64_t now = SteadyUs();
  last_sound_us_ = now;
  SDL_LockAudioDevice(audio_);
  ToneChangeAt(tone_, now, freq_hz);
  SDL_UnlockAudioDevice(audio_);
  if (freq_hz != 0 && audio_paused_) {
    SDL_PauseAudioDevice(audio_, 0);
    audio_paused_ = false;
  }
}

void SdlFrontEnd::MaybePauseAudio(int64_t now) {
  if (!audio_ || audio_paused_ || speaker_hz_ != 0 || now - last_sound_us_ < kAudioPauseAfterUs)
    return;
  SDL_LockAudioDevice(audio_);
  const bool idle = ToneIdle(tone_);
  SDL_UnlockAudioDevice(audio_);
  if (!idle) {  // the card has not played it all yet: look again later
    last_sound_us_ = now;
    return;
  }
  // A closed device costs nothing, where a paused one keeps its thread feeding silence; it opens
  // again with the next tone, which fades in.
  SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  audio_paused_ = true;
}

void SdlFrontEnd::VideoModeChanged() {
  if (!window_) OpenWindow();
  check_pending_ = true;
  UpdateDisplay(true);
}

void SdlFrontEnd::ProgramEnded(int /*exit_code*/) {
  if (!window_) return;
  SpeakerChanged(0);
  check_pending_ = true;
  UpdateDisplay(true);
  if (!IsGraphicsMode(GetVideo().mode) || StopSignal() != 0) return;
  // A picture left on a graphics screen stays, as the monitor kept it, until the window is
  // closed, a key is pressed, the window clicked or a stop signal comes.
  SDL_ShowCursor(SDL_ENABLE);
  for (;;) {
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, kStopLook_ms)) {
      if (StopRequested()) return;
      continue;
    }
    switch (e.type) {
      case SDL_QUIT:
        return;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) return;
        HandleEvent(e);
        break;
      case SDL_KEYDOWN: {
        const SDL_Scancode sc = e.key.keysym.scancode;
        if ((e.key.keysym.mod & KMOD_ALT) &&
            (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER)) {
          if (!e.key.repeat) ToggleFullscreen();
          break;
        }
        if (!IsModifierKey(sc)) return;  // a modifier alone does not end the picture
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        return;
      default:
        break;
    }
    if (redraw_) UpdateDisplay(true);
  }
}

// ---------------------------------------------------------------- picture

int64_t SdlFrontEnd::NextWake() const {
  // The picture is looked at again no sooner than next_check_us_.
  int64_t wake = INT64_MAX;
  if (check_pending_ || redraw_) wake = std::min(wake, next_check_us_);
  if (next_blink_us_ != 0) wake = std::min(wake, std::max(next_blink_us_, next_check_us_));
  if (pointer_hidden_ && driver_cursor_gone_us_ != 0)
    wake = std::min(wake, driver_cursor_gone_us_ + kPointerShowDelayUs);
  if (!audio_paused_ && speaker_hz_ == 0)
    wake = std::min(wake, last_sound_us_ + kAudioPauseAfterUs);
  if (keys_.alt_candidate) {  // a right-Alt combination settles without another event
    const int64_t left_ms = int64_t{keys_.alt_candidate->time_ms} + kAltTextWaitMs -
                            static_cast<int64_t>(SDL_GetTicks());
    wake = std::min(wake, SteadyUs() + std::max<int64_t>(left_ms, 0) * 1000);
  }
  return wake;
}

void SdlFrontEnd::UpdatePointer(int64_t now) {
  const bool driver_cursor = MouseCursorShown();
  if (driver_cursor) {
    driver_cursor_gone_us_ = 0;
    if (!pointer_hidden_) {
      SDL_ShowCursor(SDL_DISABLE);
      pointer_hidden_ = true;
    }
    return;
  }
  if (!pointer_hidden_) return;
  // The toolbox hides the cursor around every drawing; only a lasting absence shows the
  // desktop's pointer again.
  if (driver_cursor_gone_us_ == 0) driver_cursor_gone_us_ = now;
  if (now - driver_cursor_gone_us_ >= kPointerShowDelayUs) {
    SDL_ShowCursor(SDL_ENABLE);
    pointer_hidden_ = false;
    driver_cursor_gone_us_ = 0;
  }
}

// The next time the text cursor or blinking characters change.
void SdlFrontEnd::ScheduleBlink(int64_t now, bool blinking, bool cursor) {
  next_blink_us_ = 0;
  if (cursor) next_blink_us_ = (now / kCursorBlinkUs + 1) * kCursorBlinkUs;
  if (blinking) {
    const int64_t t = (now / kCharBlinkUs + 1) * kCharBlinkUs;
    next_blink_us_ = next_blink_us_ == 0 ? t : std::min(next_blink_us_, t);
  }
}

// Compares the screen memory with the one shown and takes what changed (graphics row by row);
// true if nothing did.
bool SdlFrontEnd::TakeChangedMemory(const Video& v, const uint8_t* memory, size_t size) {
  ShownScreen& s = shown_;
  bool same_content = true;
  if (IsGraphicsMode(v.mode) && size == static_cast<size_t>(v.width) * v.height &&
      rows_changed_.size() == static_cast<size_t>(v.height)) {
    // Row by row: only the rows that changed are taken, and the scaler looks at no others.
    const size_t w = static_cast<size_t>(v.width);
    for (size_t y = 0, off = 0; y < rows_changed_.size(); ++y, off += w) {
      if (std::memcmp(s.memory.data() + off, memory + off, w) == 0) continue;
      std::memcpy(s.memory.data() + off, memory + off, w);
      rows_changed_[y] = 1;
      same_content = false;
    }
  } else {
    same_content = std::memcmp(s.memory.data(), memory, size) == 0;
    if (!same_content) all_rows_changed_ = true;
  }
  return same_content;
}

// The picture of the current blink phase, mapped again or rendered where the screen changed.
RgbImage& SdlFrontEnd::PhaseImage(const Video& v, const Mouse& m, bool same_content,
                                  bool blink_visible, bool cursor_visible, bool mouse_shown) {
  if (!same_content) phase_drawn_.fill(false);
  const size_t phase = (blink_visible ? 2 : 0) + (cursor_visible ? 1 : 0);
  RgbImage& image = phases_[phase];
  // Graphics rows changed since the last picture, which had the same mode, palette and mouse
  // cursor, are mapped again as RenderScreen maps them; the rows the mouse cursor may cover are
  // left to RenderScreen.
  bool map_rows = !phase_drawn_[phase] && IsGraphicsMode(v.mode) && !all_rows_changed_ &&
                  image.width == v.width && image.height == v.height &&
                  rows_changed_.size() == static_cast<size_t>(v.height);
  if (map_rows && mouse_shown) {
    const int from = std::clamp(m.y - kMouseCursorRows, 0, v.height);
    const int to = std::clamp(m.y + kMouseCursorRows, 0, v.height);
    map_rows = std::none_of(rows_changed_.begin() + from, rows_changed_.begin() + to,
                            [](uint8_t changed) { return changed != 0; });
  }
  if (map_rows) {
    phase_drawn_[phase] = true;
    MapGraphicsRows(v, rows_changed_, image);
  }
  if (!phase_drawn_[phase]) {
    phase_drawn_[phase] = true;
    RenderOptions ro;
    ro.blink_visible = blink_visible;
    ro.cursor_visible = cursor_visible;
    ro.mouse_cursor = true;
    image = RenderScreen(ro);
  }
  return image;
}

void SdlFrontEnd::UpdateDisplay(bool force) {
  if (!window_) return;
  const int64_t now = SteadyUs();
  UpdatePointer(now);
  const bool blink_due = next_blink_us_ != 0 && now >= next_blink_us_;
  if (!force && now < next_check_us_) return;
  if (!force && !check_pending_ && !redraw_ && !blink_due) return;
  next_check_us_ = now + frame_interval_us_;
  check_pending_ = false;

  const Video& v = GetVideo();
  const Mouse& m = GetMouse();
  const bool blinking = TextHasBlink(v);
  const bool cursor = CursorMayShow(v);
  const bool blink_visible = !blinking || (now / kCharBlinkUs) % 2 == 0;
  const bool cursor_visible = !cursor || (now / kCursorBlinkUs) % 2 == 0;
  ScheduleBlink(now, blinking, cursor);

  size_t size = 0;
  const uint8_t* memory = ScreenMemory(v, size);
  const bool mouse_shown = MouseCursorShown();
  ShownScreen& s = shown_;
  const bool same_frame = SameFrame(s, v, m, mouse_shown, size);
  const bool same_content = same_frame && TakeChangedMemory(v, memory, size);
  if (!same_frame) all_rows_changed_ = true;
  // A picture that changes check after check without input is an animation: it is looked at
  // kAnimationFrameUs apart, which is smooth enough and halves the drawing. The first change
  // after a still screen and whatever follows input come at the display's rate.
  if (!same_content) {
    last_change_us_ = now;
    if (changed_at_last_check_ && !input_since_check_)
      next_check_us_ = now + std::max(frame_interval_us_, kAnimationFrameUs);
  }
  changed_at_last_check_ = !same_content;
  input_since_check_ = false;
  if (same_content && !redraw_ && s.blink_visible == blink_visible &&
      s.cursor_visible == cursor_visible)
    return;
  RememberShown(s, v, m, mouse_shown, blink_visible, cursor_visible);
  if (all_rows_changed_) {
    s.memory.assign(memory, memory + size);
    rows_changed_.assign(IsGraphicsMode(v.mode) ? static_cast<size_t>(v.height) : 0, 0);
  }
  const bool resend = redraw_;
  redraw_ = false;

  RgbImage& image = PhaseImage(v, m, same_content, blink_visible, cursor_visible, mouse_shown);
  if (image.width <= 0 || image.height <= 0) return;
  // Only the cursor blinked: the scaler need look at its rows alone.
  if (IsTextMode(v.mode) && same_content && !blinking && !resend && cursor &&
      image.height >= kTextRows) {
    const size_t cell_h = static_cast<size_t>(image.height / kTextRows);
    blink_rows_.assign(static_cast<size_t>(image.height), 0);
    const size_t row = v.cursor[v.active_page].row;
    std::fill_n(blink_rows_.begin() + static_cast<std::ptrdiff_t>(row * cell_h), cell_h, 1);
    Show(image, resend, blink_rows_);
    return;
  }
  Show(image, resend);
}

FrameRect SdlFrontEnd::FrameInWindow(int& win_w, int& win_h, int& surf_w, int& surf_h) {
  SDL_GetWindowSize(window_.get(), &win_w, &win_h);
  if (scaler_.target_w > 0 && scaler_.target_h > 0) {
    surf_w = scaler_.target_w;
    surf_h = scaler_.target_h;
    return scaler_.frame;
  }
  surf_w = win_w;
  surf_h = win_h;
  return FitFrame(win_w, win_h);
}

void SdlFrontEnd::Show(const RgbImage& image, bool resend_all, std::span<const uint8_t> hint) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
  if (!surface) return;
  bool all = resend_all;
  if (scaler_.target_w != surface->w || scaler_.target_h != surface->h ||
      scaler_.src_w != image.width || scaler_.src_h != image.height) {
    ScalerSetup(scaler_, image.width, image.height, surface->w, surface->h);
    all = true;
  }
  std::span<const uint8_t> rows = hint;
  if (rows.empty() && !all_rows_changed_ &&
      rows_changed_.size() == static_cast<size_t>(image.height))
    rows = rows_changed_;
  const std::vector<DirtyRect>& changed = ScalerUpdate(scaler_, image, rows);
  all_rows_changed_ = false;
  std::fill(rows_changed_.begin(), rows_changed_.end(), 0);
  const DirtyRect whole{0, 0, surface->w, surface->h};
  const DirtyRect* dirty = all ? &whole : changed.data();
  const size_t count = all ? 1 : changed.size();
  if (count == 0) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  rects_.clear();
  const size_t tw = static_cast<size_t>(scaler_.target_w);
  for (const DirtyRect& d : std::span(dirty, count)) {
    const uint32_t* from =
        scaler_.target.data() + static_cast<size_t>(d.y) * tw + static_cast<size_t>(d.x);
    uint8_t* to = static_cast<uint8_t*>(surface->pixels) +
                  static_cast<ptrdiff_t>(d.y) * surface->pitch +
                  static_cast<ptrdiff_t>(d.x) * surface->format->BytesPerPixel;
    SDL_ConvertPixels(d.w, d.h, SDL_PIXELFORMAT_RGB888, from,
                      static_cast<int>(tw * sizeof(uint32_t)), surface->format->format, to,
                      surface->pitch);
    rects_.push_back({d.x, d.y, d.w, d.h});
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurfaceRects(window_.get(), rects_.data(), static_cast<int>(rects_.size()));
}

}  // namespace

std::unique_ptr<FrontEnd> MakeSdlFrontEnd(const SdlOptions& options) {
  return std::make_unique<SdlFrontEnd>(options);
}

}  // namespace pc
