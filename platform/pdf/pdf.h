// A4 pages typeset with cairo in the DejaVu fonts, and writing finished files.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/pdf/page.h"

namespace pdf {

// One PDF document built in memory with cairo, page by page.
class PdfWriter final : public Page {
 public:
  PdfWriter();
  ~PdfWriter() override;
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  void SetTitle(std::string_view utf8) override;
  void NewPage() override;
  void SetColour(Rgb colour) override;
  void Text(double x_mm, double y_mm, std::string_view utf8, Font font, double size_pt) override;
  double TextWidth_mm(std::string_view utf8, Font font, double size_pt) override;
  void Line(double x1_mm, double y1_mm, double x2_mm, double y2_mm, double width_mm) override;
  void Box(double x_mm, double y_mm, double width_mm, double height_mm, double line_mm) override;
  void FillBox(double x_mm, double y_mm, double width_mm, double height_mm, Rgb colour) override;
  // False (with a message) when cairo failed.
  bool Finish(std::string& bytes, std::string& error) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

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
