// The report as an A4 PDF drawn with cairo.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>

#include "shell/report/report.h"
#include "shell/report/report_texts.h"

namespace report {

namespace {

constexpr double kPageWidth = 595.28;  // A4 in points
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 50;
constexpr const char* kFont = "DejaVu Sans";

struct SurfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Writes lines down the page and starts a new page when one is full.
class PageWriter {
 public:
  explicit PageWriter(cairo_t* cr) : cr_(cr) {}

  void Font(double size, bool bold) {
    cairo_select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size);
    size_ = size;
  }
  // Room for `height` points more, or a new page.
  void Need(double height) {
    if (y_ + height > kPageHeight - kMargin) {
      cairo_show_page(cr_);
      y_ = kMargin;
    }
  }
  void Skip(double height) { y_ += height; }
  double y() const { return y_; }
  void Text(double x, const std::string& text) {
    cairo_move_to(cr_, x, y_ + size_);
    cairo_show_text(cr_, text.c_str());
  }
  void TextRight(double right, const std::string& text) {
    cairo_text_extents_t e;
    cairo_text_extents(cr_, text.c_str(), &e);
    cairo_move_to(cr_, right - e.x_advance, y_ + size_);
    cairo_show_text(cr_, text.c_str());
  }
  void Line(double x, const std::string& text) {
    Need(size_ * 1.45);
    Text(x, text);
    y_ += size_ * 1.45;
  }
  cairo_t* cr() const { return cr_; }

 private:
  cairo_t* cr_;
  double y_ = kMargin;
  double size_ = 10;
};

void Rect(cairo_t* cr, double x, double y, double w, double h, double r, double g, double b) {
  cairo_set_source_rgb(cr, r, g, b);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.13, 0.13, 0.13);
}

void DrawChart(PageWriter& w, const Report& r) {
  constexpr double kHeight = 200;
  w.Need(kHeight + 30);
  cairo_t* cr = w.cr();
  const ChartLayout c = LayOutChart(r, kPageWidth - 2 * kMargin, kHeight);
  cairo_save(cr);
  cairo_translate(cr, kMargin, w.y());
  cairo_set_font_size(cr, 8);
  cairo_set_line_width(cr, 0.5);
  for (const ChartTick& t : c.ticks) {
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_move_to(cr, c.left, t.y);
    cairo_line_to(cr, c.right, t.y);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.13, 0.13, 0.13);
    const std::string value = std::to_string(t.value);
    cairo_text_extents_t e;
    cairo_text_extents(cr, value.c_str(), &e);
    cairo_move_to(cr, c.left - 4 - e.x_advance, t.y + 3);
    cairo_show_text(cr, value.c_str());
  }
  for (const ChartBar& b : c.bars) {
    Rect(cr, b.x, b.top, b.width, b.bottom - b.top, 0.29, 0.48, 0.71);
    if (b.errorTop < b.bottom)
      Rect(cr, b.x, b.errorTop, b.width, b.bottom - b.errorTop, 0.85, 0.33, 0.31);
  }
  for (const ChartLabel& l : c.labels) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, l.text.c_str(), &e);
    cairo_move_to(cr, l.x - e.x_advance / 2, c.bottom + 12);
    cairo_show_text(cr, l.text.c_str());
  }
  cairo_set_line_width(cr, 0.8);
  cairo_move_to(cr, c.left, c.bottom);
  cairo_line_to(cr, c.right, c.bottom);
  cairo_stroke(cr);
  cairo_restore(cr);
  w.Skip(kHeight + 4);
  // The legend.
  w.Font(9, false);
  Rect(cr, kMargin + 44, w.y() + 2, 8, 8, 0.29, 0.48, 0.71);
  w.Text(kMargin + 56, std::string(kLegendTasks));
  Rect(cr, kMargin + 130, w.y() + 2, 8, 8, 0.85, 0.33, 0.31);
  w.Text(kMargin + 142, std::string(kLegendErrors));
  w.Skip(20);
}

}  // namespace

bool WriteReportPdf(const Report& r, const std::filesystem::path& path, std::string& error) {
  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight));
  std::unique_ptr<cairo_t, ContextDestroy> context(cairo_create(surface.get()));
  cairo_t* cr = context.get();
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                 std::string(kReportTitle).c_str());
  cairo_set_source_rgb(cr, 0.13, 0.13, 0.13);
  PageWriter w(cr);

  w.Font(18, true);
  w.Line(kMargin, std::string(kReportTitle));
  w.Font(10, false);
  if (const std::string period = PeriodText(r); !period.empty()) w.Line(kMargin, period);
  w.Skip(8);
  if (r.empty()) {
    for (const std::string_view line : kEmptyReport) w.Line(kMargin, std::string(line));
  } else {
    w.Font(11, false);
    w.Line(kMargin, SummaryLine(r));
    w.Line(kMargin, FirstTryLine(r));
    w.Skip(10);

    w.Font(13, true);
    w.Line(kMargin, std::string(kTopicsHeading));
    w.Font(9, true);
    const double tasksRight = kMargin + 330, shareRight = kMargin + 400, trendX = kMargin + 410;
    w.Need(14);
    w.Text(kMargin, std::string(kTopicColumn));
    w.TextRight(tasksRight, std::string(kTasksColumn));
    w.TextRight(shareRight, "richtig");
    w.Text(trendX, std::string(kTrendColumn));
    w.Skip(14);
    w.Font(9, false);
    for (const TopicStats& s : r.topics) {
      w.Need(13);
      w.Text(kMargin, s.title);
      w.TextRight(tasksRight, std::to_string(s.tasks));
      w.TextRight(shareRight, std::to_string(SharePercent(s.firstRight, s.tasks)) + " %");
      w.Text(trendX, TrendText(s));
      w.Skip(13);
    }
    w.Skip(12);

    w.Font(13, true);
    w.Line(kMargin, std::string(kChartHeading));
    w.Skip(4);
    DrawChart(w, r);

    w.Font(13, true);
    w.Line(kMargin, std::string(kHelpedHeading));
    w.Font(9, false);
    if (r.helped.empty()) w.Line(kMargin, std::string(kNoneHelped));
    for (const HelpedTopic& h : r.helped) {
      w.Skip(4);
      w.Font(10, true);
      w.Line(kMargin, h.title);
      w.Font(9, false);
      for (const HelpedTask& t : h.tasks) {
        w.Need(13);
        w.Text(kMargin + 10, DayText(t.day, false));
        w.Text(kMargin + 70, t.solution);
        w.Text(kMargin + 250, std::string(kTypedLabel) + " " + JoinTyped(t.typed));
        w.Skip(13);
      }
    }
  }
  cairo_show_page(cr);
  context.reset();
  cairo_surface_finish(surface.get());
  if (const cairo_status_t status = cairo_surface_status(surface.get());
      status != CAIRO_STATUS_SUCCESS) {
    error = path.string() + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

void ReleasePdfFonts() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace report
