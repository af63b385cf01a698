/*
 * Lays out a document on A4-like pages through the abstract pdf::Page, so the same code serves
 * different PDF writers. LayOut sends worksheets to Sheet, and to KeyPages if a key is wanted;
 * other kinds go to LinePages. Positions and page counts are worked out from text widths before
 * the first page is begun, because the footers name the total. The page must therefore be able to
 * measure text before NewPage is called. Lengths are millimetres, y grows downwards, and text is
 * placed by its baseline.
 */
#include "shell/printing/layout.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "shell/printing/worksheet.h"

namespace printing {
namespace {

using pdf::Font;

constexpr std::string_view kKeyHeading = " \xE2\x80\x93 L\xC3\xB6sungen";  // " – Lösungen"
constexpr std::string_view kKeyFooter = "L\xC3\xB6sungen, ";              // "Lösungen, "

constexpr double kSheetLeft_mm = 20.0;
constexpr double kLinesLeft_mm = 12.74;  // six columns of the fixed-pitch font
constexpr double kRight_mm = pdf::kPageWidth_mm - 20.0;
constexpr double kHeaderBaseline_mm = 18.0;
constexpr double kTitle_pt = 16;
constexpr double kTitleLine_mm = 7.0;
constexpr size_t kTitleLines = 3;  // a longer title ends in an ellipsis
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr double kDate_pt = 9;
constexpr double kFooterBaseline_mm = 287.0;
// The lowest baseline for tasks and key rows, 11 mm above the footer's; LinePages allows itself 2
// mm more.
constexpr double kBodyBottom_mm = 276.0;

constexpr double kTask_pt = 13.0;
constexpr double kRow_mm = 8.0;
// Added after a block's five rows, so blocks follow each other every 5 * 8 + 4 = 44 mm.
constexpr double kBlockGap_mm = 4.0;
constexpr int kBlock = 5;
constexpr double kNumberRight_mm = 9.0;  // from a column's left edge
constexpr double kTaskText_mm = 11.0;
constexpr double kBoxGap_mm = 4.0;
constexpr double kBoxWidth_mm = 30.0;
constexpr double kBoxHeight_mm = 6.8;
constexpr double kColumnGap_mm = 6.0;

constexpr double kKeyRow_mm = 6.0;
constexpr double kKey_pt = 10.5;

constexpr double kLine_mm = 4.8;
constexpr double kLine_pt = 10.0;

std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

std::string PageNumber(int page, int pages) {
  return "Seite " + std::to_string(page) + " von " + std::to_string(pages);
}

// Splits `text` into lines no wider than `width`: at blanks, and inside a word only when the
// word alone is wider.
std::vector<std::string> Wrap(pdf::Page& w, const std::string& text, Font font, double pt,
                              double width) {
  // Builds each line greedily, measuring the joined text with every further word. Several blanks
  // in a row give empty words, which keeps them inside a line but drops them at its start.
  std::vector<std::string> lines;
  std::string line;
  const auto fits = [&](const std::string& s) { return w.TextWidth_mm(s, font, pt) <= width; };
  size_t at = 0;
  while (at < text.size()) {
    const size_t blank = text.find(' ', at);
    const std::string word = text.substr(at, blank == std::string::npos ? blank : blank - at);
    at = blank == std::string::npos ? text.size() : blank + 1;
    const std::string joined = line.empty() ? word : line + " " + word;
    if (fits(joined)) {
      line = joined;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
    // A word wider than the line: as many whole characters as fit on each line.
    for (size_t i = 0; i < word.size();) {
      // Steps over UTF-8 continuation bytes (10xxxxxx), so a letter such as "ö" is never cut in
      // two.
      size_t next = i + 1;
      while (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xC0) == 0x80) ++next;
      const std::string longer = line + word.substr(i, next - i);
      // An empty line takes its character even if that alone is too wide; without this the loop
      // would push empty lines. What is left of the word stays in `line`, and the next word may
      // join it.
      if (!line.empty() && !fits(longer)) {
        lines.push_back(line);
        line = word.substr(i, next - i);
      } else {
        line = longer;
      }
      i = next;
    }
  }
  // Empty text still gives one empty line. Head relies on this: it computes title.size() - 1 on an
  // unsigned value.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

// The head of every page: the title (wrapped, beside the date), the date, a rule.
struct Head {
  std::vector<std::string> title;
  std::string date;
  double left = kSheetLeft_mm;
  double body_top = 0;  // the first baseline below the head

  // `suffix` ends the title however long it is (the key's " – Lösungen").
  Head(pdf::Page& w, const std::string& text, std::string date_text, double left_mm,
       std::string_view suffix = {})
      : date(std::move(date_text)), left(left_mm) {
    // The 6 mm keep the title clear of the date; without a date the title has the full width.
    const double date_width = date.empty() ? 0 : w.TextWidth_mm(date, Font::Sans, kDate_pt) + 6;
    const double width = kRight_mm - left - date_width;
    title = Wrap(w, text + std::string(suffix), Font::SansBold, kTitle_pt, width);
    if (title.size() > kTitleLines) {  // the rest stands in the document's properties
      title.resize(kTitleLines);
      std::string& last = title.back();
      // The wrapped suffix may have been cut off with the surplus lines, so it is put back after
      // the ellipsis. The last line loses whole characters until both fit.
      const std::string end = std::string(kEllipsis) + std::string(suffix);
      while (!last.empty() && w.TextWidth_mm(last + end, Font::SansBold, kTitle_pt) > width) {
        while (!last.empty() && (static_cast<unsigned char>(last.back()) & 0xC0) == 0x80)
          last.pop_back();  // a character's continuation bytes, then its first
        if (!last.empty()) last.pop_back();
      }
      last += end;
    }
    // A one-line title puts the rule at 18 + 0 + 3 = 21 and the body at 32; a title of three lines
    // puts them at 35 and 46.
    body_top = Rule() + 11;
  }
  double Rule() const {
    return kHeaderBaseline_mm + kTitleLine_mm * static_cast<double>(title.size() - 1) + 3;
  }
  void Draw(pdf::Page& w) const {
    for (size_t i = 0; i < title.size(); ++i)
      w.Text(left, kHeaderBaseline_mm + kTitleLine_mm * static_cast<double>(i), title[i],
             Font::SansBold, kTitle_pt);
    if (!date.empty())
      w.Text(kRight_mm - w.TextWidth_mm(date, Font::Sans, kDate_pt), kHeaderBaseline_mm, date,
             Font::Sans, kDate_pt);
    w.Line(left, Rule(), kRight_mm, Rule(), 0.3);
  }
};

void Footer(pdf::Page& w, const std::string& text) {
  w.Text((pdf::kPageWidth_mm - w.TextWidth_mm(text, Font::Sans, kDate_pt)) / 2,
         kFooterBaseline_mm, text, Font::Sans, kDate_pt);
}

// Whole blocks of five that fit one below the other from the baseline `top_mm`.
int BlocksFitting(double top_mm) {
  // From the first baseline to the last, a block spans four rows, 32 mm. From a top of 32 this
  // gives (276 - 32 - 32) / 44 = 4.8, cut to 4, plus the first block: 5.
  const double block = (kBlock - 1) * kRow_mm;
  // Needed because a small negative quotient would be cut to 0 and then still count as one block.
  if (top_mm + block > kBodyBottom_mm) return 0;
  return static_cast<int>((kBodyBottom_mm - top_mm - block) / (block + kRow_mm + kBlockGap_mm)) +
         1;
}

struct Task {
  std::string text;  // what is printed: the question, or with `answers` the solution
  std::string solution;
};

// The child's pages of a worksheet: which blocks stand on which page and in which column.
class Sheet {
 public:
  // The order matters: the widest task settles the columns, the head and topics settle where tasks
  // begin, and both together give the page count. Lines not marked as tasks are left out.
  Sheet(pdf::Page& w, const pc::Document& doc, const LayoutOptions& options)
      : w_(w),
        answers_(options.answers),
        head_(w, doc.title, options.date.empty() ? DocumentDate(doc.when) : options.date,
              kSheetLeft_mm) {
    for (const pc::DocumentLine& line : doc.lines)
      if (line.task) tasks_.push_back({answers_ ? line.solution : line.text, line.solution});
    double widest = 0;
    for (const Task& t : tasks_)
      widest = std::max(widest, w.TextWidth_mm(t.text, Font::Sans, kTask_pt));
    const double room = answers_ ? 0 : kBoxGap_mm + kBoxWidth_mm;
    const double column = (kRight_mm - kSheetLeft_mm - kColumnGap_mm) / 2;
    // Two columns only if the widest task fits with its number and box. On a page 210 mm wide a
    // column has (190 - 20 - 6) / 2 = 82 mm, which leaves 82 - 11 - 34 = 37 mm for the text, or 71
    // mm when solutions are printed without boxes.
    columns_ = kTaskText_mm + widest + room <= column ? 2 : 1;
    // With two columns this is the step from one left edge to the next, gap included, not the
    // usable width.
    column_width_ = columns_ == 2 ? column + kColumnGap_mm : kRight_mm - kSheetLeft_mm;
    // One offset for all tasks, so the boxes line up. The minimum keeps them inside the column
    // when a task is very wide.
    box_offset_ = std::min(kTaskText_mm + widest + kBoxGap_mm,
                           (columns_ == 2 ? column : column_width_) - kBoxWidth_mm);
    name_y_ = head_.body_top + 3;
    for (const std::string& topic : doc.topics)  // a topic that takes turns with itself: once
      if (std::find(topics_.begin(), topics_.end(), topic) == topics_.end())
        topics_.push_back(topic);
    // Must agree with NameAndTopics, which starts the topics 11 mm below the name and moves on 5
    // mm for each. With the body at 32 and one topic, the tasks start at 35 + 11 + 5 + 6 = 57.
    first_top_ = name_y_ + 11 + 5.0 * static_cast<double>(topics_.size()) + 6;
    // At least one block on a page, even when the topics fill the first one.
    first_blocks_ = std::max(1, BlocksFitting(first_top_));
    later_blocks_ = std::max(1, BlocksFitting(head_.body_top));
    // Rounded up, so a last block with fewer than five tasks counts as a whole one.
    const int blocks = (static_cast<int>(tasks_.size()) + kBlock - 1) / kBlock;
    pages_ = 1;
    // With 100 tasks, two columns and 5 blocks in each, 20 - 10 leaves 10 blocks, so a second page
    // is added; then 0 are left and the loop ends. Without tasks there is still one page.
    for (int left = blocks - columns_ * first_blocks_; left > 0; left -= columns_ * later_blocks_)
      ++pages_;
  }

  int Pages() const { return pages_; }
  const Head& Header() const { return head_; }
  const std::vector<Task>& TaskRows() const { return tasks_; }

  // `task` runs on across blocks, columns and pages. The share taken by each page has to follow
  // the same block counts as the constructor's page count, or tasks would be left over after the
  // last page.
  void Draw() {
    size_t task = 0;
    for (int page = 1; page <= pages_; ++page) {
      w_.NewPage();
      head_.Draw(w_);
      Footer(w_, PageNumber(page, pages_));
      double top = head_.body_top;
      int per_column = later_blocks_;
      if (page == 1) {
        NameAndTopics();
        top = first_top_;
        per_column = first_blocks_;
      }
      // The blocks left for this page, shared out so that the left column is never shorter.
      const int left = (static_cast<int>(tasks_.size() - task) + kBlock - 1) / kBlock;
      const int on_page = std::min(left, per_column * columns_);
      // Rounded up: 5 blocks in two columns stand as 3 and 2. With one column it equals on_page,
      // so the second column is never chosen.
      const int in_first = (on_page + columns_ - 1) / columns_;
      for (int block = 0; block < on_page; ++block) {
        const int column = block < in_first ? 0 : 1;
        const int row = column == 0 ? block : block - in_first;
        const double x = kSheetLeft_mm + column * column_width_;
        double y = top + row * (kBlock * kRow_mm + kBlockGap_mm);
        for (int i = 0; i < kBlock && task < tasks_.size(); ++i, ++task, y += kRow_mm)
          DrawTask(x, y, task);
      }
    }
  }

 private:
  void NameAndTopics() {
    const double y = name_y_;
    w_.Text(kSheetLeft_mm, y, "Name:", Font::Sans, 11);
    w_.Line(kSheetLeft_mm + 14, y + 1, 118, y + 1, 0.25);
    w_.Text(124, y, "Datum:", Font::Sans, 11);
    w_.Line(124 + 15, y + 1, kRight_mm, y + 1, 0.25);
    double ty = y + 11;
    for (const std::string& topic : topics_) {
      w_.Text(kSheetLeft_mm, ty, topic, Font::Sans, 10);
      ty += 5;
    }
  }

  // Numbers are set flush right, so "9." and "10." end at the same place. The box begins above the
  // baseline, so that the answer is written level with the question.
  void DrawTask(double x, double y, size_t task) {
    const std::string number = std::to_string(task + 1) + ".";
    w_.Text(x + kNumberRight_mm - w_.TextWidth_mm(number, Font::Sans, kTask_pt), y, number,
            Font::Sans, kTask_pt);
    w_.Text(x + kTaskText_mm, y, tasks_[task].text, Font::Sans, kTask_pt);
    if (!answers_) w_.Box(x + box_offset_, y - 5.2, kBoxWidth_mm, kBoxHeight_mm, 0.3);
  }

  // Held by reference: the page must outlive the Sheet.
  pdf::Page& w_;
  bool answers_;
  Head head_;
  std::vector<std::string> topics_;
  std::vector<Task> tasks_;
  int columns_ = 1;
  double column_width_ = 0;
  double box_offset_ = 0;
  double name_y_ = 0;
  // The first task's baseline on page 1, below the name and topics; later pages start at the
  // head's body_top.
  double first_top_ = 0;
  int first_blocks_ = 0;
  int later_blocks_ = 0;
  int pages_ = 1;
};

// The key: every task with its solution, in two columns, with a heading and a count of its own.
void KeyPages(pdf::Page& w, const pc::Document& doc, const Sheet& sheet) {
  // Takes the date from the sheet's head, so an overriding date in the options appears on the key
  // as well.
  const Head head(w, doc.title, sheet.Header().date, kSheetLeft_mm, kKeyHeading);
  // With the body at 32 this is (276 - 32) / 6, cut to 40, plus the first row: 41 in a column and
  // 82 on a page.
  const int per_column = static_cast<int>((kBodyBottom_mm - head.body_top) / kKeyRow_mm) + 1;
  const std::vector<Task>& tasks = sheet.TaskRows();
  const int count = static_cast<int>(tasks.size());
  // Rounded up: 90 tasks at 82 a page give (90 + 81) / 82 = 2 pages.
  const int pages = std::max(1, (count + 2 * per_column - 1) / (2 * per_column));
  const double column_width = (kRight_mm - kSheetLeft_mm) / 2;
  int task = 0;
  for (int page = 1; page <= pages; ++page) {
    w.NewPage();
    head.Draw(w);
    Footer(w, std::string(kKeyFooter) + PageNumber(page, pages));
    for (int column = 0; column < 2; ++column) {
      // The left column is filled to the bottom before the right one starts, unlike on the sheet,
      // where the blocks are shared out.
      for (int row = 0; row < per_column && task < count; ++row, ++task) {
        const double x = kSheetLeft_mm + column * column_width;
        const double y = head.body_top + row * kKeyRow_mm;
        const std::string number = std::to_string(task + 1) + ".";
        w.Text(x + kNumberRight_mm - w.TextWidth_mm(number, Font::Sans, kKey_pt), y, number,
               Font::Sans, kKey_pt);
        w.Text(x + kTaskText_mm, y, tasks[static_cast<size_t>(task)].solution, Font::Sans,
               kKey_pt);
      }
    }
  }
}

// A document of lines in the fixed-pitch font, as a line printer prints them, under the head.
void LinePages(pdf::Page& w, const pc::Document& doc, const LayoutOptions& options) {
  const Head head(w, doc.title, options.date.empty() ? DocumentDate(doc.when) : options.date,
                  kLinesLeft_mm);
  // With the body at 32 this is (278 - 32) / 4.8, cut to 51, plus the first line: 52 lines on a
  // page, so 199 lines take 4 pages.
  const int per_page = static_cast<int>((kBodyBottom_mm + 2 - head.body_top) / kLine_mm) + 1;
  const int count = static_cast<int>(doc.lines.size());
  const int pages = std::max(1, (count + per_page - 1) / per_page);
  for (int page = 1; page <= pages; ++page) {
    w.NewPage();
    head.Draw(w);
    Footer(w, PageNumber(page, pages));
    for (int i = (page - 1) * per_page; i < std::min(count, page * per_page); ++i) {
      const double y = head.body_top + (i % per_page) * kLine_mm;
      const pc::DocumentLine& line = doc.lines[static_cast<size_t>(i)];
      // Trailing blanks show nothing; leading ones keep the line's indentation.
      const size_t end = line.text.find_last_not_of(' ');
      // A blank line still takes up its row, since y comes from the index. A task line of nothing
      // but blanks gets no box either.
      if (end == std::string::npos) continue;
      w.Text(kLinesLeft_mm, y, line.text.substr(0, end + 1), Font::Mono, kLine_pt);
      if (line.task) {
        // Measured with the trailing blanks that were not drawn, so the box stands after the full
        // line as it was written.
        const double x = kLinesLeft_mm + w.TextWidth_mm(line.text, Font::Mono, kLine_pt) + 3.0;
        // The box is 40 mm wide, or narrower if the right margin comes sooner.
        w.Box(x, y - 5.0, std::min(40.0, kRight_mm - x), 7.5, 0.25);
      }
    }
  }
}

}  // namespace

std::string DocumentDate(const pc::DateTime& when) {
  // Year 0 stands for no date; the empty result makes Head leave the date out and reserve no room
  // for it.
  if (when.year == 0) return "";
  // Only the minutes are padded, as in "2.1.2027, 9:05 Uhr". The remainder makes a weekday of 7
  // count as 0.
  return std::string(kWeekdayNames.at(static_cast<size_t>(when.weekday % 7))) + ", " +
         std::to_string(when.day) + "." + std::to_string(when.month) + "." +
         std::to_string(when.year) + ", " + std::to_string(when.hour) + ":" +
         TwoDigits(when.minute) + " Uhr";
}

void LayOut(const pc::Document& doc, const LayoutOptions& options, pdf::Page& page) {
  // The full title goes into the document's properties, since the printed one may be shortened.
  page.SetTitle(doc.title);
  if (doc.kind != pc::PrinterDocument::Worksheet) {
    LinePages(page, doc, options);
    return;
  }
  // The sheet is built and drawn first: the key follows its pages and reuses its task list and
  // date.
  Sheet sheet(page, doc, options);
  sheet.Draw();
  if (options.key) KeyPages(page, doc, sheet);
}

}  // namespace printing
