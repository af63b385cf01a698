#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tasks {

// A text field with a fixed maximum length; storing a longer text cuts it at that length.
// Characters are code page 437 bytes.
template <std::size_t MaxLength>
class LimitedText {
  static_assert(MaxLength >= 1 && MaxLength <= 255, "texts hold 1 to 255 characters");

 public:
  static constexpr std::size_t kMaxLength = MaxLength;

  LimitedText() = default;
  explicit LimitedText(std::string_view text) { Assign(text); }
  explicit LimitedText(const char* text) { Assign(text); }

  LimitedText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  LimitedText& operator=(const char* text) {
    Assign(text);
    return *this;
  }

  void Assign(std::string_view text) { text_.assign(text.substr(0, MaxLength)); }

  const std::string& str() const { return text_; }
  std::string_view view() const { return text_; }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }

  bool operator==(const LimitedText&) const = default;
  bool operator==(std::string_view other) const { return view() == other; }

 private:
  std::string text_;
};

}  // namespace tasks
