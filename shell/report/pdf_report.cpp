// The report as an A4 PDF. It is laid out in points from the page's top-left corner.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/pdf/pdf.h"
#include "shell/report/report.h"
#include "shell/report/report_texts.h"

namespace report {

namespace {

using pdf::Font;

// The layout counts in points, 72 to the inch, and the pdf::Page calls take positions in
// millimetres, so 50 points of margin are about 17.6 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;
// For A4's 297 mm this is about 842 points, so text may run down to about 792.
constexpr double kPageHeight = pdf::kPageHeight_mm / kMmPerPoint;
constexpr double kPageWidth = pdf::kPageWidth_mm / kMmPerPoint;
constexpr double kMargin = 50;

constexpr pdf::Rgb kInk{0.13, 0.13, 0.13};
constexpr pdf::Rgb kGrid{0.85, 0.85, 0.85};
constexpr pdf::Rgb kTaskColour{0.29, 0.48, 0.71};
constexpr pdf::Rgb kErrorColour{0.85, 0.33, 0.31};

constexpr double Mm(double points) { return points * kMmPerPoint; }

// Writes lines down the page and starts a new page when one is full. Every page but the first
// gets the running head (the report's heading, and the section's child); every page its number.
class PageWriter {
 public:
  // `pages` is the total shown beside each page number, known only after a first pass over the
  // report; that pass gives 0. The title is kept as a view, so its text must outlive the writer.
  PageWriter(pdf::Page& pdf, std::string_view title, int pages)
      : pdf_(pdf), title_(title), pages_(pages) {}

  void SetFont(double size, bool bold) {
    font_ = bold ? Font::SansBold : Font::Sans;
    size_ = size;
  }
  // Can be called through Need in the middle of a table or paragraph, so the caller's font and
  // size are put back at the end. The colour is not: after a page with a running head it is kInk.
  void StartPage() {
    pdf_.NewPage();
    ++page_;
    y_ = kMargin;
    const Font font = font_;
    const double size = size_;
    // Set before Width, which measures in the current font: the number is placed by its own width
    // to end at the right margin.
    SetFont(8, false);
    const std::string number = PageText(page_, pages_);
    TextAt(kPageWidth - kMargin - Width(number), kPageHeight - kMargin / 2, number);
    if (page_ > 1) {
      std::string head(title_);
      if (!section_.empty()) head += " · " + section_;
      TextAt(kMargin, kMargin - 18, head);
      Colour(kGrid);
      Rule(kMargin, kMargin - 12, kPageWidth - kMargin, kMargin - 12, 0.6);
      Colour(kInk);
    }
    font_ = font;
    size_ = size;
  }
  // Room for `height` points more, or a new page.
  void Need(double height) {
    // Moves y_ only by starting a page; the caller advances it. Nothing is split here, so callers
    // ask at once for all that must stay together.
    if (y_ + height > kPageHeight - kMargin) StartPage();
  }
  // The child whose section follows, named in the running head.
  void SetSection(std::string name) { section_ = std::move(name); }
  int Pages() const { return page_; }
  void Skip(double height) { y_ += height; }
  double Y() const { return y_; }
  double Width(const std::string& text) const {
    return pdf_.TextWidth_mm(text, font_, size_) / kMmPerPoint;
  }
  // Text at `x` and `baseline` (points from the page's top).
  void TextAt(double x, double baseline, const std::string& text) {
    pdf_.Text(Mm(x), Mm(baseline), text, font_, size_);
  }
  void Text(double x, const std::string& text) { TextAt(x, y_ + size_, text); }
  void TextRight(double right, const std::string& text) { Text(right - Width(text), text); }
  // At size 10 a line takes 14.5 points. Room is asked for before y_ is read, or the text would
  // land below the margin.
  void Line(double x, const std::string& text) {
    Need(size_ * 1.45);
    Text(x, text);
    y_ += size_ * 1.45;
  }
  // Text broken at blanks into lines no wider than `width`.
  void Paragraph(double x, double width, const std::string& text) {
    // Words are added while the line still fits. A single word wider than `width` gets a line of
    // its own uncut, and an empty text writes nothing.
    std::string line;
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      const std::string word = text.substr(start, end - start);
      const std::string longer = line.empty() ? word : line + " " + word;
      if (!line.empty() && Width(longer) > width) {
        Line(x, line);
        line = word;
      } else {
        line = longer;
      }
      start = end + 1;
    }
    if (!line.empty()) Line(x, line);
  }
  void Rule(double x1, double y1, double x2, double y2, double width) {
    pdf_.Line(Mm(x1), Mm(y1), Mm(x2), Mm(y2), Mm(width));
  }
  void Fill(double x, double y, double w, double h, pdf::Rgb colour) {
    pdf_.FillBox(Mm(x), Mm(y), Mm(w), Mm(h), colour);
  }
  void Colour(pdf::Rgb colour) { pdf_.SetColour(colour); }

 private:
  pdf::Page& pdf_;
  std::string_view title_;
  std::string section_;
  int pages_ = 0;
  int page_ = 0;
  double y_ = kMargin;
  Font font_ = Font::Sans;
  double size_ = 10;
};

void DrawChart(PageWriter& w, const Report& r) {
  constexpr double kHeight = 200;
  // Comes before Y() is read, as a page break changes it. The 230 points cover the chart with its
  // gap, 204, and the legend, 20, so both stay on one page.
  w.Need(kHeight + 30);
  const ChartLayout c = LayOutChart(r, kPageWidth - 2 * kMargin, kHeight);
  const double x0 = kMargin, y0 = w.Y();
  w.SetFont(8, true);
  for (const ChartTick& t : c.ticks) {
    w.Colour(kGrid);
    w.Rule(x0 + c.left, y0 + t.y, x0 + c.right, y0 + t.y, 0.5);
    w.Colour(kInk);
    const std::string value = std::to_string(t.value);
    w.TextAt(x0 + c.left - 4 - w.Width(value), y0 + t.y + 3, value);
  }
  for (const ChartBar& b : c.bars) {
    w.Fill(x0 + b.x, y0 + b.top, b.width, b.bottom - b.top, kTaskColour);
    // The errors are painted over the foot of the task bar, so only the part above them keeps the
    // task colour. With no errors the box would have no height and is left out.
    if (b.error_top < b.bottom)
      w.Fill(x0 + b.x, y0 + b.error_top, b.width, b.bottom - b.error_top, kErrorColour);
  }
  for (const ChartLabel& l : c.labels)
    w.TextAt(x0 + l.x - w.Width(l.text) / 2, y0 + c.bottom + 12, l.text);
  w.Rule(x0 + c.left, y0 + c.bottom, x0 + c.right, y0 + c.bottom, 0.8);
  w.Skip(kHeight + 4);
  // The legend.
  w.SetFont(9, false);
  w.Fill(kMargin + 44, w.Y() + 2, 8, 8, kTaskColour);
  w.Text(kMargin + 56, std::string(kLegendTasks));
  w.Fill(kMargin + 130, w.Y() + 2, 8, 8, kErrorColour);
  w.Text(kMargin + 142, std::string(kLegendErrors));
  w.Skip(20);
}

// A table that fits the page's width: the font shrinks until it does, a heading too wide for
// its column breaks at a blank, and the headings (if any) come again after a page break.
class Table {
 public:
  // One entry of `right` per heading, true for a right-aligned column. Empty headings still count,
  // as they set the number of columns; a row may not have more cells than that.
  Table(std::vector<std::string> headings, std::vector<bool> right)
      : headings_(std::move(headings)), right_(std::move(right)) {}
  void Add(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

  // Tries 9 points, then half a point less each time until the columns fit `width`.
  void Draw(PageWriter& w, double width) {
    double size = 9;
    for (; size > 6; size -= 0.5)
      if (LayOut(w, size) <= width) break;
    // The loop can end at 6 without having laid that size out, so the places are worked out again
    // for the size that is drawn. 6 is the floor even if the table is still wider.
    LayOut(w, size);
    const double line_height = size * 1.45;
    const bool headed = std::any_of(headings_.begin(), headings_.end(),
                                    [](const std::string& h) { return !h.empty(); });
    auto head = [&] {
      if (!headed) return;
      // Asks for all heading lines and one more at once, so a break falls before the headings and
      // not between their lines.
      w.Need(line_height * (1 + static_cast<double>(head_lines_)));
      w.SetFont(size, true);
      const double top = w.Y();
      for (std::size_t i = 0; i < headings_.size(); ++i)
        for (std::size_t l = 0; l < lines_[i].size(); ++l) {
          // Headings stand on the lower lines, like the cells below them.
          const double y = top + line_height * static_cast<double>(head_lines_ - lines_[i].size() + l);
          const double left = right_[i] ? x_[i] + widths_[i] - w.Width(lines_[i][l]) : x_[i];
          w.TextAt(left, y + size, lines_[i][l]);
        }
      w.Skip(line_height * static_cast<double>(head_lines_) + 2);
    };
    head();
    w.SetFont(size, false);
    for (const auto& row : rows_) {
      // Tested here and not through Need, because a new page must also repeat the headings.
      if (w.Y() + line_height > kPageHeight - kMargin) {
        // A full page height never fits below y_, so this always starts a page.
        w.Need(kPageHeight);
        head();
        w.SetFont(size, false);
      }
      for (std::size_t i = 0; i < row.size(); ++i)
        right_[i] ? w.TextRight(x_[i] + widths_[i], row[i]) : w.Text(x_[i], row[i]);
      w.Skip(line_height);
    }
    w.Skip(6);
  }

 private:
  static constexpr double kGap = 10;

  // The table's width at this size; fills the columns' places.
  double LayOut(PageWriter& w, double size) {
    // Cells are measured in the regular font and headings in bold, as Draw writes them; the bold
    // font is left set.
    w.SetFont(size, false);
    widths_.assign(headings_.size(), 0);
    for (const auto& row : rows_)
      for (std::size_t i = 0; i < row.size(); ++i) widths_[i] = std::max(widths_[i], w.Width(row[i]));
    w.SetFont(size, true);
    lines_.clear();
    head_lines_ = 1;
    for (std::size_t i = 0; i < headings_.size(); ++i) {
      std::vector<std::string> lines{headings_[i]};
      const std::size_t blank = BlankNearMiddle(headings_[i]);
      // A heading is broken only where it is wider than the column's cells; its longer half can
      // still widen the column.
      if (w.Width(headings_[i]) > widths_[i] && blank != std::string::npos)
        lines = {headings_[i].substr(0, blank), headings_[i].substr(blank + 1)};
      for (const std::string& line : lines) widths_[i] = std::max(widths_[i], w.Width(line));
      head_lines_ = std::max(head_lines_, lines.size());
      lines_.push_back(std::move(lines));
    }
    x_.clear();
    double at = kMargin;
    for (const double width : widths_) {
      x_.push_back(at);
      at += width + kGap;
    }
    // Columns of 100 and 60 start at 50 and 160 and leave `at` at 230; less the last gap and the
    // margin, the width is 170.
    return at - kGap - kMargin;
  }
  // The blank closest to the middle, the left one on a tie, npos without a blank. "Beim ersten
  // Versuch" has 19 characters, middle 9.5: of the blanks at 4 and 11 the second is nearer.
  static std::size_t BlankNearMiddle(const std::string& text) {
    std::size_t best = std::string::npos;
    for (std::size_t i = text.find(' '); i != std::string::npos; i = text.find(' ', i + 1))
      if (best == std::string::npos || std::abs(static_cast<double>(i) - text.size() / 2.0) <
                                           std::abs(static_cast<double>(best) - text.size() / 2.0))
        best = i;
    return best;
  }

  std::vector<std::string> headings_;
  std::vector<bool> right_;
  std::vector<std::vector<std::string>> rows_;
  // The headings' lines by column; with head_lines_, widths_ and x_ it is the result of the last
  // LayOut, which Draw reads.
  std::vector<std::vector<std::string>> lines_;
  std::size_t head_lines_ = 1;
  std::vector<double> widths_, x_;
};

constexpr double kTextWidth = kPageWidth - 2 * kMargin;

void DrawHeading(PageWriter& w, std::string_view text) {
  w.SetFont(13, true);
  w.Need(13 * 1.45 + 40);  // never alone at the foot of a page
  w.Line(kMargin, std::string(text));
}

void DrawTopics(PageWriter& w, const Report& r) {
  DrawHeading(w, kTopicsHeading);
  Table table({std::string(kTopicColumn), std::string(kTasksColumn), std::string(kFirstTryColumn),
               std::string(kTrendColumn)},
              {false, true, true, false});
  for (const TopicStats& s : r.topics)
    table.Add({s.title, std::to_string(s.tasks),
               std::to_string(SharePercent(s.first_right, s.tasks)) + " %", TrendText(s)});
  table.Draw(w, kTextWidth);
  w.SetFont(8, false);
  w.Paragraph(kMargin, kTextWidth, std::string(kTrendNote));
  w.Skip(12);
}

void DrawOftenWrong(PageWriter& w, const Report& r) {
  DrawHeading(w, kOftenWrongHeading);
  w.SetFont(9, false);
  // BuildReport and BuildTallyReport fill both lists from the same tasks, so wrong_facts is empty
  // exactly when wrong_tasks is.
  if (r.wrong_tasks.empty()) {
    w.Line(kMargin, std::string(kNothingWrong));
    w.Skip(12);
    return;
  }
  for (const auto& [label, list] : {std::pair{kWrongTasksLabel, &r.wrong_tasks},
                                    std::pair{kWrongFactsLabel, &r.wrong_facts}}) {
    w.SetFont(9, true);
    // The label and the first row below it, 2 · 13.05 points, stay on one page.
    w.Need(9 * 1.45 * 2);
    w.Line(kMargin, std::string(label));
    Table table({"", ""}, {false, true});
    for (const OftenWrong& o : *list) table.Add({o.text, WrongCountText(o)});
    table.Draw(w, kTextWidth);
  }
  w.Skip(6);
}

void DrawClass(PageWriter& w, const ReportDocument& doc) {
  DrawHeading(w, kClassHeading);
  Table table({std::string(kChildColumn), std::string(kDaysColumn), std::string(kMinutesColumn),
               std::string(kTasksColumn), std::string(kFirstTryColumn),
               std::string(kLastDayColumn), std::string(kHardestColumn)},
              {false, true, true, true, true, true, false});
  for (const ChildReport& child : doc.children) {
    const ClassRow row = ClassRowOf(child);
    table.Add({ChildName(row.child), std::to_string(row.days), std::to_string(row.minutes),
               std::to_string(row.tasks), std::to_string(row.first_right_share_pct) + " %",
               row.last_day ? DayText(*row.last_day, false) : "–", HardestText(row)});
  }
  table.Draw(w, kTextWidth);
}

void DrawHelped(PageWriter& w, const Report& r) {
  DrawHeading(w, kHelpedHeading);
  w.SetFont(9, false);
  if (r.helped.empty()) w.Line(kMargin, std::string(kNoneHelped));
  for (const HelpedTopic& h : r.helped) {
    w.Skip(4);
    w.SetFont(10, true);
    // Title 14.5 and first task 13 points: a topic's title does not stand alone at the foot of a
    // page.
    w.Need(10 * 1.45 + 13);
    w.Line(kMargin, h.title);
    w.SetFont(9, false);
    for (const HelpedTask& t : h.tasks) {
      w.Need(13);
      w.Text(kMargin + 10, DayText(t.day, false));
      w.Text(kMargin + 70, t.solution);
      w.Text(kMargin + 250, std::string(kTypedLabel) + " " + JoinTyped(t.typed));
      w.Skip(13);
    }
  }
}

// The summary lines and every part of one child's report, or of the whole one.
void DrawBody(PageWriter& w, const Report& r) {
  w.SetFont(11, false);
  w.Line(kMargin, SummaryLine(r));
  w.Line(kMargin, FirstTryLine(r));
  w.Skip(10);
  DrawTopics(w, r);
  DrawOftenWrong(w, r);
  DrawHeading(w, kChartHeading);
  w.Skip(4);
  DrawChart(w, r);
  DrawHelped(w, r);
}

// Runs twice, to count the pages and to draw them, so the page breaks must depend on `doc` and the
// text widths alone.
void DrawReport(PageWriter& w, const ReportDocument& doc) {
  const Report& r = doc.total;
  // A new writer has no page yet; nothing may be written before this call.
  w.StartPage();
  w.SetFont(18, true);
  w.Line(kMargin, std::string(TitleOf(doc)));
  w.SetFont(10, false);
  if (const std::string period = PeriodText(r); !period.empty()) w.Line(kMargin, period);
  if (!doc.Sections() && doc.children.size() == 1 && !doc.children.front().child.empty())
    w.Line(kMargin, std::string(kChildLabel) + doc.children.front().child);
  w.Skip(8);
  if (r.empty()) {
    for (const std::string_view line : kEmptyReport) w.Line(kMargin, std::string(line));
    return;
  }
  if (!doc.Sections()) {
    DrawBody(w, r);
    return;
  }
  w.SetFont(11, false);
  w.Line(kMargin, SummaryLine(r));
  w.Line(kMargin, FirstTryLine(r));
  w.Skip(10);
  if (doc.for_class) DrawClass(w, doc);
  // Each child's section begins on a page of its own; the parents' first one under the totals.
  for (const ChildReport& child : doc.children) {
    // Comes before StartPage, whose running head would otherwise name the child before.
    w.SetSection(ChildName(child.child));
    // Compared by address: only the very first child of a parents' report goes on below the
    // totals.
    if (doc.for_class || &child != &doc.children.front()) {
      w.StartPage();
    } else {
      w.Skip(10);
    }
    w.SetFont(16, true);
    w.Line(kMargin, ChildName(child.child));
    w.Skip(4);
    DrawBody(w, child.report);
  }
}

// Pages that only measure text (through `measure`) and draw nothing, for counting the pages.
class MeasuringPage final : public pdf::Page {
 public:
  // Widths come from the writer that will draw, so both passes break lines and pages at the same
  // places. That writer must outlive this object.
  explicit MeasuringPage(pdf::Page& measure) : measure_(measure) {}
  void SetTitle(std::string_view) override {}
  void NewPage() override {}
  void SetColour(pdf::Rgb) override {}
  void Text(double, double, std::string_view, Font, double) override {}
  double TextWidth_mm(std::string_view utf8, Font font, double size_pt) override {
    return measure_.TextWidth_mm(utf8, font, size_pt);
  }
  void Line(double, double, double, double, double) override {}
  void Box(double, double, double, double, double) override {}
  void FillBox(double, double, double, double, pdf::Rgb) override {}
  bool Finish(std::string&, std::string&) override { return true; }

 private:
  pdf::Page& measure_;
};

// The whole file, numbered "Seite x von y": laid out once to count the pages, then drawn.
bool RenderReport(const ReportDocument& doc, std::string& bytes, std::string& error) {
  pdf::PdfWriter pdf;
  MeasuringPage measuring(pdf);
  // The total is still 0 here; it only reaches texts that are not drawn.
  PageWriter count(measuring, TitleOf(doc), 0);
  DrawReport(count, doc);
  pdf.SetTitle(TitleOf(doc));
  pdf.SetColour(kInk);
  PageWriter w(pdf, TitleOf(doc), count.Pages());
  DrawReport(w, doc);
  bytes.clear();
  return pdf.Finish(bytes, error);
}

}  // namespace

bool WriteReportPdf(const ReportDocument& doc, const std::filesystem::path& path,
                    std::string& error) {
  std::string bytes;
  // On a failure here nothing is written, and the path is put before the message; a failed write
  // is reported as WriteFileAtomically words it.
  if (!RenderReport(doc, bytes, error)) {
    error = path.string() + ": " + error;
    return false;
  }
  return pdf::WriteFileAtomically(path.string(), bytes, error);
}

bool WriteReportPdf(const Report& r, const std::filesystem::path& path, std::string& error) {
  // A report on its own: not for a class and without children, so no child's name stands under the
  // title.
  return WriteReportPdf(ReportDocument{false, r, {}}, path, error);
}

}  // namespace report
