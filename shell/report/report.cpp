/*
 * Turns recorded answers, or tallies counted beforehand, into the figures and lists of a report,
 * with the date arithmetic and text helpers they need. BuildReport groups the rows into tasks and
 * draws the days, topics, helped tasks and often-wrong lists from that one index; BuildTallyReport
 * fills the same Report from sums. BuildReportDocument does this for the whole and for each child,
 * and then PlaceSections puts the children in order. The order of the rows matters: the first
 * answer to a task, the halves behind a trend and the order of equal counts all follow it.
 */
#include "shell/report/report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "platform/cp437/cp437.h"
#include "shell/report/facts.h"
#include "shell/topics/topic_names.h"
#include "tasks/catalogue.h"

namespace report {

namespace {

constexpr std::int64_t kDay_us = 86'400'000'000;
constexpr const char* kWeekdays[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
// A trend needs this many tasks of the topic, and this difference between the halves.
constexpr int kTrendTasks = 10;
constexpr int kTrendPoints = 10;

// Days since 1970-01-01, with the year counted from March so that a leap day is its last day.
// 2024-03-01 is day 0 of year 24 in era 5, thus 8766 days into the era, and 5 · 146097 + 8766 −
// 719468 = 19783. A day its month lacks runs on into the next month, which ParseDay relies on.
std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// The way back: 19783 + 719468 = 739251 is day 8766 of era 5, which gives year 24, day 0 and so
// 2024-03-01. January and February belong to the year before until the last line adds 1.
Day CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = static_cast<int>(z - era * 146097);
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  const int d = doy - (153 * mp + 2) / 5 + 1;
  const int m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(yoe + era * 400) + (m <= 2), m, d};
}

// Rounds down for a negative `a` too, where / would round towards zero: -1 µs gives day -1, the
// last of 1969. `b` must be positive.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// At most four characters, so the value cannot overflow, and all must be used up: "12a" is no
// number.
std::optional<int> Number(std::string_view s) {
  if (s.empty() || s.size() > 4) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Menu order of a topic code; unknown codes after the catalogue.
int TopicOrder(int code) {
  const auto& catalogue = tasks::Catalogue();
  for (std::size_t i = 0; i < catalogue.size(); ++i)
    if (catalogue[i]->code == code) return static_cast<int>(i);
  return static_cast<int>(catalogue.size()) + code;
}

// What one task's answers come to; first_row is a place in the answers that were indexed. `wrong`
// counts answers: from two on the task is listed as one that needed the solution.
struct TaskSummary {
  int topic = 0;
  std::int64_t first_us = 0;
  Day day;
  bool first_right = false;
  int wrong = 0;
  std::size_t first_row = 0;
};

}  // namespace

std::optional<Day> ParseDay(std::string_view text) {
  std::optional<int> y, m, d;
  auto split = [&](char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
      const std::size_t at = text.find(sep, start);
      parts.push_back(text.substr(start, at - start));
      if (at == std::string_view::npos) break;
      start = at + 1;
    }
    return parts;
  };
  // The year's four digits tell the ISO form, so "2024-3-1" passes; all else is tried as
  // day.month.year.
  if (const auto iso = split('-'); iso.size() == 3 && iso[0].size() == 4) {
    y = Number(iso[0]);
    m = iso[1].size() <= 2 ? Number(iso[1]) : std::nullopt;
    d = iso[2].size() <= 2 ? Number(iso[2]) : std::nullopt;
  } else if (const auto de = split('.'); de.size() == 3 && de[0].size() <= 2 && de[1].size() <= 2) {
    d = Number(de[0]);
    m = Number(de[1]);
    if (de[2].size() == 4) y = Number(de[2]);
    // "24" is 2024; a year of any other length than two or four stays empty and fails below.
    if (de[2].size() == 2 && Number(de[2])) y = 2000 + *Number(de[2]);
  }
  if (!y || !m || !d || *y < 1980 || *y > 9999 || *m < 1 || *m > 12 || *d < 1) return std::nullopt;
  const Day day{*y, *m, *d};
  // There and back finds days the month lacks: 30.2.2024 comes back as 1.3.2024 and is refused.
  if (CivilFromDays(DaysFromCivil(*y, *m, *d)) != day) return std::nullopt;
  return day;
}

std::int64_t DayStart_us(const Day& day) {
  return DaysFromCivil(day.year, day.month, day.day) * kDay_us;
}

Day DayOf(std::int64_t local_us) { return CivilFromDays(FloorDiv(local_us, kDay_us)); }

int SharePercent(int part, int whole) {
  // 2 of 3 gives 67; no tasks at all give 0 rather than a division by zero.
  return whole == 0 ? 0 : static_cast<int>(std::lround(100.0 * part / whole));
}

std::string DayText(const Day& day, bool weekday) {
  char text[64];
  const std::int64_t days = DaysFromCivil(day.year, day.month, day.day);
  // The remainder lies between -6 and 6, and 11 lifts it above zero and onto the weekday: day 0
  // gives 4, "Do", and day -1 gives 3, "Mi".
  const int wd = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  if (weekday) {
    std::snprintf(text, sizeof text, "%s %d.%d.%d", kWeekdays[wd], day.day, day.month, day.year);
  } else {
    std::snprintf(text, sizeof text, "%d.%d.%d", day.day, day.month, day.year);
  }
  return text;
}

std::string WithSolution(const std::string& question, const std::string& solution) {
  // The mark is five characters with its blanks: "64 - 5  ?  55" and ">" give "64 - 5  >  55".
  // Without it the solution goes to the end, after one blank if the question has none there.
  if (const std::size_t at = question.find("  ?  "); at != std::string::npos)
    return question.substr(0, at) + "  " + solution + "  " + question.substr(at + 5);
  std::string text = question;
  if (!text.empty() && text.back() != ' ') text += ' ';
  return text + solution;
}

namespace {

// Tasks by session and number, in the order of their first answer.
struct TaskIndex {
  std::vector<TaskSummary> tasks;
  std::vector<std::uint32_t> row_task;                             // answer row -> task
  std::map<std::int64_t, std::pair<std::int64_t, Day>> sessions;  // start -> last answer, day
};

// A task is known by its session and number together. The first row met for a task is taken as its
// first answer, so the rows must come in that order.
TaskIndex IndexTasks(const std::vector<record::Answer>& answers) {
  struct KeyHash {
    std::size_t operator()(const std::pair<std::int64_t, int>& k) const {
      return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(k.first) * 1'000'003u +
                                        static_cast<std::uint64_t>(k.second));
    }
  };
  std::unordered_map<std::pair<std::int64_t, int>, std::uint32_t, KeyHash> index;
  index.reserve(answers.size());
  TaskIndex ti;
  ti.row_task.resize(answers.size());
  // Remembers the last row's session to save a lookup while rows of one session follow each other;
  // a map's iterators stay valid when it grows.
  auto session = ti.sessions.end();
  for (std::size_t row = 0; row < answers.size(); ++row) {
    const record::Answer& a = answers[row];
    const auto [it, added] =
        index.try_emplace({a.session_us, a.task}, static_cast<std::uint32_t>(ti.tasks.size()));
    if (added) {
      TaskSummary t;
      t.topic = a.topic;
      t.first_us = a.at_us;
      t.day = DayOf(a.at_us);
      t.first_right = a.right && a.stage == record::Stage::FirstTry;
      t.first_row = row;
      ti.tasks.push_back(t);
    }
    ti.row_task[row] = it->second;
    if (!a.right) ++ti.tasks[it->second].wrong;
    if (session == ti.sessions.end() || session->first != a.session_us)
      session = ti.sessions.try_emplace(a.session_us, a.at_us, DayOf(a.session_us)).first;
    session->second.first = std::max(session->second.first, a.at_us);
  }
  return ti;
}

// The days with tasks, their minutes and the period they span.
void FinishDays(const std::map<Day, DayStats>& days, Report& r) {
  for (const auto& [day, stats] : days) {
    // A day with sessions but no task gets no row, and its minutes stay out of the total.
    if (stats.tasks == 0) continue;
    r.per_day.push_back(stats);
    r.minutes += stats.minutes;
  }
  r.days = static_cast<int>(r.per_day.size());
  // A period the caller set is kept; otherwise the first and last day with tasks stand in, as the
  // map runs by date.
  if (!r.from && !r.per_day.empty()) r.from = r.per_day.front().day;
  if (!r.to && !r.per_day.empty()) r.to = r.per_day.back().day;
}

void AddSessionMinutes(std::map<Day, DayStats>& days, std::int64_t start_us, std::int64_t last_us) {
  // A session counts wholly to the day it started on, even past midnight; a last answer before the
  // start counts 0 minutes.
  DayStats& d = days[DayOf(start_us)];
  d.day = DayOf(start_us);
  d.minutes += static_cast<double>(std::max<std::int64_t>(0, last_us - start_us)) / 60e6;
}

// Fills the per-day rows and the totals; returns each topic's tasks.
std::map<int, std::vector<std::uint32_t>> CountDays(const TaskIndex& ti, Report& r) {
  std::map<Day, DayStats> days;
  for (const auto& [start, last] : ti.sessions) AddSessionMinutes(days, start, last.first);
  std::map<int, std::vector<std::uint32_t>> by_topic;
  for (std::uint32_t i = 0; i < ti.tasks.size(); ++i) {
    const TaskSummary& t = ti.tasks[i];
    DayStats& d = days[t.day];
    d.day = t.day;
    ++d.tasks;
    // Counts tasks, not answers: three wrong answers to one task add 1.
    if (t.wrong > 0) ++d.errors;
    // In the order of the first answers, which StatsOf needs for its halves.
    by_topic[t.topic].push_back(i);
    ++r.tasks;
    if (t.first_right) ++r.first_right;
  }
  FinishDays(days, r);
  return by_topic;
}

Trend TrendOf(const TopicStats& s) {
  if (s.tasks < kTrendTasks) return Trend::TooFew;
  // From 50 to 60 % is better, from 50 to 59 % the same.
  if (s.later_share_pct - s.earlier_share_pct >= kTrendPoints) return Trend::Better;
  if (s.earlier_share_pct - s.later_share_pct >= kTrendPoints) return Trend::Worse;
  return Trend::Same;
}

// The first-try shares of the earlier and the later half of the topic's tasks, and its trend.
void SetShares(TopicStats& s, int early, int late) {
  // s.tasks must be set by now. With 11 tasks the earlier half has 5 and the later 6, the same
  // split as in StatsOf.
  const int half = s.tasks / 2;
  s.earlier_share_pct = SharePercent(early, half);
  s.later_share_pct = SharePercent(late, s.tasks - half);
  s.trend = TrendOf(s);
}

// First-try shares of the earlier and the later half of a topic's tasks.
TopicStats StatsOf(int code, const std::vector<std::uint32_t>& list,
                   const std::vector<TaskSummary>& tasks) {
  TopicStats s;
  s.topic = code;
  s.title = topics::TopicName(code);
  s.tasks = static_cast<int>(list.size());
  const std::size_t half = list.size() / 2;
  int early = 0, late = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (tasks[list[i]].wrong > 0) ++s.with_errors;
    if (!tasks[list[i]].first_right) continue;
    ++s.first_right;
    ++(i < half ? early : late);
  }
  SetShares(s, early, late);
  return s;
}

using TypedAnswers = std::unordered_map<std::uint32_t, std::vector<std::string>>;

// The answers typed for the tasks that needed the solution.
TypedAnswers TypedForHelped(const TaskIndex& ti, const std::vector<record::Answer>& answers) {
  TypedAnswers typed_of;
  // A second pass, since a task's count of wrong answers is complete only after the first; its
  // right answers are taken too.
  for (std::size_t row = 0; row < answers.size(); ++row)
    if (ti.tasks[ti.row_task[row]].wrong >= 2)
      typed_of[ti.row_task[row]].push_back(answers[row].typed);
  return typed_of;
}

// The tasks of a topic that needed the solution.
HelpedTopic HelpedOf(const TopicStats& s, const std::vector<std::uint32_t>& list,
                     const std::vector<TaskSummary>& tasks,
                     const std::vector<record::Answer>& answers, TypedAnswers& typed_of) {
  HelpedTopic helped{s.topic, s.title, {}};
  for (const std::uint32_t i : list) {
    const TaskSummary& t = tasks[i];
    // The same limit of two as in TypedForHelped, so typed_of has an entry for each task that
    // passes.
    if (t.wrong < 2) continue;
    const record::Answer& first = answers[t.first_row];
    helped.tasks.push_back(
        {first.question, WithSolution(first.question, first.solution), typed_of[i], t.day});
  }
  return helped;
}

// Counts by text, in the order the texts first came.
class WrongCounter {
 public:
  // `index_` holds each text's place in `counts_`. Questions of different form can share a fact,
  // so their counts add up there.
  void Add(const std::string& text, int set, int wrong) {
    const auto [it, added] = index_.try_emplace(text, counts_.size());
    if (added) counts_.push_back({text, 0, 0});
    OftenWrong& c = counts_[it->second];
    c.set += set;
    c.wrong += wrong;
  }
  // Those that went wrong, most first, at most kOftenWrongListed.
  std::vector<OftenWrong> Most() && {
    // Shifts the places that index_ refers to, so the counter is spent after this; && makes the
    // caller give it up. The stable sort leaves texts with equal counts in the order they came.
    std::erase_if(counts_, [](const OftenWrong& c) { return c.wrong == 0; });
    std::stable_sort(counts_.begin(), counts_.end(),
                     [](const OftenWrong& a, const OftenWrong& b) { return a.wrong > b.wrong; });
    if (counts_.size() > kOftenWrongListed) counts_.resize(kOftenWrongListed);
    return std::move(counts_);
  }

 private:
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<OftenWrong> counts_;
};

void CountOftenWrong(const TaskIndex& ti, const std::vector<record::Answer>& answers, Report& r) {
  WrongCounter shown, facts;
  for (const TaskSummary& t : ti.tasks) {
    const record::Answer& first = answers[t.first_row];
    shown.Add(ShownTask(first.question), 1, t.wrong > 0 ? 1 : 0);
    facts.Add(FactOf(first.question, first.solution), 1, t.wrong > 0 ? 1 : 0);
  }
  r.wrong_tasks = std::move(shown).Most();
  r.wrong_facts = std::move(facts).Most();
}

}  // namespace

Report BuildReport(const std::vector<record::Answer>& answers, std::optional<Day> from,
                   std::optional<Day> to) {
  Report r;
  // The period is only noted here; the rows are not filtered by it.
  r.from = from;
  r.to = to;
  const TaskIndex ti = IndexTasks(answers);
  std::map<int, std::vector<std::uint32_t>> by_topic = CountDays(ti, r);
  TypedAnswers typed_of = TypedForHelped(ti, answers);
  std::vector<int> codes;
  for (const auto& [code, list] : by_topic) codes.push_back(code);
  std::sort(codes.begin(), codes.end(), [](int a, int b) { return TopicOrder(a) < TopicOrder(b); });
  for (const int code : codes) {
    const std::vector<std::uint32_t>& list = by_topic[code];
    r.topics.push_back(StatsOf(code, list, ti.tasks));
    HelpedTopic helped = HelpedOf(r.topics.back(), list, ti.tasks, answers, typed_of);
    if (!helped.tasks.empty()) r.helped.push_back(std::move(helped));
  }
  CountOftenWrong(ti, answers, r);
  return r;
}

Report BuildTallyReport(record::Tally tally, std::optional<Day> from, std::optional<Day> to) {
  Report r;
  r.from = from;
  r.to = to;
  std::map<Day, DayStats> days;
  for (const record::SessionSpan& span : tally.sessions)
    AddSessionMinutes(days, span.start_us, span.last_us);
  for (const record::DayTally& t : tally.days) {
    const Day day = CivilFromDays(t.day);
    DayStats& d = days[day];
    d.day = day;
    d.tasks += t.tasks;
    d.errors += t.errors;
    r.tasks += t.tasks;
  }
  FinishDays(days, r);
  std::vector<record::TopicTally> topics = tally.topics;
  std::sort(topics.begin(), topics.end(),
            [](const auto& a, const auto& b) { return TopicOrder(a.topic) < TopicOrder(b.topic); });
  for (const record::TopicTally& t : topics) {
    TopicStats s;
    s.topic = t.topic;
    s.title = topics::TopicName(t.topic);
    s.tasks = t.tasks;
    s.first_right = t.first_right;
    s.with_errors = t.with_errors;
    // The tally must have split the topic's tasks at the same half, tasks / 2 rounded down, or the
    // shares do not fit.
    SetShares(s, t.earlier_right, t.first_right - t.earlier_right);
    r.first_right += t.first_right;
    r.topics.push_back(s);
    HelpedTopic helped{s.topic, s.title, {}};
    for (record::HelpedRows& h : tally.helped)
      if (h.topic == t.topic) {
        // Built before the question is moved away.
        std::string solved = WithSolution(h.question, h.solution);
        helped.tasks.push_back(
            {std::move(h.question), std::move(solved), std::move(h.typed), DayOf(h.first_us)});
      }
    if (!helped.tasks.empty()) r.helped.push_back(std::move(helped));
  }
  WrongCounter shown, facts;
  for (const record::QuestionTally& q : tally.questions) {
    shown.Add(ShownTask(q.question), q.set, q.wrong);
    facts.Add(FactOf(q.question, q.solution), q.set, q.wrong);
  }
  r.wrong_tasks = std::move(shown).Most();
  r.wrong_facts = std::move(facts).Most();
  return r;
}

namespace {

// A name as a list of names is ordered: letters without case, umlauts and accents as their
// letter, ß as ss (Ärger beside Arger, anna beside Anna); the rest by its code.
std::u32string NameOrderKey(std::string_view utf8) {
  // Latin-1's letters U+00C0..U+00FF as their base letters; 0: kept as they are.
  static constexpr char kBase[] =
      "aaaaaaaceeeeiiii" "dnooooo\0ouuuuyts"  // À..ß (× and ß apart)
      "aaaaaaaceeeeiiii" "dnooooo\0ouuuuyty";  // à..ÿ (÷ apart)
  // One place for each of the 64 characters, plus the literal's closing zero.
  static_assert(sizeof kBase == 0x40 + 1);
  std::u32string key;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t from = at;
    // A byte that is not UTF-8 stands for itself.
    char32_t c = pc::NextUtf8(utf8, at).value_or(static_cast<unsigned char>(utf8[from]));
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    // ß and Æ become two letters, so they are dealt with before the table, which gives one.
    if (c == 0xDF) {
      key += U"ss";
    } else if (c == 0xC6 || c == 0xE6) {
      key += U"ae";
    } else if (c >= 0xC0 && c <= 0xFF && kBase[c - 0xC0] != '\0') {
      key += static_cast<char32_t>(kBase[c - 0xC0]);
    } else {
      key += c;
    }
  }
  return key;
}

// The sections by name as a list is read, the unnamed child last; every section covers the
// whole period, so that the children's charts compare.
void PlaceSections(ReportDocument& doc) {
  // Without a given period each child's report spans its own days; the whole's dates replace them,
  // so doc.total must be built first.
  for (ChildReport& c : doc.children) {
    c.report.from = doc.total.from;
    c.report.to = doc.total.to;
  }
  std::vector<std::pair<std::u32string, ChildReport>> keyed;
  keyed.reserve(doc.children.size());
  for (ChildReport& c : doc.children) {
    // Made once per child, and before `c` is moved away.
    std::u32string key = NameOrderKey(c.child);
    keyed.emplace_back(std::move(key), std::move(c));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    // A name comes before no name, then the keys decide, then the names as written, so that "Anna"
    // and "anna" have a fixed order.
    if (a.second.child.empty() != b.second.child.empty()) return b.second.child.empty();
    if (a.first != b.first) return a.first < b.first;
    return a.second.child < b.second.child;
  });
  doc.children.clear();
  for (auto& [key, c] : keyed) doc.children.push_back(std::move(c));
}

}  // namespace

ReportDocument BuildReportDocument(const std::vector<record::Answer>& answers,
                                   std::optional<Day> from, std::optional<Day> to, bool for_class) {
  ReportDocument doc;
  doc.for_class = for_class;
  doc.total = BuildReport(answers, from, to);
  std::map<std::string, std::vector<record::Answer>> by_child;
  // Keeps the rows' order within each child, on which IndexTasks depends.
  for (const record::Answer& a : answers) by_child[a.child].push_back(a);
  for (auto& [child, rows] : by_child) doc.children.push_back({child, BuildReport(rows, from, to)});
  PlaceSections(doc);
  return doc;
}

ReportDocument BuildReportDocument(record::Summary summary, std::optional<Day> from,
                                   std::optional<Day> to, bool for_class) {
  ReportDocument doc;
  doc.for_class = for_class;
  // The whole's tasks that needed the solution are the children's, in the order of all.
  std::vector<const record::HelpedRows*> helped;
  for (const record::Tally& t : summary.children)
    for (const record::HelpedRows& h : t.helped) helped.push_back(&h);
  std::sort(helped.begin(), helped.end(),
            [](const auto* a, const auto* b) { return a->order < b->order; });
  summary.whole.helped.reserve(helped.size());
  // Copied, not moved: the children's own reports still need the rows, and the pointers hold only
  // until the tallies are moved below.
  for (const record::HelpedRows* h : helped) summary.whole.helped.push_back(*h);
  doc.total = BuildTallyReport(std::move(summary.whole), from, to);
  for (record::Tally& t : summary.children) {
    std::string child = t.child;
    doc.children.push_back({std::move(child), BuildTallyReport(std::move(t), from, to)});
  }
  PlaceSections(doc);
  return doc;
}

ClassRow ClassRowOf(const ChildReport& child) {
  const Report& r = child.report;
  ClassRow row;
  row.child = child.child;
  row.days = r.days;
  row.minutes = std::lround(r.minutes);
  row.tasks = r.tasks;
  row.first_right_share_pct = SharePercent(r.first_right, r.tasks);
  for (const TopicStats& t : r.topics) {
    // On a tie the topic first in menu order stays, as only a higher count replaces it.
    if (t.with_errors > row.hardest_errors) {
      row.hardest_errors = t.with_errors;
      row.hardest_topic = t.title;
    }
  }
  if (!r.per_day.empty()) row.last_day = r.per_day.back().day;
  return row;
}

}  // namespace report
