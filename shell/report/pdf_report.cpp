// The report as an A4 PDF. It is laid out in points from the page's top-left corner.
#include <string>

#include "platform/pdf/pdf.h"
#include "shell/report/report.h"
#include "shell/report/report_texts.h"

namespace report {

namespace {

using pdf::Font;

constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr double kPageHeight = pdf::kPageHeight_mm / kMmPerPoint;
constexpr double kPageWidth = pdf::kPageWidth_mm / kMmPerPoint;
constexpr double kMargin = 50;

constexpr pdf::Rgb kInk{0.13, 0.13, 0.13};
constexpr pdf::Rgb kGrid{0.85, 0.85, 0.85};
constexpr pdf::Rgb kTaskColour{0.29, 0.48, 0.71};
constexpr pdf::Rgb kErrorColour{0.85, 0.33, 0.31};

constexpr double Mm(double points) { return points * kMmPerPoint; }

// Writes lines down the page and starts a new page when one is full.
class PageWriter {
 public:
  explicit PageWriter(pdf::Page& pdf) : pdf_(pdf) {}

  void SetFont(double size, bool bold) {
    font_ = bold ? Font::SansBold : Font::Sans;
    size_ = size;
  }
  // Room for `height` points more, or a new page.
  void Need(double height) {
    if (y_ + height > kPageHeight - kMargin) {
      pdf_.NewPage();
      y_ = kMargin;
    }
  }
  void Skip(double height) { y_ += height; }
  double y() const { return y_; }
  double Width(const std::string& text) const {
    return pdf_.TextWidth_mm(text, font_, size_) / kMmPerPoint;
  }
  // Text at `x` and `baseline` (points from the page's top).
  void TextAt(double x, double baseline, const std::string& text) {
    pdf_.Text(Mm(x), Mm(baseline), text, font_, size_);
  }
  void Text(double x, const std::string& text) { TextAt(x, y_ + size_, text); }
  void TextRight(double right, const std::string& text) { Text(right - Width(text), text); }
  void Line(double x, const std::string& text) {
    Need(size_ * 1.45);
    Text(x, text);
    y_ += size_ * 1.45;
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
  double y_ = kMargin;
  Font font_ = Font::Sans;
  double size_ = 10;
};

void DrawChart(PageWriter& w, const Report& r) {
  constexpr double kHeight = 200;
  w.Need(kHeight + 30);
  const ChartLayout c = LayOutChart(r, kPageWidth - 2 * kMargin, kHeight);
  const double x0 = kMargin, y0 = w.y();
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
    if (b.errorTop < b.bottom)
      w.Fill(x0 + b.x, y0 + b.errorTop, b.width, b.bottom - b.errorTop, kErrorColour);
  }
  for (const ChartLabel& l : c.labels)
    w.TextAt(x0 + l.x - w.Width(l.text) / 2, y0 + c.bottom + 12, l.text);
  w.Rule(x0 + c.left, y0 + c.bottom, x0 + c.right, y0 + c.bottom, 0.8);
  w.Skip(kHeight + 4);
  // The legend.
  w.SetFont(9, false);
  w.Fill(kMargin + 44, w.y() + 2, 8, 8, kTaskColour);
  w.Text(kMargin + 56, std::string(kLegendTasks));
  w.Fill(kMargin + 130, w.y() + 2, 8, 8, kErrorColour);
  w.Text(kMargin + 142, std::string(kLegendErrors));
  w.Skip(20);
}

void DrawTopics(PageWriter& w, const Report& r) {
  w.SetFont(13, true);
  w.Line(kMargin, std::string(kTopicsHeading));
  w.SetFont(9, true);
  const double tasksRight = kMargin + 330, shareRight = kMargin + 400, trendX = kMargin + 410;
  w.Need(14);
  w.Text(kMargin, std::string(kTopicColumn));
  w.TextRight(tasksRight, std::string(kTasksColumn));
  w.TextRight(shareRight, "richtig");
  w.Text(trendX, std::string(kTrendColumn));
  w.Skip(14);
  w.SetFont(9, false);
  for (const TopicStats& s : r.topics) {
    w.Need(13);
    w.Text(kMargin, s.title);
    w.TextRight(tasksRight, std::to_string(s.tasks));
    w.TextRight(shareRight, std::to_string(SharePercent(s.firstRight, s.tasks)) + " %");
    w.Text(trendX, TrendText(s));
    w.Skip(13);
  }
  w.Skip(12);
}

void DrawHelped(PageWriter& w, const Report& r) {
  w.SetFont(13, true);
  w.Line(kMargin, std::string(kHelpedHeading));
  w.SetFont(9, false);
  if (r.helped.empty()) w.Line(kMargin, std::string(kNoneHelped));
  for (const HelpedTopic& h : r.helped) {
    w.Skip(4);
    w.SetFont(10, true);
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

void DrawReport(PageWriter& w, const Report& r) {
  w.SetFont(18, true);
  w.Line(kMargin, std::string(kReportTitle));
  w.SetFont(10, false);
  if (const std::string period = PeriodText(r); !period.empty()) w.Line(kMargin, period);
  w.Skip(8);
  if (r.empty()) {
    for (const std::string_view line : kEmptyReport) w.Line(kMargin, std::string(line));
    return;
  }
  w.SetFont(11, false);
  w.Line(kMargin, SummaryLine(r));
  w.Line(kMargin, FirstTryLine(r));
  w.Skip(10);
  DrawTopics(w, r);
  w.SetFont(13, true);
  w.Line(kMargin, std::string(kChartHeading));
  w.Skip(4);
  DrawChart(w, r);
  DrawHelped(w, r);
}

}  // namespace

bool WriteReportPdf(const Report& r, const std::filesystem::path& path, std::string& error) {
  pdf::PdfWriter pdf;
  pdf.SetTitle(kReportTitle);
  pdf.SetColour(kInk);
  pdf.NewPage();
  PageWriter w(pdf);
  DrawReport(w, r);
  std::string bytes;
  if (!pdf.Finish(bytes, error)) {
    error = path.string() + ": " + error;
    return false;
  }
  return pdf::WriteFileAtomically(path.string(), bytes, error);
}

}  // namespace report
