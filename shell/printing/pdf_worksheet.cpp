#include "shell/printing/pdf_worksheet.h"

#include <algorithm>

#include "platform/cp437/cp437.h"
#include "platform/pdf/pdf.h"

namespace {

using pdf::Font;

constexpr double kLeft_mm = 20.0;
constexpr double kRight_mm = pdf::kPageWidth_mm - 20.0;
constexpr double kHeaderBaseline_mm = 18.0;
constexpr double kFooterBaseline_mm = 287.0;
constexpr double kBodyBottom_mm = 276.0;
constexpr double kTaskSize_pt = 13.0;
constexpr double kRow_mm = 8.0;
constexpr double kBlockGap_mm = 4.0;
constexpr double kBoxWidth_mm = 32.0;
constexpr double kBoxHeight_mm = 6.8;
constexpr double kKeyRow_mm = 6.0;
constexpr double kKeySize_pt = 10.5;

std::string Utf8(const std::string& cp437) { return pc::Cp437ToUtf8(cp437); }

struct Layout {
  int firstPageTasks = 0;
  int pageTasks = 0;
  int keyPageTasks = 0;
};

// Tasks that fit from `top` to the body's bottom in rows and blocks of five.
int TasksFitting(double top_mm) {
  int n = 0;
  for (double y = top_mm;; ++n) {
    if (n > 0 && n % 5 == 0) y += kBlockGap_mm;
    if (y > kBodyBottom_mm) return n;
    y += kRow_mm;
  }
}

void Header(pdf::PdfWriter& w, const std::string& title, const std::string& date) {
  w.Text(kLeft_mm, kHeaderBaseline_mm, title, Font::SansBold, 16);
  if (!date.empty())
    w.Text(kRight_mm - w.TextWidth_mm(date, Font::Sans, 9), kHeaderBaseline_mm, date, Font::Sans,
           9);
  w.Line(kLeft_mm, kHeaderBaseline_mm + 3, kRight_mm, kHeaderBaseline_mm + 3, 0.3);
}

void Footer(pdf::PdfWriter& w, int page, int pages) {
  const std::string text = pdf::PageNumberText(page, pages);
  w.Text((pdf::kPageWidth_mm - w.TextWidth_mm(text, Font::Sans, 9)) / 2, kFooterBaseline_mm, text,
         Font::Sans, 9);
}

}  // namespace

bool WritePdfWorksheet(const PdfWorksheet& sheet, const std::string& path, std::string& error) {
  const std::string title = sheet.title.empty() ? kPdfWorksheetDefaultTitle : Utf8(sheet.title);
  const std::string date = Utf8(sheet.date);
  const int count = static_cast<int>(sheet.tasks.size());
  pdf::PdfWriter w;

  // Page 1: name and date to fill in, the topics, then the tasks.
  const double name_y = kHeaderBaseline_mm + 14;
  const double topics_y = name_y + 11;
  const double first_task_y = topics_y + 5.0 * static_cast<double>(sheet.topicLines.size()) + 6.0;
  const int first_page = std::max(1, TasksFitting(first_task_y));
  const int later_page = TasksFitting(kHeaderBaseline_mm + 14);
  const int task_pages =
      count <= first_page ? 1 : 1 + (count - first_page + later_page - 1) / later_page;
  const double key_top = kHeaderBaseline_mm + 14;
  const int key_per_column = static_cast<int>((kBodyBottom_mm - key_top) / kKeyRow_mm) + 1;
  const int key_pages =
      sheet.key ? std::max(1, (count + 2 * key_per_column - 1) / (2 * key_per_column)) : 0;
  const int pages = task_pages + key_pages;

  double question_width = 0;
  for (const PdfWorksheetTask& t : sheet.tasks)
    question_width = std::max(
        question_width,
        w.TextWidth_mm(Utf8(sheet.answers ? t.solution : t.question), Font::Sans, kTaskSize_pt));
  const double number_right = kLeft_mm + 10;
  const double text_x = number_right + 3;
  const double box_x = std::min(text_x + question_width + 4, kRight_mm - kBoxWidth_mm);

  int task = 0;
  for (int page = 1; page <= task_pages; ++page) {
    w.NewPage();
    Header(w, title, date);
    Footer(w, page, pages);
    double y = kHeaderBaseline_mm + 14;
    int on_page = later_page;
    if (page == 1) {
      w.Text(kLeft_mm, name_y, "Name:", Font::Sans, 11);
      w.Line(kLeft_mm + 14, name_y + 1, 118, name_y + 1, 0.25);
      w.Text(124, name_y, "Datum:", Font::Sans, 11);
      w.Line(124 + 15, name_y + 1, kRight_mm, name_y + 1, 0.25);
      double ty = topics_y;
      for (const std::string& topic : sheet.topicLines) {
        w.Text(kLeft_mm, ty, Utf8(topic), Font::Sans, 10);
        ty += 5;
      }
      y = first_task_y;
      on_page = first_page;
    }
    for (int i = 0; i < on_page && task < count; ++i, ++task) {
      if (i > 0 && task % 5 == 0) y += kBlockGap_mm;
      const PdfWorksheetTask& t = sheet.tasks[static_cast<size_t>(task)];
      const std::string number = std::to_string(task + 1) + ".";
      w.Text(number_right - w.TextWidth_mm(number, Font::Sans, kTaskSize_pt), y, number, Font::Sans,
             kTaskSize_pt);
      w.Text(text_x, y, Utf8(sheet.answers ? t.solution : t.question), Font::Sans, kTaskSize_pt);
      if (!sheet.answers) w.Box(box_x, y - 5.2, kBoxWidth_mm, kBoxHeight_mm, 0.3);
      y += kRow_mm;
    }
  }

  // The key: every task with its solution, in two columns.
  task = 0;
  const double column_width = (kRight_mm - kLeft_mm) / 2;
  for (int page = 1; page <= key_pages; ++page) {
    w.NewPage();
    Header(w, title + " \xE2\x80\x93 L\xC3\xB6sungen", date);
    Footer(w, task_pages + page, pages);
    for (int column = 0; column < 2; ++column) {
      for (int row = 0; row < key_per_column && task < count; ++row, ++task) {
        const double x = kLeft_mm + column * column_width;
        const double y = key_top + row * kKeyRow_mm;
        const std::string number = std::to_string(task + 1) + ".";
        w.Text(x + 9 - w.TextWidth_mm(number, Font::Sans, kKeySize_pt), y, number, Font::Sans,
               kKeySize_pt);
        w.Text(x + 11, y, Utf8(sheet.tasks[static_cast<size_t>(task)].solution), Font::Sans,
               kKeySize_pt);
      }
    }
  }

  std::string bytes;
  if (!w.Finish(bytes, error)) return false;
  return pdf::WriteFileAtomically(path, bytes, error);
}
