#include "rewards/children/children.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/cp437/cp437.h"
#include "saa/box/box.h"
#include "saa/event/event.h"
#include "saa/hilfe/hilfe.h"
#include "saa/scr/scr.h"
#include "saa/win/win.h"

namespace rewards {

namespace {

constexpr std::string_view kTitle = "Wer rechnet heute?";
constexpr std::string_view kHelpKey = "K.WAHL";
constexpr int kMinInner = 26;  // room for the two legends
constexpr char kMoreAbove = '\x18', kMoreBelow = '\x19';  // code page 437's arrows

// A line that is not UTF-8 was written by an older editor in Latin-1 (ISO 8859-1): each byte is
// the character of that number.
std::string AsUtf8(const std::string& line) {
  if (pc::IsUtf8(line)) return line;
  std::string utf8;
  for (const char c : line) pc::AppendUtf8(utf8, static_cast<unsigned char>(c));
  return utf8;
}

std::string Trimmed(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

// The bar's colours: the box's own, foreground and background swapped (no blinking).
uint8_t Highlight(uint8_t attr) {
  return static_cast<uint8_t>((((attr & 0x0F) << 4) | (attr >> 4)) & 0x7F);
}

class ChildBox {
 public:
  explicit ChildBox(const std::vector<std::string>& names) {
    for (const std::string& n : names) shown_.push_back(pc::Utf8ToCp437(n, '?'));
    const saa::ToolboxState& t = saa::Toolbox();
    size_t longest = kTitle.size() + 2;
    for (const std::string& s : shown_) longest = std::max(longest, s.size());
    inner_ = std::clamp(static_cast<int>(longest) + 4, kMinInner, t.ScreenColumns - 8);
    rows_ = std::min(static_cast<int>(shown_.size()), t.ScreenRows - 8);
    w_ = inner_ + 2;
    h_ = rows_ + 6;
    x_ = (t.ScreenColumns - w_) / 2 + 1;
    y_ = (t.ScreenRows - h_) / 2 + 1;
  }

  // The index chosen; nullopt when the box cannot be opened.
  std::optional<size_t> Run() {
    window_ = saa::WinErzeugen(x_, y_, w_, h_);
    if (window_ == nullptr) return std::nullopt;
    if (!saa::SaaBox(kTitle, window_, saa::kLegendeEingabe | saa::kLegendeHilfe, saa::kBoxInfo)) {
      saa::WinSchliessen(window_);
      return std::nullopt;
    }
    frame_attr_ = saa::SaaFarbe(18);
    Draw();
    std::optional<size_t> chosen;
    saa::Event ev;
    while (!chosen) {
      saa::EventHolen(ev);
      if (ev.kind == saa::EventKind::EVENT_TASTE)
        chosen = Key(ev.key);
      else if (ev.kind == saa::EventKind::EVENT_L_PRESS)
        chosen = Click(ev.x, ev.y);
      else if (ev.kind == saa::EventKind::EVENT_NULL)
        saa::EventWarten();
    }
    saa::WinSchliessen(window_);
    return chosen;
  }

 private:
  std::optional<size_t> Key(uint16_t key) {
    const size_t n = shown_.size();
    switch (key) {
      case saa::taste::kEnter:
        return current_;
      case saa::taste::kUp:
        Move(current_ == 0 ? n - 1 : current_ - 1);
        return std::nullopt;
      case saa::taste::kDown:
        Move((current_ + 1) % n);
        return std::nullopt;
      case saa::taste::kHome:
        Move(0);
        return std::nullopt;
      case saa::taste::kEnd:
        Move(n - 1);
        return std::nullopt;
      case saa::taste::kPgUp:  // a box full of names at a time, stopping at the ends
        Move(current_ >= static_cast<size_t>(rows_) ? current_ - static_cast<size_t>(rows_) : 0);
        return std::nullopt;
      case saa::taste::kPgDn:
        Move(std::min(n - 1, current_ + static_cast<size_t>(rows_)));
        return std::nullopt;
      case saa::taste::kF1:
        saa::SaaHilfe(kHelpKey);
        return std::nullopt;
      default:
        break;
    }
    if (key == 0 || key > 255) return std::nullopt;
    // A letter: the next name that begins with it; chosen at once when no other does.
    const uint8_t letter = saa::Grossbuchstabe(static_cast<uint8_t>(key));
    std::vector<size_t> starting;
    for (size_t i = 0; i < n; ++i)
      if (!shown_[i].empty() && saa::Grossbuchstabe(static_cast<uint8_t>(shown_[i][0])) == letter)
        starting.push_back(i);
    if (starting.empty()) return std::nullopt;
    if (starting.size() == 1) return starting[0];
    const auto next = std::upper_bound(starting.begin(), starting.end(), current_);
    Move(next == starting.end() ? starting.front() : *next);
    return std::nullopt;
  }

  // A name clicked is chosen; so is the bar's name by a click on the Enter legend.
  std::optional<size_t> Click(int x, int y) {
    if (x <= x_ || x >= x_ + w_ - 1) return std::nullopt;
    const int row = y - y_ - 2;
    if (row >= 1 && row <= rows_) return top_ + static_cast<size_t>(row - 1);
    if (y == y_ + h_ - 2 && x >= x_ + 3 && x <= x_ + 13) return current_;
    return std::nullopt;
  }

  void Move(size_t to) {
    current_ = to;
    const size_t rows = static_cast<size_t>(rows_);
    if (current_ < top_) top_ = current_;
    if (current_ >= top_ + rows) top_ = current_ - rows + 1;
    Draw();
  }

  // More names than rows: an arrow at the right end of the first or last row says that more
  // lie above or below.
  void Draw() {
    const saa::MausVersteckt mouse;
    for (int r = 0; r < rows_; ++r) {
      const size_t i = top_ + static_cast<size_t>(r);
      std::string line = "  " + shown_[i];
      line.resize(static_cast<size_t>(inner_), ' ');
      if (r == 0 && top_ > 0) line.back() = kMoreAbove;
      if (r == rows_ - 1 && i + 1 < shown_.size()) line.back() = kMoreBelow;
      saa::WinTextAttr(1, 3 + r, line, i == current_ ? Highlight(frame_attr_) : frame_attr_);
    }
  }

  std::vector<std::string> shown_;
  int inner_ = 0, rows_ = 0, w_ = 0, h_ = 0, x_ = 0, y_ = 0;
  saa::Fenster* window_ = nullptr;
  uint8_t frame_attr_ = 0;
  size_t current_ = 0, top_ = 0;
};

}  // namespace

std::filesystem::path ChildrenFile() {
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c != nullptr && *c == '/')
    return std::filesystem::path(c) / "ziffel" / "kinder";
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0')
    return std::filesystem::path(h) / ".config" / "ziffel" / "kinder";
  return {};
}

std::vector<std::string> ReadChildren(const std::filesystem::path& file) {
  std::vector<std::string> names;
  if (file.empty()) return names;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::string name = Trimmed(AsUtf8(line));
    if (names.empty() && name.rfind("\xEF\xBB\xBF", 0) == 0) name = Trimmed(name.substr(3));
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(std::move(name));
  }
  return names;
}

std::string ChooseChild(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  if (names.size() == 1) return names.front();
  const std::optional<size_t> chosen = ChildBox(names).Run();
  return chosen ? names[*chosen] : std::string{};
}

}  // namespace rewards
