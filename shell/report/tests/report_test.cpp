// The parents' report: its numbers and text for fixed records, the HTML and PDF forms, dates
// and the command line.
#include "shell/report/report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

#include "shell/report/tests/fixture.h"
#include "testsupport/testsupport.h"

namespace {

using report::Day;
using report::Trend;
using report::testing::AddTask;

// Feeds made-up answer rows to BuildReport or BuildReportDocument and checks the counted numbers,
// then the text, HTML and PDF made from them. SmallRecord and FamilyRecord serve several tests, so
// a changed row there shifts expected numbers and texts in more than one place. The two optional
// days after the rows bound the period, and the last flag of BuildReportDocument picks the class
// form. The PDF tests read the file back with command-line tools and are skipped without
// pdftotext. The last tests parse dates and run the command with good and bad arguments.
constexpr Day kMon{2026, 12, 21};
constexpr Day kTue{2026, 12, 22};
constexpr Day kThu{2026, 12, 24};

// Two days: on Monday two sessions of times tables, on Thursday a sign task that needed the
// solution and a task left after one wrong answer.
std::vector<record::Answer> SmallRecord() {
  // The last argument is the time of the first answer in seconds after the session's start;
  // further answers follow 5 s apart. So 6 * 9 ends the first Monday session at 65 s, and
  // Thursday's sign task has answers at 40, 45 and 50 s.
  std::vector<record::Answer> rows;
  AddTask(rows, kMon, 8, 1, 52, "7 * 8 = ", "56", {"56"}, 30);
  AddTask(rows, kMon, 8, 2, 52, "6 * 9 = ", "54", {"45", "54"}, 60);
  AddTask(rows, kMon, 17, 1, 52, "3 * 4 = ", "12", {"12"}, 120);  // a session of 2 minutes
  AddTask(rows, kThu, 9, 1, 41, "64 - 5  ?  55", ">", {"<", "=", ">"}, 40);
  AddTask(rows, kThu, 9, 2, 12, "45 + 38 = ", "83", {"73"}, 80);  // then Esc
  return rows;
}

TEST(Report, NumbersOfASmallRecord) {
  const report::Report r = report::BuildReport(SmallRecord(), std::nullopt, std::nullopt);
  EXPECT_EQ(r.from, kMon);
  EXPECT_EQ(r.to, kThu);
  EXPECT_EQ(r.days, 2);
  // Tasks are counted, not answers: eight rows make five tasks. 7 * 8 and 3 * 4 were right at
  // once; the other three are the errors, one on Monday and two on Thursday.
  EXPECT_EQ(r.tasks, 5);
  EXPECT_EQ(r.first_right, 2);
  // Sessions: 8 h until 65 s, 17 h until 120 s, 9 h until 80 s.
  EXPECT_NEAR(r.minutes, (65 + 120 + 80) / 60.0, 1e-9);
  ASSERT_EQ(r.per_day.size(), 2u);
  EXPECT_EQ(r.per_day[0].tasks, 3);
  EXPECT_EQ(r.per_day[0].errors, 1);
  EXPECT_EQ(r.per_day[1].tasks, 2);
  EXPECT_EQ(r.per_day[1].errors, 2);
  // Menu order: 1D (41) before 2A (12) before 2E (52).
  ASSERT_EQ(r.topics.size(), 3u);
  EXPECT_EQ(r.topics[0].topic, 41);
  EXPECT_EQ(r.topics[1].topic, 12);
  EXPECT_EQ(r.topics[2].topic, 52);
  EXPECT_EQ(r.topics[2].tasks, 3);
  EXPECT_EQ(r.topics[2].first_right, 2);
  // The sign task is listed because it went on to a third answer, which AddTask marks
  // AfterSolution. 45 + 38 was left after one wrong answer, so it counts as an error but not here.
  ASSERT_EQ(r.helped.size(), 1u);
  ASSERT_EQ(r.helped[0].tasks.size(), 1u);
  EXPECT_EQ(r.helped[0].tasks[0].solution, "64 - 5  >  55");
  EXPECT_EQ(r.helped[0].tasks[0].typed, (std::vector<std::string>{"<", "=", ">"}));
}

TEST(Report, TextOfASmallRecord) {
  const std::string text =
      report::ReportText(report::BuildReport(SmallRecord(), std::nullopt, std::nullopt));
  // The 265 seconds are 4.4 minutes and shown as 4; 2 of 5 tasks give 40 % and 2 of 3 give 67 %.
  // The three mistakes tie at 1 of 1 and stand in the order of the record. A day's marks are
  // grouped, not in order of time: Monday went right, wrong, right and is drawn as ##x.
  EXPECT_EQ(text,
            "Bericht für Eltern – MATHE-Ziffel\n"
            "Zeitraum: Mo 21.12.2026 bis Do 24.12.2026\n"
            "\n"
            "Geübt an 2 Tagen, zusammen 4 Minuten.\n"
            "5 Aufgaben, davon 2 beim ersten Versuch richtig (40 %).\n"
            "\n"
            "Themen\n"
            "  Thema                                     Aufgaben  beim ersten Versuch richtig  "
            "Entwicklung\n"
            "  1. Teil D · Gilt 29 − 6 > 22 ?                   1                          0 %  "
            "– (noch zu wenige Aufgaben)\n"
            "  2. Teil A · Plus-Aufgaben von 20 bis 100         1                          0 %  "
            "– (noch zu wenige Aufgaben)\n"
            "  2. Teil E · Das kleine Einmaleins                3                         67 %  "
            "– (noch zu wenige Aufgaben)\n"
            "  Entwicklung: wie viel beim ersten Versuch richtig war, in der ersten und in der "
            "zweiten Hälfte\n"
            "  der Aufgaben eines Themas (ab 10 Aufgaben).\n"
            "\n"
            "Das ging oft schief\n"
            "  Aufgaben, wie sie gestellt wurden:\n"
            "    6 * 9 = ?      1 von 1 Mal falsch\n"
            "    64 - 5  ?  55  1 von 1 Mal falsch\n"
            "    45 + 38 = ?    1 von 1 Mal falsch\n"
            "  Die Rechnungen dahinter:\n"
            "    6 * 9 = 54    1 von 1 Mal falsch\n"
            "    64 − 5 = 59   1 von 1 Mal falsch\n"
            "    45 + 38 = 83  1 von 1 Mal falsch\n"
            "\n"
            "Aufgaben und Fehler pro Tag\n"
            "  (# eine Aufgabe ohne Fehler, x eine Aufgabe mit Fehler)\n"
            "  Mo 21.12.2026     3 Aufgaben,    1 mit Fehler  ##x\n"
            "  Do 24.12.2026     2 Aufgaben,    2 mit Fehler  xx\n"
            "\n"
            "Aufgaben, bei denen die Lösung gezeigt wurde\n"
            "  1. Teil D · Gilt 29 − 6 > 22 ?\n"
            "    24.12.2026   64 - 5  >  55                 Eingaben: <, =, >\n");
}

// Topics 31 and 81 share their topic line; the report names them by their menu items.
TEST(Report, TopicsWithEqualLinesAreToldApart) {
  std::vector<record::Answer> rows;
  // Both tasks get three answers, so both topics turn up among the shown solutions as well as in
  // the table. The question is the same; the topic code is what tells them apart.
  AddTask(rows, kTue, 8, 1, 31, "Wenn a + 6 = 27,  so a =", "21", {"20", "22", "21"});
  AddTask(rows, kTue, 8, 2, 81, "Wenn a + 6 = 27,  so a =", "21", {"33", "32", "21"}, 20);
  const report::Report r = report::BuildReport(rows, std::nullopt, std::nullopt);
  const char* names[] = {"1. Teil C · Wenn a + 6 = 27, so a = ?",
                         "1. Teil H · Wenn 34 − b = 28, so b = ?"};
  const std::string text = report::ReportText(r), html = report::ReportHtml(r);
  // The heading of the shown solutions splits the text: a name found before it is in the table,
  // and the second search starts from it to find the name again.
  const std::size_t helped = text.find("Lösung gezeigt");
  ASSERT_NE(helped, std::string::npos);
  for (const char* name : names) {
    EXPECT_LT(text.find(name), helped) << "in the table: " << name;
    EXPECT_NE(text.find(name, helped), std::string::npos) << "among the shown solutions: " << name;
    EXPECT_NE(html.find("<td>" + std::string(name) + "</td>"), std::string::npos) << name;
    EXPECT_NE(html.find("<h3>" + std::string(name) + "</h3>"), std::string::npos) << name;
  }
}

// The same fact asked in two forms counts once; the list runs most often wrong first.
TEST(Report, WhatWentWrongOftenWithTheFactsBehindIt) {
  std::vector<record::Answer> rows;
  int task = 0;
  // Each task needs a number of its own, since rows with the same session and number are the tries
  // at one task.
  for (int i = 0; i < 3; ++i) AddTask(rows, kMon, 8, ++task, 52, "8 x 3 = ", "24", {"21", "24"}, 10 * i);
  AddTask(rows, kMon, 8, ++task, 52, "8 x 3 = ", "24", {"24"}, 40);
  AddTask(rows, kMon, 8, ++task, 81, "Wenn 32 - b = 26,  so b =", "6", {"8", "6"}, 50);
  AddTask(rows, kMon, 8, ++task, 61, "32 - 6 = ", "26", {"24", "26"}, 60);
  AddTask(rows, kMon, 8, ++task, 61, "32 - 6 = ", "26", {"26"}, 70);
  AddTask(rows, kMon, 8, ++task, 12, "45 + 38 = ", "83", {"83"}, 80);
  const report::Report r = report::BuildReport(rows, std::nullopt, std::nullopt);
  // Reduces each entry to a tuple that can be compared: the text, how often it went wrong and how
  // often it was set.
  auto list = [](const std::vector<report::OftenWrong>& l) {
    std::vector<std::tuple<std::string, int, int>> out;
    for (const report::OftenWrong& w : l) out.emplace_back(w.text, w.wrong, w.set);
    return out;
  };
  using Row = std::tuple<std::string, int, int>;
  // 8 x 3 was set four times and went wrong three times. 45 + 38 never went wrong and so is not
  // listed.
  EXPECT_EQ(list(r.wrong_tasks),
            (std::vector<Row>{{"8 x 3 = ?", 3, 4}, {"Wenn 32 - b = 26,  so b = ?", 1, 1},
                              {"32 - 6 = ?", 1, 2}}));
  // As tasks, the two forms of 32 − 6 stand apart with 1 of 1 and 1 of 2; as a fact they add up to
  // 2 of 3. Facts are written with · and −, while tasks keep the characters of their question.
  EXPECT_EQ(list(r.wrong_facts), (std::vector<Row>{{"8 · 3 = 24", 3, 4}, {"32 − 6 = 26", 2, 3}}));
  const std::string text = report::ReportText(r);
  EXPECT_NE(text.find("Das ging oft schief\n  Aufgaben, wie sie gestellt wurden:\n"
                      "    8 x 3 = ?                    3 von 4 Mal falsch\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  Die Rechnungen dahinter:\n    8 · 3 = 24   3 von 4 Mal falsch\n"
                      "    32 − 6 = 26  2 von 3 Mal falsch\n"),
            std::string::npos)
      << text;
  EXPECT_NE(report::ReportHtml(r).find("<td class=\"t\">8 · 3 = 24</td><td class=\"n\">3 von 4 "
                                       "Mal falsch</td>"),
            std::string::npos);

  // Without a wrong answer the heading stays, and one sentence stands in for the lists.
  std::vector<record::Answer> right;
  AddTask(right, kMon, 8, 1, 52, "8 x 3 = ", "24", {"24"});
  EXPECT_NE(report::ReportText(report::BuildReport(right, std::nullopt, std::nullopt))
                .find("Das ging oft schief\n  Nichts – jede Aufgabe war beim ersten Versuch richtig.\n"),
            std::string::npos);
}

// Anna on two days, Ben on one, and answers from before children were recorded.
std::vector<record::Answer> FamilyRecord() {
  // The rows are not in order of time: Ben's Tuesday follows Anna's Thursday, and the unnamed
  // child's session, the earliest of all, comes last. Anna's sessions last 95 s and 60 s, Ben's
  // 140 s and the unnamed child's 60 s.
  std::vector<record::Answer> rows;
  AddTask(rows, kMon, 8, 1, 52, "7 x 8 = ", "56", {"56"}, 30, 1, "Anna");
  AddTask(rows, kMon, 8, 2, 52, "6 x 9 = ", "54", {"45", "54"}, 90, 1, "Anna");
  AddTask(rows, kThu, 9, 1, 12, "45 + 38 = ", "83", {"83"}, 60, 1, "Anna");
  AddTask(rows, kTue, 10, 1, 41, "64 - 5  ?  55", ">", {"<", "=", ">"}, 120, 1, "Ben");
  AddTask(rows, kTue, 10, 2, 41, "38 - 8  ?  30", "=", {"<", "="}, 130, 1, "Ben");
  AddTask(rows, kTue, 10, 3, 12, "22 + 71 = ", "93", {"93"}, 140, 1, "Ben");
  AddTask(rows, kMon, 7, 1, 12, "40 + 5 = ", "45", {"45"}, 60);
  return rows;
}

TEST(Report, ASectionForEachChild) {
  const report::ReportDocument doc =
      report::BuildReportDocument(FamilyRecord(), std::nullopt, std::nullopt, false);
  ASSERT_EQ(doc.children.size(), 3u);
  EXPECT_EQ(doc.children[0].child, "Anna");
  EXPECT_EQ(doc.children[1].child, "Ben");
  EXPECT_EQ(doc.children[2].child, "") << "the unnamed child comes last";
  EXPECT_EQ(doc.total.tasks, 7);
  const std::string text = report::ReportText(doc);
  // The totals first, then each child's own lines.
  const std::size_t total = text.find("7 Aufgaben, davon 4 beim ersten Versuch richtig (57 %).\n");
  const std::size_t anna = text.find("\nAnna\n====\nGeübt an 2 Tagen, zusammen 3 Minuten.\n"
                                     "3 Aufgaben, davon 2 beim ersten Versuch richtig (67 %).\n");
  const std::size_t ben = text.find("\nBen\n===\nGeübt an 1 Tag, zusammen 2 Minuten.\n"
                                    "3 Aufgaben, davon 1 beim ersten Versuch richtig (33 %).\n");
  const std::size_t unnamed = text.find("\nohne Namen\n==========\nGeübt an 1 Tag");
  // find gives npos, the largest size_t, for a missing piece, so a missing total, Anna or Ben
  // fails one of these comparisons. A missing last piece would pass as the greatest, hence its own
  // check against npos.
  EXPECT_LT(total, anna) << text;
  EXPECT_LT(anna, ben) << text;
  EXPECT_LT(ben, unnamed) << text;
  EXPECT_NE(unnamed, std::string::npos) << text;
  EXPECT_EQ(text.find("Die Klasse im Überblick"), std::string::npos);
  // Ben's shown solution is in his section, not in Anna's.
  const std::size_t helped = text.find("64 - 5  >  55");
  EXPECT_GT(helped, ben);
  EXPECT_LT(helped, unnamed);
  const std::string html = report::ReportHtml(doc);
  EXPECT_NE(html.find("<h2 class=\"kind\">Ben</h2>"), std::string::npos);

  // One child: no sections, the child named under the heading.
  std::vector<record::Answer> annas = FamilyRecord();
  std::erase_if(annas, [](const record::Answer& a) { return a.child != "Anna"; });
  const std::string one =
      report::ReportText(report::BuildReportDocument(annas, std::nullopt, std::nullopt, false));
  EXPECT_NE(one.find("Zeitraum: Mo 21.12.2026 bis Do 24.12.2026\nKind: Anna\n\nGeübt an 2 Tagen"),
            std::string::npos)
      << one;
  EXPECT_EQ(one.find("===="), std::string::npos);
}

// Sections as a list of names is read: without case, umlauts as their letters, ß as ss; the
// unnamed child last. The same from the answers in memory and from their summary.
TEST(Report, SectionsInTheOrderOfAListOfNames) {
  const std::vector<std::string> written = {"Zora", "anna", "Ölaf", "", "Emil", "Bärbel",
                                            "Bart", "Anna", "Jörg", "Joß"};
  // Bärbel sorts as barbel, before bart, and Joß as joss, after jorg; by bytes, Ölaf would land
  // behind Zora. Anna and anna are two children who tie without case; the capital then goes first,
  // although anna was written earlier.
  const std::vector<std::string> want = {"Anna", "anna", "Bärbel", "Bart", "Emil",
                                         "Jörg", "Joß",  "Ölaf",   "Zora", ""};
  std::vector<record::Answer> rows;
  int task = 0;
  for (const std::string& child : written) {
    ++task;
    AddTask(rows, kMon, 8, task, 52, "7 * 8 = ", "56", {"56"}, task, 1, child);
  }
  std::vector<std::string> got;
  // The loop may run over a temporary document because children is a data member: binding a
  // reference to it keeps the whole document alive. Through an accessor that returns a reference,
  // the document would be gone before the first round in C++ before C++23.
  for (const report::ChildReport& c :
       report::BuildReportDocument(rows, std::nullopt, std::nullopt, true).children)
    got.push_back(c.child);
  EXPECT_EQ(got, want);
}

TEST(Report, TheClassOverviewComesFirst) {
  const report::ReportDocument doc =
      report::BuildReportDocument(FamilyRecord(), std::nullopt, std::nullopt, true);
  // Anna's 155 s are 2.6 minutes, rounded to 3, and 2 of 3 tasks right at once give 67. The
  // hardest topic is the one with the most errors: her single one is in topic 52, while Ben's two
  // are both sign tasks.
  const report::ClassRow anna = report::ClassRowOf(doc.children[0]);
  EXPECT_EQ(anna.days, 2);
  EXPECT_EQ(anna.minutes, 3);  // 95 s and 60 s
  EXPECT_EQ(anna.tasks, 3);
  EXPECT_EQ(anna.first_right_share_pct, 67);
  EXPECT_EQ(anna.hardest_topic, "2. Teil E · Das kleine Einmaleins");
  EXPECT_EQ(anna.hardest_errors, 1);
  EXPECT_EQ(anna.last_day, kThu);
  const report::ClassRow ben = report::ClassRowOf(doc.children[1]);
  EXPECT_EQ(ben.hardest_topic, "1. Teil D · Gilt 29 − 6 > 22 ?");
  EXPECT_EQ(ben.hardest_errors, 2);
  // Without errors there is no hardest topic to name; the table then shows a dash.
  EXPECT_EQ(report::ClassRowOf(doc.children[2]).hardest_errors, 0);

  const std::string text = report::ReportText(doc);
  // rfind with position 0 can match at the very beginning and nowhere else, so this checks how the
  // text starts.
  EXPECT_EQ(text.rfind("Bericht für die Klasse – MATHE-Ziffel\n", 0), 0u) << text;
  EXPECT_NE(text.find("Die Klasse im Überblick\n"
                      "  Kind        Tage  Minuten  Aufgaben  beim ersten Versuch richtig  "
                      "zuletzt geübt  Thema mit den meisten Fehlern\n"
                      "  Anna           2        3         3                         67 %     "
                      "24.12.2026  2. Teil E · Das kleine Einmaleins (1-mal)\n"
                      "  Ben            1        2         3                         33 %     "
                      "22.12.2026  1. Teil D · Gilt 29 − 6 > 22 ? (2-mal)\n"
                      "  ohne Namen     1        1         1                        100 %     "
                      "21.12.2026  –\n"),
            std::string::npos)
      << text;
  EXPECT_LT(text.find("Die Klasse im Überblick"), text.find("\nAnna\n===="));
  const std::string html = report::ReportHtml(doc);
  EXPECT_NE(html.find("<tr><td>Ben</td><td class=\"n\">1</td><td class=\"n\">2</td>"
                      "<td class=\"n\">3</td><td class=\"n\">33&nbsp;%</td>"
                      "<td class=\"n\">22.12.2026</td><td>1. Teil D · Gilt 29 − 6 &gt; 22 ? "
                      "(2-mal)</td></tr>"),
            std::string::npos)
      << html;
}

// The trend compares the share right at the first try in the first and the second half of a
// topic's tasks.
TEST(Report, TrendOfATopic) {
  struct Case {
    const char* name;
    std::vector<bool> first_right;  // per task, in order
    Trend trend;
    int earlier, later;
  };
  // Ten tasks split into five and five. In "better" 1 of 5 is right in the first half, 20 %, and 5
  // of 5 in the second; "worse" goes from 5 of 5 to 2 of 5, and "same" has 4 of 5 twice. Nine
  // tasks are one short of the ten a trend needs, yet both shares are still worked out.
  const Case cases[] = {
      {"too few", std::vector<bool>(9, true), Trend::TooFew, 100, 100},
      {"better",
       {false, false, false, true, false, true, true, true, true, true},
       Trend::Better,
       20,
       100},
      {"worse",
       {true, true, true, true, true, true, false, true, false, false},
       Trend::Worse,
       100,
       40},
      {"same", {true, false, true, true, true, true, true, true, false, true}, Trend::Same, 80, 80},
  };
  for (const Case& c : cases) {
    std::vector<record::Answer> rows;
    for (std::size_t i = 0; i < c.first_right.size(); ++i) {
      // A task marked false gets a wrong answer and then the right one, so the cases differ in the
      // first try alone. Tasks start 20 s apart, which leaves room for the second answer after 5
      // s.
      const std::vector<std::string> typed =
          c.first_right[i] ? std::vector<std::string>{"56"} : std::vector<std::string>{"5", "56"};
      AddTask(rows, kTue, 10, static_cast<int>(i) + 1, 52, "7 * 8 = ", "56", typed,
              static_cast<int>(i) * 20);
    }
    const report::Report r = report::BuildReport(rows, std::nullopt, std::nullopt);
    ASSERT_EQ(r.topics.size(), 1u) << c.name;
    EXPECT_EQ(r.topics[0].trend, c.trend) << c.name;
    EXPECT_EQ(r.topics[0].earlier_share_pct, c.earlier) << c.name;
    EXPECT_EQ(r.topics[0].later_share_pct, c.later) << c.name;
  }
}

TEST(Report, EmptyRecordGivesAShortFriendlyReport) {
  // With a start but no end, the period reads "ab" and the day. There are no days to draw, so the
  // page must come without a chart.
  const report::Report r = report::BuildReport({}, Day{2026, 12, 1}, std::nullopt);
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(report::ReportText(r),
            "Bericht für Eltern – MATHE-Ziffel\n"
            "Zeitraum: ab Di 1.12.2026\n"
            "\n"
            "Hier steht noch nichts: In diesem Zeitraum wurde mit MATHE-Ziffel nicht geübt.\n"
            "Sobald Ihr Kind Aufgaben rechnet, zeigt dieser Bericht, was es geübt hat und wie "
            "es klappt.\n");
  const std::string html = report::ReportHtml(r);
  EXPECT_NE(html.find("Hier steht noch nichts"), std::string::npos);
  EXPECT_EQ(html.find("<svg"), std::string::npos);
}

TEST(Report, HtmlIsOnePageWithAnInlineChartAndNothingFromOutside) {
  std::vector<record::Answer> rows = SmallRecord();
  // The markup has to reach the page for the check to mean something: with three answers the task
  // lands among the shown solutions, where what was typed is printed.
  AddTask(rows, kMon, 8, 3, 52, "2 * 2 = ", "4", {"<script>alert(1)</script>", "5", "4"}, 70);
  const std::string html =
      report::ReportHtml(report::BuildReport(rows, std::nullopt, std::nullopt));
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<svg"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos) << "typed text is escaped";
  EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
  // These are the ways HTML and CSS name other files or pages; without them the report is complete
  // in its one file.
  for (const char* outside : {"src=", "href=", "@import", "url("})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  // Monday: a bar and its errors; Thursday: a bar whose tasks all had errors.
  std::size_t rects = 0;
  for (std::size_t at = html.find("<rect"); at != std::string::npos;
       at = html.find("<rect", at + 1))
    ++rects;
  EXPECT_EQ(rects, 4u);
  EXPECT_NE(html.find("Eingaben: &lt;, =, &gt;"), std::string::npos);
}

TEST(Report, PdfReadsBackAsTheReport) {
  // The shell returns 0 when it finds the program. Otherwise the test is skipped, not failed, as
  // nothing could read the PDF back.
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext";
  testsupport::TestFolder dir("report_pdf");
  std::string error;
  ASSERT_TRUE(report::WriteReportPdf(report::BuildReport(SmallRecord(), std::nullopt, std::nullopt),
                                     dir / "bericht.pdf", error))
      << error;
  const testsupport::CommandResult text = testsupport::RunIn(dir.Path(), "pdftotext bericht.pdf -");
  ASSERT_EQ(text.code, 0) << text.err;
  // "64 - 5 > 55" is looked for with single spaces although the report has two on each side of the
  // sign: the text read back from the PDF does not keep them.
  for (const char* expected :
       {"Bericht für Eltern – MATHE-Ziffel", "Zeitraum: Mo 21.12.2026 bis Do 24.12.2026",
        "Geübt an 2 Tagen, zusammen 4 Minuten.", "Das kleine Einmaleins", "67 %",
        "Aufgaben und Fehler pro Tag", "64 - 5 > 55", "Eingaben: <, =, >"})
    EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;

  // The folder "kein" was not made, so writing must fail and the message must name the file.
  EXPECT_FALSE(report::WriteReportPdf(report::BuildReport({}, std::nullopt, std::nullopt),
                                      dir / "kein" / "ordner.pdf", error));
  EXPECT_NE(error.find("ordner.pdf"), std::string::npos);
}

// Every page names the report and its place; each child's section starts on a page of its own.
TEST(Report, EveryPdfPageHasTheHeadingAndItsNumber) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext";
  std::vector<record::Answer> rows = FamilyRecord();
  // The products run from 7 to 63, so 1 and 2 are wrong for each task and all 70 reach a third
  // answer. The factors 1 to 9 repeat, which sets 3 x 7 at i = 2, 11, 20 and so on, eight times;
  // its fact is looked for below.
  for (int i = 0; i < 70; ++i)  // a long list of shown solutions for Anna
    AddTask(rows, kThu, 15, i + 1, 52, std::to_string(i % 9 + 1) + " x 7 = ",
            std::to_string((i % 9 + 1) * 7), {"1", "2", std::to_string((i % 9 + 1) * 7)}, 20 * i, 1,
            "Anna");
  testsupport::TestFolder dir("report_pages");
  for (const bool for_class : {false, true}) {
    const report::ReportDocument doc =
        report::BuildReportDocument(rows, std::nullopt, std::nullopt, for_class);
    std::string error;
    ASSERT_TRUE(report::WriteReportPdf(doc, dir / "bericht.pdf", error)) << error;
    const testsupport::CommandResult info =
        testsupport::RunIn(dir.Path(), "pdfinfo bericht.pdf | sed -n 's/^Pages: *//p'");
    // atoi gives 0 for text without a number, so a pdfinfo that failed is caught by the next check
    // too. Four pages are one for the totals and at least one for each of the three children.
    const int pages = std::atoi(info.out.c_str());
    ASSERT_GE(pages, 4) << info.out << info.err;
    const std::string title = for_class ? "Bericht für die Klasse – MATHE-Ziffel"
                                       : "Bericht für Eltern – MATHE-Ziffel";
    std::string all;
    for (int page = 1; page <= pages; ++page) {
      // With the same first and last page, pdftotext gives a single page, so title and number are
      // checked on each one. The pages are also joined in all, for phrases that may stand on any
      // of them.
      const testsupport::CommandResult text = testsupport::RunIn(
          dir.Path(), "pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) +
                          " bericht.pdf -");
      ASSERT_EQ(text.code, 0) << text.err;
      EXPECT_NE(text.out.find(title), std::string::npos) << page << "\n" << text.out;
      const std::string number = "Seite " + std::to_string(page) + " von " + std::to_string(pages);
      EXPECT_NE(text.out.find(number), std::string::npos) << number << "\n" << text.out;
      all += text.out;
    }
    // One wording for the first try and for the trend, as in the text and the page.
    for (const char* words : {"beim ersten Versuch richtig", "Entwicklung: wie viel beim ersten",
                              "noch zu wenige Aufgaben", "Das ging oft schief", "3 · 7 = 21"})
      EXPECT_NE(all.find(words), std::string::npos) << words;
    EXPECT_EQ(all.find("gleich richtig"), std::string::npos);
    // Comparing the two bools demands the overview in the class form and forbids it in the
    // parents' form.
    EXPECT_EQ(all.find("Die Klasse im Überblick") != std::string::npos, for_class);
    EXPECT_LT(all.find("MATHE-Ziffel · Ben\n"), all.find("MATHE-Ziffel · ohne Namen\n"))
        << "the running head names the child";
  }
}

TEST(Report, ParsesDays) {
  // A dotted date is day first, so 1.2.2026 is the first of February, and the year 26 means 2026.
  // The day must exist: 29 February does in 2028 but not in 2026, and April ends at 30. Trailing
  // characters, a minus sign, a missing year and a year as early as 1979 give nullopt.
  const std::pair<const char*, std::optional<Day>> cases[] = {
      {"2026-12-24", Day{2026, 12, 24}},
      {"24.12.2026", Day{2026, 12, 24}},
      {"1.2.2026", Day{2026, 2, 1}},
      {"24.12.26", Day{2026, 12, 24}},
      {"2028-02-29", Day{2028, 2, 29}},
      {"2026-02-29", std::nullopt},
      {"31.4.2026", std::nullopt},
      {"2026-13-01", std::nullopt},
      {"2026-1-1x", std::nullopt},
      {"gestern", std::nullopt},
      {"", std::nullopt},
      {"1979-12-31", std::nullopt},
      {"24.12.", std::nullopt},
      {"-1.12.2026", std::nullopt},
  };
  for (const auto& [text, day] : cases) EXPECT_EQ(report::ParseDay(text), day) << text;
  // 86,399,999,999 µs is one microsecond short of 24 hours, the last moment that still belongs to
  // the day. The parentheses around Day keep the commas in its braces from splitting the macro's
  // arguments.
  EXPECT_EQ(report::DayOf(report::DayStart_us(Day{2026, 12, 24}) + 86'399'999'999),
            (Day{2026, 12, 24}));
  EXPECT_EQ(report::DayText(Day{2026, 12, 27}, true), "So 27.12.2026");
}

TEST(Report, CommandLine) {
  testsupport::TestFolder dir("report_cmd");
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* err;  // a piece of the message
  };
  const std::string record = (dir / "leer.sqlite").string();
  testsupport::WriteAll(record, "");  // an empty record
  testsupport::WriteAll(dir / "kaputt.sqlite", std::string(8192, 'Z'));
  // Code 2 means refused arguments, 1 a file that cannot be read or written. A value may be the
  // next argument or follow an equals sign. The 8192 bytes of Z exist but are no database, which
  // gives another message than a missing file. In the last case --verlauf comes twice and the
  // message names the second path, so the later one counts.
  const Case cases[] = {
      {{"--bericht", "--verlauf", record}, 0, ""},
      {{"--bericht", "--klasse", "--verlauf", record}, 0, ""},
      {{"--bericht", "--klasse=ja"}, 2, "--klasse takes no value"},
      {{"--bericht", "--seit", "30.2.2026"}, 2, "bad date \"30.2.2026\" for --seit"},
      {{"--bericht", "--seit=2026-12-24", "--bis", "1.12.2026"}, 2, "lies before --seit"},
      {{"--bericht", "--pdf", "a.pdf", "--html", "a.html"}, 2, "exclude each other"},
      {{"--bericht", "--count", "3"}, 2, "option --count does not go with this command"},
      {{"--bericht", "--seit"}, 2, "--seit needs a value"},
      {{"--bericht", "heute"}, 2, "unexpected argument \"heute\""},
      {{"--bericht", "--html", (dir / "nicht" / "da.html").string(), "--verlauf", record},
       1,
       "cannot write"},
      {{"--bericht", "--verlauf", (dir / "kaputt.sqlite").string()}, 1, "cannot read the record"},
      {{"--bericht", "--verlauf", record, "--verlauf", (dir / "fehlt.sqlite").string()},
       1,
       "fehlt.sqlite: "},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(report::RunReportCommand(c.args, out, err), c.code) << c.args[1];
    // The first two cases expect an empty piece, which find meets at once in any text, so for them
    // the code is what counts.
    EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    if (c.code == 2) {
      EXPECT_EQ(out.str(), "");
    }
  }
}

}  // namespace
