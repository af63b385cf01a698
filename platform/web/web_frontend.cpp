// The browser front end. The program runs on the page's main thread; whenever it waits, the
// front end hands control back to the browser (ASYNCIFY) until the time is up or input arrives,
// so a waiting page costs next to nothing. The page's script (web_page.js) gathers the events,
// draws frames, plays the speaker and keeps the printed documents; this side speaks to it
// through the small functions below.
//
// Frames: the screen is compared with the last one shown at most kFrameCheckUs apart and drawn
// (by platform/render, as the headless shots are) only when it changed or a blink phase turned.
// A program that polls the keyboard in a tight loop is held to one pass every kIdlePeriodUs while
// its screen or input changes, every kStillPeriodUs once they stand still, every kRestPeriodUs
// after two seconds of nothing and every kSleepPeriodUs after five; input ends any wait at
// once. A program that waits for input without a deadline sleeps with no timer at all until
// input comes (or its screen blinks), so a page that waits costs what an empty one does.
//
// With a script (the tests' hook) time is virtual as in the headless front end: the same script
// and clock give the same screens, which the page captures at every `shot`.
#include "platform/web/web_frontend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/cp437/cp437.h"
#include "platform/keymap/input_hold.h"
#include "platform/machine/machine.h"
#include "platform/render/render.h"
#include "platform/web/web_keys.h"

namespace pc {
namespace {

constexpr int64_t kIdlePeriodUs = 10'000;   // a polling loop's pace while its screen changes
constexpr int64_t kStillPeriodUs = 40'000;  // ... and once it has not changed for a while
constexpr int64_t kStillAfterUs = 100'000;
constexpr int64_t kRestPeriodUs = 250'000;  // ... and once nothing has happened for seconds
constexpr int64_t kRestAfterUs = 2'000'000;
constexpr int64_t kSleepPeriodUs = 2'000'000;  // ... and once nothing has happened for long
constexpr int64_t kSleepAfterUs = 5'000'000;
constexpr int64_t kForeverUs = INT64_MAX;   // a wait that only input ends
constexpr int64_t kFrameCheckUs = 16'667;  // the screen is looked at this often at most
constexpr int64_t kYieldEveryUs = 20'000;  // a program that never waits still lets the page run
constexpr int64_t kCursorBlinkUs = 133'333;
constexpr int64_t kCharBlinkUs = 266'667;
constexpr int kSpinCalls = 2'000;  // Pump calls within kIdlePeriodUs beyond which each waits

enum class EventType : int { None = 0, KeyDown = 1, KeyUp = 2, MouseMove = 3, Buttons = 4 };

// Event fields from the page: numbers, and for keys "code\tkey".
struct PageEvent {
  EventType type = EventType::None;
  std::array<int, 3> n{};
  std::array<char, 96> text{};
};

}  // namespace

// ---------------------------------------------------------------- the page's side

EM_JS(double, web_page_local_ms, (), { return Module.ziffel.localMs(); });
EM_JS(int, web_page_next_event, (int* numbers, char* text, int text_size),
      { return Module.ziffel.nextEvent(numbers, text, text_size); });
// ms < 0: no time limit (only input ends the wait).
EM_ASYNC_JS(void, web_page_wait, (double ms, int wake_on_input),
            { await Module.ziffel.wait(ms, wake_on_input != 0); });
EM_JS(void, web_page_present, (const uint8_t* rgba, int width, int height),
      { Module.ziffel.present(rgba, width, height); });
EM_JS(void, web_page_speaker, (int freq_hz, double stamp_ms),
      { Module.ziffel.speaker(freq_hz, stamp_ms); });
EM_JS(void, web_page_shot, (const char* name), { Module.ziffel.shot(UTF8ToString(name)); });
EM_JS(void, web_page_printed,
      (const char* name, const char* utf8, int size, const uint8_t* pdf, int pdf_size), {
        Module.ziffel.printed(UTF8ToString(name), UTF8ToString(utf8, size),
                              pdf ? HEAPU8.slice(pdf, pdf + pdf_size) : null);
      });
EM_JS(void, web_page_mouse_cursor, (int shown), { Module.ziffel.mouseCursor(shown != 0); });
EM_JS(void, web_page_key_logged, (int character, int scan),
      { Module.ziffel.keyLogged(character, scan); });
EM_JS(void, web_page_script_done, (), { Module.ziffel.scriptDone(); });
EM_JS(void, web_page_ended, (int code), { Module.ziffel.ended(code); });

namespace {

class WebFrontEnd : public FrontEnd {
 public:
  explicit WebFrontEnd(const WebOptions& options);

  int64_t NowMicroseconds() override;
  void Pump() override;
  void Idle() override;
  void Sleep(uint32_t delay_ms) override;
  void WaitForInput(int64_t deadline_us) override;
  void SpeakerChanged(uint32_t freq_hz) override;
  void VideoModeChanged() override { frame_.clear(); }
  void ProgramEnded(int exit_code) override;

 private:
  // Real time since the page started, in microseconds.
  int64_t RealUs() const { return static_cast<int64_t>(emscripten_get_now() * 1000.0) - real0_us_; }
  // The one place that waits: hands control to the browser until until_us (real time), drawing
  // frames as they fall due, and returns early on input when asked.
  void WaitUntil(int64_t until_us, bool return_on_input);
  bool DrainEvents();
  void HandleKey(EventType type, const PageEvent& e);
  void Give(const KeyEffects& fx);
  void UpdateDisplay(bool force);
  void Present(const RgbImage& image);
  // Scripted runs: virtual time moves on by us, inputs fall due.
  void Advance(int64_t us);
  void YieldNowAndThen();

  WebOptions options_;
  int64_t real0_us_ = 0;
  int64_t local0_us_ = 0;  // local time at real time 0

  // Scripted runs.
  Timeline timeline_;
  size_t next_input_ = 0;
  int64_t virtual_us_ = 0;
  bool script_done_ = false;

  WebKeyState keys_;
  int64_t last_idle_us_ = 0;
  int64_t last_change_us_ = 0;
  bool slept_since_idle_ = false;
  // After a key or button change the next one waits until the program has seen it. So a key
  // typed while Alt is held finds Alt held, and Alt tapped alone is seen down and up.
  InputHold hold_;
  int64_t spin_since_us_ = 0;
  int spin_calls_ = 0;
  int64_t last_yield_us_ = 0;
  int64_t last_check_us_ = -kFrameCheckUs;
  bool check_skipped_ = false;  // the last look at the screen was put off
  bool mouse_cursor_shown_ = false;
  int64_t next_blink_us_ = 0;  // when a blink phase of the screen shown turns; 0 = none blinks

  // The screen last shown, as its memory and blink phases, and its RGBA pixels.
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> rgba_;
  bool ended_ = false;
};

WebFrontEnd::WebFrontEnd(const WebOptions& options) : options_(options) {
  real0_us_ = static_cast<int64_t>(emscripten_get_now() * 1000.0);
  local0_us_ =
      options_.clock_us ? *options_.clock_us : static_cast<int64_t>(web_page_local_ms() * 1000.0);
  if (options_.scripted) {
    timeline_ = ScheduleScript(options_.script);
    virtual_us_ = local0_us_;
  }
}

int64_t WebFrontEnd::NowMicroseconds() {
  if (options_.scripted) return virtual_us_++;
  return local0_us_ + RealUs();
}

// ---------------------------------------------------------------- waiting

void WebFrontEnd::WaitUntil(int64_t until_us, bool return_on_input) {
  for (;;) {
    const bool input = DrainEvents();
    UpdateDisplay(false);
    if (input && return_on_input) return;
    const int64_t now = RealUs();
    if (now >= until_us) return;
    int64_t wake = until_us;
    if (next_blink_us_ != 0) wake = std::min(wake, next_blink_us_);
    // A screen changed just after a look is shown at the next one, not after a long wait.
    if (check_skipped_) wake = std::min(wake, last_check_us_ + kFrameCheckUs);
    const bool holding = hold_.Holding(now);
    if (holding) wake = std::min(wake, hold_.LatestEnd_us());
    wake = std::max(wake, now + 1000);
    last_yield_us_ = now;
    // While holding, the events stay queued: waking on them would not wait.
    web_page_wait(wake == kForeverUs ? -1.0 : static_cast<double>(wake - now) / 1000.0,
                  holding ? 0 : 1);
  }
}

void WebFrontEnd::YieldNowAndThen() {
  const int64_t now = RealUs();
  if (now - last_yield_us_ < kYieldEveryUs) return;
  last_yield_us_ = now;
  UpdateDisplay(false);
  web_page_wait(0, 0);
}

void WebFrontEnd::Pump() {
  if (options_.scripted) {
    Advance(1);
    YieldNowAndThen();
    return;
  }
  const int64_t now = RealUs();
  if (now - spin_since_us_ > kIdlePeriodUs) {
    spin_since_us_ = now;
    spin_calls_ = 0;
  }
  if (++spin_calls_ > kSpinCalls) {  // read in a loop that does nothing else
    WaitUntil(now + 1000, true);
    return;
  }
  DrainEvents();
  YieldNowAndThen();
}

void WebFrontEnd::Idle() {
  if (options_.scripted) {
    Advance(1000);
    if (script_done_) WaitUntil(RealUs() + 1000, true);
    YieldNowAndThen();
    return;
  }
  const InputHold::IdleScope idle(hold_);
  const int64_t now = RealUs();
  const int64_t quiet = now - last_change_us_;
  const int64_t period = quiet < kStillAfterUs   ? kIdlePeriodUs
                         : quiet < kRestAfterUs  ? kStillPeriodUs
                         : quiet < kSleepAfterUs ? kRestPeriodUs
                                                 : kSleepPeriodUs;
  if (!slept_since_idle_ && now - last_idle_us_ < period)
    WaitUntil(last_idle_us_ + period, true);
  else
    WaitUntil(now, true);
  last_idle_us_ = RealUs();
  slept_since_idle_ = false;
}

void WebFrontEnd::Sleep(uint32_t delay_ms) {
  const int64_t us = int64_t{delay_ms} * 1000;
  if (options_.scripted) {
    Advance(us);
    if (script_done_)
      WaitUntil(RealUs() + us, false);
    else
      YieldNowAndThen();
    return;
  }
  slept_since_idle_ = true;
  WaitUntil(RealUs() + us, false);
}

// Program time (scripted) goes straight to the next scripted input or the deadline, as in the
// headless front end; a live page sleeps until input arrives or the deadline passes.
void WebFrontEnd::WaitForInput(int64_t deadline_us) {
  if (options_.scripted) {
    int64_t target = deadline_us;
    if (next_input_ < timeline_.inputs.size())
      target = std::min(target, local0_us_ + timeline_.inputs[next_input_].at_us);
    if (script_done_ || target == kNoDeadline) {
      Idle();
      return;
    }
    Advance(std::max<int64_t>(1, target - virtual_us_));
    YieldNowAndThen();
    return;
  }
  const InputHold::IdleScope idle(hold_);  // the program has looked at its input
  const int64_t now = RealUs();
  const int64_t until = deadline_us == kNoDeadline ? kForeverUs : deadline_us - local0_us_;
  WaitUntil(std::max(until, now), true);
  last_idle_us_ = RealUs();
}

// ---------------------------------------------------------------- input

void WebFrontEnd::Advance(int64_t us) {
  virtual_us_ += us;
  while (next_input_ < timeline_.inputs.size() &&
         local0_us_ + timeline_.inputs[next_input_].at_us <= virtual_us_) {
    const TimedInput& in = timeline_.inputs[next_input_++];
    if (in.kind == InputKind::Shot) {
      UpdateDisplay(true);
      web_page_shot(in.name.c_str());
    } else {
      DeliverInput(in);
      if (options_.key_log && in.kind == InputKind::KeyPress) {
        const bool alt = GetKeyboard().shift_flags & shift::kAlt;
        const BiosKey k = alt ? in.key.alt.value_or(BiosKey{}) : in.key.key;
        web_page_key_logged(k.character, k.scan);
      }
    }
  }
  if (!script_done_ && next_input_ == timeline_.inputs.size() &&
      virtual_us_ >= local0_us_ + timeline_.end_us) {
    script_done_ = true;
    web_page_script_done();
  }
}

bool WebFrontEnd::DrainEvents() {
  bool input = false;
  PageEvent e;
  if (!options_.scripted && hold_.Holding(RealUs())) return false;
  while (!hold_.Held()) {
    e.type = static_cast<EventType>(
        web_page_next_event(e.n.data(), e.text.data(), static_cast<int>(e.text.size())));
    if (e.type == EventType::None) break;
    if (options_.scripted) continue;  // a scripted run takes no other input
    input = true;
    switch (e.type) {
      case EventType::KeyDown:
      case EventType::KeyUp:
        HandleKey(e.type, e);
        hold_.Hold(RealUs());
        break;
      case EventType::MouseMove:
        if (GetMouse().installed)
          MouseMoveTo(e.n[0], IsGraphicsMode(GetVideo().mode) ? e.n[1] : e.n[1] / 2);
        break;
      case EventType::Buttons:
        if (GetMouse().installed) MouseSetButtons(static_cast<uint8_t>(e.n[0] & 3));
        hold_.Hold(RealUs());
        break;
      case EventType::None:
        break;
    }
  }
  if (input) last_change_us_ = RealUs();
  return input;
}

void WebFrontEnd::HandleKey(EventType type, const PageEvent& e) {
  const std::string_view text(e.text.data());
  const size_t tab = text.find('\t');
  const int flags = e.n[0];
  BrowserKey key;
  key.code = text.substr(0, tab);
  key.key = tab == std::string_view::npos ? std::string_view() : text.substr(tab + 1);
  key.shift = flags & 1;
  key.ctrl = flags & 2;
  key.alt = flags & 4;
  key.altgr = flags & 8;
  key.num_lock = flags & 16;
  key.caps_lock = flags & 32;
  key.repeat = flags & 64;
  KeyEffects fx;
  if (type == EventType::KeyDown)
    WebKeyDown(keys_, key, fx);
  else
    WebKeyUp(keys_, key, fx);
  SetShiftFlags(WebShiftFlags(keys_, key));
  // Alt+Enter: the page switches full screen itself, within the key's own event.
  if (fx.toggle_fullscreen) TakeAltPress();
  Give(fx);
}

void WebFrontEnd::Give(const KeyEffects& fx) {
  if (fx.scan_port) SetScanPort(*fx.scan_port);
  for (const BiosKey& k : fx.keys) {
    PushKey(k);
    if (options_.key_log) web_page_key_logged(k.character, k.scan);
  }
}

// ---------------------------------------------------------------- screen

void WebFrontEnd::UpdateDisplay(bool force) {
  const int64_t now = RealUs();
  check_skipped_ = !force && now - last_check_us_ < kFrameCheckUs;
  if (check_skipped_) return;
  last_check_us_ = now;

  const Video& v = GetVideo();
  const Mouse& m = GetMouse();
  const bool text = IsTextMode(v.mode);
  const bool cursor_shown = MouseCursorShown();
  const uint8_t* page = v.text.data() + size_t{v.active_page} * kTextPageBytes;
  const CursorPosition c = v.cursor[v.active_page];

  // The blink phases count only where something blinks: the hardware cursor when its shape
  // shows it on the screen, characters with the blink attribute (not under the mouse cursor).
  bool cursor_blinks = false, chars_blink = false;
  if (text && !options_.scripted) {
    cursor_blinks = !(v.cursor_start & 0x20) && (v.cursor_start & 0x1F) <= (v.cursor_end & 0x1F) &&
                    c.column < kTextColumns && c.row < kTextRows;
    const int mouse_cell = cursor_shown ? (m.y / 8) * kTextColumns + m.x / 8 : -1;
    for (int i = 0; i < kTextColumns * kTextRows && !chars_blink; ++i)
      chars_blink = (page[i * 2 + 1] & 0x80) && i != mouse_cell;
  }
  RenderOptions ro;  // scripted runs draw both phases visible, as the headless shots do
  next_blink_us_ = 0;
  if (cursor_blinks) {
    ro.cursor_visible = (now / kCursorBlinkUs) % 2 == 0;
    next_blink_us_ = (now / kCursorBlinkUs + 1) * kCursorBlinkUs;
  }
  if (chars_blink) {
    ro.blink_visible = (now / kCharBlinkUs) % 2 == 0;
    const int64_t t = (now / kCharBlinkUs + 1) * kCharBlinkUs;
    next_blink_us_ = next_blink_us_ == 0 ? t : std::min(next_blink_us_, t);
  }
  if (cursor_shown != mouse_cursor_shown_) {
    mouse_cursor_shown_ = cursor_shown;
    web_page_mouse_cursor(cursor_shown);
  }

  // What the picture depends on, to see whether it changed.
  std::vector<uint8_t> state;
  state.reserve(text ? kTextPageBytes + 64 : v.pixels.size() + 64);
  auto put = [&state](int64_t value) {
    for (int i = 0; i < 8; ++i) state.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(v.mode);
  put(v.mode_changes);
  put(ro.cursor_visible);
  put(ro.blink_visible);
  put(cursor_shown);
  put(m.x);
  put(m.y);
  if (text) {
    put(v.active_page);
    put(c.column);
    put(c.row);
    put(v.cursor_start);
    put(v.cursor_end);
    state.insert(state.end(), page, page + kTextColumns * kTextRows * 2);
  } else {
    state.insert(state.end(), v.palette.begin(), v.palette.end());
    state.insert(state.end(), v.pixels.begin(), v.pixels.end());
  }
  if (!force && state == frame_) return;
  frame_ = std::move(state);
  if (!options_.scripted) last_change_us_ = now;
  Present(RenderScreen(ro));
}

void WebFrontEnd::Present(const RgbImage& image) {
  rgba_.resize(image.pixels.size() * 4);
  uint8_t* out = rgba_.data();
  for (const uint32_t p : image.pixels) {
    *out++ = static_cast<uint8_t>(p >> 16);
    *out++ = static_cast<uint8_t>(p >> 8);
    *out++ = static_cast<uint8_t>(p);
    *out++ = 0xFF;
  }
  web_page_present(rgba_.data(), image.width, image.height);
}

// ---------------------------------------------------------------- speaker, printer, end

void WebFrontEnd::SpeakerChanged(uint32_t freq_hz) {
  if (options_.mute || options_.scripted) return;
  web_page_speaker(static_cast<int>(freq_hz), emscripten_get_now());
}

void WebFrontEnd::ProgramEnded(int exit_code) {
  if (ended_) return;
  ended_ = true;
  UpdateDisplay(true);
  web_page_ended(exit_code);
}

}  // namespace

std::unique_ptr<FrontEnd> MakeWebFrontEnd(const WebOptions& options) {
  return std::make_unique<WebFrontEnd>(options);
}

namespace {

// The page takes every byte at once, so it is always settled and never in error. Each document
// is offered with the text a line printer gets and the PDF the program lays it out as.
class WebPrinter final : public PrinterPort {
 public:
  explicit WebPrinter(DocumentRenderer render) : render_(std::move(render)) {}
  void Write(std::string_view cp437) override {
    // A worksheet printed while the protocol runs is a document of its own, as on paper.
    std::string* doc = Open(PrinterDocument::Worksheet);
    if (!doc) doc = Open(PrinterDocument::Protocol);
    if (!doc) doc = &loose_;
    *doc += Cp437ToUtf8(cp437);
  }
  PrinterError Status() override { return PrinterError::None; }
  void ClearError() override {}
  void BeginDocument(PrinterDocument kind, const DateTime& /*when*/) override {
    EndDocument(kind);
    open_[static_cast<size_t>(kind)] = std::string();
  }
  void EndDocument(PrinterDocument kind) override {
    std::optional<std::string>& doc = open_[static_cast<size_t>(kind)];
    if (doc) ended_[static_cast<size_t>(kind)] = std::move(*doc);
    doc.reset();
  }
  void PrintDocument(const Document& doc) override {
    const size_t kind = static_cast<size_t>(doc.kind);
    std::string text = std::move(ended_[kind]);
    ended_[kind].clear();
    if (text.empty() && open_[kind]) text = std::exchange(*open_[kind], std::string());
    std::string pdf, error;
    if (!render_ || !render_(doc, pdf, error)) pdf.clear();
    Offer(DocumentLabel(doc.name, doc.when), text, pdf);
  }
  bool Settled() override { return true; }
  void WaitForChange(uint32_t /*wait_ms*/) override {}
  void GiveUp() override {}
  void Close() override {
    open_ = {};
    if (!loose_.empty()) Offer("", loose_, "");
    loose_.clear();
  }

 private:
  std::string* Open(PrinterDocument kind) {
    std::optional<std::string>& doc = open_[static_cast<size_t>(kind)];
    return doc ? &*doc : nullptr;
  }
  static void Offer(const std::string& label, const std::string& utf8, const std::string& pdf) {
    if (utf8.empty() && pdf.empty()) return;
    web_page_printed(label.c_str(), utf8.data(), static_cast<int>(utf8.size()),
                     pdf.empty() ? nullptr : reinterpret_cast<const uint8_t*>(pdf.data()),
                     static_cast<int>(pdf.size()));
  }
  DocumentRenderer render_;
  std::array<std::optional<std::string>, 2> open_;  // by PrinterDocument
  std::array<std::string, 2> ended_;                // the text of a document that has ended
  std::string loose_;                               // printed outside any document
};

}  // namespace

std::unique_ptr<PrinterPort> MakeWebPrinter(DocumentRenderer render) {
  return std::make_unique<WebPrinter>(std::move(render));
}

}  // namespace pc
