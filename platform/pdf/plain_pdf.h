// A4 pages as a PDF written here, without cairo: the browser page's back end. Text is set in
// the standard Type 1 fonts every PDF reader has (Courier, Helvetica, Helvetica-Bold) with
// WinAnsiEncoding, which holds ä ö ü ß € – „ “; a character outside it shows as "?". Nothing is
// embedded, so a page stays a few kilobytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pdf/page.h"

namespace pdf {

class PlainPdfWriter final : public Page {
 public:
  void SetTitle(std::string_view utf8) override;
  void NewPage() override;
  void SetColour(Rgb colour) override;
  void Text(double x_mm, double y_mm, std::string_view utf8, Font font, double size_pt) override;
  double TextWidth_mm(std::string_view utf8, Font font, double size_pt) override;
  void Line(double x1_mm, double y1_mm, double x2_mm, double y2_mm, double width_mm) override;
  void Box(double x_mm, double y_mm, double width_mm, double height_mm, double line_mm) override;
  void FillBox(double x_mm, double y_mm, double width_mm, double height_mm, Rgb colour) override;
  bool Finish(std::string& bytes, std::string& error) override;

 private:
  std::string& Content();
  void Colour(Rgb colour, bool fill);

  std::string title_;
  std::vector<std::string> pages_;  // each page's content stream
  Rgb colour_;
  bool finished_ = false;
};

// UTF-8 as WinAnsiEncoding bytes; characters it lacks become '?'.
std::string Utf8ToWinAnsi(std::string_view utf8);

}  // namespace pdf
