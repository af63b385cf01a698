// Code page 437, the PC character set, and its conversion to and from UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The Unicode character that code page 437 byte b stands for as text: bytes 0x00-0x1F and
// 0x7F are the control characters themselves (a line end stays a line end).
char32_t Cp437ToUnicode(uint8_t b);

// The glyph the PC shows for byte b in a text cell: 0x01-0x1F and 0x7F give their pictures
// (smileys, arrows, ...); 0x00 shows as a blank.
char32_t Cp437Glyph(uint8_t b);

// The code page 437 byte for a Unicode character, if it has one (the picture characters of
// Cp437Glyph are accepted too).
std::optional<uint8_t> UnicodeToCp437(char32_t c);

// Text conversions. Cp437ToUtf8 keeps control characters; Cp437ScreenToUtf8 shows every byte as
// its glyph (for screen dumps). Utf8ToCp437 replaces what code page 437 lacks, and malformed
// UTF-8, with `fallback`.
std::string Cp437ToUtf8(std::string_view cp437);
std::string Cp437ScreenToUtf8(std::string_view cp437);
std::string Utf8ToCp437(std::string_view utf8, char fallback = '?');

// Appends the UTF-8 form of c to out.
void AppendUtf8(std::string& out, char32_t c);

// Decodes one UTF-8 character from s at pos, moving pos on; nullopt on malformed input
// (pos still moves past the bad byte).
std::optional<char32_t> NextUtf8(std::string_view s, size_t& pos);

// True when the whole of s is well-formed UTF-8.
bool IsUtf8(std::string_view s);

}  // namespace pc
