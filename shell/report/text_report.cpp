// The report as plain text and as an HTML page with an inline SVG chart.
#include <algorithm>
#include <cmath>
#include <string>

#include "shell/report/report.h"
#include "shell/report/report_texts.h"

namespace report {

namespace {

// Counts code points, not bytes: the continuation bytes of UTF-8 have the form 10xxxxxx and are
// skipped. "für" is four bytes but gives 3, so columns with umlauts still line up.
std::size_t Width(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Fills up by columns rather than bytes. Text already at or beyond the width comes back whole, so
// an overlong entry pushes its row to the right instead of losing characters.
std::string Pad(std::string s, std::size_t width) {
  const std::size_t w = Width(s);
  if (w < width) s.append(width - w, ' ');
  return s;
}

std::string PadLeft(const std::string& s, std::size_t width) {
  const std::size_t w = Width(s);
  return w < width ? std::string(width - w, ' ') + s : s;
}

// Works in one pass over the input, so the ampersand of an entity just written is not escaped
// again. Double quotes are covered because the result also lands inside a double-quoted attribute;
// single quotes stay as they are.
std::string Escape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string ReportText(const Report& r) {
  std::string t;
  t += std::string(kReportTitle) + "\n";
  // An empty period drops its whole line, leaving just the blank line under the title.
  if (const std::string period = PeriodText(r); !period.empty()) t += period + "\n";
  t += "\n";
  if (r.empty()) {
    for (const std::string_view line : kEmptyReport) t += std::string(line) + "\n";
    return t;
  }
  t += SummaryLine(r) + "\n" + FirstTryLine(r) + "\n\n";

  t += std::string(kTopicsHeading) + "\n";
  // The title column is as wide as its heading or the longest title, whichever is wider. This
  // needs a full pass before the first row can be written.
  std::size_t titleWidth = Width(kTopicColumn);
  for (const TopicStats& s : r.topics) titleWidth = std::max(titleWidth, Width(s.title));
  t += "  " + Pad(std::string(kTopicColumn), titleWidth) + "  " + std::string(kTasksColumn) + "  " +
       std::string(kFirstTryColumn) + "  " + std::string(kTrendColumn) + "\n";
  for (const TopicStats& s : r.topics) {
    // Both numbers are right-aligned to the width of their headings, so changing a heading text
    // moves its column along with it.
    t += "  " + Pad(s.title, titleWidth) + "  " +
         PadLeft(std::to_string(s.tasks), Width(kTasksColumn)) + "  " +
         PadLeft(std::to_string(SharePercent(s.firstRight, s.tasks)) + " %",
                 Width(kFirstTryColumn)) +
         "  " + TrendText(s) + "\n";
  }

  t += "\n" + std::string(kChartHeading) + "\n" + std::string(kTextChartLegend) + "\n";
  int most = 1;
  for (const DayStats& d : r.perDay) most = std::max(most, d.tasks);
  // Bars are shrunk but never stretched: while the busiest day fits into kTextChartWidth, one
  // character stands for one task. If that day has twice as many tasks, scale is 0.5, and a day
  // with 7 tasks and 3 errors gets lround(3.5) = 4 characters, lround(1.5) = 2 of them 'x'.
  const double scale = most > kTextChartWidth ? static_cast<double>(kTextChartWidth) / most : 1.0;
  for (const DayStats& d : r.perDay) {
    // A day whose scaled count rounds to 0 still gets one character, so it stays visible beside a
    // very busy day.
    const int bar = std::max(1, static_cast<int>(std::lround(d.tasks * scale)));
    // Capping at the bar length keeps bar - wrong from going negative; cast to size_t below, a
    // negative value would become an enormous string length. A small error count can round to 0
    // and show no 'x', but the printed number still gives it.
    const int wrong = std::min(bar, static_cast<int>(std::lround(d.errors * scale)));
    t += "  " + Pad(DayText(d.day, true), 14) + PadLeft(std::to_string(d.tasks), 5) + " " +
         Pad(std::string(d.tasks == 1 ? "Aufgabe" : "Aufgaben") + ",", 10) +
         PadLeft(std::to_string(d.errors), 4) + " mit Fehler  " +
         std::string(static_cast<std::size_t>(bar - wrong), '#') +
         std::string(static_cast<std::size_t>(wrong), 'x') + "\n";
  }

  t += "\n" + std::string(kHelpedHeading) + "\n";
  if (r.helped.empty()) t += "  " + std::string(kNoneHelped) + "\n";
  for (const HelpedTopic& h : r.helped) {
    t += "  " + h.title + "\n";
    for (const HelpedTask& task : h.tasks) {
      t += "    " + Pad(DayText(task.day, false), 11) + "  " + Pad(task.solution, 28) + "  " +
           std::string(kTypedLabel) + " " + JoinTyped(task.typed) + "\n";
    }
  }
  return t;
}

namespace {

// Besides the styles, this closes the head and opens the body. Whatever belongs in the head must
// be appended before it, and a page that uses it has to close body and html itself.
constexpr const char* kHtmlStyle =
    "<style>\n"
    "body{font-family:'DejaVu Sans',sans-serif;margin:2em auto;max-width:56em;color:#222;"
    "padding:0 1em}\n"
    "h1{font-size:1.6em;margin-bottom:.2em}h2{font-size:1.2em;margin-top:1.6em}"
    "h3{font-size:1em;margin:1em 0 .3em}\n"
    "table{border-collapse:collapse}td,th{padding:.25em .8em;text-align:left;"
    "border-bottom:1px solid #ddd}\n"
    "td.n,th.n{text-align:right;white-space:nowrap}td.t{white-space:nowrap}.period{color:#555}."
    "legend span{display:inline-block;"
    "width:.9em;height:.9em;margin:0 .3em 0 1em;vertical-align:middle}\n"
    "</style>\n</head>\n<body>\n";

// Topics with their tasks, first-try share and trend.
void AppendHtmlTopics(const Report& r, std::string& h) {
  h += "<h2>" + Escape(kTopicsHeading) + "</h2>\n<table>\n<tr><th>" + Escape(kTopicColumn) +
       "</th><th class=\"n\">" + Escape(kTasksColumn) + "</th><th class=\"n\">" +
       Escape(kFirstTryColumn) + "</th><th>" + Escape(kTrendColumn) + "</th></tr>\n";
  for (const TopicStats& s : r.topics) {
    // Titles and trend texts go through Escape; the numbers are plain digits and need none. The
    // non-breaking space keeps the percent sign on the line of its number.
    h += "<tr><td>" + Escape(s.title) + "</td><td class=\"n\">" + std::to_string(s.tasks) +
         "</td><td class=\"n\">" + std::to_string(SharePercent(s.firstRight, s.tasks)) +
         "&nbsp;%</td><td class=\"t\">" + Escape(TrendText(s)) + "</td></tr>\n";
  }
  h += "</table>\n";
}

// The chart: one bar a day with practice, its lower part the tasks with errors.
void AppendHtmlChart(const Report& r, std::string& h) {
  h += "<h2>" + Escape(kChartHeading) + "</h2>\n";
  // The layout is made for the same size as the SVG's width, height and viewBox, so its
  // coordinates can be written out without conversion.
  const ChartLayout c = LayOutChart(r, kHtmlChartWidth, kHtmlChartHeight);
  // Holds just the pieces made of numbers and fixed markup. Headings and labels of varying length
  // are appended to h directly, because snprintf would cut off whatever exceeds the buffer.
  char buf[256];
  // The piece ends inside the open aria-label attribute; the next append supplies the escaped
  // heading and the closing quote, so nothing may come between them.
  std::snprintf(buf, sizeof buf,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                "viewBox=\"0 0 %d %d\" role=\"img\" aria-label=\"",
                kHtmlChartWidth, kHtmlChartHeight, kHtmlChartWidth, kHtmlChartHeight);
  h += buf;
  h += Escape(kChartHeading) + "\" font-family=\"DejaVu Sans,sans-serif\" font-size=\"11\">\n";
  for (const ChartTick& tick : c.ticks) {
    // Each grid line spans the plot from left to right. Its number ends 4 units before the left
    // edge, with the baseline 4 units below the line so that the digits sit roughly level with it.
    std::snprintf(buf, sizeof buf,
                  "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>"
                  "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%d</text>\n",
                  c.left, tick.y, c.right, tick.y, c.left - 4, tick.y + 4, tick.value);
    h += buf;
  }
  for (const ChartBar& b : c.bars) {
    // SVG y grows downwards, so a height is bottom minus top. With top 40, errorTop 85 and bottom
    // 100, the blue bar is 60 high and the red one covers its lowest 15.
    std::snprintf(buf, sizeof buf,
                  "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#4a7ab5\"/>",
                  b.x, b.top, b.width, b.bottom - b.top);
    h += buf;
    // SVG paints later elements over earlier ones, so the error part has to follow the full bar. A
    // day without an error part gets no second rectangle.
    if (b.errorTop < b.bottom) {
      std::snprintf(buf, sizeof buf,
                    "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#d9534f\"/>",
                    b.x, b.errorTop, b.width, b.bottom - b.errorTop);
      h += buf;
    }
    h += "\n";
  }
  for (const ChartLabel& l : c.labels) {
    std::snprintf(buf, sizeof buf, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">", l.x,
                  c.bottom + 16);
    h += buf + Escape(l.text) + "</text>\n";
  }
  // The base line is drawn after the bars so that their lower edges do not cover it.
  std::snprintf(buf, sizeof buf,
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#444\"/>\n", c.left,
                c.bottom, c.right, c.bottom);
  h += buf;
  // The legend squares repeat the two fill colours of the bars; a change to one must be made to
  // the other.
  h += "</svg>\n<p class=\"legend\"><span style=\"background:#4a7ab5\"></span>" +
       Escape(kLegendTasks) + "<span style=\"background:#d9534f\"></span>" + Escape(kLegendErrors) +
       "</p>\n";
}

// The tasks that needed the solution, by topic.
void AppendHtmlHelped(const Report& r, std::string& h) {
  h += "<h2>" + Escape(kHelpedHeading) + "</h2>\n";
  if (r.helped.empty()) h += "<p>" + Escape(kNoneHelped) + "</p>\n";
  for (const HelpedTopic& t : r.helped) {
    h += "<h3>" + Escape(t.title) + "</h3>\n<table>\n";
    for (const HelpedTask& task : t.tasks) {
      h += "<tr><td>" + Escape(DayText(task.day, false)) + "</td><td>" + Escape(task.solution) +
           "</td><td>" + Escape(kTypedLabel) + " " + Escape(JoinTyped(task.typed)) + "</td></tr>\n";
    }
    h += "</table>\n";
  }
}

}  // namespace

// Builds the complete page in one string: head, title and period, then either the empty-report
// text or the summary followed by topics, chart and helped tasks. The Append functions add to the
// same string, so their call order is the order on the page.
std::string ReportHtml(const Report& r) {
  std::string h;
  // Reserving room up front saves repeated copying while the page grows; it is no limit, and a
  // longer report still fits.
  h.reserve(64 * 1024);
  h += "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  h += Escape(kReportTitle);
  h += "</title>\n";
  h += kHtmlStyle;
  h += "<h1>" + Escape(kReportTitle) + "</h1>\n";
  if (const std::string period = PeriodText(r); !period.empty())
    h += "<p class=\"period\">" + Escape(period) + "</p>\n";
  // This branch returns early and therefore writes its own closing tags, matching those at the end
  // of the function.
  if (r.empty()) {
    h += "<p>";
    for (const std::string_view line : kEmptyReport) h += Escape(line) + " ";
    h += "</p>\n</body>\n</html>\n";
    return h;
  }
  h += "<p>" + Escape(SummaryLine(r)) + "<br>" + Escape(FirstTryLine(r)) + "</p>\n";
  AppendHtmlTopics(r, h);
  AppendHtmlChart(r, h);
  AppendHtmlHelped(r, h);
  h += "</body>\n</html>\n";
  return h;
}

}  // namespace report
