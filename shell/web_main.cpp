// ziffel in the browser page: the program with its record, without the command-line commands.
// The page's folder (XDG_DATA_HOME and XDG_CONFIG_HOME here) is kept in the browser's storage;
// the page's buttons for parents call the functions below.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>

#include "platform/launch/launch.h"
#include "platform/machine/machine.h"
#include "platform/web/web_storage.h"
#include "shell/printing/layout.h"
#include "shell/program/program.h"
#include "shell/record/record.h"
#include "shell/record/record_page.h"
#include "shell/report/mistakes.h"
#include "shell/report/report.h"
#include "tasks/random.h"

namespace {

char* Copy(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // namespace

extern "C" {

// The parents' report over the whole record as an HTML page (UTF-8, malloc'd; the page frees it);
// null with the reason on the error stream when the record cannot be read.
char* ziffel_report_html() {
  std::string error;
  const auto answers = record::ReadAnswers(record::GetRecordState().path,
                                           std::numeric_limits<std::int64_t>::min(),
                                           std::numeric_limits<std::int64_t>::max(), error);
  if (!answers) {
    std::cerr << "ziffel: " << error << "\n";
    return nullptr;
  }
  return Copy(report::ReportHtml(
      report::BuildReportDocument(*answers, std::nullopt, std::nullopt, /*for_class=*/false)));
}

// Adds the answers of the record file at path (see record::AddAnswersFrom): how many, or -1.
// `message` gets a malloc'd line for the page: what was added, or why nothing was.
int ziffel_record_load(const char* path, char** message) {
  std::string error;
  const std::optional<int> added = record::AddAnswersFrom(path, error);
  *message = Copy(added ? std::to_string(*added) : error);
  return added ? *added : -1;
}

// The worksheet of mistakes over the whole record, of the run's child when one was chosen (as the
// desktop's `ziffel --worksheet --aus-fehlern --pdf FILE [--kind NAME]`): the size of its PDF,
// with the bytes in *pdf and the download's name in *text (both malloc'd; the page frees them).
// 0 when the record holds no wrong answer; -1 with the reason in *text when the record cannot be
// read or the sheet not made.
int ziffel_mistake_sheet_pdf(char** pdf, char** text) {
  *pdf = nullptr;
  *text = nullptr;
  const record::RecordState& state = record::GetRecordState();
  std::string error;
  const auto answers = record::ReadWrongAnswers(
      {state.path}, std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::int64_t>::max(),
      state.child.empty() ? std::nullopt : std::optional<std::string>(state.child), error);
  if (!answers) {
    *text = Copy(error);
    return -1;
  }
  const report::MistakeSheet sheet =
      report::MistakeWorksheetTasks(*answers, report::kMistakeSheetTasks);
  if (sheet.tasks.empty()) return 0;
  const pc::DateTime now = pc::Now();
  std::string bytes;
  if (!report::MistakeWorksheetPdf(sheet, /*key=*/false, printing::DocumentDate(now), bytes,
                                   error)) {
    *text = Copy(error);
    return -1;
  }
  *pdf = static_cast<char*>(std::malloc(bytes.size()));
  *text = Copy(pc::DocumentLabel("Übungsblatt aus Fehlern", now) + ".pdf");  // as the desktop names it
  if (*pdf == nullptr || *text == nullptr) {
    std::free(*pdf);
    std::free(*text);
    *pdf = *text = nullptr;
    return -1;
  }
  std::memcpy(*pdf, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

}  // extern "C"

int main(int argc, char** argv) {
  const pc::ProgramInfo info{
      .name = "ziffel",
      .title = "MATHE-Ziffel",
      .uses_printer = true,
      .render_document =
          [](const pc::Document& doc, std::string& pdf, std::string& error) {
            return printing::DocumentPdf(doc, {}, pdf, error);
          },
      .tty_to_stdout = false,
  };
  return pc::Launch(argc, argv, info, [](const std::vector<std::string>& /*args*/) {
    tasks::InitRandom(pc::TimeOfDay_ns);
    record::OnEveryCommit(pc::KeepPageFolderSoon);
    record::OpenRecord(record::DefaultRecordPath(), std::cerr, [] {
      const pc::DateTime now = pc::Now();
      char text[48];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year, now.month, now.day);
      return std::string(text);
    });
    shell::ProgramMain();
    record::CloseRecord();
  });
}
