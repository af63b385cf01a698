/*
 * Collects the tasks answered wrong, tops them up with newly built tasks of the same variants, and
 * hands the sheet to the worksheet writers as text lines or as a PDF. MistakeWorksheetTasks makes
 * the sheet and the other functions render it, so one sheet can give matching pages with and
 * without solutions. The generators work on a shared state, which is copied before the first fresh
 * task and put back after the last. Sheets hold UTF-8; their text is turned into CP437 for the
 * writers.
 */
#include "shell/report/mistakes.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/cp437/cp437.h"
#include "shell/printing/pdf_worksheet.h"
#include "shell/printing/worksheet.h"
#include "shell/report/report.h"
#include "shell/topics/topic_names.h"
#include "tasks/catalogue.h"
#include "tasks/task.h"

namespace report {

namespace {

// A wrong answer with the topic and variant to build more like it. Topic -1 marks an entry that a
// later wrong answer to the same question has replaced.
struct Mistake {
  int topic = 0;
  int variant = 0;
  SheetTask task;
};

int TopicOrder(int code) {
  const auto& catalogue = tasks::Catalogue();
  for (std::size_t i = 0; i < catalogue.size(); ++i)
    if (catalogue[i]->code == code) return static_cast<int>(i);
  // With 20 catalogue entries, unknown code 7 gets place 27, behind the known ones.
  return static_cast<int>(catalogue.size()) + code;
}

// A new task of the variant, built as a session builds one.
std::optional<SheetTask> FreshTask(int topic_code, int variant) {
  tasks::StartTaskSeries();
  if (!tasks::BuildTaskOfVariant(static_cast<tasks::TopicCode>(topic_code), variant))
    return std::nullopt;
  // The built task lies in the shared state, so its text is copied out before another build
  // replaces it.
  const tasks::Task& task = tasks::Tasks().task;
  return SheetTask{pc::Cp437ToUtf8(task.question.view()), task.answerKind == tasks::kSignTask
                                                              ? std::string(1, task.expectedSign)
                                                              : tasks::NumberText(task.answer)};
}

PdfWorksheet SheetPdf(const MistakeSheet& sheet, bool key, const std::string& date) {
  PdfWorksheet pdf;
  pdf.date = date;
  pdf.key = key;
  for (const int code : sheet.topic_codes) pdf.topic_lines.push_back(topics::TopicNameCp437(code));
  for (const SheetTask& t : sheet.tasks)
    pdf.tasks.push_back(
        {pc::Utf8ToCp437(t.question), pc::Utf8ToCp437(WithSolution(t.question, t.solution))});
  return pdf;
}

}  // namespace

MistakeSheet MistakeWorksheetTasks(const std::vector<record::Answer>& answers, int count) {
  MistakeSheet sheet;
  // Each task that went wrong once, at its latest wrong answer.
  std::vector<Mistake> mistakes;
  // Topic and question text to the latest place in `mistakes`; nothing is erased while the loop
  // runs, so the places stay valid.
  std::map<std::pair<int, std::string>, std::size_t> seen;
  for (const record::Answer& a : answers) {
    if (a.right) continue;
    const auto key = std::make_pair(a.topic, a.question);
    if (const auto it = seen.find(key); it != seen.end()) mistakes[it->second].topic = -1;
    seen[key] = mistakes.size();
    mistakes.push_back({a.topic, a.variant, {a.question, a.solution}});
  }
  std::erase_if(mistakes, [](const Mistake& m) { return m.topic < 0; });
  if (mistakes.empty() || count <= 0) return sheet;
  // With 30 mistakes and a count of 25 the 5 oldest go.
  if (static_cast<int>(mistakes.size()) > count)
    mistakes.erase(mistakes.begin(), mistakes.end() - count);

  for (const Mistake& m : mistakes) sheet.tasks.push_back(m.task);
  std::vector<std::pair<int, int>> variants;
  for (const Mistake& m : mistakes)
    if (std::find(variants.begin(), variants.end(), std::make_pair(m.topic, m.variant)) ==
        variants.end())
      variants.emplace_back(m.topic, m.variant);
  if (static_cast<int>(sheet.tasks.size()) < count) {
    const tasks::TasksState kept = tasks::Tasks();
    std::size_t next = 0;
    int misses = 0;
    // Stops short of `count` once a whole round of the variants has built nothing: with 3
    // variants, after 3 misses in a row.
    while (static_cast<int>(sheet.tasks.size()) < count &&
           misses < static_cast<int>(variants.size())) {
      const auto [topic, variant] = variants[next++ % variants.size()];
      if (std::optional<SheetTask> fresh = FreshTask(topic, variant)) {
        sheet.tasks.push_back(std::move(*fresh));
        misses = 0;
      } else {
        ++misses;  // a variant this program does not know any more
      }
    }
    tasks::RestoreTasks(kept);
  }

  std::set<int> topics;
  for (const Mistake& m : mistakes) topics.insert(m.topic);
  std::vector<int> ordered(topics.begin(), topics.end());
  // The set has dropped the repeats but sorts by code; the sheet wants menu order.
  std::sort(ordered.begin(), ordered.end(),
            [](int a, int b) { return TopicOrder(a) < TopicOrder(b); });
  for (const int code : ordered) {
    sheet.topic_codes.push_back(code);
  }
  return sheet;
}

std::vector<std::string> MistakeWorksheetLines(const MistakeSheet& sheet, bool key) {
  std::vector<std::string> topic_lines;
  for (const int code : sheet.topic_codes) topic_lines.push_back(topics::TopicNameCp437(code));
  std::size_t next = 0;
  std::vector<std::string> lines;
  WriteWorksheet(
      topic_lines, static_cast<int>(sheet.tasks.size()),
      [&] {
        // Must be asked for at most once per task, since `next` is not checked against the end.
        const SheetTask& t = sheet.tasks[next++];
        return pc::Utf8ToCp437(key ? WithSolution(t.question, t.solution) : t.question);
      },
      [&lines](std::string_view line) { lines.push_back(pc::Cp437ToUtf8(line)); });
  return lines;
}

bool MistakeWorksheetPdf(const MistakeSheet& sheet, bool key, const std::string& date,
                         std::string& bytes, std::string& error) {
  return PdfWorksheetBytes(SheetPdf(sheet, key, date), bytes, error);
}

#ifndef __EMSCRIPTEN__  // the page writes no files
bool WriteMistakeWorksheetPdf(const MistakeSheet& sheet, bool key, const std::string& date,
                              const std::string& path, std::string& error) {
  return WritePdfWorksheet(SheetPdf(sheet, key, date), path, error);
}
#endif

}  // namespace report
