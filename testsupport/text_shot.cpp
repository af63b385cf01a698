#include "testsupport/text_shot.h"

#include <sstream>

#include "platform/cp437/cp437.h"
#include "testsupport/testsupport.h"

namespace testsupport {

namespace {

constexpr int kColumns = 80, kRows = 25;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string s; std::getline(in, s);) lines.push_back(s);
  return lines;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

TextShot TextShot::Load(const std::filesystem::path& base) {
  TextShot shot;
  for (const std::string& line : Lines(ReadAll(base.string() + ".txt"))) {
    std::u32string row;
    for (size_t pos = 0; pos < line.size();) row += pc::NextUtf8(line, pos).value_or(U'\uFFFD');
    shot.chars_.push_back(row);
  }
  for (const std::string& line : Lines(ReadAll(base.string() + ".attr"))) {
    std::vector<int> row;
    for (size_t i = 0; i < line.size(); i += 2) {
      const int high = HexDigit(line[i]);
      const int low = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
      row.push_back(high < 0 || low < 0 ? -1 : high * 16 + low);
    }
    shot.attrs_.push_back(row);
  }
  return shot;
}

bool TextShot::Complete() const {
  if (chars_.size() != kRows || attrs_.size() != kRows) return false;
  for (size_t y = 0; y < kRows; ++y) {
    if (chars_[y].size() != kColumns || attrs_[y].size() != kColumns) return false;
    for (const int a : attrs_[y])
      if (a < 0) return false;
  }
  return true;
}

char32_t TextShot::Char(int x, int y) const {
  if (y < 1 || static_cast<size_t>(y) > chars_.size() || x < 1) return 0;
  const std::u32string& row = chars_[static_cast<size_t>(y - 1)];
  return static_cast<size_t>(x) <= row.size() ? row[static_cast<size_t>(x - 1)] : 0;
}

std::string TextShot::Text(int x, int y, int n) const {
  std::string s;
  for (int i = 0; i < n; ++i) {
    const char32_t c = Char(x + i, y);
    if (c == 0) break;
    pc::AppendUtf8(s, c);
  }
  return s;
}

bool TextShot::Contains(std::string_view text) const {
  for (int y = 1; y <= static_cast<int>(chars_.size()); ++y)
    if (Text(1, y, static_cast<int>(chars_[static_cast<size_t>(y - 1)].size())).find(text) !=
        std::string::npos)
      return true;
  return false;
}

int TextShot::Attr(int x, int y) const {
  if (y < 1 || static_cast<size_t>(y) > attrs_.size() || x < 1) return -1;
  const std::vector<int>& row = attrs_[static_cast<size_t>(y - 1)];
  return static_cast<size_t>(x) <= row.size() ? row[static_cast<size_t>(x - 1)] : -1;
}

std::string TextShot::Attrs(int x, int y, int n) const {
  std::string s;
  for (int i = 0; i < n; ++i) {
    const int a = Attr(x + i, y);
    if (a < 0) break;
    static constexpr char kHex[] = "0123456789ABCDEF";
    s += kHex[a >> 4];
    s += kHex[a & 0x0F];
  }
  return s;
}

bool TextShot::AttrIs(int x, int y, int w, int h, int a) const {
  for (int r = y; r < y + h; ++r)
    for (int c = x; c < x + w; ++c)
      if (Attr(c, r) != a) return false;
  return true;
}

}  // namespace testsupport
