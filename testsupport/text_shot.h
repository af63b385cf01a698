// A text-mode shot of the headless front end, read back: NAME.txt holds 25 lines of 80
// characters in UTF-8, NAME.attr 25 lines of 80 attributes as two hex digits each. Columns x
// and rows y count from 1, as on the screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class TextShot {
 public:
  // Reads BASE.txt and BASE.attr; what is missing or malformed leaves the shot incomplete.
  static TextShot Load(const std::filesystem::path& base);

  // 25 rows of 80 characters and 80 attributes each.
  bool Complete() const;

  // The character at (x, y) as a code point; 0 outside the shot.
  char32_t Char(int x, int y) const;
  // n characters from (x, y) in UTF-8, fewer where the row ends.
  std::string Text(int x, int y, int n) const;
  std::string Row(int y) const { return Text(1, y, 80); }
  // Whether some row holds the text.
  bool Contains(std::string_view text) const;

  // The attribute at (x, y); -1 outside the shot or where the digits are no hex pair.
  int Attr(int x, int y) const;
  // n attributes from (x, y) as the hex pairs of the file, fewer where the row ends.
  std::string Attrs(int x, int y, int n) const;
  // Whether every cell of the rectangle w x h at (x, y) has attribute a.
  bool AttrIs(int x, int y, int w, int h, int a) const;

 private:
  std::vector<std::u32string> chars_;
  std::vector<std::vector<int>> attrs_;
};

}  // namespace testsupport
