// The report as plain text and as an HTML page with an inline SVG chart.
#include <algorithm>
#include <cmath>
#include <string>

#include "shell/report/report.h"
#include "shell/report/report_texts.h"

namespace report {

namespace {

// Counts characters rather than bytes: UTF-8 continuation bytes (10xxxxxx) are skipped, so "ä"
// with two bytes and "–" with three each count as one. Every padding, wrapping and underline in
// the text report measures with this; size() would push lines with umlauts out of line.
std::size_t Width(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Pads on the right and never cuts: a text wider than the column stays whole and shifts what
// follows it. The comparison also keeps the unsigned subtraction from wrapping around.
std::string Pad(std::string s, std::size_t width) {
  const std::size_t w = Width(s);
  if (w < width) s.append(width - w, ' ');
  return s;
}

std::string PadLeft(const std::string& s, std::size_t width) {
  const std::size_t w = Width(s);
  return w < width ? std::string(width - w, ' ') + s : s;
}

// Makes raw text fit for element content and for attributes in double quotes; a single quote
// passes unchanged. It must run exactly once on a text, since a second pass would turn "&lt;" into
// "&amp;lt;", and entities such as "&nbsp;" have to be joined on outside it.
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

// The level goes into the tag as given. The calls here yield h2 to h4: parts start at 2 or 3, and
// the topics of helped tasks lie one deeper.
std::string Heading(int level, std::string_view text) {
  const std::string tag = "h" + std::to_string(level);
  return "<" + tag + ">" + Escape(text) + "</" + tag + ">\n";
}

}  // namespace

namespace {

// A table of text columns: the first left-aligned, the rest as `right` says; two blanks apart.
std::string TextTable(const std::vector<std::vector<std::string>>& rows,
                      const std::vector<bool>& right, const std::string& indent) {
  // One width for each entry of `right`, so a row may have fewer cells than `right` but not more;
  // a longer one would index past the end. Without rows the result is empty.
  std::vector<std::size_t> widths(right.size(), 0);
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
  std::string t;
  for (const auto& row : rows) {
    std::string line = indent;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) line += "  ";
      const bool last = i + 1 == row.size();
      // A left-aligned last cell is not padded, so lines end without trailing blanks. With widths
      // 5 and 3, the second column right-aligned, "ab" and "7" become "ab", three blanks, the two
      // between columns, two more and "7".
      line += right[i] ? PadLeft(row[i], widths[i]) : last ? row[i] : Pad(row[i], widths[i]);
    }
    t += line + "\n";
  }
  return t;
}

// Text broken at blanks into lines of at most kTextLineWidth characters.
std::string Wrapped(std::string_view text, const std::string& indent) {
  // `line` holds the indent plus the words so far; being longer than the indent is the sign that
  // it already has a word. An empty text still gives one line with just the indent.
  std::string out, line = indent;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    // The 1 is the blank before the word, and the indent counts towards the limit. The first test
    // lets a word wider than the limit stand alone on its line, unbroken, instead of putting out
    // an empty line before it.
    if (line.size() > indent.size() && Width(line) + 1 + Width(word) > kTextLineWidth) {
      out += line + "\n";
      line = indent;
    }
    if (line.size() > indent.size()) line += ' ';
    line += word;
    // Steps over the blank. After the last word `end` is the text's size, so `start` passes it and
    // the loop stops.
    start = end + 1;
  }
  return out + line + "\n";
}

void AppendTextTopics(const Report& r, std::string& t) {
  t += std::string(kTopicsHeading) + "\n";
  std::vector<std::vector<std::string>> rows = {{std::string(kTopicColumn),
                                                 std::string(kTasksColumn),
                                                 std::string(kFirstTryColumn),
                                                 std::string(kTrendColumn)}};
  for (const TopicStats& s : r.topics)
    rows.push_back({s.title, std::to_string(s.tasks),
                    std::to_string(SharePercent(s.first_right, s.tasks)) + " %", TrendText(s)});
  t += TextTable(rows, {false, true, true, false}, "  ");
  t += Wrapped(kTrendNote, "  ");
}

void AppendTextOftenWrong(const Report& r, std::string& t) {
  t += "\n" + std::string(kOftenWrongHeading) + "\n";
  // The tasks alone decide whether anything went wrong: when that list is empty the part ends
  // here, and the facts are not looked at.
  if (r.wrong_tasks.empty()) {
    t += "  " + std::string(kNothingWrong) + "\n";
    return;
  }
  // Pointers to the two lists, so that neither is copied into the pairs and both pairs have the
  // same type, as the braced list needs.
  for (const auto& [label, list] : {std::pair{kWrongTasksLabel, &r.wrong_tasks},
                                    std::pair{kWrongFactsLabel, &r.wrong_facts}}) {
    t += "  " + std::string(label) + "\n";
    std::vector<std::vector<std::string>> rows;
    for (const OftenWrong& w : *list) rows.push_back({w.text, WrongCountText(w)});
    t += TextTable(rows, {false, true}, "    ");
  }
}

void AppendTextChart(const Report& r, std::string& t) {
  t += "\n" + std::string(kChartHeading) + "\n" + std::string(kTextChartLegend) + "\n";
  int most = 1;
  for (const DayStats& d : r.per_day) most = std::max(most, d.tasks);
  // Scaled down only when the busiest day exceeds the width; otherwise one character stands for
  // one task, and quiet periods are not stretched. If that day has twice the width, the scale is
  // 0.5, and a day of 7 tasks with 3 errors gets a bar of 4, of which 2 are errors: "##xx".
  const double scale = most > kTextChartWidth ? static_cast<double>(kTextChartWidth) / most : 1.0;
  for (const DayStats& d : r.per_day) {
    // At least one mark, so a listed day does not vanish by rounding: one task at a scale of 0.25
    // would round to 0.
    const int bar = std::max(1, static_cast<int>(std::lround(d.tasks * scale)));
    // Held to the bar's length, because bar - wrong is cast to an unsigned count below and a
    // negative value would become huge. A few errors can round to no "x" at all; the number
    // printed before the bar still tells them.
    const int wrong = std::min(bar, static_cast<int>(std::lround(d.errors * scale)));
    t += "  " + Pad(DayText(d.day, true), 14) + PadLeft(std::to_string(d.tasks), 5) + " " +
         Pad(std::string(d.tasks == 1 ? "Aufgabe" : "Aufgaben") + ",", 10) +
         PadLeft(std::to_string(d.errors), 4) + " mit Fehler  " +
         std::string(static_cast<std::size_t>(bar - wrong), '#') +
         std::string(static_cast<std::size_t>(wrong), 'x') + "\n";
  }
}

void AppendTextHelped(const Report& r, std::string& t) {
  t += "\n" + std::string(kHelpedHeading) + "\n";
  // No return is needed here: with an empty list the loop below does nothing.
  if (r.helped.empty()) t += "  " + std::string(kNoneHelped) + "\n";
  for (const HelpedTopic& h : r.helped) {
    t += "  " + h.title + "\n";
    for (const HelpedTask& task : h.tasks) {
      t += "    " + Pad(DayText(task.day, false), 11) + "  " + Pad(task.solution, 28) + "  " +
           std::string(kTypedLabel) + " " + JoinTyped(task.typed) + "\n";
    }
  }
}

// The summary lines and every part of one child's report, or of the whole one.
void AppendTextBody(const Report& r, std::string& t) {
  // Shared by the report without sections and by each child's section, so a part added here
  // appears in both.
  t += SummaryLine(r) + "\n" + FirstTryLine(r) + "\n\n";
  AppendTextTopics(r, t);
  AppendTextOftenWrong(r, t);
  AppendTextChart(r, t);
  AppendTextHelped(r, t);
}

// One row for each child, in the order of the document. A child without a last day gets a dash,
// which counts as one character when the column is measured.
void AppendTextClass(const ReportDocument& doc, std::string& t) {
  t += std::string(kClassHeading) + "\n";
  std::vector<std::vector<std::string>> rows = {
      {std::string(kChildColumn), std::string(kDaysColumn), std::string(kMinutesColumn),
       std::string(kTasksColumn), std::string(kFirstTryColumn), std::string(kLastDayColumn),
       std::string(kHardestColumn)}};
  for (const ChildReport& child : doc.children) {
    const ClassRow row = ClassRowOf(child);
    rows.push_back({ChildName(row.child), std::to_string(row.days), std::to_string(row.minutes),
                    std::to_string(row.tasks), std::to_string(row.first_right_share_pct) + " %",
                    row.last_day ? DayText(*row.last_day, false) : "–", HardestText(row)});
  }
  t += TextTable(rows, {false, true, true, true, true, true, false}, "  ");
}

}  // namespace

// Title, period and child's name come first, then one of three forms: the notice for an empty
// report, a single body, or totals followed by a section for each child. ReportHtml takes the same
// branches in the same order, so a change to one usually belongs in the other.
std::string ReportText(const ReportDocument& doc) {
  std::string t;
  t += std::string(TitleOf(doc)) + "\n";
  if (const std::string period = PeriodText(doc.total); !period.empty()) t += period + "\n";
  // The name is put at the top only when there is a single, named child and no sections; with
  // sections each child's name heads its own.
  if (!doc.Sections() && doc.children.size() == 1 && !doc.children.front().child.empty())
    t += std::string(kChildLabel) + doc.children.front().child + "\n";
  t += "\n";
  // Leaves before any summary, table or chart is made from a report without content.
  if (doc.total.empty()) {
    for (const std::string_view line : kEmptyReport) t += std::string(line) + "\n";
    return t;
  }
  if (!doc.Sections()) {
    AppendTextBody(doc.total, t);
    return t;
  }
  // With sections the total gives just its two summary lines; topics, errors, chart and helped
  // tasks follow for each child.
  t += SummaryLine(doc.total) + "\n" + FirstTryLine(doc.total) + "\n\n";
  if (doc.for_class) AppendTextClass(doc, t);
  for (const ChildReport& child : doc.children) {
    const std::string name = ChildName(child.child);
    // Underlined by characters, so "Jörg" gets four signs and not five.
    t += "\n" + name + "\n" + std::string(Width(name), '=') + "\n";
    AppendTextBody(child.report, t);
  }
  return t;
}

// Wraps a lone report in a document without children, so no child's name is printed.
std::string ReportText(const Report& r) { return ReportText(ReportDocument{false, r, {}}); }

namespace {

// Besides the style this closes the head and opens the body, so whatever belongs in the head must
// be written before it.
constexpr const char* kHtmlStyle =
    "<style>\n"
    "body{font-family:'DejaVu Sans',sans-serif;margin:2em auto;max-width:56em;color:#222;"
    "padding:0 1em}\n"
    "h1{font-size:1.6em;margin-bottom:.2em}h2{font-size:1.2em;margin-top:1.6em}"
    "h3{font-size:1em;margin:1em 0 .3em}\n"
    "table{border-collapse:collapse}td,th{padding:.25em .8em;text-align:left;"
    "border-bottom:1px solid #ddd}\n"
    "td.n{text-align:right;white-space:nowrap}th.n{text-align:right;max-width:8em}td.t{white-space:nowrap}.period{color:#555}"
    ".note{color:#555;font-size:.9em}.label{margin:.8em 0 .2em}"
    "section{border-top:2px solid #4a7ab5;margin-top:2.4em}h2.kind{font-size:1.4em}"
    "h4{font-size:1em;margin:1em 0 .3em}."
    "legend span{display:inline-block;"
    "width:.9em;height:.9em;margin:0 .3em 0 1em;vertical-align:middle}\n"
    "</style>\n</head>\n<body>\n";

// Topics with their tasks, first-try share and trend.
void AppendHtmlTopics(const Report& r, int level, std::string& h) {
  h += Heading(level, kTopicsHeading) + "<table>\n<tr><th>" + Escape(kTopicColumn) +
       "</th><th class=\"n\">" + Escape(kTasksColumn) + "</th><th class=\"n\">" +
       Escape(kFirstTryColumn) + "</th><th>" + Escape(kTrendColumn) + "</th></tr>\n";
  for (const TopicStats& s : r.topics) {
    // "&nbsp;" is joined on as markup outside Escape and keeps the number and its percent sign on
    // one line.
    h += "<tr><td>" + Escape(s.title) + "</td><td class=\"n\">" + std::to_string(s.tasks) +
         "</td><td class=\"n\">" + std::to_string(SharePercent(s.first_right, s.tasks)) +
         "&nbsp;%</td><td class=\"t\">" + Escape(TrendText(s)) + "</td></tr>\n";
  }
  h += "</table>\n<p class=\"note\">" + Escape(kTrendNote) + "</p>\n";
}

// The tasks and facts that went wrong most often.
void AppendHtmlOftenWrong(const Report& r, int level, std::string& h) {
  h += Heading(level, kOftenWrongHeading);
  if (r.wrong_tasks.empty()) {
    h += "<p>" + Escape(kNothingWrong) + "</p>\n";
    return;
  }
  for (const auto& [label, list] : {std::pair{kWrongTasksLabel, &r.wrong_tasks},
                                    std::pair{kWrongFactsLabel, &r.wrong_facts}}) {
    h += "<p class=\"label\">" + Escape(label) + "</p>\n<table>\n";
    for (const OftenWrong& w : *list)
      h += "<tr><td class=\"t\">" + Escape(w.text) + "</td><td class=\"n\">" +
           Escape(WrongCountText(w)) + "</td></tr>\n";
    h += "</table>\n";
  }
}

// The chart: one bar a day with practice, its lower part the tasks with errors.
void AppendHtmlChart(const Report& r, int level, std::string& h) {
  h += Heading(level, kChartHeading);
  // All coordinates come from the layout; the code below only draws them. Each piece with numbers
  // is formatted into `buf`, where snprintf would cut a longer one short, so a longer format needs
  // a larger buffer.
  const ChartLayout c = LayOutChart(r, kHtmlChartWidth, kHtmlChartHeight);
  char buf[256];
  // Ends inside the open aria-label attribute; the heading is escaped into it and the quote closed
  // afterwards.
  std::snprintf(buf, sizeof buf,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                "viewBox=\"0 0 %d %d\" role=\"img\" aria-label=\"",
                kHtmlChartWidth, kHtmlChartHeight, kHtmlChartWidth, kHtmlChartHeight);
  h += buf;
  h += Escape(kChartHeading) + "\" font-family=\"DejaVu Sans,sans-serif\" font-size=\"11\">\n";
  for (const ChartTick& tick : c.ticks) {
    std::snprintf(buf, sizeof buf,
                  "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>"
                  "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%d</text>\n",
                  c.left, tick.y, c.right, tick.y, c.left - 4, tick.y + 4, tick.value);
    h += buf;
  }
  for (const ChartBar& b : c.bars) {
    // In SVG y grows downwards, so the height is bottom minus top: a bar from 20 to 180 is 160
    // high.
    std::snprintf(buf, sizeof buf,
                  "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#4a7ab5\"/>",
                  b.x, b.top, b.width, b.bottom - b.top);
    h += buf;
    // Drawn after the full bar and so on top of its lower part. When error_top equals the bottom
    // there are no errors to show and no empty rectangle is written.
    if (b.error_top < b.bottom) {
      std::snprintf(buf, sizeof buf,
                    "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#d9534f\"/>",
                    b.x, b.error_top, b.width, b.bottom - b.error_top);
      h += buf;
    }
    h += "\n";
  }
  for (const ChartLabel& l : c.labels) {
    std::snprintf(buf, sizeof buf, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">", l.x,
                  c.bottom + 16);
    // The label's text is joined on outside `buf`, so its length does not count against the
    // buffer.
    h += buf + Escape(l.text) + "</text>\n";
  }
  // The base line comes last, so that it lies over the feet of the bars.
  std::snprintf(buf, sizeof buf,
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#444\"/>\n", c.left,
                c.bottom, c.right, c.bottom);
  h += buf;
  // The two colours repeat the fills of the bars above and must change together with them.
  h += "</svg>\n<p class=\"legend\"><span style=\"background:#4a7ab5\"></span>" +
       Escape(kLegendTasks) + "<span style=\"background:#d9534f\"></span>" + Escape(kLegendErrors) +
       "</p>\n";
}

// The tasks that needed the solution, by topic.
void AppendHtmlHelped(const Report& r, int level, std::string& h) {
  h += Heading(level, kHelpedHeading);
  if (r.helped.empty()) h += "<p>" + Escape(kNoneHelped) + "</p>\n";
  for (const HelpedTopic& t : r.helped) {
    // One level below the part's own heading: h3 in a report without sections, h4 within a child's
    // section.
    h += Heading(level + 1, t.title) + "<table>\n";
    for (const HelpedTask& task : t.tasks) {
      h += "<tr><td>" + Escape(DayText(task.day, false)) + "</td><td>" + Escape(task.solution) +
           "</td><td>" + Escape(kTypedLabel) + " " + Escape(JoinTyped(task.typed)) + "</td></tr>\n";
    }
    h += "</table>\n";
  }
}

// The summary lines and every part of one child's report, or of the whole one.
void AppendHtmlBody(const Report& r, int level, std::string& h) {
  h += "<p>" + Escape(SummaryLine(r)) + "<br>" + Escape(FirstTryLine(r)) + "</p>\n";
  AppendHtmlTopics(r, level, h);
  AppendHtmlOftenWrong(r, level, h);
  AppendHtmlChart(r, level, h);
  AppendHtmlHelped(r, level, h);
}

void AppendHtmlClass(const ReportDocument& doc, std::string& h) {
  h += Heading(2, kClassHeading) + "<table>\n<tr><th>" + Escape(kChildColumn) + "</th>";
  for (const std::string_view column : {kDaysColumn, kMinutesColumn, kTasksColumn,
                                        kFirstTryColumn, kLastDayColumn})
    h += "<th class=\"n\">" + Escape(column) + "</th>";
  h += "<th>" + Escape(kHardestColumn) + "</th></tr>\n";
  for (const ChildReport& child : doc.children) {
    const ClassRow row = ClassRowOf(child);
    h += "<tr><td>" + Escape(ChildName(row.child)) + "</td>";
    // These cells go out unescaped, since they hold numbers, a date or a dash, and escaping would
    // spoil the "&nbsp;". The child's name and the hardest topic are free text and pass through
    // Escape.
    for (const std::string& cell :
         {std::to_string(row.days), std::to_string(row.minutes), std::to_string(row.tasks),
          std::to_string(row.first_right_share_pct) + "&nbsp;%",
          row.last_day ? DayText(*row.last_day, false) : std::string("–")})
      h += "<td class=\"n\">" + cell + "</td>";
    h += "<td>" + Escape(HardestText(row)) + "</td></tr>\n";
  }
  h += "</table>\n";
}

}  // namespace

std::string ReportHtml(const ReportDocument& doc) {
  const Report& r = doc.total;
  std::string h;
  h.reserve(64 * 1024);
  h += "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  h += Escape(TitleOf(doc));
  h += "</title>\n";
  h += kHtmlStyle;
  h += "<h1>" + Escape(TitleOf(doc)) + "</h1>\n";
  if (const std::string period = PeriodText(r); !period.empty())
    h += "<p class=\"period\">" + Escape(period) + "</p>\n";
  if (!doc.Sections() && doc.children.size() == 1 && !doc.children.front().child.empty())
    h += "<p class=\"period\">" + Escape(kChildLabel) + Escape(doc.children.front().child) +
         "</p>\n";
  if (r.empty()) {
    h += "<p>";
    for (const std::string_view line : kEmptyReport) h += Escape(line) + " ";
    // The early return skips the common ending, so the page is closed here.
    h += "</p>\n</body>\n</html>\n";
    return h;
  }
  if (!doc.Sections()) {
    AppendHtmlBody(r, 2, h);
  } else {
    h += "<p>" + Escape(SummaryLine(r)) + "<br>" + Escape(FirstTryLine(r)) + "</p>\n";
    if (doc.for_class) AppendHtmlClass(doc, h);
    for (const ChildReport& child : doc.children) {
      h += "<section>\n<h2 class=\"kind\">" + Escape(ChildName(child.child)) + "</h2>\n";
      // Level 3, because the child's name already stands as h2 above; without sections the parts
      // sit directly under the h1 and start at 2.
      AppendHtmlBody(child.report, 3, h);
      h += "</section>\n";
    }
  }
  h += "</body>\n</html>\n";
  return h;
}

std::string ReportHtml(const Report& r) { return ReportHtml(ReportDocument{false, r, {}}); }

}  // namespace report
