#include "platform/pdf/pdf.h"

#include "platform/pdf/plain_pdf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TestFolder;

// Colour at a point (mm from the top-left corner) of a page rendered at 25.4 dpi, so that one
// pixel is one millimetre.
struct Pixel {
  int red, green, blue;
  bool operator==(const Pixel&) const = default;
};
Pixel PixelAt(const std::string& ppm, int x_mm, int y_mm) {
  std::istringstream header(ppm);
  std::string magic;
  size_t width = 0, height = 0, maximum = 0;
  header >> magic >> width >> height >> maximum;
  const size_t at = static_cast<size_t>(header.tellg()) + 1 +
                    3 * (static_cast<size_t>(y_mm) * width + static_cast<size_t>(x_mm));
  const auto byte = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(ppm[i])); };
  return {byte(at), byte(at + 1), byte(at + 2)};
}

// Both back ends draw the same boxes, lines and text, and set the title.
TEST(PdfTest, FilledBoxesAndColouredTextAndLines) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftoppm";
  for (const bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain" : "cairo");
    TestFolder dir(plain ? "pdf_colour_plain" : "pdf_colour_cairo");
    std::unique_ptr<pdf::Page> page;
    if (plain)
      page = std::make_unique<pdf::PlainPdfWriter>();
    else
      page = std::make_unique<pdf::PdfWriter>();
    pdf::Page& w = *page;
    w.SetTitle("Farben – Probe „Ü“");
    w.SetColour({0, 0, 1});
    w.FillBox(20, 20, 30, 30, {1, 0, 0});
    w.Line(100, 30, 180, 30, 4);  // blue: the fill left the current colour as it was
    w.FillBox(100, 100, 30, 30, {0, 0.5, 0});
    w.NewPage();
    w.Box(20, 20, 20, 40, 4);  // blue on the new page too
    w.Text(60, 60, "Blau – Grüße 5 €", pdf::Font::SansBold, 12);
    std::string bytes, error;
    ASSERT_TRUE(w.Finish(bytes, error)) << error;
    ASSERT_TRUE(pdf::WriteFileAtomically((dir / "f.pdf").string(), bytes, error)) << error;

    const testsupport::CommandResult pages =
        testsupport::RunIn(dir.Path(), "pdftoppm -r 25.4 -aa no -aaVector no f.pdf p");
    ASSERT_EQ(pages.code, 0) << pages.err;
    const std::string first = testsupport::ReadAll(dir / "p-1.ppm");
    EXPECT_EQ(PixelAt(first, 35, 35), (Pixel{255, 0, 0}));
    EXPECT_EQ(PixelAt(first, 140, 30), (Pixel{0, 0, 255}));
    EXPECT_EQ(PixelAt(first, 115, 115), (Pixel{0, 128, 0}));
    EXPECT_EQ(PixelAt(first, 60, 35), (Pixel{255, 255, 255}));
    EXPECT_EQ(PixelAt(first, 115, 140), (Pixel{255, 255, 255}));
    const std::string second = testsupport::ReadAll(dir / "p-2.ppm");
    EXPECT_EQ(PixelAt(second, 20, 40), (Pixel{0, 0, 255}));
    EXPECT_EQ(PixelAt(second, 30, 40), (Pixel{255, 255, 255}));

    const testsupport::CommandResult text =
        testsupport::RunIn(dir.Path(), "pdftotext -f 2 -l 2 f.pdf -");
    EXPECT_NE(text.out.find("Blau – Grüße 5 €"), std::string::npos) << text.out;
    const testsupport::CommandResult info = testsupport::RunIn(dir.Path(), "pdfinfo f.pdf");
    EXPECT_NE(info.out.find("Farben – Probe „Ü“"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Pages:           2"), std::string::npos) << info.out;
  }
}

// The plain writer measures with Helvetica's widths: wider letters measure wider, a text
// measures the sum of its letters, and a character outside its encoding measures as "?".
TEST(PdfTest, PlainWriterMeasuresWithTheFontsWidths) {
  pdf::PlainPdfWriter w;
  const auto width = [&](std::string_view s, pdf::Font f = pdf::Font::Sans) {
    return w.TextWidth_mm(s, f, 10);
  };
  EXPECT_NEAR(width("W"), 0.944 * 10 / 72 * 25.4, 1e-9);
  EXPECT_NEAR(width("ii"), 2 * width("i"), 1e-9);
  EXPECT_GT(width("Ü"), width("u"));
  EXPECT_GT(width("tü", pdf::Font::SansBold), width("tü"));
  EXPECT_NEAR(width("\u2603"), width("?"), 1e-9);
  EXPECT_NEAR(width("ä", pdf::Font::Mono), width("ii", pdf::Font::Mono) / 2, 1e-9);
  EXPECT_EQ(pdf::Utf8ToWinAnsi("Übung – „5 €“ ☃"), "\xDC" "bung \x96 \x84" "5 \x80\x93 ?");
}

TEST(PdfTest, FilesAreWrittenWholeOrNotAtAll) {
  TestFolder dir("pdf_files");
  std::string error;
  ASSERT_TRUE(pdf::WriteFileAtomically((dir / "a.pdf").string(), "eins", error));
  ASSERT_TRUE(pdf::WriteFileAtomically((dir / "a.pdf").string(), "zwei", error));
  EXPECT_EQ(testsupport::ReadAll(dir / "a.pdf"), "zwei");

  EXPECT_EQ(pdf::WriteNewFile((dir / "b c.pdf").string(), "1", error), (dir / "b c.pdf").string());
  EXPECT_EQ(pdf::WriteNewFile((dir / "b c.pdf").string(), "2", error),
            (dir / "b c (2).pdf").string());
  EXPECT_EQ(testsupport::ReadAll(dir / "b c.pdf"), "1");

  fs::create_directories(dir / "ro");
  chmod((dir / "ro").c_str(), 0555);
  if (access((dir / "ro").c_str(), W_OK) != 0) {  // root may write anyway
    EXPECT_FALSE(pdf::WriteFileAtomically((dir / "ro" / "x.pdf").string(), "x", error));
    EXPECT_NE(error.find("x.pdf"), std::string::npos);
  }
  EXPECT_FALSE(pdf::WriteFileAtomically((dir / "none" / "x.pdf").string(), "x", error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  chmod((dir / "ro").c_str(), 0755);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 4);
}

// Any legal name works (the temporary file beside it is short), and files get 0666 less the
// user's umask as every program's files do; nothing is left beside them.
TEST(PdfTest, FilesTakeAnyLegalNameAndTheUsersUmask) {
  TestFolder dir("pdf_names");
  const std::string longest = std::string(250, 'b') + ".pdf";  // 254 characters
  const struct {
    mode_t umask;
    mode_t mode;
  } cases[] = {{022, 0644}, {002, 0664}, {077, 0600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.umask);
    const mode_t before = umask(c.umask);
    std::string error;
    const fs::path whole = dir / longest;
    EXPECT_TRUE(pdf::WriteFileAtomically(whole.string(), "eins", error)) << error;
    const std::string fresh = pdf::WriteNewFile((dir / "neu.pdf").string(), "zwei", error);
    umask(before);
    ASSERT_FALSE(fresh.empty()) << error;
    for (const fs::path& p : {whole, fs::path(fresh)}) {
      struct stat st {};
      ASSERT_EQ(stat(p.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, c.mode) << p;
      fs::remove(p);
    }
  }
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

}  // namespace
