// The page interface the layouts draw through: A4 pages of text, lines and boxes, positions in
// millimetres from the page's top-left corner, texts in UTF-8. Two back ends: PdfWriter (cairo,
// pdf.h) and PlainPdfWriter (plain_pdf.h, the page's own PDF writer where cairo is not built).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

inline constexpr double kPageWidth_mm = 210.0;
inline constexpr double kPageHeight_mm = 297.0;

enum class Font : uint8_t { Mono, Sans, SansBold };

// A colour, each part from 0 to 1.
struct Rgb {
  double red = 0, green = 0, blue = 0;
};
inline constexpr Rgb kBlack{};

class Page {
 public:
  virtual ~Page() = default;
  // The document's title in its properties.
  virtual void SetTitle(std::string_view utf8) = 0;
  // Ends the current page (if any) and starts the next one.
  virtual void NewPage() = 0;
  // The colour of the text and lines that follow; black at first.
  virtual void SetColour(Rgb colour) = 0;
  // `y_mm` is the text's baseline.
  virtual void Text(double x_mm, double y_mm, std::string_view utf8, Font font,
                    double size_pt) = 0;
  virtual double TextWidth_mm(std::string_view utf8, Font font, double size_pt) = 0;
  virtual void Line(double x1_mm, double y1_mm, double x2_mm, double y2_mm, double width_mm) = 0;
  virtual void Box(double x_mm, double y_mm, double width_mm, double height_mm,
                   double line_mm) = 0;
  // A rectangle filled with `colour`; the current colour stays.
  virtual void FillBox(double x_mm, double y_mm, double width_mm, double height_mm,
                       Rgb colour) = 0;
  // Ends the document and gives its bytes; false with a message on failure.
  virtual bool Finish(std::string& bytes, std::string& error) = 0;
};

}  // namespace pdf
