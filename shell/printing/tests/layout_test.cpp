// The one layout of every printed document, read back with poppler: the teachers' sheet (title,
// columns, blocks, page counts, key), the protocol's lines, and both back ends alike.
#include "shell/printing/layout.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pdf/pdf.h"
#include "platform/pdf/plain_pdf.h"
#include "shell/printing/worksheet.h"
#include "tasks/random.h"
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TestFolder;

// Status 0 from the shell's lookup counts as present and its output is thrown away. The tests that
// read PDFs back skip themselves otherwise, so a machine without the tools reports skips and not
// failures.
bool HavePoppler() { return std::system("command -v pdftotext pdfinfo >/dev/null 2>&1") == 0; }

// Each call gives a time 1000 above the last, the first being 40'000'001'000. The count lives in
// the lambda, so every new clock starts over and two runs with the same arguments draw from the
// same times.
tasks::TimeOfDayClock SteppingClock() {
  return [t = std::int64_t{40'000'000'000}]() mutable { return t += 1000; };
}

// Runs the command in this process with a clock of its own and a fixed date text, so that the
// sheet does not depend on the day of the test. What it prints is dropped; its errors are kept if
// the caller asks for them.
int RunSheet(const std::vector<std::string>& args, std::string* err = nullptr) {
  std::ostringstream out, errors;
  const int code = RunWorksheetCommand(args, out, errors, SteppingClock(), "Sonntag, 3.1.2027");
  if (err) *err = errors.str();
  return code;
}

int PageCount(const fs::path& pdf) {
  const testsupport::CommandResult r = testsupport::RunIn(
      pdf.parent_path(), "pdfinfo " + testsupport::ShellQuoted(pdf.string()));
  // The number follows the six characters of "Pages:", and stoi skips the blanks between. Where
  // pdfinfo printed no such line the result is -1, which no expected count equals, so the caller's
  // comparison fails without an exception.
  const size_t at = r.out.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 6));
}

using testsupport::NumberedItems;
using testsupport::PdfPageTexts;

// The origin is the page's upper left corner, so a larger y lies lower on the page; the tests on
// the head rely on this.
struct Word {
  double x_min, y_min, x_max, y_max;  // points
  std::string text;
};
// The words of page `page` (from 1) with their boxes, from pdftotext -bbox.
std::vector<Word> Words(const fs::path& pdf, int page) {
  // The first and last page are both set to `page`, which keeps words of other pages out. The
  // final "-" sends the result to standard output, where the pattern below picks out the word
  // elements.
  const testsupport::CommandResult r = testsupport::RunIn(
      pdf.parent_path(), "pdftotext -bbox -f " + std::to_string(page) + " -l " +
                             std::to_string(page) + " " + testsupport::ShellQuoted(pdf.string()) +
                             " -");
  std::vector<Word> words;
  static const std::regex kWord(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), kWord), end; it != end; ++it)
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                     std::stod((*it)[4]), (*it)[5]});
  return words;
}

// All tasks of the document are alike, so pages can be told apart by the tasks' numbers alone. The
// "56" is merely text put after the question: with another question than 7 times 8 it need not be
// the right answer. The date is a Sunday, which the title test looks for.
pc::Document Sheet(int tasks, const std::string& question = "7 \xC2\xB7 8 = ") {
  pc::Document doc;
  doc.kind = pc::PrinterDocument::Worksheet;
  doc.name = doc.title = "Rechenblatt";
  doc.when = {2027, 1, 3, 0, 9, 5, 0, 0, 0};
  doc.topics = {"Das kleine Einmaleins"};
  for (int i = 0; i < tasks; ++i) doc.lines.push_back({question, true, question + "56"});
  return doc;
}

// Lays doc out with each back end into dir; the two files.
std::vector<fs::path> BothBackEnds(const pc::Document& doc, const printing::LayoutOptions& o,
                                   const TestFolder& dir) {
  std::vector<fs::path> files;
  // Cairo comes first, then the plain writer. The file names are fixed, so a second call with the
  // same folder replaces the files of the first; read them before laying out the next document.
  for (const bool plain : {false, true}) {
    std::unique_ptr<pdf::Page> page;
    if (plain)
      page = std::make_unique<pdf::PlainPdfWriter>();
    else
      page = std::make_unique<pdf::PdfWriter>();
    printing::LayOut(doc, o, *page);
    std::string bytes, error;
    // Finish hands over the bytes, so it has to come after the layout and before the file is
    // written.
    EXPECT_TRUE(page->Finish(bytes, error)) << error;
    files.push_back(dir / (plain ? "plain.pdf" : "cairo.pdf"));
    EXPECT_TRUE(pdf::WriteFileAtomically(files.back().string(), bytes, error)) << error;
  }
  return files;
}

TEST(Layout, TitleReadsBackAsTypedAndWrapsBesideTheDate) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are missing";
  TestFolder dir("layout_title");
  // The literal is broken after some escapes because a hex escape takes in every hex digit that
  // follows: without the break, the b of "bung" and the E of "Einmaleins" would become part of the
  // number.
  const std::string title = "\xC3\x9C" "bung \xE2\x80\x93 2b \xE2\x80\x9E" "Einmaleins\xE2\x80\x9C 5 \xE2\x82\xAC";
  const fs::path sheet = dir / "Blatt.pdf";
  ASSERT_EQ(RunSheet({"--worksheet", "2E", "--pdf", sheet.string(), "--title", title}), 0);
  // Equal positions mean that the title is the first text on the page and unbroken. A missing
  // title gives npos, which differs from the position of the first letter.
  EXPECT_EQ(PdfPageTexts(sheet)[0].find(title), PdfPageTexts(sheet)[0].find_first_not_of(" \n"));

  pc::Document doc = Sheet(10);
  doc.title = "Wiederholung vor den Ferien: Einmaleins mit 7 und 8 und Geteilt-Aufgaben "
              "f\xC3\xBCr die Klasse 2b";
  for (const fs::path& pdf : BothBackEnds(doc, {}, dir)) {
    SCOPED_TRACE(pdf.filename().string());
    const std::vector<Word> words = Words(pdf, 1);
    ASSERT_FALSE(words.empty());
    // Two words fence off the title: the date's first word bounds it on the right, "Name:" bounds
    // it below.
    const auto date = std::find_if(words.begin(), words.end(),
                                   [](const Word& w) { return w.text == "Sonntag,"; });
    ASSERT_NE(date, words.end());
    const auto name = std::find_if(words.begin(), words.end(),
                                   [](const Word& w) { return w.text == "Name:"; });
    ASSERT_NE(name, words.end());
    std::string read;
    double lowest = 0;
    for (const Word& w : words) {
      if (w.y_min >= name->y_min) continue;  // below the head
      // Leaves out the date itself as well, since its first word is not left of its own edge.
      if (w.x_min >= date->x_min) continue;
      read += (read.empty() ? "" : " ") + w.text;
      // Tops less than 3 points apart count as one line. Beside the date a title word has to end
      // before the date begins; on the lines below it may run on to the right margin.
      if (std::abs(w.y_min - date->y_min) < 3) {
        EXPECT_LT(w.x_max, date->x_min) << w.text;
      }
      // An A4 page is 595.3 points wide; 40 of them stay free at the right edge.
      EXPECT_LT(w.x_max, 595.3 - 40) << w.text;
      lowest = std::max(lowest, w.y_max);
    }
    // The words in reading order give the whole title again, so the wrap has neither lost nor
    // doubled one.
    EXPECT_EQ(read, doc.title);
    EXPECT_GT(lowest, date->y_max + 10);  // a second line
    EXPECT_EQ(PageCount(pdf), 1);
  }
}

// A title of many lines stops at the third with an ellipsis, the key's still ends in its own
// word; the sheet keeps its tasks.
TEST(Layout, AnEndlessTitleStopsAtThreeLines) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are missing";
  TestFolder dir("layout_long_title");
  pc::Document doc = Sheet(40);
  // Sixty more words, the first joined to "Rechenblatt" without a blank. Every line of the wrapped
  // title therefore holds the word that the count below looks for.
  for (int i = 0; i < 60; ++i) doc.title += "\xC3\x9C" "bung ";
  printing::LayoutOptions o;
  o.key = true;
  for (const fs::path& pdf : BothBackEnds(doc, o, dir)) {
    SCOPED_TRACE(pdf.filename().string());
    const std::vector<std::string> pages = PdfPageTexts(pdf);
    // One page for the 40 tasks and one for their key.
    ASSERT_EQ(pages.size(), 2u);
    for (const std::string& page : pages) {
      std::istringstream lines(page);
      std::vector<std::string> head;
      // Collects the title's lines down to the first task: the line with "1. " ends the loop.
      for (std::string line; std::getline(lines, line) && line.find("1. ") == std::string::npos;)
        if (line.find("\xC3\x9C" "bung") != std::string::npos) head.push_back(line);
      ASSERT_EQ(head.size(), 3u) << page;
      EXPECT_NE(head[2].find("\xE2\x80\xA6"), std::string::npos) << head[2];
      // The long title may not push a single task off either page.
      EXPECT_EQ(NumberedItems(page).size(), 40u);
    }
    EXPECT_NE(pages[1].find("\xE2\x80\xA6 \xE2\x80\x93 L\xC3\xB6sungen"), std::string::npos)
        << pages[1];
  }
}

// Short tasks stand in two columns: 40 on one page, 60 on two; blocks of five are never split,
// and the child's pages count themselves only.
TEST(Layout, ShortTasksFillTwoColumnsInWholeBlocks) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are missing";
  TestFolder dir("layout_columns");
  // A page takes 50 short tasks, two columns of 25. So 50 still fit on one page, 60 need a second,
  // and 105 need a third for the last block of five.
  const struct {
    int tasks;
    int pages;
  } cases[] = {{25, 1}, {40, 1}, {50, 1}, {60, 2}, {100, 2}, {105, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tasks);
    for (const fs::path& pdf : BothBackEnds(Sheet(c.tasks), {}, dir)) {
      SCOPED_TRACE(pdf.filename().string());
      ASSERT_EQ(PageCount(pdf), c.pages);
      const std::vector<std::string> pages = PdfPageTexts(pdf);
      ASSERT_EQ(pages.size(), static_cast<size_t>(c.pages));
      // The number that the next page has to begin with; it is carried from page to page, so that
      // a gap or a repeat between two pages shows.
      int next = 1;
      for (int p = 0; p < c.pages; ++p) {
        const std::string number =
            "Seite " + std::to_string(p + 1) + " von " + std::to_string(c.pages);
        EXPECT_NE(pages[static_cast<size_t>(p)].find(number), std::string::npos) << p;
        const std::map<int, std::string> on_page = NumberedItems(pages[static_cast<size_t>(p)]);
        ASSERT_FALSE(on_page.empty());
        EXPECT_EQ(on_page.begin()->first, next);
        // With the first number known to be `next`, a count equal to last minus first plus one
        // leaves no gap: a second page from 51 to 60 must hold 10 tasks.
        EXPECT_EQ(static_cast<int>(on_page.size()), on_page.rbegin()->first - next + 1)
            << pages[static_cast<size_t>(p)];
        next = on_page.rbegin()->first + 1;
        if (next <= c.tasks) {
          // The tasks before `next` must fill whole blocks: with 51 next, 50 are done and 50 % 5
          // is 0. The end of the last page is exempt, where a short block would be no split.
          EXPECT_EQ((next - 1) % 5, 0) << "a block split after " << next - 1;
        }
      }
      // After the last page the chain has to stand just past the last task, so none is missing at
      // the end.
      EXPECT_EQ(next, c.tasks + 1);
    }
  }
}

// Runs of blanks as one, none at the ends.
std::string Words(const std::string& text) {
  // Makes text from the PDF comparable with the command's own, as the drawing may space words
  // differently. A blank is dropped at the start or after another one, which leaves at most one at
  // the end for the last step: "  7  x 8 = " becomes "7 x 8 =".
  std::string out;
  for (const char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The teachers' sheet: the title, the topics, the tasks in turn numbered in order, then the key,
// all as --json gives the same tasks (none of which repeats here).
TEST(Layout, TeachersSheetHoldsTheTasksInTurnAndTheKey) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are missing";
  TestFolder dir("layout_sheet");
  const fs::path pdf = dir / "Blatt.pdf";
  // Both runs share these arguments and start equal clocks, so they draw the same tasks until the
  // sheet has to replace one.
  const std::vector<std::string> common = {"--worksheet", "2E,2F,3A", "--count", "25"};
  std::vector<std::string> pdf_args = common;
  pdf_args.insert(pdf_args.end(), {"--pdf", pdf.string(), "--key", "--title", "\xC3\x9C" "bung 3b"});
  ASSERT_EQ(RunSheet(pdf_args), 0);
  std::vector<std::string> json_args = common;
  json_args.push_back("--json");
  std::ostringstream json, err;
  ASSERT_EQ(RunWorksheetCommand(json_args, json, err, SteppingClock()), 0);
  static const std::regex kTask(R"re("topic":(\d+),.*"question":"([^"]*)","answer":(\d+))re");
  std::vector<std::smatch> tasks;
  // The matches point into this string, so it needs a name and has to outlive `tasks`; a temporary
  // from json.str() would leave them dangling.
  const std::string all = json.str();
  for (std::sregex_iterator it(all.begin(), all.end(), kTask), end; it != end; ++it)
    tasks.push_back(*it);
  ASSERT_EQ(tasks.size(), 25u);

  const std::vector<std::string> pages = PdfPageTexts(pdf);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].find("\xC3\x9C" "bung 3b"), pages[0].find_first_not_of(" \n"));
  for (const char* text : {"Name:", "Datum:", "Das kleine Einmaleins", "Teilen durch 2 und 10",
                           "Seite 1 von 1"})
    EXPECT_NE(pages[0].find(text), std::string::npos) << text;
  EXPECT_NE(pages[1].find("\xC3\x9C" "bung 3b \xE2\x80\x93 L\xC3\xB6sungen"), std::string::npos);
  // The key counts its pages for itself: the file has two pages, yet both the sheet and the key
  // say "Seite 1 von 1".
  EXPECT_NE(pages[1].find("L\xC3\xB6sungen, Seite 1 von 1"), std::string::npos);
  const std::map<int, std::string> sheet = NumberedItems(pages[0]);
  const std::map<int, std::string> key = NumberedItems(pages[1]);
  ASSERT_EQ(sheet.size(), 25u);
  ASSERT_EQ(key.size(), 25u);
  // The same tasks up to the first that --json repeats; the sheet draws that one again.
  std::set<std::string> seen;
  bool repeated = false;
  for (int i = 0; i < 25; ++i) {
    const std::smatch& t = tasks[static_cast<size_t>(i)];
    // The topics take turns in the order given: task 1 is from 52 (2E), task 2 from 62 (2F), task
    // 3 from 13 (3A), task 4 from 52 again.
    EXPECT_EQ(std::stoi(t[1]), (std::array{52, 62, 13}[i % 3])) << i;
    // Stays true once set. The sheet's extra draw moves its clock on, so from there on the two
    // runs need no longer agree, even where --json gives a new task.
    repeated = repeated || !seen.insert(t[2]).second;
    if (!repeated) {
      EXPECT_EQ(Words(sheet.at(i + 1)), Words(t[2])) << i;
      EXPECT_EQ(Words(key.at(i + 1)), Words(std::string(t[2]) + " " + std::string(t[3]))) << i;
    }
    // The topics' own signs: times tables, division, times and minus.
    const std::string& task = sheet.at(i + 1);
    // These checks hold for redrawn tasks too: a replacement must come from the topic whose turn
    // it is.
    EXPECT_EQ(task.find(':') != std::string::npos, i % 3 == 1) << task;
    EXPECT_EQ(task.find('-') != std::string::npos, i % 3 == 2) << task;
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // key's line begins with the task.
    EXPECT_EQ(key.at(i + 1).rfind(task, 0), 0u) << key.at(i + 1);
  }
  // Depends on the clock's start and step, the topics and the count. After a change to one of them
  // the 25 tasks may hold no repeat, and other arguments are needed.
  EXPECT_TRUE(repeated);  // the case that shows the redraw
}

// Long tasks stand in one column; the key follows with a heading and a count of its own.
TEST(Layout, LongTasksInOneColumnAndTheKeyCountedApart) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are missing";
  TestFolder dir("layout_key");
  printing::LayoutOptions o;
  o.key = true;
  const pc::Document doc = Sheet(30, "Wenn a + 6 = 27 und b = a + 14, so b = ");
  for (const fs::path& pdf : BothBackEnds(doc, o, dir)) {
    SCOPED_TRACE(pdf.filename().string());
    const std::vector<std::string> pages = PdfPageTexts(pdf);
    // Thirty tasks give 25 and 5 on two pages, and all 30 solutions fit on a third.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[0].find("Seite 1 von 2"), std::string::npos);
    EXPECT_NE(pages[1].find("Seite 2 von 2"), std::string::npos);
    EXPECT_NE(pages[2].find("Rechenblatt \xE2\x80\x93 L\xC3\xB6sungen"), std::string::npos);
    EXPECT_NE(pages[2].find("L\xC3\xB6sungen, Seite 1 von 1"), std::string::npos);
    EXPECT_EQ(NumberedItems(pages[0]).size(), 25u);  // one column of five blocks
    EXPECT_EQ(NumberedItems(pages[2]).size(), 30u);
    EXPECT_NE(pages[2].find("30. Wenn a + 6 = 27 und b = a + 14, so b = 56"), std::string::npos);
  }
}

// The protocol keeps its lines, blanks and all, under the head, with page numbers.
TEST(Layout, ProtocolKeepsItsLinesUnderTheHead) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are missing";
  TestFolder dir("layout_protocol");
  pc::Document doc;
  doc.name = doc.title = "Protokoll";
  doc.when = {2026, 12, 25, 5, 9, 5, 0, 0, 0};
  // Odd lines carry text and even ones are empty, 65 of each, so the pages also have to make room
  // for the blank lines.
  for (int i = 1; i <= 130; ++i)
    doc.lines.push_back({i % 2 ? kPrintMargin.data() + std::to_string(i) + " + 2 = 9  richtig"
                               : "",
                         false, ""});
  for (const fs::path& pdf : BothBackEnds(doc, {}, dir)) {
    SCOPED_TRACE(pdf.filename().string());
    const std::vector<std::string> pages = PdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 3u);
    for (size_t p = 0; p < pages.size(); ++p) {
      EXPECT_EQ(pages[p].find("Protokoll"), pages[p].find_first_not_of(" \n"));
      EXPECT_NE(pages[p].find("Freitag, 25.12.2026, 9:05 Uhr"), std::string::npos);
      EXPECT_NE(pages[p].find("Seite " + std::to_string(p + 1) + " von 3"), std::string::npos);
    }
    // Compares the text without the margin: the PDF's lines lose their leading blanks, the
    // document's lose the print margin. Empty lines are left out on both sides, so this proves the
    // order and the wording but not the gaps.
    std::vector<std::string> body, expected;
    for (const std::string& l : testsupport::PdfBodyLines(pdf))
      if (!l.empty()) body.push_back(l.substr(l.find_first_not_of(' ')));
    for (const pc::DocumentLine& l : doc.lines)
      if (!l.text.empty()) expected.push_back(l.text.substr(kPrintMargin.size()));
    EXPECT_EQ(body, expected);
  }
}

// No task twice on the teachers' sheet while the topic has others; the sheet is full anyway
// when it has not.
TEST(Layout, TeachersSheetHoldsNoTaskTwice) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are missing";
  TestFolder dir("layout_repeats");
  // A `different` of 0 checks just that the sheet is full. The times tables have factors from 2 to
  // 9, so at most 8 times 8 = 64 tasks: 60 can all differ, 200 cannot. The last case names one
  // topic over and over, which must not bring its tasks back.
  const struct {
    const char* topics;
    int count;
    size_t different;
  } cases[] = {{"2E", 60, 60}, {"1A", 60, 60}, {"3B", 40, 40}, {"2E,1A", 60, 60}, {"2E", 200, 0},
               {"2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,"
                "2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E,2E",
                50, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.topics) + " " + std::to_string(c.count));
    const fs::path pdf = dir / "Blatt.pdf";
    ASSERT_EQ(RunSheet({"--worksheet", c.topics, "--count", std::to_string(c.count), "--pdf",
                        pdf.string()}),
              0);
    std::map<int, std::string> tasks;
    // Merging keeps the entry already there, so a number that stands on two pages is counted once
    // and the size check below fails.
    for (const std::string& page : PdfPageTexts(pdf)) tasks.merge(NumberedItems(page));
    ASSERT_EQ(tasks.size(), static_cast<size_t>(c.count));
    // Rounds up to pages of 50: 40 tasks may take 1 page, 60 take 2 and 200 take 4. The topic
    // named many times must still fit its 50 tasks on one page.
    EXPECT_LE(PageCount(pdf), (c.count + 49) / 50);  // one line per topic, whole pages of tasks
    EXPECT_EQ(tasks.rbegin()->first, c.count);
    std::set<std::string> different;
    for (const auto& [number, text] : tasks) different.insert(text);
    if (c.different > 0) {
      EXPECT_EQ(different.size(), c.different);
    }
  }
}

}  // namespace
