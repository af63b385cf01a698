#include "platform/pdf/plain_pdf.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/pdf/standard_metrics.h"

namespace pdf {
namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kPageHeight_pt = kPageHeight_mm * kPointsPerMm;

// WinAnsiEncoding's 0x80..0x9F; 0 where it has no character. 0xA0..0xFF are Latin-1's own.
constexpr std::array<char32_t, 32> kWinAnsiHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

unsigned char WinAnsiByte(char32_t c) {
  if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  for (size_t i = 0; i < kWinAnsiHigh.size(); ++i)
    if (kWinAnsiHigh[i] == c && c != 0) return static_cast<unsigned char>(0x80 + i);
  if (c == 0x2212) return '-';  // minus sign
  if (c == 0x00A0) return ' ';
  return '?';
}

// The next code point of `s` from `at`; a broken sequence gives U+FFFD and moves on one byte.
char32_t NextCodePoint(std::string_view s, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b = byte(at);
  size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (length == 0 || at + length > s.size()) {
    ++at;
    return 0xFFFD;
  }
  char32_t c = length == 1 ? b : b & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  at += length;
  return c;
}

const char* FontResource(Font font) {
  return font == Font::Mono ? "/F1" : font == Font::Sans ? "/F2" : "/F3";
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// A PDF string of WinAnsi bytes, with the delimiters escaped.
std::string PdfString(std::string_view bytes) {
  std::string out = "(";
  for (const char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

// The document information's text: UTF-16BE with its byte order mark, in hex.
std::string PdfTextString(std::string_view utf8) {
  std::string out = "<FEFF";
  char hex[8];
  for (size_t at = 0; at < utf8.size();) {
    char32_t c = NextCodePoint(utf8, at);
    if (c > 0xFFFF) {
      c -= 0x10000;
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(0xD800 + (c >> 10)));
      out += hex;
      c = 0xDC00 + (c & 0x3FF);
    }
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
    out += hex;
  }
  return out + ">";
}

}  // namespace

std::string Utf8ToWinAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();)
    out += static_cast<char>(WinAnsiByte(NextCodePoint(utf8, at)));
  return out;
}

std::string& PlainPdfWriter::Content() {
  if (pages_.empty()) pages_.emplace_back();
  return pages_.back();
}

void PlainPdfWriter::Colour(Rgb colour, bool fill) {
  Content() += Number(colour.red) + " " + Number(colour.green) + " " + Number(colour.blue) +
               (fill ? " rg\n" : " RG\n");
}

void PlainPdfWriter::SetTitle(std::string_view utf8) { title_ = utf8; }

void PlainPdfWriter::NewPage() {
  pages_.emplace_back();
  Colour(colour_, true);
  Colour(colour_, false);
}

void PlainPdfWriter::SetColour(Rgb colour) {
  colour_ = colour;
  Colour(colour, true);
  Colour(colour, false);
}

void PlainPdfWriter::Text(double x_mm, double y_mm, std::string_view utf8, Font font,
                          double size_pt) {
  Content() += std::string("BT ") + FontResource(font) + " " + Number(size_pt) + " Tf " +
               Number(x_mm * kPointsPerMm) + " " + Number(kPageHeight_pt - y_mm * kPointsPerMm) +
               " Td " + PdfString(Utf8ToWinAnsi(utf8)) + " Tj ET\n";
}

double PlainPdfWriter::TextWidth_mm(std::string_view utf8, Font font, double size_pt) {
  long units = 0;
  for (const char c : Utf8ToWinAnsi(utf8))
    units += font == Font::Mono ? 600 : StandardWidth(font == Font::SansBold, static_cast<uint8_t>(c));
  return static_cast<double>(units) / 1000.0 * size_pt / kPointsPerMm;
}

void PlainPdfWriter::Line(double x1_mm, double y1_mm, double x2_mm, double y2_mm,
                          double width_mm) {
  Content() += Number(width_mm * kPointsPerMm) + " w " + Number(x1_mm * kPointsPerMm) + " " +
               Number(kPageHeight_pt - y1_mm * kPointsPerMm) + " m " +
               Number(x2_mm * kPointsPerMm) + " " + Number(kPageHeight_pt - y2_mm * kPointsPerMm) +
               " l S\n";
}

void PlainPdfWriter::Box(double x_mm, double y_mm, double width_mm, double height_mm,
                         double line_mm) {
  Content() += Number(line_mm * kPointsPerMm) + " w " + Number(x_mm * kPointsPerMm) + " " +
               Number(kPageHeight_pt - (y_mm + height_mm) * kPointsPerMm) + " " +
               Number(width_mm * kPointsPerMm) + " " + Number(height_mm * kPointsPerMm) +
               " re S\n";
}

void PlainPdfWriter::FillBox(double x_mm, double y_mm, double width_mm, double height_mm,
                             Rgb colour) {
  Colour(colour, true);
  Content() += Number(x_mm * kPointsPerMm) + " " +
               Number(kPageHeight_pt - (y_mm + height_mm) * kPointsPerMm) + " " +
               Number(width_mm * kPointsPerMm) + " " + Number(height_mm * kPointsPerMm) +
               " re f\n";
  Colour(colour_, true);
}

bool PlainPdfWriter::Finish(std::string& bytes, std::string& error) {
  if (finished_) {
    error = "PDF already finished";
    return false;
  }
  finished_ = true;
  if (pages_.empty()) pages_.emplace_back();
  // Objects: 1 catalogue, 2 page tree, 3 information, 4..6 fonts, then page and content pairs.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Title " + PdfTextString(title_) +
                                          " /Producer (ZIFFEL) >>"};
  for (const char* name : {"Courier", "Helvetica", "Helvetica-Bold"})
    objects.push_back(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + name +
                      " /Encoding /WinAnsiEncoding >>");
  std::string kids;
  for (const std::string& content : pages_) {
    const size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << /Font << /F1 "
        "4 0 R /F2 5 0 R /F3 6 0 R >> >> /Contents " +
        std::to_string(page + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "endstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) +
               " >>";
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  char entry[24];
  for (const size_t offset : offsets) {
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  bytes = std::move(out);
  return true;
}

}  // namespace pdf
