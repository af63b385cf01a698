#include "platform/pdf/pdf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TestFolder;

TEST(PdfTest, TextDocumentReadsBackLineForLineOverSeveralPages) {
  TestFolder dir("pdf_text");
  pdf::TextDocument doc{"Protokoll", "Freitag, 25.12.2026, 9:05 Uhr", {}, {}};
  for (int i = 1; i <= 130; ++i)
    doc.lines.push_back(i % 2 ? "               " + std::to_string(i) + " + 2 = 9  Grüße ═" : "");
  std::string bytes, error;
  ASSERT_TRUE(pdf::RenderTextDocument(doc, bytes, error)) << error;
  ASSERT_TRUE(pdf::WriteFileAtomically((dir / "p.pdf").string(), bytes, error)) << error;

  const std::vector<std::string> all = testsupport::PdfTextLines(dir / "p.pdf");
  ASSERT_FALSE(all.empty());
  EXPECT_NE(all[0].find("Protokoll"), std::string::npos);
  EXPECT_NE(all[0].find("Freitag, 25.12.2026, 9:05 Uhr"), std::string::npos);
  int pages = 0;
  for (const std::string& l : all) pages += l.find("von 3") != std::string::npos;
  EXPECT_EQ(pages, 3);
  EXPECT_NE(std::find_if(
                all.begin(), all.end(),
                [](const std::string& l) { return l.find("Seite 1 von 3") != std::string::npos; }),
            all.end());

  std::vector<std::string> expected;
  for (const std::string& l : doc.lines)
    if (!l.empty()) expected.push_back(l);
  std::vector<std::string> body;
  for (const std::string& l : testsupport::PdfBodyLines(dir / "p.pdf"))
    if (!l.empty()) body.push_back(l);
  EXPECT_EQ(body, expected);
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
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
}

}  // namespace
