// The report's German texts and the pieces that the text, HTML and PDF forms share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/report/report.h"

namespace report {

inline constexpr std::string_view kReportTitle = "Bericht für Eltern – MATHE-Ziffel";
inline constexpr std::string_view kEmptyReport[] = {
    "Hier steht noch nichts: In diesem Zeitraum wurde mit MATHE-Ziffel nicht geübt.",
    "Sobald Ihr Kind Aufgaben rechnet, zeigt dieser Bericht, was es geübt hat und wie es klappt.",
};
inline constexpr std::string_view kTopicsHeading = "Themen";
inline constexpr std::string_view kTopicColumn = "Thema";
inline constexpr std::string_view kTasksColumn = "Aufgaben";
inline constexpr std::string_view kFirstTryColumn = "beim ersten Versuch richtig";
inline constexpr std::string_view kTrendColumn = "Entwicklung";
inline constexpr std::string_view kTrendNote =
    "Entwicklung: wie viel beim ersten Versuch richtig war, in der ersten und in der zweiten "
    "Hälfte der Aufgaben eines Themas (ab 10 Aufgaben).";
inline constexpr std::string_view kTrendBetter = "besser";
inline constexpr std::string_view kTrendSame = "etwa gleich";
inline constexpr std::string_view kTrendWorse = "schwächer";
inline constexpr std::string_view kTrendTooFew = "– (noch zu wenige Aufgaben)";
inline constexpr std::string_view kOftenWrongHeading = "Das ging oft schief";
inline constexpr std::string_view kWrongTasksLabel = "Aufgaben, wie sie gestellt wurden:";
inline constexpr std::string_view kWrongFactsLabel = "Die Rechnungen dahinter:";
inline constexpr std::string_view kNothingWrong =
    "Nichts – jede Aufgabe war beim ersten Versuch richtig.";
inline constexpr std::string_view kClassTitle = "Bericht für die Klasse – MATHE-Ziffel";
inline constexpr std::string_view kClassHeading = "Die Klasse im Überblick";
inline constexpr std::string_view kChildColumn = "Kind";
inline constexpr std::string_view kDaysColumn = "Tage";
inline constexpr std::string_view kMinutesColumn = "Minuten";
inline constexpr std::string_view kHardestColumn = "Thema mit den meisten Fehlern";
inline constexpr std::string_view kLastDayColumn = "zuletzt geübt";
inline constexpr std::string_view kChildLabel = "Kind: ";
inline constexpr std::string_view kUnnamedChild = "ohne Namen";
inline constexpr std::string_view kChartHeading = "Aufgaben und Fehler pro Tag";
inline constexpr std::string_view kTextChartLegend =
    "  (# eine Aufgabe ohne Fehler, x eine Aufgabe mit Fehler)";
inline constexpr std::string_view kLegendTasks = "Aufgaben";
inline constexpr std::string_view kLegendErrors = "davon mit Fehler";
inline constexpr std::string_view kHelpedHeading = "Aufgaben, bei denen die Lösung gezeigt wurde";
inline constexpr std::string_view kNoneHelped =
    "Keine – jede Aufgabe war spätestens beim zweiten Versuch richtig.";
inline constexpr std::string_view kTypedLabel = "Eingaben:";

inline constexpr int kTextChartWidth = 40;  // characters of the longest bar
inline constexpr std::size_t kTextLineWidth = 96;  // characters of a wrapped line of text
inline constexpr int kHtmlChartWidth = 720;
inline constexpr int kHtmlChartHeight = 240;

// "Zeitraum: Di 1.12.2026 bis Do 24.12.2026"; empty when there is no period.
std::string PeriodText(const Report& r);
// "Geübt an 12 Tagen, zusammen 95 Minuten."
std::string SummaryLine(const Report& r);
// "340 Aufgaben, davon 279 beim ersten Versuch richtig (82 %)."
std::string FirstTryLine(const Report& r);
// "besser (70 % → 85 %)", ...
std::string TrendText(const TopicStats& s);
// "4 von 6 Mal falsch"
std::string WrongCountText(const OftenWrong& w);
// The child's name as the report shows it.
std::string ChildName(const std::string& child);
// A class row's topic with most errors and their number: "2. Teil E · Das kleine Einmaleins (4-mal)";
// "–" when nothing went wrong.
std::string HardestText(const ClassRow& row);
// "Seite 2 von 3"
std::string PageText(int page, int pages);
// The report's heading: the parents' or the class's.
std::string_view TitleOf(const ReportDocument& doc);
// "54, 58, 56"; a sign typed shows as itself, nothing typed as "–".
std::string JoinTyped(const std::vector<std::string>& typed);

// The chart in drawing units, y growing downwards.
struct ChartBar {
  double x, width, top, error_top, bottom;
};
struct ChartTick {
  double y;
  int value;
};
struct ChartLabel {
  double x;
  std::string text;
};
struct ChartLayout {
  double left, right, top, bottom;
  std::vector<ChartBar> bars;
  std::vector<ChartTick> ticks;
  std::vector<ChartLabel> labels;
};
// Every day of the period gets a slot; days with practice get a bar.
ChartLayout LayOutChart(const Report& r, double width, double height);

}  // namespace report
