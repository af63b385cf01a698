// A4 pages typeset with cairo: text in the DejaVu fonts, lines and boxes, positions in
// millimetres from the page's top-left corner. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

inline constexpr double kPageWidth_mm = 210.0;
inline constexpr double kPageHeight_mm = 297.0;

enum class Font : uint8_t { Mono, Sans, SansBold };

// A colour, each part from 0 to 1.
struct Rgb {
  double red = 0, green = 0, blue = 0;
};
inline constexpr Rgb kBlack{};

// One PDF document built in memory, page by page.
class PdfWriter {
 public:
  PdfWriter();
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  // The document's title in its properties.
  void SetTitle(std::string_view utf8);
  // Ends the current page (if any) and starts the next one.
  void NewPage();
  // The colour of the text and lines that follow; black at first.
  void SetColour(Rgb colour);
  // `y_mm` is the text's baseline.
  void Text(double x_mm, double y_mm, std::string_view utf8, Font font, double size_pt);
  double TextWidth_mm(std::string_view utf8, Font font, double size_pt);
  void Line(double x1_mm, double y1_mm, double x2_mm, double y2_mm, double width_mm);
  void Box(double x_mm, double y_mm, double width_mm, double height_mm, double line_mm);
  // A rectangle filled with `colour`; the current colour stays.
  void FillBox(double x_mm, double y_mm, double width_mm, double height_mm, Rgb colour);
  // Ends the document and gives its bytes; false (with a message) when cairo failed.
  bool Finish(std::string& bytes, std::string& error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A document of text lines as a line printer prints them, set in a fixed-pitch font so that
// blanks keep their width: a header with the document's name and date, "Seite N von M" at the
// foot of each page. Lines marked in `writeRoom` get a box to write in after their text.
struct TextDocument {
  std::string name;  // "Protokoll"
  std::string date;  // "Freitag, 25.12.2026, 9:05 Uhr"
  std::vector<std::string> lines;
  std::vector<bool> writeRoom;  // empty: no line has room
};
bool RenderTextDocument(const TextDocument& doc, std::string& bytes, std::string& error);

// "Seite 1 von 2"
std::string PageNumberText(int page, int pages);

// Frees the font caches that typesetting filled, once no PdfWriter is left; called at the end
// of the program by itself (leak checkers report the caches otherwise).
void ReleaseFonts();

// Writes bytes to path through a temporary file in the same folder and a rename, so that the
// path holds either the whole file or what it held before. False with a message on failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error);
// Like WriteFileAtomically, but never replaces a file: when path is taken, "NAME (2).pdf",
// "NAME (3).pdf", ... is used instead. Gives the path written, or "" with a message.
std::string WriteNewFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace pdf
