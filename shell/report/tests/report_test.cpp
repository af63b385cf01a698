// The parents' report: its numbers and text for fixed records, the HTML and PDF forms, dates
// and the command line.
#include "shell/report/report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/error/exit_codes.h"
#include "shell/report/tests/fixture.h"
#include "testsupport/testsupport.h"

namespace {

using report::Day;
using report::Trend;
using report::testing::AddTask;

constexpr Day kMon{2026, 12, 21};
constexpr Day kTue{2026, 12, 22};
constexpr Day kThu{2026, 12, 24};

// Two days: on Monday two sessions of times tables, on Thursday a sign task that needed the
// solution and a task left after one wrong answer.
std::vector<record::Answer> SmallRecord() {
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
  EXPECT_EQ(r.tasks, 5);
  EXPECT_EQ(r.firstRight, 2);
  // Sessions: 8 h until 65 s, 17 h until 120 s, 9 h until 80 s.
  EXPECT_NEAR(r.minutes, (65 + 120 + 80) / 60.0, 1e-9);
  ASSERT_EQ(r.perDay.size(), 2u);
  EXPECT_EQ(r.perDay[0].tasks, 3);
  EXPECT_EQ(r.perDay[0].errors, 1);
  EXPECT_EQ(r.perDay[1].tasks, 2);
  EXPECT_EQ(r.perDay[1].errors, 2);
  // Menu order: 1D (41) before 2A (12) before 2E (52).
  ASSERT_EQ(r.topics.size(), 3u);
  EXPECT_EQ(r.topics[0].topic, 41);
  EXPECT_EQ(r.topics[1].topic, 12);
  EXPECT_EQ(r.topics[2].topic, 52);
  EXPECT_EQ(r.topics[2].tasks, 3);
  EXPECT_EQ(r.topics[2].firstRight, 2);
  ASSERT_EQ(r.helped.size(), 1u);
  ASSERT_EQ(r.helped[0].tasks.size(), 1u);
  EXPECT_EQ(r.helped[0].tasks[0].solution, "64 - 5  >  55");
  EXPECT_EQ(r.helped[0].tasks[0].typed, (std::vector<std::string>{"<", "=", ">"}));
}

TEST(Report, TextOfASmallRecord) {
  const std::string text =
      report::ReportText(report::BuildReport(SmallRecord(), std::nullopt, std::nullopt));
  EXPECT_EQ(text,
            "Bericht für Eltern – MATHE-Ziffel\n"
            "Zeitraum: Mo 21.12.2026 bis Do 24.12.2026\n"
            "\n"
            "Geübt an 2 Tagen, zusammen 4 Minuten.\n"
            "5 Aufgaben, davon 2 beim ersten Versuch richtig (40 %).\n"
            "\n"
            "Themen\n"
            "  Thema                          Aufgaben  gleich richtig  Entwicklung\n"
            "  Gilt 29 - 6 > 22 ?                    1             0 %  – (zu wenige Aufgaben)\n"
            "  Plus-Aufgaben von  20 bis 100         1             0 %  – (zu wenige Aufgaben)\n"
            "  Das kleine Einmaleins                 3            67 %  – (zu wenige Aufgaben)\n"
            "\n"
            "Aufgaben und Fehler pro Tag\n"
            "  (# eine Aufgabe ohne Fehler, x eine Aufgabe mit Fehler)\n"
            "  Mo 21.12.2026     3 Aufgaben,    1 mit Fehler  ##x\n"
            "  Do 24.12.2026     2 Aufgaben,    2 mit Fehler  xx\n"
            "\n"
            "Aufgaben, bei denen die Lösung gezeigt wurde\n"
            "  Gilt 29 - 6 > 22 ?\n"
            "    24.12.2026   64 - 5  >  55                 Eingaben: <, =, >\n");
}

// The trend compares the share right at the first try in the first and the second half of a
// topic's tasks.
TEST(Report, TrendOfATopic) {
  struct Case {
    const char* name;
    std::vector<bool> firstRight;  // per task, in order
    Trend trend;
    int earlier, later;
  };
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
    for (std::size_t i = 0; i < c.firstRight.size(); ++i) {
      const std::vector<std::string> typed =
          c.firstRight[i] ? std::vector<std::string>{"56"} : std::vector<std::string>{"5", "56"};
      AddTask(rows, kTue, 10, static_cast<int>(i) + 1, 52, "7 * 8 = ", "56", typed,
              static_cast<int>(i) * 20);
    }
    const report::Report r = report::BuildReport(rows, std::nullopt, std::nullopt);
    ASSERT_EQ(r.topics.size(), 1u) << c.name;
    EXPECT_EQ(r.topics[0].trend, c.trend) << c.name;
    EXPECT_EQ(r.topics[0].earlierShare_pct, c.earlier) << c.name;
    EXPECT_EQ(r.topics[0].laterShare_pct, c.later) << c.name;
  }
}

TEST(Report, EmptyRecordGivesAShortFriendlyReport) {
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
  AddTask(rows, kMon, 8, 3, 52, "2 * 2 = ", "4", {"<script>alert(1)</script>", "5", "4"}, 70);
  const std::string html =
      report::ReportHtml(report::BuildReport(rows, std::nullopt, std::nullopt));
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<svg"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos) << "typed text is escaped";
  EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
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
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext";
  testsupport::TestFolder dir("report_pdf");
  std::string error;
  ASSERT_TRUE(report::WriteReportPdf(report::BuildReport(SmallRecord(), std::nullopt, std::nullopt),
                                     dir / "bericht.pdf", error))
      << error;
  const testsupport::CommandResult text = testsupport::RunIn(dir.path(), "pdftotext bericht.pdf -");
  ASSERT_EQ(text.code, 0) << text.err;
  for (const char* expected :
       {"Bericht für Eltern – MATHE-Ziffel", "Zeitraum: Mo 21.12.2026 bis Do 24.12.2026",
        "Geübt an 2 Tagen, zusammen 4 Minuten.", "Das kleine Einmaleins", "67 %",
        "Aufgaben und Fehler pro Tag", "64 - 5 > 55", "Eingaben: <, =, >"})
    EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;

  EXPECT_FALSE(report::WriteReportPdf(report::BuildReport({}, std::nullopt, std::nullopt),
                                      dir / "kein" / "ordner.pdf", error));
  EXPECT_NE(error.find("ordner.pdf"), std::string::npos);
}

TEST(Report, ParsesDays) {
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
  testsupport::WriteAll(dir / "kaputt.sqlite", std::string(8192, 'Z'));
  const Case cases[] = {
      {{"--bericht", "--verlauf", record}, 0, ""},
      {{"--bericht", "--seit", "30.2.2026"},
       exit_code::kUsage,
       "bad date \"30.2.2026\" for --seit"},
      {{"--bericht", "--seit=2026-12-24", "--bis", "1.12.2026"},
       exit_code::kUsage,
       "lies before --seit"},
      {{"--bericht", "--pdf", "a.pdf", "--html", "a.html"},
       exit_code::kUsage,
       "exclude each other"},
      {{"--bericht", "--count", "3"},
       exit_code::kUsage,
       "option --count does not go with this command"},
      {{"--bericht", "--seit"}, exit_code::kUsage, "--seit needs a value"},
      {{"--bericht", "heute"}, exit_code::kUsage, "unexpected argument \"heute\""},
      {{"--bericht", "--html", (dir / "nicht" / "da.html").string(), "--verlauf", record},
       1,
       "cannot write"},
      {{"--bericht", "--verlauf", (dir / "kaputt.sqlite").string()}, 1, "cannot read the record"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(report::RunReportCommand(c.args, out, err), c.code) << c.args[1];
    EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    if (c.code == exit_code::kUsage) {
      EXPECT_EQ(out.str(), "");
    }
  }
}

}  // namespace
