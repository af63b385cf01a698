/*
 * Turns the figures of a finished report into German phrases and into chart geometry, so that the
 * output forms share wording and proportions. The text helpers are pure functions: they pick
 * singular or plural, put a dash or a fixed phrase where there is nothing to show, and join
 * numbers computed beforehand. The chart layout works from the per-day list: it fixes the span of
 * days, then the vertical scale, then places ticks, bars and date labels in plain coordinates.
 */
#include "shell/report/report_texts.h"

#include <algorithm>
#include <cmath>

namespace report {

std::string PeriodText(const Report& r) {
  if (!r.from && !r.to) return {};
  if (r.from && r.to) return "Zeitraum: " + DayText(*r.from, true) + " bis " + DayText(*r.to, true);
  if (r.from) return "Zeitraum: ab " + DayText(*r.from, true);
  return "Zeitraum: bis " + DayText(*r.to, true);
}

std::string SummaryLine(const Report& r) {
  // Rounded before the zero test and the plural choice, so 0.4 reads as less than a minute and 0.5
  // as "1 Minute".
  const long minutes = std::lround(r.minutes);
  std::string time;
  if (minutes == 0) {
    time = "zusammen weniger als eine Minute";
  } else {
    time = "zusammen " + std::to_string(minutes) + (minutes == 1 ? " Minute" : " Minuten");
  }
  return "Geübt an " + std::to_string(r.days) + (r.days == 1 ? " Tag, " : " Tagen, ") + time + ".";
}

std::string FirstTryLine(const Report& r) {
  return std::to_string(r.tasks) + (r.tasks == 1 ? " Aufgabe, davon " : " Aufgaben, davon ") +
         std::to_string(r.first_right) + " beim ersten Versuch richtig (" +
         std::to_string(SharePercent(r.first_right, r.tasks)) + " %).";
}

std::string TrendText(const TopicStats& s) {
  const std::string change = " (" + std::to_string(s.earlier_share_pct) + " % → " +
                             std::to_string(s.later_share_pct) + " %)";
  switch (s.trend) {
    case Trend::TooFew:
      return std::string(kTrendTooFew);
    case Trend::Better:
      return std::string(kTrendBetter) + change;
    case Trend::Same:
      return std::string(kTrendSame) + change;
    case Trend::Worse:
      return std::string(kTrendWorse) + change;
  }
  return {};
}

std::string WrongCountText(const OftenWrong& w) {
  return std::to_string(w.wrong) + " von " + std::to_string(w.set) + " Mal falsch";
}

std::string ChildName(const std::string& child) {
  return child.empty() ? std::string(kUnnamedChild) : child;
}

std::string HardestText(const ClassRow& row) {
  if (row.hardest_errors == 0) return "–";
  return row.hardest_topic + " (" + std::to_string(row.hardest_errors) + "-mal)";
}

std::string PageText(int page, int pages) {
  return "Seite " + std::to_string(page) + " von " + std::to_string(pages);
}

std::string_view TitleOf(const ReportDocument& doc) {
  return doc.for_class ? kClassTitle : kReportTitle;
}

std::string JoinTyped(const std::vector<std::string>& typed) {
  std::string text;
  for (const std::string& t : typed) {
    if (!text.empty()) text += ", ";
    // The dash also keeps the text non-empty, so the comma still follows when the first answer was
    // blank.
    text += t.empty() ? "–" : t;
  }
  return text;
}

namespace {

// The integer division accepts a step while most is below six steps, so the axis has at most six
// intervals up to a maximum of 59999: 29 gives 5, 30 gives 10.
int NiceStep(int most) {
  for (const int step : {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 5000})
    if (most / step <= 5) return step;
  return 10000;
}

}  // namespace

ChartLayout LayOutChart(const Report& r, double width, double height) {
  ChartLayout c{44, width - 20, 8, height - 24, {}, {}, {}};  // room for the last label
  // Must come before front() and back() below, which are evaluated even when the period has both
  // ends.
  if (r.per_day.empty()) return c;
  const Day first = r.from.value_or(r.per_day.front().day);
  const Day last = r.to.value_or(r.per_day.back().day);
  const std::int64_t first_day = DayStart_us(first) / 86'400'000'000;
  // Both end days count, so the 1st to the 24th makes 24 slots; the minimum of 1 keeps the slot
  // width finite if the end lies before the start.
  const std::int64_t slots =
      std::max<std::int64_t>(1, DayStart_us(last) / 86'400'000'000 - first_day + 1);
  const double slot = (c.right - c.left) / static_cast<double>(slots);
  // Starting at 1 keeps top above zero, which the division for per_task needs.
  int most = 1;
  for (const DayStats& d : r.per_day) most = std::max(most, d.tasks);
  const int step = NiceStep(most);
  // Rounds up to a whole step so the highest bar stays within the axis: 23 tasks with step 5 give
  // 25.
  const int top = (most + step - 1) / step * step;
  const double per_task = (c.bottom - c.top) / top;
  for (int v = 0; v <= top; v += step) c.ticks.push_back({c.bottom - v * per_task, v});
  const double gap = slot > 3 ? slot * 0.2 : 0;
  for (const DayStats& d : r.per_day) {
    const std::int64_t index = DayStart_us(d.day) / 86'400'000'000 - first_day;
    if (index < 0 || index >= slots) continue;
    const double x = c.left + static_cast<double>(index) * slot + gap / 2;
    // Both heights are measured from the same baseline, so the error part covers the lower end of
    // the day's bar. The minimum width keeps bars drawable over very long periods.
    c.bars.push_back({x, std::max(slot - gap, 0.5), c.bottom - d.tasks * per_task,
                      c.bottom - d.errors * per_task, c.bottom});
  }
  const std::int64_t labels = std::min<std::int64_t>(slots, 6);
  for (std::int64_t i = 0; i < labels; ++i) {
    // Spreads the labels evenly, with the first and last day included: 24 slots give 0, 4, 9, 13,
    // 18, 23. A single label would otherwise divide by zero.
    const std::int64_t index = labels == 1 ? 0 : i * (slots - 1) / (labels - 1);
    const Day day = DayOf((first_day + index) * 86'400'000'000);
    c.labels.push_back({c.left + (static_cast<double>(index) + 0.5) * slot,
                        std::to_string(day.day) + "." + std::to_string(day.month) + "."});
  }
  return c;
}

}  // namespace report
